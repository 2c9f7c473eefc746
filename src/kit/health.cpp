/*
 * Takes hit points off a body and runs its death once, either by putting a dead body in its place
 * or by letting it fall and removing it later. applyDamage stores the direction before it calls
 * die, which pushes the dead body with it; a direct call to die uses what the last damage left
 * there.
 */
#include "kit/health.hpp"

#include "engine/animation.hpp"
#include "engine/engine.hpp"
#include "engine/physics.hpp"
#include "kit/level_hooks.hpp"

namespace kit {

void Health::applyDamage(int damage, engine::Vec3 direction, int deadIndex) {
  if (hp < 1) return;
  // hp may drop below zero: 5 less 10 leaves -5, which isDead() also reads as dead.
  hp -= damage;
  lastDirection_ = direction;
  if (hp <= 0) die(deadIndex);
}

void Health::die(int deadIndex) {
  if (died_) return;
  died_ = true;
  lastDeadIndex_ = deadIndex;
  if (hp > 0) hp = 0;  // a body told to die reads dead from now on
  engine::Engine& e = engine();
  engine::GameObject& body = gameObject();

  // A negative index, one past the list or an empty entry all lead to the ordinary death below.
  const bool hasDeadBody = deadIndex >= 0 && static_cast<size_t>(deadIndex) < deadBodies.size() &&
                           deadBodies[static_cast<size_t>(deadIndex)];
  if (hasDeadBody) {
    engine::GameObject* corpse = e.instantiate(*deadBodies[static_cast<size_t>(deadIndex)].get());
    corpse->transform().localPosition = body.transform().position();
    corpse->transform().localRotation = body.transform().rotation();
    if (auto* rb = corpse->getComponent<engine::Rigidbody>(); rb && !rb->isKinematic) rb->addImpulse(lastDirection_);
    replacement_ = corpse;
    e.destroy(&body);
    return;
  }

  // Runs before the body is touched, because the hook may destroy it; the steps after it need a
  // live object.
  if (LevelHooks* hooks = LevelHooks::current()) hooks->onDeath(*this, deadIndex);
  if (isDestroyed()) return;  // the level removed the body itself
  if (fallOnDeath)
    if (auto* rb = body.getComponent<engine::Rigidbody>()) {
      rb->isKinematic = false;
      rb->useGravity = true;
    }
  auto* anim = body.getComponent<engine::Animation>();
  if (!anim) anim = body.getComponentInChildren<engine::Animation>(true);
  if (anim && !deathClip.empty()) anim->play(deathClip);
  e.destroy(&body, destroyDelay);
}

}  // namespace kit

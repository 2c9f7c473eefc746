/*
 * Turns a bullet's strike on a collider into damage and a sound. deliverHit hands the hit to the
 * enabled handlers on the struck object, and by default each damages the Health on its root, which
 * awake settles, then plays its sound. Without such a handler, the nearest Health upward takes the
 * damage.
 */
#include "kit/hit_handler.hpp"

#include "engine/physics.hpp"
#include "kit/health.hpp"

namespace kit {

void HitHandler::awake() {
  if (rootObject) return;
  engine::GameObject* o = &gameObject();
  if (auto* h = o->getComponentInParent<Health>()) {
    rootObject = &h->gameObject();
    return;
  }
  rootObject = o->root();
}

engine::GameObject* HitHandler::root() const {
  engine::GameObject* r = rootObject.get();
  return r ? r : &gameObject();
}

Health* HitHandler::rootHealth() const { return root()->getComponent<Health>(); }

void HitHandler::onHit(const BulletHit& hit) {
  if (Health* h = rootHealth())
    h->applyDamage(hit.bullet.damage, hit.bullet.direction * hit.bullet.hitForce, deadIndex);
  playHitSound(hit.point);
}

void HitHandler::playHitSound(engine::Vec3 point) {
  // Count and point are recorded before the clip check, so a zone without a sound still reports
  // its hits.
  ++hitSounds_;
  lastHitPoint_ = point;
  if (!hitSound) return;
  auto* source = getComponent<engine::AudioSource>();
  if (!source) source = root()->getComponent<engine::AudioSource>();
  if (source && source->isActiveAndEnabled()) source->playOneShot(hitSound);
}

void deliverHit(const BulletHit& hit) {
  if (!hit.collider) return;
  engine::GameObject& struck = hit.collider->gameObject();
  bool handled = false;
  const auto handlers = struck.getComponents<HitHandler>();
  for (HitHandler* h : handlers)
    if (h->isActiveAndEnabled()) {
      h->onHit(hit);
      handled = true;
    }
  // Disabled handlers leave this false, so the Health lookup below still runs for them.
  if (handled) return;
  if (Health* h = struck.getComponentInParent<Health>())
    h->applyDamage(hit.bullet.damage, hit.bullet.direction * hit.bullet.hitForce, 0);
}

}  // namespace kit

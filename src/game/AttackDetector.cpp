/*
 * Turns a touch between a dragon's zone and the player's region into an attack check on the
 * dragon's monster, and rests the zone on request. start gathers the parent components the later
 * handlers rely on. Resting switches the zone's collider off, then a named, delayed call switches
 * it on again.
 */
#include "game/AttackDetector.hpp"

#include "engine/game_object.hpp"
#include "engine/physics.hpp"
#include "game/GameController.hpp"
#include "game/monster.hpp"
#include "kit/health.hpp"

// invoke looks ResetAttack up by its string, so the name here and the one in STopAttack must stay
// identical.
void AttackDetector::declareOperations(engine::Operations<AttackDetector>& ops) {
  ops.add("Resetblood", &AttackDetector::Resetblood);
  ops.add("STopAttack", &AttackDetector::STopAttack);
  ops.add("ResetAttack", &AttackDetector::ResetAttack);
}

namespace {
// The dragon's flame as its monster knows it, or, before the monster's own
// start has run, as the monster will find it.
engine::ParticleSystem* flameOf(monster& ai) {
  if (auto* f = ai.Flame.get()) return f;
  return ai.gameObject().getComponentInChildren<engine::ParticleSystem>(true);
}
}  // namespace

void AttackDetector::start() {
  Anim = gameObject().getComponentInParent<engine::Animation>();
  MainScript = gameObject().getComponentInParent<kit::Health>();
  AiScript = gameObject().getComponentInParent<monster>();
  if (monster* ai = AiScript.get())
    if (auto* flame = flameOf(*ai)) flame->stop();
}

void AttackDetector::onTriggerEnter(engine::Collider& other) {
  if (other.gameObject().name != kAttackRegionName) return;
  GameController* level = GameController::Instance.get();
  if (!level || !level->HasAttackingEnemies) return;  // levels without attackers: no effect
  if (monster* ai = AiScript.get()) ai->CheckSight();
}

void AttackDetector::Resetblood() {
  if (GameController* level = GameController::Instance.get()) setShown(level->BloodOnScreen, false);
}

void AttackDetector::STopAttack() {
  // A dead dragon, or one without Health, leaves before anything changes, so "fly" cannot replace
  // its death clip and no re-arming is scheduled.
  const kit::Health* health = MainScript.get();
  if (!health || health->hp <= 0) return;
  setZoneArmed(false);
  if (monster* ai = AiScript.get()) {
    if (auto* flame = flameOf(*ai)) {
      flame->gameObject().setActive(false);
      flame->stop();
    }
  }
  if (Anim) Anim->play("fly");
  invoke("ResetAttack", kRestSeconds);
}

void AttackDetector::ResetAttack() { setZoneArmed(true); }

void AttackDetector::setZoneArmed(bool armed) {
  if (auto* box = getComponent<engine::BoxCollider>()) box->setEnabled(armed);
}

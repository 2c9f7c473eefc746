#pragma once
// AttackDetector: a ground dragon's attack zone, on a child object with a
// trigger BoxCollider. When the zone touches the object named "AttackRegion"
// (where the dragons reach the player) in a level with attacking dragons, the
// dragon hits the player (monster::CheckSight, which rate-limits itself).
//
//   start        Anim, MainScript, AiScript: first found on the zone's object or
//                its parents; the dragon's flame particles are stopped
//   contact      "AttackRegion" and GameController::Instance->HasAttackingEnemies
// For animation events, by name: "Resetblood", "STopAttack" (rests the zone 2 s,
// then "ResetAttack" arms it again). No code calls the first two.
#include "engine/animation.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kit {
class Health;
}
class monster;

class AttackDetector : public engine::Behaviour<AttackDetector> {
 public:
  static constexpr const char* kAttackRegionName = "AttackRegion";
  static constexpr float kRestSeconds = 2;  // zone disarmed after STopAttack

  engine::Ref<engine::Animation> Anim;
  engine::Ref<kit::Health> MainScript;
  engine::Ref<monster> AiScript;

  static void declareOperations(engine::Operations<AttackDetector>& ops);

  void start() override;
  void onTriggerEnter(engine::Collider& other) override;

 private:
  void Resetblood();
  void STopAttack();
  void ResetAttack();
  void setZoneArmed(bool armed);
};

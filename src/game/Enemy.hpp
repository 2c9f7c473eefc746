#pragma once
// Enemy: the flying dragon's fly/attack cycle. It flies in 5-second spells
// and attacks (clip, and flame when IsFire) for 2.5 seconds at a time; after
// each flying spell a coin decides whether it attacks or flies on. The
// cycle ends by itself once the dragon is dead. It does not move the dragon
// (waypointmove does).
//
//   start      finds Myanim, Flame, MyStatus; flame off unless IsFire; then,
//              unless IsAttacking, a coin (dragonCoin): 1 Move, 0 StopMe
//   StopMe     attack spell: flame on (IsFire), AttackAnim, Move by name in 2.5 s
//   Move       flying spell: flame off (IsFire), FlyAnim, StopMe or Move by name in 5 s
// Both do nothing once MyStatus's hp is 0 or less.
#include <string>

#include "engine/animation.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kit {
class Health;
}

class Enemy : public engine::Behaviour<Enemy> {
 public:
  static constexpr float kFlySeconds = 5;        // one flying spell
  static constexpr float kAttackSeconds = 2.5f;  // one attack spell

  engine::Ref<engine::Animation> Myanim;
  std::string FlyAnim;                        // scene: the flying clip, e.g. "fly"
  std::string AttackAnim;                     // scene: the attacking clip, e.g. "fly breath fire"
  engine::Ref<engine::ParticleSystem> Flame;  // first particle system on the dragon or below
  bool IsFire = false;                        // scene: breathes fire while attacking
  bool IsAttacking = false;                   // scene: stays as it is, no cycle
  engine::Ref<kit::Health> MyStatus;

  static void declareOperations(engine::Operations<Enemy>& ops);

  void start() override;

 private:
  void StopMe();
  void Move();
  bool dead() const;
};

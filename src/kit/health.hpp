#pragma once
// Health: a body's hit points, damage and death.
//
//   applyDamage(d, dir, i)  only while hp is 1 or more: hp -= d, the direction is
//                           kept, and at hp 0 or less the death step runs with
//                           dead index i. Damage to a dead body changes nothing,
//                           so a death is never counted twice.
//   die(i)                  the death step, once per body:
//                           - a dead body at index i (deadBodies[i], a template) is
//                             put in the body's place (pushed by the last hit
//                             direction if it has a free rigid body) and the body
//                             is destroyed; nothing else happens, no kill counts;
//                           - otherwise: the level's part first (LevelHooks::onDeath:
//                             kill count, stopping the body's behaviour), then the
//                             body's rigid body turns non-kinematic with gravity so
//                             it falls, the death clip plays on its animation, and
//                             the object is destroyed destroyDelay seconds later.
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/game_object.hpp"
#include "engine/math.hpp"
#include "engine/ref.hpp"

namespace kit {

class Health : public engine::Behaviour<Health> {
 public:
  int hp = 100;
  std::vector<engine::Ref<engine::GameObject>> deadBodies;  // templates by dead index; empty entries allowed
  std::string deathClip = "fly death";                      // played on the body's Animation (own object, else a child)
  float destroyDelay = 3;                                   // seconds (scaled) from death to the object's destroy
  bool fallOnDeath = true;                                  // free the rigid body and let gravity act

  void applyDamage(int damage, engine::Vec3 direction, int deadIndex);
  void die(int deadIndex);

  bool isDead() const { return hp < 1; }
  bool died() const { return died_; }  // the death step ran
  engine::Vec3 lastDirection() const { return lastDirection_; }
  int lastDeadIndex() const { return lastDeadIndex_; }
  engine::GameObject* replacement() const { return replacement_.get(); }  // the dead body put in, if any

 private:
  bool died_ = false;
  engine::Vec3 lastDirection_;
  int lastDeadIndex_ = -1;
  engine::Ref<engine::GameObject> replacement_;
};

}  // namespace kit

#pragma once
// monster: the ground dragon. It wanders the navigation mesh from random
// point to random point, may stop to breathe fire at the end of each walk,
// and in levels with attacking dragons chases the object tagged "AR" and
// hurts the player through its attack zone (AttackDetector).
//
// Lives on the dragon's root beside a NavMeshAgent, an Animation ("fly",
// "fly breath fire"), an AudioSource, a kit::Health and, on a child, the
// flame's ParticleSystem.
//
//   start                finds Player, Flame, Nav, ASource, Anim; IsAlive; flame off;
//                        a dragon already set attacking starts in "Chase"
//   update               the state step: "Idle", "Walk", "Search", "Chase" checked in
//                        that order in one frame, so a state entered by one check is
//                        handled by the next in the same frame
//   SetAttackinhg()      the level makes it chase the player (before or after start)
//   CheckSight()         its hit on the player: at most once per 2 s (until STopAttack)
// "Chase" heads for the reachable mesh point nearest the "AR" object (which
// itself may stand off the mesh, on a vantage point): as close as the ground allows.
// By name, 0.2 s and 2 s after a hit: "Resetblood", "STopAttack". "Attack" is for
// animation events. Everything that touches the flame or the clips does nothing
// once the dragon is dead (IsAlive clear or hp 0), even while still enabled.
// The death step (DragonDeath.hpp) disables this component and the agent.
#include <optional>
#include <string>

#include "engine/animation.hpp"
#include "engine/audio.hpp"
#include "engine/component.hpp"
#include "engine/game_object.hpp"
#include "engine/nav_agent.hpp"
#include "engine/ref.hpp"

namespace kit {
class Health;
}

class monster : public engine::Behaviour<monster> {
 public:
  static constexpr float kWanderRadius = 1000;         // units: random pick around the dragon
  static constexpr float kSampleDistance = 1000;       // units: nearest mesh point to that pick
  static constexpr float kSearchSeconds = 2;           // fire burst at the end of a walk
  static constexpr float kHitDamage = 0.06f;           // of the health bar per hit (17 hits empty it)
  static constexpr float kBloodSeconds = 0.2f;         // blood overlay after a hit
  static constexpr float kAttackRestSeconds = 2;       // between two hits
  static constexpr float kChaseSearchDistance = 1000;  // units: nearest mesh point to the player
  static constexpr float kChaseReplanDistance = 1;     // units the player moves before that point is sought again

  engine::Ref<engine::GameObject> Player;  // the chase target, tagged "AR"
  engine::Ref<engine::NavMeshAgent> Nav;
  engine::Ref<engine::Animation> Anim;
  std::string State = "Idle";                 // "Idle", "Walk", "Search" or "Chase"
  bool IsAlive = false;                       // set at start; the state step waits for it
  float wait = 0;                             // seconds left in "Search"
  engine::Ref<engine::ParticleSystem> Flame;  // fire breath, first particle system on the dragon or below
  bool Isattack = false;                      // a fire burst is under way: no second hit
  bool IsAttacking = false;                   // scene: breathe fire at the end of each walk
  bool IsAttackingPlayer = false;             // scene or level: chase the player
  engine::AudioClipRef AttackClip;            // scene: the fire burst's sound
  engine::Ref<engine::AudioSource> ASource;

  static void declareOperations(engine::Operations<monster>& ops);

  void start() override;
  void update() override;

  void SetAttackinhg();
  void CheckSight();

 private:
  void SetWalk();
  void STopAttack();
  void Resetblood();
  void Attack();

  bool alive() const;          // IsAlive and hp above 0
  void showFlame(bool shown);  // the flame object and its particles
  void startFireBurst();       // "Search": sound, flame, clip
  void playClip(const char* clip);
  std::optional<engine::Vec3> chaseTarget();  // the reachable mesh point nearest the player

  std::optional<engine::Vec3> chaseTarget_;
  std::optional<engine::Vec3> chasedFrom_;  // where the player stood when chaseTarget_ was sought

  engine::Ref<kit::Health> health_;
};

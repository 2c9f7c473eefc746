#pragma once
// Feedback journal: what the player's shots did and what hurt the player,
// as events the window turns into hit markers, sounds, puffs, a flying spear
// and a damage-direction cue. The kit and the game append; readers poll with
// the last sequence number they saw. Headless runs keep the journal too, so
// tests and the bot read the same facts a player sees.
//
//   Feedback::of(engine)      the engine's journal (created on first use, for the run)
//   shot(e) / damage(e)       append; the event gets the next sequence number
//   shotsSince(seq) / damageSince(seq)   events with a larger sequence number, oldest first
//
// The journal keeps the last `capacity` events of each kind. Main thread only.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/math.hpp"

namespace engine {
class Engine;
}

namespace kit {

// Best result of one shot, in rising order of news.
enum class ShotOutcome { Miss, Ground, Body, Head, Kill };

struct ShotEvent {
  uint64_t seq = 0;
  ShotOutcome outcome = ShotOutcome::Miss;
  engine::Vec3 from;                 // muzzle (the camera)
  engine::Vec3 to;                   // where it stopped: the last thing struck, the ground, or at range
  int hits = 0;                      // targets struck (a spear flies on through several)
  int kills = 0;                     // of those, killed by this shot
  bool head = false;                 // any strike was in a head zone
  bool spear = false;                // thrown by a spear gun
  double time = 0;                   // engine real time of the shot, seconds
  std::vector<engine::Vec3> struck;  // where each target was struck, nearest first (hits of them)
};

struct DamageEvent {
  uint64_t seq = 0;
  engine::Vec3 source;  // where the harm came from (the attacker's position)
  int amount = 0;       // hit points taken
  double time = 0;      // engine real time, seconds
};

class Feedback {
 public:
  static Feedback& of(engine::Engine& engine);
  static Feedback* find(engine::Engine& engine);

  size_t capacity = 64;

  uint64_t shot(ShotEvent e);
  uint64_t damage(DamageEvent e);
  std::vector<ShotEvent> shotsSince(uint64_t seq) const;
  std::vector<DamageEvent> damageSince(uint64_t seq) const;
  uint64_t lastSeq() const { return seq_; }

 private:
  uint64_t seq_ = 0;
  std::deque<ShotEvent> shots_;
  std::deque<DamageEvent> damage_;
};

}  // namespace kit

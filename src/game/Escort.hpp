#pragma once
// Escort: a flying dragon that keeps on the line from the player's eye through
// a ground chaser's head, so that a spear through either head goes on through
// the other. Set up by the level scene (Flights.hpp) on a level whose chasers
// leave too few flyers to pair among themselves.
//
// Every frame, after the chasers have walked (lateUpdate): while the chaser's
// head is within `reach` of the eye, the escort's head is put `gap` units along
// that line from the chaser's head (less when the chaser has come close, see
// kNearShare) and `rise` above it; farther out it flies kWaitAbove over the
// chaser, on no line. It faces the eye, so that its head hides no more of the
// chaser's than the head's own size. It gets to its place at no more than
// kCatchUp units a second (it is put there at its first frame). Once its chaser
// is dead it takes the next living chaser of `chasers` that no other living
// escort keeps, so that no dragon is left alone while another could share its
// line. Its feet stay kClearance above the ground. The death step disables it.
#include <functional>
#include <vector>

#include "engine/component.hpp"
#include "engine/game_object.hpp"
#include "engine/math.hpp"
#include "engine/ref.hpp"

class Escort : public engine::Behaviour<Escort> {
 public:
  static constexpr float kCatchUp = 40;      // units per second toward its place
  static constexpr float kNearShare = 0.3f;  // of the eye-to-chaser distance, at most, for the gap
  static constexpr float kClearance = 1;     // units from its feet (the origin) to the ground
  static constexpr float kWaitAbove = 30;    // units over the chaser's head while it is out of reach

  std::vector<engine::Ref<engine::GameObject>> chasers;  // scene: the level's chasers, its own first
  engine::Ref<engine::GameObject> eye;                   // scene: the player's camera
  float gap = -10;     // units along the eye's line from the chaser's head: < 0 nearer the eye
  float rise = -0.3f;  // units above the line
  float reach = 1e9f;  // units from the eye to the chaser's head within which it keeps on the line
  std::function<float(float x, float z)> ground;  // scene: the land's height, or none

  void lateUpdate() override;
  engine::GameObject* chaser() const { return current_.get(); }

 private:
  bool placed_ = false;
  engine::Ref<engine::GameObject> current_;
  bool aliveChaser(engine::GameObject* d) const;
  engine::GameObject* pickChaser();
};

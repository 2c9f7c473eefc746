#pragma once
// DragonLimbs: the hit zones of a dragon's wings and legs (and its tail), posed
// every frame as the dragon is drawn, so that a shot through a drawn wing or leg
// strikes that dragon. The joints and the wing beat are the model's own
// (frontend/render/dragon_rig.hpp); the window's renderer takes the beat's
// offset from here, so both see the same wing at the same moment.
//
// A limb strike is a body strike: each zone carries the kit's default hit
// handler (the bullet's damage, dead index 0); only the head zone multiplies.
//
// Children it poses (made by addDragonLimbs):
//   "WingInnerRight" > "WingOuterRight", "WingInnerLeft" > "WingOuterLeft"
//   "LegFrontRight", "LegFrontLeft", "LegBackRight", "LegBackLeft", "Tail" (fixed)
// Posed in late update, after every mover of the frame: a shot in the next
// frame's update meets the wing where that frame's picture showed it.
#include <array>

#include "engine/animation.hpp"
#include "engine/audio.hpp"
#include "engine/component.hpp"
#include "engine/game_object.hpp"
#include "engine/ref.hpp"

namespace engine {
class Engine;
}

class DragonLimbs : public engine::Behaviour<DragonLimbs> {
 public:
  float beatOffset = 0;  // beats: where this dragon's wing beat stands at time 0
  std::array<engine::Ref<engine::GameObject>, 2> innerWings, outerWings;  // right, left
  std::array<engine::Ref<engine::GameObject>, 4> legs;                    // as dragon_rig::kHips

  bool flying() const;                 // a "fly" clip plays: wings beat, legs tucked
  bool dead() const;                   // a death clip plays
  float wingPhase(double time) const;  // beats, as the renderer poses the wings
  float wingAmplitude() const;

  void pose(double time);  // puts the zones where the model is drawn at `time`
  void lateUpdate() override;

 private:
  const engine::Animation* animation() const;  // its object's, found once and kept while it lives
  float phaseAt(double time, bool flying) const;  // wingPhase for a clip state already read
  mutable engine::Ref<engine::Animation> animation_;
  // The legs as last posed, and the swing they were given: a leg is posed again
  // when the swing changes or another object takes its place.
  std::array<const engine::GameObject*, 4> posedLegs_{};
  float legSwing_ = 0;
};

// Adds the zones to `dragon` (its Health is their root) and the DragonLimbs that poses them.
DragonLimbs* addDragonLimbs(engine::Engine& engine, engine::GameObject* dragon, const engine::AudioClipRef& hitSound);

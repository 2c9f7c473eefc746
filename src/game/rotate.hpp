#pragma once
// rotate: spins its object about the object's own Z axis, 100 degrees per
// second of scaled time (paused with the game). For props and pickups.
#include "engine/component.hpp"

class rotate : public engine::Behaviour<rotate> {
 public:
  static constexpr float kDegreesPerSecond = 100;

  void update() override;
};

#pragma once
// ActionCamera: the bullet-following camera's presets (where it sits beside
// the bullet and how slow time runs while it follows). The help panel cycles
// presetIndex; -1 picks a preset at random for each followed shot.
//
//   presetIndex     -1: random; 0..presetCount()-1: that preset
//   presetCount()   number of presets
//   pick(rng)       the preset for the next shot (nullptr without presets)
#include <random>
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"

namespace kit {

struct ActionCameraPreset {
  std::string name;
  engine::Vec3 offset;     // units from the bullet, in the bullet's frame (z along its flight)
  float timeScale = 0.2f;  // time scale while following
  float duration = 1.5f;   // real seconds
};

class ActionCamera : public engine::Behaviour<ActionCamera> {
 public:
  int presetIndex = -1;
  std::vector<ActionCameraPreset> presets{
      {"Behind", {0, 0.5f, -3}, 0.2f, 1.5f},
      {"Side", {2.5f, 0.3f, 0}, 0.15f, 1.5f},
      {"Ahead", {0, 0.4f, 4}, 0.1f, 2.0f},
  };

  int presetCount() const { return static_cast<int>(presets.size()); }
  const ActionCameraPreset* pick(std::mt19937& rng) const;
};

}  // namespace kit

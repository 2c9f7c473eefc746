/*
 * Turns presetIndex into a pointer into `presets`, good only until that vector is resized or the
 * component is destroyed.
 */
#include "kit/action_camera.hpp"

namespace kit {

const ActionCameraPreset* ActionCamera::pick(std::mt19937& rng) const {
  // Must come first: without presets the random range below would run from 0 to -1, which the
  // distribution does not allow.
  if (presets.empty()) return nullptr;
  if (presetIndex >= 0 && presetIndex < presetCount()) return &presets[static_cast<size_t>(presetIndex)];
  std::uniform_int_distribution<int> any(0, presetCount() - 1);  // -1 (or out of range): random
  return &presets[static_cast<size_t>(any(rng))];
}

}  // namespace kit

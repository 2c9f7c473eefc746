/*
 * Builds the help text with the current preset's name at its end, and steps the scene's action
 * camera through its presets on F.
 */
#include "menus/HowTo.hpp"

#include "engine/engine.hpp"
#include "kit/action_camera.hpp"

namespace {
constexpr const char* kHelp =
    "\n  How to play\n\n   - Shoot :Left Mouse\n   - Zoom :Right Mouse\n   - Zoom Scale:Scroll Mouse\n"
    "   - Keep Breath :Hold Left Shift\n   - Switch Guns :Q \n   - Change Bullet Action :F \n     ";
}

HowTo::TextArea HowTo::area() const { return {20, 20, 300, 170, kHelp + presetname}; }

void HowTo::onGUI() {
  auto& e = engine();
  if (!e.input().keyDown("F") || lastPresetFrame_ == e.frame()) return;
  auto* camera = e.findObjectOfType<kit::ActionCamera>();
  if (!camera) return;
  // Recorded only after a camera is found; later GUI passes in the same frame then return early.
  lastPresetFrame_ = e.frame();
  ++camera->presetIndex;
  presetname = "Preset " + std::to_string(camera->presetIndex);
  // With three presets, index 2 steps to 3, which is out of range, so it wraps to -1.
  if (camera->presetIndex >= camera->presetCount()) {
    camera->presetIndex = -1;
    presetname = "Random Presets";
  }
}

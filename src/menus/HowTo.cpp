/*
 * Builds the help text from the current key bindings or the pad's fixed button names, and steps
 * the action camera through its presets. onGUI changes the preset name, which area appends to the
 * text the next time it is asked for.
 */
#include "menus/HowTo.hpp"

#include "engine/engine.hpp"
#include "engine/prefs.hpp"
#include "kit/action_camera.hpp"
#include "menus/KeyBindings.hpp"

namespace {

// The help text with the controls given (the desktop defaults give the original text).
std::string helpText(const std::string& shoot, const std::string& zoom, const std::string& scale,
                     const std::string& breath, const std::string& guns, const std::string& camera) {
  return "\n  How to play\n\n   - Shoot :" + shoot + "\n   - Zoom :" + zoom + "\n   - Zoom Scale:" + scale +
         "\n   - Keep Breath :Hold " + breath + "\n   - Switch Guns :" + guns +
         " \n   - Change Bullet Action :" + camera + " \n     ";
}

}  // namespace

HowTo::TextArea HowTo::area() const {
  if (gamepad)
    return {20, 20, 300, 170,
            helpText("Right Trigger", "Left Trigger", "D-Pad Up/Down", "Left Bumper", "Y", "X") + presetname};
  auto& p = engine().prefs();
  // Looked up on each call, so a rebound key shows without reopening the panel.
  auto key = [&](BoundAction a) { return keyWords(boundKey(p, a)); };
  return {20, 20, 300, 170,
          helpText(key(BoundAction::Fire), key(BoundAction::Zoom), "Scroll Mouse", key(BoundAction::HoldBreath),
                   key(BoundAction::SwitchGun), key(BoundAction::Camera)) +
              presetname};
}

void HowTo::onGUI() {
  auto& e = engine();
  if (!e.input().keyDown("F") || lastPresetFrame_ == e.frame()) return;
  auto* camera = e.findObjectOfType<kit::ActionCamera>();
  if (!camera) return;
  // Marked after the camera is found, so a press without a camera is not counted as handled.
  lastPresetFrame_ = e.frame();
  ++camera->presetIndex;
  presetname = "Preset " + std::to_string(camera->presetIndex);
  // With 3 presets the index runs -1, 0, 1, 2; the next press reaches 3 and wraps to -1, replacing
  // the name just built.
  if (camera->presetIndex >= camera->presetCount()) {
    camera->presetIndex = -1;
    presetname = "Random Presets";
  }
}

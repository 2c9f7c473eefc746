#pragma once
// ControlHint: a caption line that names the control to use on the device the player
// used last (engine::Input::device): the mouse and keys, a gamepad, or touch (where the
// step's own words already say it, so the line is usually empty). Set in the scene on
// a Text's object; the text follows the device every frame.
#include <string>

#include "engine/component.hpp"
#include "engine/ref.hpp"
#include "engine/ui.hpp"

class ControlHint : public engine::Behaviour<ControlHint> {
 public:
  engine::Ref<engine::Text> label;  // set in the scene
  std::string mouseAndKeys;         // "Left click"
  std::string gamepad;              // "Right trigger"
  std::string touch;                // usually empty

  void lateUpdate() override;
};

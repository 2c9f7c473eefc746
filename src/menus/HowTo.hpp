#pragma once
// HowTo: the help panel with the desktop controls; F cycles the action
// camera's presets: "Random Presets" (-1), "Preset 0" ... "Preset count-1",
// then "Random Presets" again.
//
//   onGUI   builds the panel's text area (x 20, y 20, 300 × 170; see area());
//           on the first GUI pass of a frame in which F went down, moves the
//           scene's kit::ActionCamera to its next preset
// The window may draw immediate GUI more than once a frame; the preset still
// moves once per press. The text names the keys the actions are on (KeyBindings:
// the defaults give the original text) and, while `gamepad` is set (the window sets
// it while a pad is connected), the pad's buttons instead.
#include <cstdint>
#include <string>

#include "engine/component.hpp"

class HowTo : public engine::Behaviour<HowTo> {
 public:
  struct TextArea {
    float x, y, width, height;  // GUI pixels from the top-left corner
    std::string text;
  };

  bool gamepad = false;  // a gamepad is connected: its buttons are named

  void onGUI() override;

  // The help text area as drawn last (also valid before the first draw).
  TextArea area() const;
  const std::string& presetName() const { return presetname; }

 private:
  std::string presetname = "Random Presets";  // the camera's current preset
  uint64_t lastPresetFrame_ = 0;              // frame whose F press was handled
};

/*
 * Overwrites the label with the current device's caption on every late update, so text set
 * elsewhere does not last; without a label it does nothing.
 */
#include "game/ControlHint.hpp"

#include "engine/engine.hpp"
#include "engine/game_object.hpp"

void ControlHint::lateUpdate() {
  engine::Text* t = label.get();
  if (!t) return;
  switch (engine().input().device()) {
    case engine::Input::Device::MouseAndKeys:
      t->text = mouseAndKeys;
      break;
    case engine::Input::Device::Gamepad:
      t->text = gamepad;
      break;
    case engine::Input::Device::Touch:
      t->text = touch;
      break;
  }
}

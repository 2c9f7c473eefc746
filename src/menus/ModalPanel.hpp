#pragma once
// ModalPanel: a panel shown above its screen that nothing of that screen may cover.
// While its object is active, the scene objects named in `hides` (found by name when it
// is enabled; cards and banners added to the screen after it) are hidden; on disable it
// shows again exactly those it hid. A `backdrop` (a full-screen shade laid out before
// the panel) comes and goes with it, so that nothing of the screen beneath takes a press.
// The objects named in `mutes` (with their children) are drawn nowhere while it shows:
// their images, texts and buttons are switched off, and their behaviour (routines,
// tweens, typing) runs on; on disable exactly those it switched off come back.
// A `dialog` stands over its screen and alone takes input while it shows (the window's
// modal stack): presses elsewhere reach nothing, the back key presses its close button;
// the objects named in `alongside` (with their children) stay live beside it.
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/game_object.hpp"
#include "engine/ref.hpp"

class ModalPanel : public engine::Behaviour<ModalPanel> {
 public:
  std::vector<std::string> hides;            // object names, set in the scene
  engine::Ref<engine::GameObject> backdrop;  // optional, set in the scene
  std::vector<std::string> mutes;            // object names, set in the scene
  bool dialog = false;                       // set in the scene
  std::vector<std::string> alongside;        // object names, set in the scene (dialogs only)

  void onEnable() override;
  void onDisable() override;

 private:
  std::vector<engine::Ref<engine::GameObject>> hidden_;
  std::vector<engine::Ref<engine::Component>> muted_;
};

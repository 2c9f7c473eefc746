#pragma once
// ModalPanel: a panel shown above its screen that nothing of that screen may cover.
// While its object is active, the scene objects named in `hides` (found by name when it
// is enabled; cards and banners added to the screen after it) are hidden; on disable it
// shows again exactly those it hid. A `backdrop` (a full-screen shade laid out before
// the panel) comes and goes with it, so that nothing of the screen beneath takes a press.
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/game_object.hpp"
#include "engine/ref.hpp"

class ModalPanel : public engine::Behaviour<ModalPanel> {
 public:
  std::vector<std::string> hides;  // object names, set in the scene
  engine::Ref<engine::GameObject> backdrop;  // optional, set in the scene

  void onEnable() override;
  void onDisable() override;

 private:
  std::vector<engine::Ref<engine::GameObject>> hidden_;
};

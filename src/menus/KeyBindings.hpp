#pragma once
// The actions a player may move to keys of their own, the key each is on, and the
// settings page that rebinds them.
//
//   Key names are the window's ("Q", "Left Shift", "Space", "Mouse Left"); they are
//   stored as texts under the KeyFire ... KeyPause keys (PrefsKeys.hpp). What the game
//   hears does not change with the key: each action reaches the input layer under its
//   own name (`inputName`: "Fire", "Zoom", "LeftShift", "Q", "F", and the pause rule),
//   so scripts and the bot stay the same whatever the player chose.
//
//   bindKey(prefs, action, key)   stores the key, or refuses it with the reason: a key
//                                 the menus and the back rule keep (Escape, Tab, F11,
//                                 Return, Space, the arrows, Page Up/Down), one that is
//                                 not a key name, or one another action is on (the
//                                 conflict names that action); the old key stays
//   KeyBindings (the page)        "listen" (argument: the action's index) waits for the
//                                 next key or button, offered by the window or a script
//                                 (offer); Escape cancels; "restoreDefaults" puts every
//                                 action back. `status` says what happened.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.hpp"
#include "engine/ref.hpp"
#include "engine/ui.hpp"

namespace engine {
class Prefs;
}

enum class BoundAction { Fire, Zoom, HoldBreath, SwitchGun, Camera, Pause };

struct BoundActionInfo {
  BoundAction action;
  std::string_view prefsKey;
  std::string_view defaultKey;
  std::string_view inputName;  // the name the game reads ("" for pause: the pause rule)
  std::string_view words;      // as the settings page names it
};

inline constexpr std::array<BoundActionInfo, 6> kBoundActions = {{
    {BoundAction::Fire, "KeyFire", "Mouse Left", "Fire", "Fire"},
    {BoundAction::Zoom, "KeyZoom", "Mouse Right", "Zoom", "Zoom"},
    {BoundAction::HoldBreath, "KeyHoldBreath", "Left Shift", "LeftShift", "Hold breath"},
    {BoundAction::SwitchGun, "KeySwitchGun", "Q", "Q", "Switch gun"},
    {BoundAction::Camera, "KeyCamera", "F", "F", "Camera"},
    {BoundAction::Pause, "KeyPause", "P", "", "Pause"},
}};

const BoundActionInfo& boundActionInfo(BoundAction action);
bool reservedKey(std::string_view key);
bool usableKeyName(std::string_view key);
std::string boundKey(engine::Prefs& prefs, BoundAction action);  // the stored key, or the default
std::optional<BoundAction> actionOnKey(engine::Prefs& prefs, std::string_view key);
std::string bindKey(engine::Prefs& prefs, BoundAction action, std::string_view key);  // "" when stored
// How the help text names a key ("Mouse Left" reads "Left Mouse").
std::string keyWords(std::string_view key);

class KeyBindings : public engine::Behaviour<KeyBindings> {
 public:
  std::array<engine::Ref<engine::Button>, 6> rows;  // one per action, labelled with its key
  engine::Ref<engine::Text> status;

  static void declareOperations(engine::Operations<KeyBindings>& ops);
  void onEnable() override;
  void onDisable() override;
  void listen(int actionIndex);
  void restoreDefaults();
  bool listening() const { return listening_ >= 0; }
  // The next key or button while listening: bound, refused, or (Escape) cancelled.
  void offer(std::string_view key);

 private:
  void show();
  int listening_ = -1;
};

// The page that waits for a key, if one is open in the scene.
KeyBindings* listeningKeyBindings(engine::Engine& engine);

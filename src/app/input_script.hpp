#pragma once
// Input scripts: one JSON object a line, each with a "frame" and one action:
//   {"frame":30,"look":[-35,0]}        absolute look angles, degrees
//   {"frame":31,"press":"Pause"}       a virtual button
//   {"frame":32,"key":"Escape"}        a key ("Escape", "F", "Q", "LeftShift"); Escape and P
//                                      go by the back and pause rules (back_key.hpp)
//   {"frame":33,"fire":true}  {"frame":34,"zoom":true}
//   {"frame":40,"click":"LevelLoad 7"} a UI button, clicked as a pointer would
//   {"frame":41,"text":["NameInput","Ada"]}   type into an input field
//   {"frame":50,"background":true}  {"frame":90,"foreground":true}
// Blank lines and lines starting with # are skipped. Frames run from 0 to
// kMaxScriptFrame; a line naming a later one is refused with its number, so
// a replay always ends (and no end frame overflows).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/back_key.hpp"
#include "engine/math.hpp"

namespace engine {
class Engine;
}

namespace app {

// 10 million frames: 46 hours of play at 60 frames a second.
inline constexpr uint64_t kMaxScriptFrame = 10'000'000;

struct ScriptAction {
  enum class Kind { Look, Press, Key, Fire, Zoom, Click, Text, Background, Foreground };
  uint64_t frame = 0;
  Kind kind = Kind::Press;
  std::string name;   // button, key, UI button or input field
  std::string text;   // typed text
  engine::Vec2 look;  // degrees
  int line = 0;       // 1-based line in the file
};

struct ParsedScript {
  std::vector<ScriptAction> actions;  // in file order (frames must not go back)
  std::string error;                  // "line N: ..." when the file is malformed
  bool ok() const { return error.empty(); }
};

ParsedScript parseScript(const std::string& text);
std::string toScriptLine(const ScriptAction& action);  // the inverse, for --record

// Performs one action on the running game. Returns an error message (naming
// the reason) when a click or text reaches no widget. `overlays`: what lies over
// the scene for the back key (the run's ad network, a front end's dialog).
std::optional<std::string> performAction(engine::Engine& engine, const ScriptAction& action,
                                         const BackOverlays& overlays = {});

// Sets the player's look angles (the first-person controller of the scene); false without one.
bool setPlayerLook(engine::Engine& engine, engine::Vec2 degrees);

}  // namespace app

// The text form of input scripts (parseScript, toScriptLine): plain data in
// and out, no engine, so that the parser can be fuzzed on its own.
#include <cmath>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/input_script.hpp"

namespace app {

namespace {
constexpr double kMaxLookDegrees = 1e6;
}  // namespace

// Reads one JSON object per line and stops at the first bad one. The result then carries the error
// and no actions, so a caller cannot play half a script. Text with only blank or # lines gives no
// actions and no error.
ParsedScript parseScript(const std::string& text) {
  ParsedScript out;
  std::istringstream in(text);
  std::string line;
  int n = 0;
  uint64_t lastFrame = 0;
  // Takes n by reference, so the message names the line being read; blank and comment lines count
  // too.
  auto fail = [&](const std::string& why) {
    out.error = "line " + std::to_string(n) + ": " + why;
    out.actions.clear();
    return out;
  };
  while (std::getline(in, line)) {
    ++n;
    auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    // With exceptions turned off, bad JSON comes back as a discarded value, which the next check
    // turns into an error.
    auto j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
    // The unsigned test refuses -1 and 1.5 before the conversion to uint64_t.
    if (!j.contains("frame") || !j["frame"].is_number_unsigned()) return fail("needs \"frame\": a frame number");
    ScriptAction a;
    a.line = n;
    a.frame = j["frame"].get<uint64_t>();
    if (a.frame > kMaxScriptFrame)
      return fail("frame " + std::to_string(a.frame) + " is past the last frame a script may name (" +
                  std::to_string(kMaxScriptFrame) + ")");
    // Equal frames pass, so 5, 5, 9 is fine and 5, 4 is not. runScript relies on this order: it
    // looks only at the next action and takes the last one's frame as the script's end.
    if (a.frame < lastFrame) return fail("frames must not go back");
    lastFrame = a.frame;
    int actions = 0;
    if (j.contains("look")) {
      auto& l = j["look"];
      if (!l.is_array() || l.size() != 2 || !l[0].is_number() || !l[1].is_number())
        return fail("\"look\" takes [horizontal, vertical] degrees");
      // A turn past a million degrees is no look a player makes; beyond float's range it
      // became infinity, which writes back as null and turns the view into NaN.
      const double h = l[0].get<double>(), v = l[1].get<double>();
      // The negated form would refuse a NaN as well; exactly 1000000 still passes.
      if (!(std::fabs(h) <= kMaxLookDegrees) || !(std::fabs(v) <= kMaxLookDegrees))
        return fail("\"look\" turns at most " + std::to_string(static_cast<long>(kMaxLookDegrees)) + " degrees");
      a.kind = ScriptAction::Kind::Look;
      a.look = {static_cast<float>(h), static_cast<float>(v)};
      ++actions;
    }
    // An absent key is no error and returns true; false means the key is there but is not a
    // non-empty string.
    auto textField = [&](const char* key, ScriptAction::Kind kind) -> bool {
      if (!j.contains(key)) return true;
      if (!j[key].is_string() || j[key].get<std::string>().empty()) return false;
      a.kind = kind;
      a.name = j[key].get<std::string>();
      ++actions;
      return true;
    };
    if (!textField("press", ScriptAction::Kind::Press)) return fail("\"press\" takes a button name");
    if (!textField("key", ScriptAction::Kind::Key)) return fail("\"key\" takes a key name");
    if (!textField("click", ScriptAction::Kind::Click)) return fail("\"click\" takes a UI button name");
    for (auto [key, kind] : {std::pair{"fire", ScriptAction::Kind::Fire}, std::pair{"zoom", ScriptAction::Kind::Zoom},
                             std::pair{"background", ScriptAction::Kind::Background},
                             std::pair{"foreground", ScriptAction::Kind::Foreground}}) {
      // Presence of the key is enough, its value is not read.
      if (!j.contains(key)) continue;
      a.kind = kind;
      ++actions;
    }
    if (j.contains("text")) {
      auto& t = j["text"];
      if (!t.is_array() || t.size() != 2 || !t[0].is_string() || !t[1].is_string())
        return fail("\"text\" takes [input field name, text]");
      a.kind = ScriptAction::Kind::Text;
      a.name = t[0].get<std::string>();
      a.text = t[1].get<std::string>();
      ++actions;
    }
    // Each action key found adds one, so a line with both "fire" and "zoom" counts 2 and one with
    // only "frame" counts 0; both are refused. This also makes it harmless that a later key
    // overwrites the kind set by an earlier one.
    if (actions != 1)
      return fail("needs exactly one action (look, press, key, fire, zoom, click, text, background, foreground)");
    out.actions.push_back(std::move(a));
  }
  return out;
}

// Writes the form parseScript reads, with the ordered JSON type keeping "frame" first. The
// action's source line number is not written.
std::string toScriptLine(const ScriptAction& a) {
  nlohmann::ordered_json j;
  j["frame"] = a.frame;
  switch (a.kind) {
    case ScriptAction::Kind::Look:
      j["look"] = {a.look.x, a.look.y};
      break;
    case ScriptAction::Kind::Press:
      j["press"] = a.name;
      break;
    case ScriptAction::Kind::Key:
      j["key"] = a.name;
      break;
    case ScriptAction::Kind::Fire:
      j["fire"] = true;
      break;
    case ScriptAction::Kind::Zoom:
      j["zoom"] = true;
      break;
    case ScriptAction::Kind::Click:
      j["click"] = a.name;
      break;
    case ScriptAction::Kind::Text:
      j["text"] = {a.name, a.text};
      break;
    case ScriptAction::Kind::Background:
      j["background"] = true;
      break;
    case ScriptAction::Kind::Foreground:
      j["foreground"] = true;
      break;
  }
  return j.dump();
}

}  // namespace app

#pragma once
// The debug code: a saved player name equal to it turns on the plugin's
// debug log. One setting, read in one place: the built-in default "@KMW"
// (prefs_keys::kPlayerNameDebugCode), overridden by the environment variable
// SKYREACH_DEBUG_CODE when it is set and not empty (read once per run).
#include <string>

namespace ZelkPlugin {

const std::string& debugCodeSetting();  // any thread

}  // namespace ZelkPlugin

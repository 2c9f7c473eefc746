#pragma once
// The debug code: a saved player name equal to it shows the debug-code gate's
// object (TestingLiscenseChecker) and turns on the plugin's debug log.
//
// One setting for the whole game, read in one place: the built-in default
// "@KMW" (prefs_keys::kPlayerNameDebugCode), replaced by the environment
// variable SKYREACH_DEBUG_CODE when that is set and not empty (read once per
// run). The plugin's debug log reads the same setting, so the gate and the
// log always agree. Any thread.
#include <string>

const std::string& debugCode();

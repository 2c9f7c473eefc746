#include "menus/DebugCode.hpp"

#include "shared/DebugCodeSetting.hpp"

// The plugin already owns the environment lookup; the menus share it rather
// than read the variable a second time.
const std::string& debugCode() { return ZelkPlugin::debugCodeSetting(); }

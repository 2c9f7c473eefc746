/*
 * Resolves the debug code once into a function-local static, so later changes to the environment
 * go unnoticed and callers share one string.
 */
#include "shared/DebugCodeSetting.hpp"

#include <cstdlib>

#include "shared/PrefsKeys.hpp"

namespace ZelkPlugin {

const std::string& debugCodeSetting() {
  static const std::string code = [] {
    const char* fromEnvironment = std::getenv("SKYREACH_DEBUG_CODE");
    if (fromEnvironment && *fromEnvironment) return std::string(fromEnvironment);
    return std::string(prefs_keys::kPlayerNameDebugCode);
  }();
  return code;
}

}  // namespace ZelkPlugin

#pragma once
// The seven ad formats of the plugin. The values are stored and compared as
// 32-bit integers (the facade's current full-screen format holds one).
#include <cstdint>

namespace ZelkPlugin {

enum class ZelkAdType : int32_t {
  STATIC = 0,                // a second interstitial unit, the last network ad before the house ad
  INTERSITIAL = 1,           // interstitial
  REWARDED = 2,              // rewarded
  REWARDED_INTERSITIAL = 3,  // rewarded interstitial
  OPEN = 4,                  // app-open
  BANNER = 5,                // standard banner
  NATIVE_BANNER = 6,         // medium-rectangle banner ("native banner")
};

const char* zelkAdTypeName(ZelkAdType type);  // "STATIC" ... "NATIVE_BANNER"; "?" for other values

}  // namespace ZelkPlugin

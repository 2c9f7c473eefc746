/*
 * Turns an ad format into its enumerator's exact spelling, which differs from the ad strings in
 * PrefsKeys.hpp: INTERSITIAL here, INTERSTITIAL there.
 */
#include "shared/ZelkAdType.hpp"

namespace ZelkPlugin {

const char* zelkAdTypeName(ZelkAdType type) {
  switch (type) {
    case ZelkAdType::STATIC:
      return "STATIC";
    case ZelkAdType::INTERSITIAL:
      return "INTERSITIAL";
    case ZelkAdType::REWARDED:
      return "REWARDED";
    case ZelkAdType::REWARDED_INTERSITIAL:
      return "REWARDED_INTERSITIAL";
    case ZelkAdType::OPEN:
      return "OPEN";
    case ZelkAdType::BANNER:
      return "BANNER";
    case ZelkAdType::NATIVE_BANNER:
      return "NATIVE_BANNER";
  }
  // Reached by a value cast from an integer outside 0 to 6.
  return "?";
}

}  // namespace ZelkPlugin

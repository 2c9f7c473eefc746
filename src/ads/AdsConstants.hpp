#pragma once
// The plugin's ad policy: whether ads are displayed at all, the switch that
// turns them off for good, the failure limit and the internet test.
// Static operations only; no state of its own (the switch lives in the saved
// preferences under "SHOULD_DISPLAY_ADS", see menus/PrefsKeys.hpp).
namespace ZelkPlugin {

class AdsConstants {
 public:
  AdsConstants() = delete;

  static bool shouldDisplayAds();  // main thread; "SHOULD_DISPLAY_ADS" (default 1) == 1 exactly
  static void disableAds();        // main thread; stores 0 and flushes the store at once (permanent)
  static int getAdLimitNumber();   // 5: a request at 5 or more counted failures asks for the internet
  static bool isInternetStatus();  // any thread; reachable by carrier data or local network
};

}  // namespace ZelkPlugin

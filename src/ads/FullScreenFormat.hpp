#pragma once
// FullScreenFormat: how the four full-screen formats differ, as one row of
// data each. ZelkFullScreenAd runs the same flow for all four and reads
// every message, adapter call, fallback and reward duty from its row.
//
//   row                    fallback (not ready / failed to show)   close duty
//   kStaticFormat          the house ad                            pay, when REWARDED is current
//   kIntersitialFormat     showStaticAd(false)                     pay, when REWARDED is current
//   kRewardFormat          showRewardedIntersitialAd(false)        cancel, unless this controller paid
//   kRewardIntersitialFormat showIntersiialAd(false)               cancel, unless this controller paid
#include "shared/ZelkAdType.hpp"

namespace ZelkPlugin {

class GoogleAdMobController;

// The next step down the chain rewarded -> rewarded interstitial ->
// interstitial -> static -> house ad.
enum class FullScreenFallback { RewardedInterstitial, Interstitial, Static, HouseAd };

// What the closed handler owes the game.
enum class CloseDuty {
  PayWhenRewardedIsCurrent,  // static, interstitial: shown as a fallback of a rewarded request
  CancelUnlessPaid,          // the two rewarded formats: the user closed without earning
};

struct FullScreenFormat {
  ZelkAdType type;  // the facade's current format that makes this controller show the loading screen and hide banners

  // Adapter calls.
  void (GoogleAdMobController::*load)();
  void (GoogleAdMobController::*present)();
  void (GoogleAdMobController::*drop)();  // the adapter answers with OnAdDestroyEvent
  bool (GoogleAdMobController::*ready)() const;

  // Request.
  const char* alreadyLoaded;
  const char* alreadyInProcess;
  const char* requesting;
  bool requestingBeforeLimit;  // the rewarded ad logs its request before the failure-limit check

  // Show.
  const char* showCall;
  const char* notReady;
  bool notReadyRequestsAtOnce;  // false (static): only a delayed re-request, refused at the limit
  FullScreenFallback fallback;

  // Events.
  const char* destroyCall;
  const char* loaded;
  const char* failedToLoad;
  bool retriesItself;  // the rewarded formats schedule their own retry before counting a failure
  const char* opened;
  const char* openedEvent;    // ad event reported on opening (upper-cased at run time), or none
  bool opensSkipNextAppOpen;  // opening sets the facade's shouldSkipOpenAd
  const char* closed;
  CloseDuty closeDuty;
  const char* closeDutyLog;
  const char* failedToShow;
  const char* destroyCallback;
  const char* rewardEvent;  // ad event reported on an earned reward (upper-cased), or none: earned reward is empty
  const char* rewardClaimed;
};

extern const FullScreenFormat kStaticFormat;
extern const FullScreenFormat kIntersitialFormat;
extern const FullScreenFormat kRewardFormat;
extern const FullScreenFormat kRewardIntersitialFormat;

}  // namespace ZelkPlugin

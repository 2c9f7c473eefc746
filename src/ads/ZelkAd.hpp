#pragma once
// ZelkAd: the one life the seven ad formats share.
//
// A format controller derives with
//   class ZelkBannerController : public engine::Behaviour<ZelkBannerController, ZelkPlugin::ZelkAd> { ... };
// and fills in the eleven hooks below; everything else is the base's driver.
//
// Driver (non-virtual, main thread unless noted):
//   requestAdWithDelay()  one re-request `delayBetweenRequestingAd` seconds of
//                         REAL time later (runs while paused); refused at more
//                         than 4 counted failures or while one is pending.
//   passFailureLimit()    the failure-limit step of a request: below the limit
//                         true; at the limit and online resets the count, true;
//                         offline logs the cancel, runs OnAdFailedToLoadEvent
//                         with empty arguments, false.
//   canLoadAd()           no load in progress (the facade's start-up waits on it).
//   showLocalAd()         any thread; posts the house-ad fallback (replaces the
//                         previous house ad of this controller); none comes up
//                         while a network or app-open ad of ours is on screen
//                         or waiting to be ("LOCAL AD IGNORED: ...").
//   destroyLocalAd()      drops the house ad this controller created, if it still exists.
//   isLocalAdShowing()    that house ad still exists.
//   capHoldsBack()        a show now would pass the frequency cap (per session,
//                         per hour of real time); noteShown() counts a show.
//
// Hooks, in slot order (all abstract). The adapter calls the seven event
// handlers with the network's sender and arguments, possibly on the network's
// thread (see GoogleAdMobController); a controller calling one itself passes
// none. No handler reads either.
//   requestAd  showAd  destoryAd  isAdLoaded
//   OnAdLoadedEvent  OnAdFailedToLoadEvent  OnAdOpeningEvent  OnAdClosedEvent
//   OnAdFailedToShowEvent  OnAdDestroyEvent  OnUserEarnedReward
#include <cstdint>
#include <deque>
#include <optional>

#include "engine/component.hpp"
#include "engine/game_object.hpp"
#include "engine/ref.hpp"
#include "engine/routine.hpp"
#include "platform/adnet/types.hpp"
#include "shared/ZelkAdType.hpp"

namespace platform::ads {
class AdObject;
}

namespace ZelkPlugin {

class GoogleAdMobController;

// The sender of a network event: identity only, valid during the call.
using AdSender = const platform::ads::AdObject*;

// The network's argument record of an event (what it carried, if anything).
struct AdEventArgs {
  std::optional<platform::ads::AdError> error;  // failed to load / to show
  std::optional<platform::ads::Reward> reward;  // reward earned
};

class ZelkAd : public engine::Behaviour<ZelkAd> {
 public:
  ZelkAd() = default;
  ZelkAd(const ZelkAd& other);  // a copy starts with no pending re-request and no house ad

  // ---- fields (declared order)
  bool isAdLoadInProccess = false;    // an accepted load has not been answered yet
  int32_t numberOfFaledAttempts = 0;  // load and show failures since the last reset
  bool shouldShowLocalAd = false;     // editor: this format falls back to a house ad
  float delayForCloseButton = 0;      // editor, seconds: > 0 gives full-screen house ads a delayed close button
  engine::Ref<GoogleAdMobController> googleAdMobController;  // editor: every network call goes through it
  float delayBetweenRequestingAd = 2.0f;                     // seconds of real time before a delayed re-request
  // Frequency cap (the ad settings' "frequencyCaps"; 0: none): at most this
  // many shows since the app started, and in any hour of real time.
  int maxShowsPerSession = 0;
  int maxShowsPerHour = 0;

  // ---- driver
  void requestAdWithDelay();
  bool canLoadAd() const { return !isAdLoadInProccess; }
  bool passFailureLimit();
  void showLocalAd();
  void destroyLocalAd();
  bool isLocalAdShowing() const { return static_cast<bool>(localAdHolder_); }
  bool isRequestPending() const { return requestRutine_.running(); }  // a delayed re-request is waiting
  // A show now would pass the frequency cap (main thread); noteShown() counts one (on its opening).
  bool capHoldsBack();
  void noteShown();

  void setLocalAdUI(engine::GameObject* houseAdTemplate) { localAdUI_ = houseAdTemplate; }  // editor-set template
  engine::GameObject* localAdHolder() const { return localAdHolder_.get(); }  // the house ad created last, if alive

  // The close-button delay of a full-screen house ad (field > 0), by the
  // facade's current format: STATIC 0, INTERSITIAL 5, REWARDED 15,
  // REWARDED_INTERSITIAL 10 seconds; any other format (or no facade) the field.
  static float closeButtonDelayFor(std::optional<ZelkAdType> currentFullScreenAd, float field);

  // ---- hooks
  virtual void requestAd() = 0;
  virtual void showAd() = 0;
  virtual void destoryAd() = 0;
  virtual bool isAdLoaded() = 0;
  virtual void OnAdLoadedEvent(AdSender sender, const AdEventArgs& args) = 0;
  virtual void OnAdFailedToLoadEvent(AdSender sender, const AdEventArgs& args) = 0;
  virtual void OnAdOpeningEvent(AdSender sender, const AdEventArgs& args) = 0;
  virtual void OnAdClosedEvent(AdSender sender, const AdEventArgs& args) = 0;
  virtual void OnAdFailedToShowEvent(AdSender sender, const AdEventArgs& args) = 0;
  virtual void OnAdDestroyEvent(AdSender sender, const AdEventArgs& args) = 0;
  virtual void OnUserEarnedReward(AdSender sender, const AdEventArgs& args) = 0;

 private:
  std::deque<double> shownAt_;  // real time of the shows within the last hour (when capped per hour)
  int shownThisSession_ = 0;
  void createLocalAd();
  engine::Routine delayedRequest();

  engine::Ref<engine::GameObject> localAdUI_;      // editor: the house-ad template
  engine::Ref<engine::GameObject> localAdHolder_;  // the house ad created last
  engine::RoutineHandle requestRutine_;            // the pending delayed re-request (at most one)
};

}  // namespace ZelkPlugin

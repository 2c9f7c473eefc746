/*
 * Keeps an app-open ad ready and shows it on a return to the foreground. Operations and events are
 * posted to the main-thread executor, so the state is read and changed there. A return goes
 * through OnAppStateChanged to showAd, which presents a held ad or else requests one for a later
 * return. The opening event records the show for the frequency cap, and the failed-to-show and
 * destroy events schedule the next load.
 */
#include "ads/ZelkOpenController.hpp"

#include "ads/AdController.hpp"
#include "ads/AdsConstants.hpp"
#include "ads/network/GoogleAdMobController.hpp"
#include "analytics/ZelkAnalyticsManager.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/thread.hpp"
#include "shared/ZelkAdsDebuger.hpp"

namespace ZelkPlugin {

void ZelkOpenController::awake() { executor_ = &engine().executor(); }

// The queued work holds only a weak pointer, so it neither keeps the controller alive nor runs
// once it is destroyed. The cast holds because the pointer was taken from this very object.
void ZelkOpenController::post(std::function<void(ZelkOpenController&)> work) {
  std::weak_ptr<engine::Component> self = weak_from_this();
  auto action = [self, work = std::move(work)] {
    auto alive = self.lock();
    if (!alive || alive->isDestroyed()) return;
    work(static_cast<ZelkOpenController&>(*alive));
  };
  // Before awake there is no kept executor: a caller on the main thread can still fetch it from
  // the engine, while on another thread the work is logged and dropped.
  if (executor_)
    executor_->post(std::move(action));
  else if (engine::isMainThread())
    engine().executor().post(std::move(action));
  else
    engine::log().error("ZelkOpenController: an ad event arrived before the controller was awake; it is dropped");
}

// A missing facade counts as a flag that is not set, so the show goes ahead.
bool ZelkOpenController::consumeSkip() {
  AdController* facade = AdController::instance();
  if (!facade || !facade->shouldSkipOpenAd) return false;
  facade->shouldSkipOpenAd = false;
  return true;
}

void ZelkOpenController::OnAppStateChanged(platform::ads::AppState state) {
  post([state](ZelkOpenController& self) {
    if (!AdsConstants::shouldDisplayAds() || !self.canShowAdOnApplicationPause) return;
    // Tested before consumeSkip so that leaving the game does not use up the skip. With the flag
    // set, Background leaves it alone, the next Foreground clears it and shows nothing, and the
    // Foreground after that goes on to showAd.
    if (state != platform::ads::AppState::Foreground) return;  // going away changes nothing
    if (consumeSkip()) return;
    self.showAd();
  });
}

bool ZelkOpenController::isFullScreenAdOfOursUp() {
  GoogleAdMobController* adapter = googleAdMobController.get();
  if (adapter && adapter->isFullScreenAdOnScreen()) return true;
  AdController* facade = AdController::instance();
  return facade && facade->isFullScreenHouseAdUp();
}

bool ZelkOpenController::isAdLoaded() {
  GoogleAdMobController* adapter = googleAdMobController.get();
  return adapter && adapter->IsAppOpenAdAvailable();
}

void ZelkOpenController::showAd() {
  post([](ZelkOpenController& self) {
    // Tested again because showAd is also called directly, and because the flag may be raised
    // between the two posts of one return.
    if (consumeSkip()) return;
    // One full-screen ad at a time: a return while one of ours is up, or
    // while an interstitial waits its second in the adapter (the player left
    // during that wait), would put the app-open ad over it or under it.
    if (self.isFullScreenAdOfOursUp()) {
      ZelkAdsDebuger::Log("Open AD SHOW CALL IGNORED: A FULL SCREEN AD IS ALREADY ON SCREEN");
      return;
    }
    // The cap is asked only when an ad is held; without one, the call falls through to the
    // request, so a load can start even while the cap would hold back a show.
    if (self.isAdLoaded() && self.capHoldsBack()) {
      ZelkAdsDebuger::Log("Open AD SHOW CALL HELD BACK BY ITS FREQUENCY CAP");
      return;
    }
    if (self.isAdLoaded()) {
      ZelkAdsDebuger::Log("Open AD SHOW CALL");
      if (GoogleAdMobController* adapter = self.googleAdMobController.get()) adapter->ShowAppOpenAd();
      return;
    }
    ZelkAdsDebuger::Log("Open AD WAS NOT READY");
    // This call ends without an ad: the loaded handler only lowers the flag and shows nothing, so
    // the new ad waits for a later show.
    self.requestAd();
  });
}

void ZelkOpenController::requestAd() {
  post([](ZelkOpenController& self) {
    if (self.isAdLoaded()) {
      ZelkAdsDebuger::Log("OPEN AD ALREADY LOADED ");
      return;
    }
    if (self.isAdLoadInProccess) {
      ZelkAdsDebuger::Log("REQUESTING OPEN AD CANCELED AD ALREADY IN PROCESS ");
      return;
    }
    // Stays set until a loaded, failed-to-load or failed-to-show event lowers it; requests made
    // meanwhile are turned away above.
    self.isAdLoadInProccess = true;
    ZelkAdsDebuger::Log("REQUESTING OPEN AD ");
    if (GoogleAdMobController* adapter = self.googleAdMobController.get()) adapter->RequestAndLoadAppOpenAd();
  });
}

void ZelkOpenController::destoryAd() {
  post([](ZelkOpenController& self) {
    ZelkAdsDebuger::Log("Open AD DESTROY CALL ");
    if (GoogleAdMobController* adapter = self.googleAdMobController.get()) adapter->desroyOpenAd();
  });
}

void ZelkOpenController::OnAdLoadedEvent(AdSender, const AdEventArgs&) {
  post([](ZelkOpenController& self) {
    self.isAdLoadInProccess = false;
    ZelkAdsDebuger::Log("Open AD LOADED ");
  });
}

void ZelkOpenController::OnAdFailedToLoadEvent(AdSender, const AdEventArgs&) {
  post([](ZelkOpenController& self) {
    self.isAdLoadInProccess = false;
    ZelkAdsDebuger::Log("OPEN AD FAILED TO LOAD ");
    self.destoryAd();  // no retry: the next return or request loads again
  });
}

void ZelkOpenController::OnAdOpeningEvent(AdSender, const AdEventArgs&) {
  post([](ZelkOpenController& self) {
    ZelkAdsDebuger::Log("OPEN AD OPENED ");
    // Counted at the opening, not in showAd, so a show that never opens does not count toward the
    // cap.
    self.noteShown();
    if (auto analytics = ZelkAnalyticsManager::instance()) analytics->sendAdsAnalytics("OPEN_AD");
  });
}

void ZelkOpenController::OnAdClosedEvent(AdSender, const AdEventArgs&) {
  post([](ZelkOpenController&) { ZelkAdsDebuger::Log("OPEN AD CLOSED "); });
}

void ZelkOpenController::OnAdFailedToShowEvent(AdSender, const AdEventArgs&) {
  post([](ZelkOpenController& self) {
    self.isAdLoadInProccess = false;
    ZelkAdsDebuger::Log("OPEN AD FAILED TO SHOW ");
    // The held ad has to go before the delayed request runs, or requestAd would stop at its
    // already-loaded test. The drop is itself posted, so it takes effect in a later executor step.
    self.destoryAd();
    self.requestAdWithDelay();
  });
}

void ZelkOpenController::OnAdDestroyEvent(AdSender, const AdEventArgs&) {
  post([](ZelkOpenController& self) {
    ZelkAdsDebuger::Log("Open AD DESTROY CALL BACK ");
    // Whether a load really starts is left to requestAd's own tests for a held ad and a running
    // load.
    self.requestAdWithDelay();
  });
}

void ZelkOpenController::OnUserEarnedReward(AdSender, const AdEventArgs&) {}

}  // namespace ZelkPlugin

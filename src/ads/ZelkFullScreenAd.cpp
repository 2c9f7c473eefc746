#include "ads/ZelkFullScreenAd.hpp"

#include "ads/AdController.hpp"
#include "ads/network/GoogleAdMobController.hpp"
#include "ads/network/ZelkAdsDebuger.hpp"
#include "analytics/ZelkAnalyticsManager.hpp"
#include "engine/culture.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/thread.hpp"

namespace ZelkPlugin {

void ZelkFullScreenAd::awake() { executor_ = &engine().executor(); }

void ZelkFullScreenAd::post(void (ZelkFullScreenAd::*work)()) {
  std::weak_ptr<engine::Component> self = weak_from_this();
  auto action = [self, work] {
    auto alive = self.lock();
    if (!alive || alive->isDestroyed()) return;
    (static_cast<ZelkFullScreenAd&>(*alive).*work)();
  };
  if (executor_) {
    executor_->post(std::move(action));
  } else if (engine::isMainThread()) {
    // Not awake yet (created inactive): the engine is reachable from here.
    engine().executor().post(std::move(action));
  } else {
    engine::log().error("ZelkFullScreenAd: an ad event arrived before the controller was awake; it is dropped");
  }
}

// ---- operations --------------------------------------------------------------------

void ZelkFullScreenAd::requestAd() { post(&ZelkFullScreenAd::requestWork); }
void ZelkFullScreenAd::showAd() { post(&ZelkFullScreenAd::showWork); }
void ZelkFullScreenAd::destoryAd() { post(&ZelkFullScreenAd::destroyWork); }

bool ZelkFullScreenAd::isAdLoaded() {
  GoogleAdMobController* adapter = googleAdMobController.get();
  return adapter && (adapter->*format_->ready)();
}

void ZelkFullScreenAd::requestWork() {
  const FullScreenFormat& f = *format_;
  if (isAdLoaded()) {
    ZelkAdsDebuger::Log(f.alreadyLoaded);
    return;
  }
  if (isAdLoadInProccess) {
    ZelkAdsDebuger::Log(f.alreadyInProcess);
    return;
  }
  if (bool* cancel = cancelRewardFlag()) *cancel = true;
  isAdLoadInProccess = true;
  if (f.requestingBeforeLimit) ZelkAdsDebuger::Log(f.requesting);
  if (!passFailureLimit()) return;  // offline at the limit: reported as a load failure
  if (!f.requestingBeforeLimit) ZelkAdsDebuger::Log(f.requesting);
  if (GoogleAdMobController* adapter = googleAdMobController.get()) (adapter->*f.load)();
}

void ZelkFullScreenAd::showWork() {
  const FullScreenFormat& f = *format_;
  // One full-screen ad at a time: a second request in the same frame (a
  // double tap) would otherwise find this ad used up and present the next one
  // down the chain after it.
  if (GoogleAdMobController* adapter = googleAdMobController.get(); adapter && adapter->isFullScreenAdOnScreen()) {
    ZelkAdsDebuger::Log(std::string(f.showCall) + " IGNORED: A FULL SCREEN AD IS ALREADY ON SCREEN");
    return;
  }
  AdController* facade = AdController::instance();
  // Only the controller of the format the game asked for prepares the screen;
  // one reached as a fallback finds the current format is not its own.
  if (facade && facade->currentFullScreenAd == f.type) {
    facade->createLoadingMenu();
    facade->recordAndHideBanner();
  }
  if (isAdLoaded()) {
    ZelkAdsDebuger::Log(f.showCall);
    destroyLocalAd();
    if (GoogleAdMobController* adapter = googleAdMobController.get()) (adapter->*f.present)();
    return;
  }
  ZelkAdsDebuger::Log(f.notReady);
  if (f.notReadyRequestsAtOnce) requestAd();
  else requestAdWithDelay();
  fallBack();
}

void ZelkFullScreenAd::fallBack() {
  if (format_->fallback == FullScreenFallback::HouseAd) {
    showLocalAd();
    return;
  }
  AdController* facade = AdController::instance();
  if (!facade) return;
  switch (format_->fallback) {
    case FullScreenFallback::RewardedInterstitial: facade->showRewardedIntersitialAd(false); break;
    case FullScreenFallback::Interstitial: facade->showIntersiialAd(false); break;
    case FullScreenFallback::Static: facade->showStaticAd(false); break;
    case FullScreenFallback::HouseAd: break;
  }
}

void ZelkFullScreenAd::destroyWork() {
  ZelkAdsDebuger::Log(format_->destroyCall);
  // A drop is posted, so a request can be accepted between a failure and the
  // drop of the failed ad; the adapter's slot then holds the ad now loading.
  // Dropping that one would leave its load unanswered for good (the load
  // stays in progress, every later request is refused and the start-up
  // sequence waits on it without end). The new load replaces the failed ad
  // anyway, so the drop is left out.
  if (isAdLoadInProccess) return;
  if (GoogleAdMobController* adapter = googleAdMobController.get()) (adapter->*format_->drop)();
}

// ---- event handlers (any thread) ------------------------------------------------------

void ZelkFullScreenAd::OnAdLoadedEvent(AdSender, const AdEventArgs&) { post(&ZelkFullScreenAd::loadedWork); }
void ZelkFullScreenAd::OnAdFailedToLoadEvent(AdSender, const AdEventArgs&) {
  post(&ZelkFullScreenAd::failedToLoadWork);
}
void ZelkFullScreenAd::OnAdOpeningEvent(AdSender, const AdEventArgs&) { post(&ZelkFullScreenAd::openingWork); }
void ZelkFullScreenAd::OnAdFailedToShowEvent(AdSender, const AdEventArgs&) {
  post(&ZelkFullScreenAd::failedToShowWork);
}
void ZelkFullScreenAd::OnAdDestroyEvent(AdSender, const AdEventArgs&) {
  post(&ZelkFullScreenAd::destroyCallbackWork);
}

void ZelkFullScreenAd::OnAdClosedEvent(AdSender, const AdEventArgs&) {
  if (engine::isMainThread()) {
    if (AdController* facade = AdController::instance()) facade->reviveBanners();
    post(&ZelkFullScreenAd::closedWork);
  } else {
    // Banners are scene state: their revival waits for the main thread too.
    post(&ZelkFullScreenAd::closedWithRevivalWork);
  }
}

void ZelkFullScreenAd::OnUserEarnedReward(AdSender, const AdEventArgs&) {
  if (!format_->rewardEvent) return;  // static and interstitial: nothing to earn
  post(&ZelkFullScreenAd::earnedWork);
}

// ---- the work, on the main thread ---------------------------------------------------------

void ZelkFullScreenAd::loadedWork() {
  isAdLoadInProccess = false;
  ZelkAdsDebuger::Log(format_->loaded);
}

void ZelkFullScreenAd::failedToLoadWork() {
  isAdLoadInProccess = false;
  ZelkAdsDebuger::Log(format_->failedToLoad);
  destoryAd();
  if (format_->retriesItself) requestAdWithDelay();
  ++numberOfFaledAttempts;
}

void ZelkFullScreenAd::openingWork() {
  const FullScreenFormat& f = *format_;
  ZelkAdsDebuger::Log(f.opened);
  if (f.openedEvent) {
    if (auto analytics = ZelkAnalyticsManager::instance())
      analytics->sendAdsAnalytics(engine::Culture::current().toUpper(f.openedEvent));
  }
  if (f.opensSkipNextAppOpen) {
    if (AdController* facade = AdController::instance()) facade->shouldSkipOpenAd = true;
  }
}

void ZelkFullScreenAd::closedWithRevivalWork() {
  if (AdController* facade = AdController::instance()) facade->reviveBanners();
  closedWork();
}

void ZelkFullScreenAd::closedWork() {
  const FullScreenFormat& f = *format_;
  ZelkAdsDebuger::Log(f.closed);
  AdController* facade = AdController::instance();
  if (!facade) return;
  switch (f.closeDuty) {
    case CloseDuty::PayWhenRewardedIsCurrent:
      if (facade->currentFullScreenAd == ZelkAdType::REWARDED && AdController::runOnce(facade->onGiveRewardEvent))
        ZelkAdsDebuger::Log(f.closeDutyLog);
      break;
    case CloseDuty::CancelUnlessPaid: {
      bool* cancel = cancelRewardFlag();
      if (cancel && *cancel && AdController::runOnce(facade->onCanelRewardEvent)) ZelkAdsDebuger::Log(f.closeDutyLog);
      break;
    }
  }
}

void ZelkFullScreenAd::failedToShowWork() {
  isAdLoadInProccess = false;
  ZelkAdsDebuger::Log(format_->failedToShow);
  destoryAd();
  fallBack();
  if (format_->retriesItself) requestAdWithDelay();
  ++numberOfFaledAttempts;
}

void ZelkFullScreenAd::destroyCallbackWork() {
  ZelkAdsDebuger::Log(format_->destroyCallback);
  // The static ad's every load begins with the adapter's drop of the old ad,
  // and so with this callback. A retry armed then would be a retry of the
  // load that is starting, armed before its failure is counted: it would run
  // into the limit check and start over without end while online. The load
  // in progress answers for itself (its failure drops it and comes back here).
  if (isAdLoadInProccess) return;
  requestAdWithDelay();
}

void ZelkFullScreenAd::earnedWork() {
  const FullScreenFormat& f = *format_;
  if (auto analytics = ZelkAnalyticsManager::instance())
    analytics->sendAdsAnalytics(engine::Culture::current().toUpper(f.rewardEvent));
  AdController* facade = AdController::instance();
  if (facade && AdController::runOnce(facade->onGiveRewardEvent)) {
    ZelkAdsDebuger::Log(f.rewardClaimed);
    if (bool* cancel = cancelRewardFlag()) *cancel = false;
  }
}

}  // namespace ZelkPlugin

#include "ads/ZelkFullScreenAd.hpp"

#include <algorithm>

#include "ads/AdController.hpp"
#include "ads/network/GoogleAdMobController.hpp"
#include "analytics/ZelkAnalyticsManager.hpp"
#include "engine/culture.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/thread.hpp"
#include "platform/adnet/ad_object.hpp"
#include "shared/ZelkAdsDebuger.hpp"

namespace ZelkPlugin {

void ZelkFullScreenAd::awake() { executor_ = &engine().executor(); }

void ZelkFullScreenAd::post(void (ZelkFullScreenAd::*work)()) {
  post([work](ZelkFullScreenAd& self) { (self.*work)(); });
}

void ZelkFullScreenAd::post(std::function<void(ZelkFullScreenAd&)> work) {
  std::weak_ptr<engine::Component> self = weak_from_this();
  auto action = [self, work = std::move(work)] {
    auto alive = self.lock();
    if (!alive || alive->isDestroyed()) return;
    work(static_cast<ZelkFullScreenAd&>(*alive));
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
  // Nor over another controller's house ad (this one's own is replaced by its network ad).
  if (facade && !isLocalAdShowing() && facade->isFullScreenHouseAdUp()) {
    ZelkAdsDebuger::Log(std::string(f.showCall) + " IGNORED: A FULL SCREEN AD IS ALREADY ON SCREEN");
    return;
  }
  // Only the controller of the format the game asked for prepares the screen;
  // one reached as a fallback finds the current format is not its own.
  if (facade && facade->currentFullScreenAd == f.type) {
    facade->createLoadingMenu();
    facade->recordAndHideBanner();
  }
  if (isAdLoaded() && capHoldsBack()) {
    // Capped: this format shows nothing now; the chain goes on as if it were not ready.
    ZelkAdsDebuger::Log(std::string(f.showCall) + " HELD BACK BY ITS FREQUENCY CAP");
    fallBack();
    return;
  }
  if (isAdLoaded()) {
    ZelkAdsDebuger::Log(f.showCall);
    paidForThisShow_ = false;
    destroyLocalAd();
    if (GoogleAdMobController* adapter = googleAdMobController.get()) (adapter->*f.present)();
    return;
  }
  ZelkAdsDebuger::Log(f.notReady);
  if (f.notReadyRequestsAtOnce)
    requestAd();
  else
    requestAdWithDelay();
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
    case FullScreenFallback::RewardedInterstitial:
      facade->showRewardedIntersitialAd(false);
      break;
    case FullScreenFallback::Interstitial:
      facade->showIntersiialAd(false);
      break;
    case FullScreenFallback::Static:
      facade->showStaticAd(false);
      break;
    case FullScreenFallback::HouseAd:
      break;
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
void ZelkFullScreenAd::OnAdDestroyEvent(AdSender, const AdEventArgs&) { post(&ZelkFullScreenAd::destroyCallbackWork); }

// The ad an event came from, while the sender is valid (during the call); 0 for none.
static platform::ads::AdId idOf(AdSender sender) { return sender ? sender->id() : 0; }

void ZelkFullScreenAd::OnAdClosedEvent(AdSender sender, const AdEventArgs&) {
  const platform::ads::AdId ad = idOf(sender);
  if (engine::isMainThread()) {
    if (AdController* facade = AdController::instance()) facade->reviveBanners();
    post([ad](ZelkFullScreenAd& self) { self.closedWork(ad); });
  } else {
    // Banners are scene state: their revival waits for the main thread too.
    post([ad](ZelkFullScreenAd& self) { self.closedWithRevivalWork(ad); });
  }
}

void ZelkFullScreenAd::OnUserEarnedReward(AdSender sender, const AdEventArgs&) {
  if (!format_->rewardEvent) return;  // static and interstitial: nothing to earn
  const platform::ads::AdId ad = idOf(sender);
  post([ad](ZelkFullScreenAd& self) { self.earnedWork(ad); });
}

bool ZelkFullScreenAd::alreadyPaid(platform::ads::AdId ad) const {
  if (ad == 0) return paidForThisShow_;  // no sender (the rewarded interstitial's reward): the ad shown last
  return std::find(paidAds_.begin(), paidAds_.end(), ad) != paidAds_.end();
}

void ZelkFullScreenAd::markPaid(platform::ads::AdId ad) {
  paidForThisShow_ = true;
  if (ad == 0) return;
  paidAds_.push_back(ad);
  // Ids only grow: the oldest are of ads long destroyed, that can send nothing more.
  if (paidAds_.size() > kPaidAdsKept) paidAds_.erase(paidAds_.begin());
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
  noteShown();
  if (f.openedEvent) {
    if (auto analytics = ZelkAnalyticsManager::instance())
      analytics->sendAdsAnalytics(engine::Culture::current().toUpper(f.openedEvent));
  }
  if (f.opensSkipNextAppOpen) {
    if (AdController* facade = AdController::instance()) facade->shouldSkipOpenAd = true;
  }
}

void ZelkFullScreenAd::closedWithRevivalWork(platform::ads::AdId ad) {
  if (AdController* facade = AdController::instance()) facade->reviveBanners();
  closedWork(ad);
}

void ZelkFullScreenAd::closedWork(platform::ads::AdId ad) {
  const FullScreenFormat& f = *format_;
  ZelkAdsDebuger::Log(f.closed);
  AdController* facade = AdController::instance();
  if (!facade) return;
  switch (f.closeDuty) {
    case CloseDuty::PayWhenRewardedIsCurrent:
      if (facade->currentFullScreenAd != ZelkAdType::REWARDED || !facade->onGiveRewardEvent) break;
      if (alreadyPaid(ad)) {  // a second close of the same ad would pay a later request
        ZelkAdsDebuger::Log(kAlreadyPaidForThisAd);
        break;
      }
      if (AdController::runOnce(facade->onGiveRewardEvent)) {
        markPaid(ad);
        ZelkAdsDebuger::Log(f.closeDutyLog);
      }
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

void ZelkFullScreenAd::earnedWork(platform::ads::AdId ad) {
  const FullScreenFormat& f = *format_;
  if (auto analytics = ZelkAnalyticsManager::instance())
    analytics->sendAdsAnalytics(engine::Culture::current().toUpper(f.rewardEvent));
  AdController* facade = AdController::instance();
  if (facade && facade->onGiveRewardEvent && alreadyPaid(ad)) {
    // The network repeated the reward of an ad that has paid: paying would
    // hand a second request the reward of one watch.
    ZelkAdsDebuger::Log(kAlreadyPaidForThisAd);
    return;
  }
  if (facade && AdController::runOnce(facade->onGiveRewardEvent)) {
    markPaid(ad);
    ZelkAdsDebuger::Log(f.rewardClaimed);
    if (bool* cancel = cancelRewardFlag()) *cancel = false;
  }
}

}  // namespace ZelkPlugin

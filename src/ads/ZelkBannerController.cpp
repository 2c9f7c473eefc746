/*
 * Takes the banner through request, load and hide by way of the adapter, whose events come back to
 * the handlers here and settle two flags: a load in progress and a banner showing. A request sets
 * the first; a loaded or failed event clears it. Failures ask for the house ad and raise the count
 * that a later request checks against the limit.
 */
#include "ads/ZelkBannerController.hpp"

#include "ads/AdController.hpp"
#include "ads/AdsConstants.hpp"
#include "ads/network/GoogleAdMobController.hpp"
#include "analytics/ZelkAnalyticsManager.hpp"
#include "shared/ZelkAdsDebuger.hpp"

namespace ZelkPlugin {

bool ZelkBannerController::isAdLoaded() {
  GoogleAdMobController* adapter = googleAdMobController.get();
  return adapter && adapter->bannerView();
}

void ZelkBannerController::requestAd() {
  if (isAdLoadInProccess) {
    ZelkAdsDebuger::Log("BANNER AD REQUESTED CANCELED ALL READY IN PROCESS");
    return;
  }
  // Both tests matter: a hidden view is still held while the flag is clear, and such a request
  // must go on to show it again.
  if (isBannerShowing && isAdLoaded()) {
    ZelkAdsDebuger::Log("BANNER AD ALL READY SHOWING");
    return;
  }
  isAdLoadInProccess = true;
  if (numberOfFaledAttempts >= AdsConstants::getAdLimitNumber()) {
    if (AdsConstants::isInternetStatus()) {
      ZelkAdsDebuger::Log("BANNER AD LIMIT RESET INTERNET FOUND");
      numberOfFaledAttempts = 0;
    } else {
      ZelkAdsDebuger::Log("BANNER AD LIMIT REACHED REQUEST CANCELED");
      // Takes the ordinary failure path, which clears the in-progress flag and raises the count,
      // say from 5 to 6, so the next request tests the internet again.
      OnAdFailedToLoadEvent(nullptr, AdEventArgs{});
      return;
    }
  }
  ZelkAdsDebuger::Log("Banner AD REQUESTED");
  GoogleAdMobController* adapter = googleAdMobController.get();
  if (!adapter) return;
  if (auto held = adapter->bannerView()) {
    held->show();  // the hidden view comes back without a new load
    return;
  }
  isBannerShowing = false;
  requestingView_ = true;
  adapter->RequestBannerAd(bannerPosition);
  requestingView_ = false;
}

void ZelkBannerController::showAd() {
  ZelkAdsDebuger::Log("BANNER AD SHOW AD CALL");
  requestAd();
}

void ZelkBannerController::destoryAd() {
  // Good for one hide: the flag is used up here, so the next ordinary hide clears the facade's
  // note.
  if (shuoldSkipDestroyCall) {
    shuoldSkipDestroyCall = false;  // hidden for a full-screen ad: the facade's note stays
  } else if (AdController* facade = AdController::instance()) {
    facade->wasBannerShowing = false;
  }
  ZelkAdsDebuger::Log("BANNER AD DESTROY CALL");
  if (GoogleAdMobController* adapter = googleAdMobController.get()) adapter->DestroyBannerAd(false);
  isAdLoadInProccess = false;
  isBannerShowing = false;
  destroyLocalAd();
}

void ZelkBannerController::OnAdLoadedEvent(AdSender, const AdEventArgs&) {
  isBannerShowing = true;
  ZelkAdsDebuger::Log("BANNER AD LOADED EVENT ");
  isAdLoadInProccess = false;
  destroyLocalAd();
  if (auto analytics = ZelkAnalyticsManager::instance()) analytics->sendAdsAnalytics("BANNER");
}

void ZelkBannerController::OnAdFailedToLoadEvent(AdSender, const AdEventArgs&) {
  isBannerShowing = false;
  ZelkAdsDebuger::Log("BANNER AD FAILED TO LOAD EVENT ");
  isAdLoadInProccess = false;
  // Forced, because a view still held would make the next request show it again instead of loading
  // a new one.
  if (GoogleAdMobController* adapter = googleAdMobController.get()) adapter->DestroyBannerAd(true);
  showLocalAd();
  ++numberOfFaledAttempts;
}

void ZelkBannerController::OnAdOpeningEvent(AdSender, const AdEventArgs&) {
  ZelkAdsDebuger::Log("BANNER AD OPEN EVENT ");
  if (AdController* facade = AdController::instance()) facade->shouldSkipOpenAd = true;
  destroyLocalAd();
}

void ZelkBannerController::OnAdClosedEvent(AdSender, const AdEventArgs&) {
  ZelkAdsDebuger::Log("BANNER AD CLOSE EVENT ");
  // What closed is the content the banner opened; the banner itself still counts as showing.
  isBannerShowing = true;
}

void ZelkBannerController::OnAdFailedToShowEvent(AdSender, const AdEventArgs&) {
  ZelkAdsDebuger::Log("BANNER AD FAILED TO SHOW EVENT ");
  if (GoogleAdMobController* adapter = googleAdMobController.get()) adapter->DestroyBannerAd(true);
  isAdLoadInProccess = false;
  isBannerShowing = false;
  ++numberOfFaledAttempts;
  // Only posted, so the house ad comes up after this handler has returned.
  showLocalAd();
}

void ZelkBannerController::OnAdDestroyEvent(AdSender, const AdEventArgs&) {
  isBannerShowing = false;
  ZelkAdsDebuger::Log("BANNER AD DESTROYED EVENT");
  if (!requestingView_) isAdLoadInProccess = false;
}

void ZelkBannerController::OnUserEarnedReward(AdSender, const AdEventArgs&) {}

}  // namespace ZelkPlugin

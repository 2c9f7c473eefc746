/*
 * Drives the native banner with two flags, one for a load in progress and one for a banner that is
 * up; requestAd refuses while either is set. Requests go to the adapter, and the event handlers
 * settle the flags with the outcome. A failure puts up the local ad, which a load, an opening, a
 * close or a destroy call takes down. Two facade flags link it to other code:
 * wasNativeBannerShowing and shouldSkipOpenAd, which ZelkOpenController consumes.
 */
#include "ads/ZelkNativeBannerController.hpp"

#include "ads/AdController.hpp"
#include "ads/AdsConstants.hpp"
#include "ads/network/GoogleAdMobController.hpp"
#include "analytics/ZelkAnalyticsManager.hpp"
#include "shared/ZelkAdsDebuger.hpp"

namespace ZelkPlugin {

bool ZelkNativeBannerController::isAdLoaded() {
  GoogleAdMobController* adapter = googleAdMobController.get();
  return adapter && adapter->nativeBannerView();
}

void ZelkNativeBannerController::requestAd() {
  if (isAdLoadInProccess) {
    ZelkAdsDebuger::Log("NATIVE BANNER AD CANNCELD ALL READY IN PROCESSS");
    return;
  }
  if (isNativeBannerShowing) {
    ZelkAdsDebuger::Log("NATIVE BANNER AD ALL READY SHOWING CALL CANCELED");
    return;
  }
  // Raised before the internet test because the offline path calls the failure handler directly,
  // which lowers it again. Offline with a count of 2 therefore ends with both flags false, the
  // local ad requested and a count of 3; the next online request sets the count to 0.
  isAdLoadInProccess = true;
  if (!AdsConstants::isInternetStatus()) {
    ZelkAdsDebuger::Log("NATIVE BANNER AD LIMIT REACHED REQUEST CANCELD");
    OnAdFailedToLoadEvent(nullptr, AdEventArgs{});
    return;
  }
  ZelkAdsDebuger::Log("NATIVE BANNER AD LIMIT RESET INTERNET FOUND");
  numberOfFaledAttempts = 0;
  ZelkAdsDebuger::Log("NATIVE BANNER AD REQUESTEED");
  GoogleAdMobController* adapter = googleAdMobController.get();
  if (!adapter) return;
  if (auto held = adapter->nativeBannerView()) {
    held->show();  // a hidden (or, under the hide setting, failed) view comes back without a new load
    return;
  }
  isNativeBannerShowing = false;
  adapter->RequestNativeBannerAd(nativeBannerPosition);
}

void ZelkNativeBannerController::showAd() {
  ZelkAdsDebuger::Log("NATIVE BANNER AD SHOW CALL");
  requestAd();
}

void ZelkNativeBannerController::destoryAd() {
  // The skip flag spares the facade's wasNativeBannerShowing for one destroy only: the first call
  // clears the skip and leaves that value alone, the second sets it to false.
  if (shuoldSkipDestroyCall) {
    shuoldSkipDestroyCall = false;
  } else if (AdController* facade = AdController::instance()) {
    facade->wasNativeBannerShowing = false;
  }
  // Must drop here, or the next requestAd would be refused before it could reach a view the
  // adapter still holds.
  isNativeBannerShowing = false;
  ZelkAdsDebuger::Log("NATIVE BANNER AD DESTROY CALL");
  if (GoogleAdMobController* adapter = googleAdMobController.get()) adapter->DestroyNativeBannerAd(false);
  isAdLoadInProccess = false;
  destroyLocalAd();
}

void ZelkNativeBannerController::OnAdLoadedEvent(AdSender, const AdEventArgs&) {
  ZelkAdsDebuger::Log("NATIVE BANNER AD LOADED EVENT");
  // The two flags swap, so requestAd keeps refusing, now at its second test.
  isAdLoadInProccess = false;
  isNativeBannerShowing = true;
  if (auto analytics = ZelkAnalyticsManager::instance()) analytics->sendAdsAnalytics("NATIVE_BANNER");
  destroyLocalAd();
}

// Also entered straight from requestAd when offline, with a null sender; the arguments are not
// used.
void ZelkNativeBannerController::OnAdFailedToLoadEvent(AdSender, const AdEventArgs&) {
  ZelkAdsDebuger::Log("NAIVE BANNER AD FAILED TO LOAD EVENT ");
  isAdLoadInProccess = false;
  isNativeBannerShowing = false;
  // A failed view is destroyed for good: kept under the hide setting, it
  // would be re-shown by every later request and never load again.
  if (GoogleAdMobController* adapter = googleAdMobController.get()) adapter->DestroyNativeBannerAd(true);
  showLocalAd();
  ++numberOfFaledAttempts;
}

void ZelkNativeBannerController::OnAdOpeningEvent(AdSender, const AdEventArgs&) {
  ZelkAdsDebuger::Log("NATIVE BANNER AD OPEN EVENT");
  destroyLocalAd();
  // The tap may take the player out of the game; this makes the app-open ad sit out one return.
  if (AdController* facade = AdController::instance()) facade->shouldSkipOpenAd = true;
}

void ZelkNativeBannerController::OnAdClosedEvent(AdSender, const AdEventArgs&) {
  ZelkAdsDebuger::Log("NATIVE BANNER AD CLOSE EVENT");
  destroyLocalAd();
}

void ZelkNativeBannerController::OnAdFailedToShowEvent(AdSender, const AdEventArgs&) {
  ZelkAdsDebuger::Log("NATIVE BANNER AD FAILED TO SHOW EVENT");
  isAdLoadInProccess = false;
  isNativeBannerShowing = false;
  if (GoogleAdMobController* adapter = googleAdMobController.get())
    adapter->DestroyNativeBannerAd(true);  // as on a load failure
  showLocalAd();
  ++numberOfFaledAttempts;
}

// Only lowers the flags so that a later request can pass; it starts no load itself.
void ZelkNativeBannerController::OnAdDestroyEvent(AdSender, const AdEventArgs&) {
  isNativeBannerShowing = false;
  ZelkAdsDebuger::Log("NATIVE BANNER AD DESTROYED EVENT");
  isAdLoadInProccess = false;
}

void ZelkNativeBannerController::OnUserEarnedReward(AdSender, const AdEventArgs&) {}

}  // namespace ZelkPlugin

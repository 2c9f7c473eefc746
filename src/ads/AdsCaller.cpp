/*
 * Turns the showing and hiding of a game object into ad requests, driven by its editor flags.
 * Enabling does the immediate work and starts a timed routine that makes the show requests one by
 * one; disabling or destroying stops that routine. The facade is looked up afresh at each step, so
 * one that appears or goes away during the waits is handled.
 */
#include "ads/AdsCaller.hpp"

#include <exception>
#include <string>

#include "ads/AdController.hpp"
#include "ads/ZelkBannerController.hpp"
#include "ads/ZelkNativeBannerController.hpp"
#include "engine/game_object.hpp"
#include "engine/log.hpp"

using ZelkPlugin::AdController;

void AdsCaller::hideAll() {
  hideBannerAd();
  hideNativeBannerAd();
}

void AdsCaller::hideBannerAd() {
  if (AdController* facade = AdController::instance(); facade && facade->bannerController)
    facade->bannerController->destoryAd();
}

void AdsCaller::hideNativeBannerAd() {
  if (AdController* facade = AdController::instance(); facade && facade->nativeBannerController)
    facade->nativeBannerController->destoryAd();
}

void AdsCaller::showBannerAd() {
  if (!shouldShowBannerAds) return;
  if (AdController* facade = AdController::instance()) facade->showBannerAd();
}

void AdsCaller::showNative() {
  if (!shouldShowNativeAds) return;
  if (AdController* facade = AdController::instance()) facade->showNativeBannerAd();
}

void AdsCaller::showSequenceAds() {
  if (AdController* facade = AdController::instance()) facade->showIntersiialAd(true);
}

void AdsCaller::onEnable() {
  // An exception in any step is logged and ends the start step, so a failing take-down also means
  // that the routine is not started.
  try {
    if (AdController* facade = AdController::instance(); facade && (staticAd || intersitialAd || sequenceAd))
      facade->createLoadingMenu();
    if (hideAllBanner) hideAll();
    if (hideNativeBanner) hideNativeBannerAd();
    if (hideBanner) hideBannerAd();
    adsCalling = startRoutine(callAds());
  } catch (const std::exception& e) {
    engine::log().error(std::string("AdsCaller: ") + e.what());
  }
}

engine::Routine AdsCaller::callAds() {
  co_await engine::realSeconds(0.1);
  // The only explicit check for a hidden or destroyed object; during the later pauses the routine
  // relies on stopCalling to end it.
  if (isDestroyed() || !gameObject().activeSelf()) co_return;
  co_await engine::realSeconds(initialDelay);
  // Repeats the take-downs of onEnable, for banners that came up during the pauses. Being ahead of
  // the show steps, they do not remove a banner requested below.
  if (hideAllBanner) hideAll();
  if (hideBanner) hideBannerAd();
  if (hideNativeBanner) hideNativeBannerAd();
  // Pauses add up: with initialDelay 1, shouldShowBannerAds and staticAd, the banner is requested
  // after about 1.3 s and the static ad after about 1.6 s.
  if (shouldShowBannerAds) {
    co_await engine::realSeconds(0.2);
    showBannerAd();
  }
  if (shouldShowNativeAds) {
    co_await engine::realSeconds(0.2);
    showNative();
  }
  if (staticAd) {
    co_await engine::realSeconds(0.3);
    if (AdController* facade = AdController::instance()) facade->showStaticAd(true);
  }
  if (intersitialAd) {
    co_await engine::realSeconds(0.3);
    if (AdController* facade = AdController::instance()) facade->showIntersiialAd(true);
  }
  if (sequenceAd) {
    co_await engine::realSeconds(0.3);
    showSequenceAds();
  }
}

void AdsCaller::stopCalling() { adsCalling.stop(); }

// Reads the shouldHide flags, not the hide flags used on enabling, so a banner shown here stays up
// after hiding unless its own flag is ticked.
void AdsCaller::takeDownBanners() {
  if (shouldHideBannerAds) hideBannerAd();
  if (shouldHideNativeAds) hideNativeBannerAd();
}

void AdsCaller::onDisable() {
  stopCalling();
  takeDownBanners();
}

void AdsCaller::onDestroy() {
  takeDownBanners();
  stopCalling();
}

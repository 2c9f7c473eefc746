/*
 * Sets which ads an AdsCaller shows for each trigger and attaches such a component to a screen,
 * with configureAdTrigger as its set-up step.
 */
#include "app/ad_triggers.hpp"

namespace app {

// Only the trigger's own fields are set and none is cleared, so configuring one caller twice
// combines both triggers.
void configureAdTrigger(AdTrigger trigger, AdsCaller& a) {
  switch (trigger) {
    case AdTrigger::Menu:
      a.shouldShowBannerAds = true;
      a.shouldHideBannerAds = true;
      break;
    case AdTrigger::LevelEnd:
      a.initialDelay = 1;
      a.intersitialAd = true;
      break;
    case AdTrigger::Pause:
      a.shouldShowBannerAds = a.shouldHideBannerAds = true;
      a.shouldShowNativeAds = a.shouldHideNativeAds = true;  // the medium rectangle beside the panel
      break;
  }
}

AdsCaller* addAdTrigger(engine::GameObject* screen, AdTrigger trigger) {
  if (!screen) return nullptr;
  return screen->addComponentWith<AdsCaller>([trigger](AdsCaller& a) { configureAdTrigger(trigger, a); });
}

}  // namespace app

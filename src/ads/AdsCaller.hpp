#pragma once
// AdsCaller: lets a screen or panel ask for ads by being shown. Each time its
// object becomes active it (1) replaces the loading screen when a
// full-screen flag is set, (2) takes banners down as ticked, (3) starts a
// real-time routine (runs while the game is paused):
//
//   0.1 s; still active? else end
//   initialDelay s
//   hides as ticked
//   shouldShowBannerAds:  0.2 s, the facade's showBannerAd()
//   shouldShowNativeAds:  0.2 s, the facade's showNativeBannerAd()
//   staticAd:             0.3 s, showStaticAd(true)
//   intersitialAd:        0.3 s, showIntersiialAd(true)
//   sequenceAd:           0.3 s, showSequenceAds() (one more interstitial request)
//
// A step whose flag is clear is skipped with its pause. Hiding the object
// stops the routine where it is and takes the banners down as ticked;
// destroying it does the same. Without the facade nothing happens. No ad
// logic of its own. Main thread.
#include "engine/component.hpp"
#include "engine/routine.hpp"

class AdsCaller : public engine::Behaviour<AdsCaller> {
 public:
  // ---- editor fields (declared order)
  float initialDelay = 0;      // seconds of real time, after a first pause of 0.1 s
  bool hideAllBanner = false;  // take down both banners
  bool hideNativeBanner = false;
  bool hideBanner = false;
  bool shouldShowBannerAds = false;  // show the banner
  bool shouldHideBannerAds = false;  // take the banner down when hidden or destroyed
  bool shouldShowNativeAds = false;
  bool shouldHideNativeAds = false;
  bool staticAd = false;             // request a static full-screen ad
  bool intersitialAd = false;        // request an interstitial
  bool sequenceAd = false;           // request a further interstitial
  engine::RoutineHandle adsCalling;  // the routine started when last shown

  void onEnable() override;   // the start step
  void onDisable() override;  // stop, then take-downs
  void onDestroy() override;  // take-downs, then stop

  void showSequenceAds();     // the facade's showIntersiialAd(true)
  void hideNativeBannerAd();  // take the native banner down

  static void declareOperations(engine::Operations<AdsCaller>& ops) {
    ops.add("showSequenceAds", &AdsCaller::showSequenceAds);
    ops.add("hideNativeBannerAd", &AdsCaller::hideNativeBannerAd);
  }

 private:
  void hideAll();
  void hideBannerAd();
  void showNative();
  void showBannerAd();
  void stopCalling();
  void takeDownBanners();
  engine::Routine callAds();
};

#pragma once
// AdController: the one object through which the game and the plugin's own
// screens ask for ads (the ad facade). It lives on the persistent ad root
// (see AdRoot.hpp) beside the adapter and the seven format controllers.
//
// Index
//   [state]      the format asked for last, the pending reward and cancel
//                actions, the banner notes, the one-shot app-open skip
//   [start-up]   OnInitializationComplete -> InitializeAds: loads the formats
//                one after another (banner?, interstitial, app-open, rewarded,
//                rewarded interstitial, static), each after the previous one's
//                load is over
//   [shows]      posted: the effect happens in the next frame's executor step
//   [banners]    at once: show/destroy, recordAndHideBanner / reviveBanners
//   [loading]    createLoadingMenu: one loading screen at a time
//
// shouldUpdateAdController: true is the game's own call (record the format as
// the current one; static and interstitial obey the display switch); false is
// a fallback made by another controller (leave the current format and the
// pending actions alone, show even when ads are turned off).
//
// Registration: when created the facade becomes AdController::instance(), the
// format base's AdFacadeAccess and the game's AdFacade seam (the last one
// created wins); it clears the ones that still name it when destroyed.
// Main thread only.
#include <functional>

#include "engine/component.hpp"
#include "engine/engine_slots.hpp"
#include "engine/ref.hpp"
#include "engine/routine.hpp"
#include "shared/AdFacadeAccess.hpp"
#include "shared/AdFacadeSeam.hpp"
#include "shared/ZelkAdType.hpp"

namespace ZelkPlugin {

class GoogleAdMobController;
class ZelkBannerController;
class ZelkNativeBannerController;
class ZelkStaticController;
class ZelkIntersitialController;
class ZelkRewardController;
class ZelkRewardIntersitialController;
class ZelkOpenController;
class ZelkInGameReviewController;
class ZelkAd;

class AdController : public engine::Behaviour<AdController>, public AdFacadeAccess, public AdFacade {
 public:
  using Action = std::function<void()>;  // empty: none

  // ---- [state] fields (declared order)
  bool shouldSkipOpenAd = false;                        // one-shot: the next foreground return shows no app-open ad
  bool shouldShowBannerOnInitilize = false;             // editor: the start-up sequence loads the banner
  bool shouldSendOnPaidAnalytics = false;               // editor: paid-impression revenue is reported
  ZelkAdType currentFullScreenAd = ZelkAdType::STATIC;  // the full-screen format the game asked for last
  bool wasBannerShowing = false;        // the banner was hidden for a full-screen ad and is to come back
  bool wasNativeBannerShowing = false;  // the same for the native banner
  Action onGiveRewardEvent;             // pending reward action
  Action onCanelRewardEvent;            // pending cancel action

  engine::Ref<GoogleAdMobController> googleAdMobController;  // editor; held only
  engine::Ref<ZelkBannerController> bannerController;        // editor
  engine::Ref<ZelkNativeBannerController> nativeBannerController;
  engine::Ref<ZelkStaticController> staticController;
  engine::Ref<ZelkIntersitialController> intersitialController;
  engine::Ref<ZelkRewardController> rewardController;
  engine::Ref<ZelkRewardIntersitialController> rewardIntersitialController;
  engine::Ref<ZelkOpenController> openController;
  engine::Ref<ZelkInGameReviewController> rateUsControler;

  void setLoadingMenuUI(engine::GameObject* loadingTemplate) {
    loadingMenuUI_ = loadingTemplate;
  }  // editor-set template
  engine::GameObject* loadingUiHolder() const {
    return loadingUiHolder_.get();
  }  // the loading screen created last, if alive

  static AdController* instance();  // the facade created last; null when none or once destroyed

  // ---- lifecycle
  void awake() override;      // registers itself, survives scene loads
  void onDestroy() override;  // unregisters where it is still the registered one

  // ---- [start-up]
  void OnInitializationComplete();  // posted: starts InitializeAds (wired to the adapter's event)

  // ---- [banners] (at once)
  void showBannerAd();  // when ads are displayed
  void destroyBannerAd();
  void showNativeBannerAd();  // when ads are displayed
  void destroyNativeBannerAd();
  void recordAndHideBanner();  // note which banners are up (a note not yet revived is kept) and hide them
  void reviveBanners();        // bring the noted banners back, clear the notes

  // The house ad of a full-screen format (static, interstitial, rewarded,
  // rewarded interstitial) is up: a full-screen ad of ours the adapter does not know of.
  bool isFullScreenHouseAdUp() const;

  // ---- [shows] (posted)
  void showStaticAd(bool shouldUpdateAdController);
  void requestStaticAd();
  void showIntersiialAd(bool shouldUpdateAdController);
  void requestIntersitialAd();
  void showRewardedAd(bool shouldUpdateAdController);  // both actions DefaultRewardAction
  void showRewardedAd(bool shouldUpdateAdController, Action rewardAction, Action cancelAction) override;
  void requestRewardedAd();
  void showRewardedIntersitialAd(bool shouldUpdateAdController);
  void showRewardedIntersitialAd(bool shouldUpdateAdController, Action rewardAction, Action cancelAction);
  void requestRewardedIntersitialAd();
  void showOpenAd();  // when ads are displayed
  void requestOpenAd();
  void removeAds();               // ads off for good, both banners taken down
  void promoteRateUs() override;  // the store-review prompt

  static void DefaultRewardAction() {}  // stands in for a missing reward or cancel action

  // Pays (or cancels) a pending action at most once: the action is taken out
  // of its field before it runs, so a re-entrant call finds it gone.
  static bool runOnce(Action& pending);

  // ---- [loading] (at once)
  void createLoadingMenu();  // the previous loading screen goes, a new copy of the template comes

  // ---- AdFacadeAccess
  ZelkAdType facadeCurrentFullScreenAd() const override { return currentFullScreenAd; }
  bool facadeShouldSendOnPaidAnalytics() const override { return shouldSendOnPaidAnalytics; }
  engine::GameObject& facadeObject() override { return gameObject(); }

  static void declareOperations(engine::Operations<AdController>& ops);

 private:
  engine::Routine InitializeAds();
  void post(std::function<void(AdController&)> work);
  void destoryLoadingHolder();
  void createLoadingUI();
  static bool rewardedShow(AdController& self, bool shouldUpdate, ZelkAdType type, Action reward, Action cancel);

  engine::Ref<engine::GameObject> loadingMenuUI_;    // editor: the loading-screen template
  engine::Ref<engine::GameObject> loadingUiHolder_;  // the loading screen created last

  static inline engine::EngineRef<AdController> instance_;
};

}  // namespace ZelkPlugin

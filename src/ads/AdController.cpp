#include "ads/AdController.hpp"

#include "ads/AdsConstants.hpp"
#include "ads/ZelkBannerController.hpp"
#include "ads/ZelkIntersitialController.hpp"
#include "ads/ZelkNativeBannerController.hpp"
#include "ads/ZelkOpenController.hpp"
#include "ads/ZelkRewardController.hpp"
#include "ads/ZelkRewardIntersitialController.hpp"
#include "ads/ZelkStaticController.hpp"
#include "ads/network/GoogleAdMobController.hpp"
#include "ads/network/ZelkInGameReviewController.hpp"
#include "engine/engine.hpp"

namespace ZelkPlugin {

AdController* AdController::instance() { return instance_.get(); }

void AdController::declareOperations(engine::Operations<AdController>& ops) {
  // What scene wiring (the adapter's initialisation event, buttons) may call by name.
  ops.add("OnInitializationComplete", &AdController::OnInitializationComplete);
  ops.add("showBannerAd", &AdController::showBannerAd);
  ops.add("destroyBannerAd", &AdController::destroyBannerAd);
  ops.add("showNativeBannerAd", &AdController::showNativeBannerAd);
  ops.add("destroyNativeBannerAd", &AdController::destroyNativeBannerAd);
  ops.add("showStaticAd", static_cast<void (AdController::*)(bool)>(&AdController::showStaticAd));
  ops.add("requestStaticAd", &AdController::requestStaticAd);
  ops.add("showIntersiialAd", &AdController::showIntersiialAd);
  ops.add("requestIntersitialAd", &AdController::requestIntersitialAd);
  ops.add("showRewardedAd", static_cast<void (AdController::*)(bool)>(&AdController::showRewardedAd));
  ops.add("requestRewardedAd", &AdController::requestRewardedAd);
  ops.add("showRewardedIntersitialAd",
          static_cast<void (AdController::*)(bool)>(&AdController::showRewardedIntersitialAd));
  ops.add("requestRewardedIntersitialAd", &AdController::requestRewardedIntersitialAd);
  ops.add("showOpenAd", &AdController::showOpenAd);
  ops.add("requestOpenAd", &AdController::requestOpenAd);
  ops.add("removeAds", &AdController::removeAds);
  ops.add("promoteRateUs", &AdController::promoteRateUs);
  ops.add("createLoadingMenu", &AdController::createLoadingMenu);
}

// ---- lifecycle -----------------------------------------------------------------

void AdController::awake() {
  instance_ = this;  // the last one created wins
  AdFacadeAccess::setInstance(*this, *this);
  setAdFacade(*this, *this);
  engine().dontDestroyOnLoad(&gameObject());
  // The engine layer has no screen-dimming setting to turn off (headless and
  // desktop screens do not sleep on their own), so that step has nothing to do.
}

void AdController::onDestroy() {
  if (instance_.get() == this || !instance_) instance_ = nullptr;
  if (AdFacadeAccess::instance() == this || !AdFacadeAccess::instance()) AdFacadeAccess::clearInstance();
  if (adFacade() == this || !adFacade()) clearAdFacade();
}

void AdController::post(std::function<void(AdController&)> work) {
  std::weak_ptr<engine::Component> self = weak_from_this();
  engine().executor().post([self, work = std::move(work)] {
    auto alive = self.lock();
    if (!alive || alive->isDestroyed()) return;
    work(static_cast<AdController&>(*alive));
  });
}

// ---- [start-up] ------------------------------------------------------------------

void AdController::OnInitializationComplete() {
  post([](AdController& self) { self.startRoutine(self.InitializeAds()); });
}

namespace {

// True once the controller's load is over (or the controller is gone).
std::function<bool()> loadIsOver(ZelkAd* controller) {
  std::weak_ptr<ZelkAd> target;
  if (controller) target = std::static_pointer_cast<ZelkAd>(controller->shared_from_this());
  return [target] {
    auto c = target.lock();
    return !c || c->canLoadAd();
  };
}

}  // namespace

// To settle a format: wait for the end of the frame, then until its load is
// over, then for the end of the frame. The first gap lets a posted request
// take effect (set its in-progress flag) before the wait on canLoadAd starts.
engine::Routine AdController::InitializeAds() {
  auto request = [](ZelkAd* c) {
    if (c) c->requestAd();
  };
  if (AdsConstants::shouldDisplayAds()) {
    co_await engine::endOfFrame();
    if (shouldShowBannerOnInitilize) {
      request(bannerController.get());
      co_await engine::endOfFrame();
      co_await engine::until(loadIsOver(bannerController.get()));
      co_await engine::endOfFrame();
    } else {
      co_await engine::endOfFrame();
    }
    request(intersitialController.get());
    co_await engine::endOfFrame();
    co_await engine::until(loadIsOver(intersitialController.get()));
    co_await engine::endOfFrame();
    request(openController.get());
    co_await engine::endOfFrame();
    co_await engine::until(loadIsOver(openController.get()));
    co_await engine::endOfFrame();
  } else {
    co_await engine::endOfFrame();
  }
  request(rewardController.get());
  co_await engine::endOfFrame();
  co_await engine::until(loadIsOver(rewardController.get()));
  co_await engine::endOfFrame();
  request(rewardIntersitialController.get());
  co_await engine::endOfFrame();
  co_await engine::until(loadIsOver(rewardIntersitialController.get()));
  co_await engine::endOfFrame();
  if (!AdsConstants::shouldDisplayAds()) co_return;
  request(staticController.get());
  co_await engine::endOfFrame();
  co_await engine::until(loadIsOver(staticController.get()));
}

// ---- [banners] ---------------------------------------------------------------------

void AdController::showBannerAd() {
  if (AdsConstants::shouldDisplayAds() && bannerController) bannerController->showAd();
}

void AdController::destroyBannerAd() {
  if (bannerController) bannerController->destoryAd();
}

void AdController::showNativeBannerAd() {
  if (AdsConstants::shouldDisplayAds() && nativeBannerController) nativeBannerController->showAd();
}

void AdController::destroyNativeBannerAd() {
  if (nativeBannerController) nativeBannerController->destoryAd();
}

void AdController::recordAndHideBanner() {
  // A banner counts as up while it shows, while it loads, or while its house
  // banner stands in. A note left by an earlier full-screen ad that has not
  // been revived yet (the chain ended with nothing shown, or a second show
  // call came while the first ad was up) is kept: otherwise the banner that
  // was up before the first ad would never come back.
  bool bannerUp = false;
  if (ZelkBannerController* b = bannerController.get())
    bannerUp = b->isBannerShowing || b->isAdLoadInProccess || b->isLocalAdShowing();
  bool nativeUp = false;
  if (ZelkNativeBannerController* n = nativeBannerController.get())
    nativeUp = n->isNativeBannerShowing || n->isAdLoadInProccess || n->isLocalAdShowing();
  wasBannerShowing = wasBannerShowing || bannerUp;
  wasNativeBannerShowing = wasNativeBannerShowing || nativeUp;
  // The skip flag makes this one destroy keep the notes.
  if (bannerUp) {
    bannerController->shuoldSkipDestroyCall = true;
    bannerController->destoryAd();
  }
  if (nativeUp) {
    nativeBannerController->shuoldSkipDestroyCall = true;
    nativeBannerController->destoryAd();
  }
}

bool AdController::isFullScreenHouseAdUp() const {
  const ZelkAd* formats[] = {staticController.get(), intersitialController.get(), rewardController.get(),
                             rewardIntersitialController.get()};
  for (const ZelkAd* format : formats)
    if (format && format->isLocalAdShowing()) return true;
  return false;
}

void AdController::reviveBanners() {
  const bool banner = wasBannerShowing;
  const bool native = wasNativeBannerShowing;
  wasBannerShowing = false;
  wasNativeBannerShowing = false;
  if (banner) showBannerAd();
  if (native) showNativeBannerAd();
}

// ---- [shows] -------------------------------------------------------------------------

void AdController::showStaticAd(bool shouldUpdateAdController) {
  post([shouldUpdateAdController](AdController& self) {
    if (shouldUpdateAdController) self.currentFullScreenAd = ZelkAdType::STATIC;
    if ((AdsConstants::shouldDisplayAds() || !shouldUpdateAdController) && self.staticController)
      self.staticController->showAd();
  });
}

void AdController::requestStaticAd() {
  post([](AdController& self) {
    if (self.staticController) self.staticController->requestAd();
  });
}

void AdController::showIntersiialAd(bool shouldUpdateAdController) {
  post([shouldUpdateAdController](AdController& self) {
    if (shouldUpdateAdController) self.currentFullScreenAd = ZelkAdType::INTERSITIAL;
    if ((AdsConstants::shouldDisplayAds() || !shouldUpdateAdController) && self.intersitialController)
      self.intersitialController->showAd();
  });
}

void AdController::requestIntersitialAd() {
  post([](AdController& self) {
    if (self.intersitialController) self.intersitialController->requestAd();
  });
}

bool AdController::rewardedShow(AdController& self, bool shouldUpdate, ZelkAdType type, Action reward, Action cancel) {
  if (!shouldUpdate) return false;  // a fallback: the game's pending actions stay as they are
  self.currentFullScreenAd = type;
  self.onGiveRewardEvent = reward ? std::move(reward) : Action(&AdController::DefaultRewardAction);
  self.onCanelRewardEvent = cancel ? std::move(cancel) : Action(&AdController::DefaultRewardAction);
  return true;
}

void AdController::showRewardedAd(bool shouldUpdateAdController) {
  showRewardedAd(shouldUpdateAdController, nullptr, nullptr);
}

void AdController::showRewardedAd(bool shouldUpdateAdController, Action rewardAction, Action cancelAction) {
  // Rewarded shows never look at the display switch: removing ads keeps them.
  post([shouldUpdateAdController, rewardAction = std::move(rewardAction),
        cancelAction = std::move(cancelAction)](AdController& self) mutable {
    rewardedShow(self, shouldUpdateAdController, ZelkAdType::REWARDED, std::move(rewardAction),
                 std::move(cancelAction));
    if (self.rewardController) self.rewardController->showAd();
  });
}

void AdController::requestRewardedAd() {
  post([](AdController& self) {
    if (self.rewardController) self.rewardController->requestAd();
  });
}

void AdController::showRewardedIntersitialAd(bool shouldUpdateAdController) {
  showRewardedIntersitialAd(shouldUpdateAdController, nullptr, nullptr);
}

void AdController::showRewardedIntersitialAd(bool shouldUpdateAdController, Action rewardAction, Action cancelAction) {
  post([shouldUpdateAdController, rewardAction = std::move(rewardAction),
        cancelAction = std::move(cancelAction)](AdController& self) mutable {
    rewardedShow(self, shouldUpdateAdController, ZelkAdType::REWARDED_INTERSITIAL, std::move(rewardAction),
                 std::move(cancelAction));
    if (self.rewardIntersitialController) self.rewardIntersitialController->showAd();
  });
}

void AdController::requestRewardedIntersitialAd() {
  post([](AdController& self) {
    if (self.rewardIntersitialController) self.rewardIntersitialController->requestAd();
  });
}

void AdController::showOpenAd() {
  post([](AdController& self) {
    if (AdsConstants::shouldDisplayAds() && self.openController) self.openController->showAd();
  });
}

void AdController::requestOpenAd() {
  post([](AdController& self) {
    if (self.openController) self.openController->requestAd();
  });
}

void AdController::removeAds() {
  post([](AdController& self) {
    AdsConstants::disableAds();
    if (self.bannerController) self.bannerController->destoryAd();
    if (self.nativeBannerController) self.nativeBannerController->destoryAd();
  });
}

void AdController::promoteRateUs() {
  post([](AdController& self) {
    if (self.rateUsControler) self.rateUsControler->showRateMenu();
  });
}

bool AdController::runOnce(Action& pending) {
  if (!pending) return false;
  Action action = std::move(pending);
  pending = nullptr;
  action();
  return true;
}

// ---- [loading] ---------------------------------------------------------------------------

void AdController::createLoadingMenu() {
  destoryLoadingHolder();
  createLoadingUI();
}

void AdController::destoryLoadingHolder() {
  if (engine::GameObject* holder = loadingUiHolder_.get()) engine().destroy(holder);
  loadingUiHolder_ = nullptr;  // gone for the facade now, although the object lives to the frame's end
}

void AdController::createLoadingUI() {
  engine::GameObject* loadingTemplate = loadingMenuUI_.get();
  if (!loadingTemplate) return;
  engine::GameObject* copy = engine().instantiate(*loadingTemplate);  // at the scene root
  copy->setActive(true);
  loadingUiHolder_ = copy;
}

}  // namespace ZelkPlugin

#include "ads/house/ZelkLocalFullScreenAdController.hpp"

#include <cmath>
#include <string>

#include "ads/AdController.hpp"
#include "analytics/ZelkAnalyticsManager.hpp"
#include "engine/engine.hpp"
#include "shared/ZelkAdsDebuger.hpp"

namespace ZelkPlugin {

ZelkLocalFullScreenAdController::ZelkLocalFullScreenAdController(const ZelkLocalFullScreenAdController& other)
    : engine::Behaviour<ZelkLocalFullScreenAdController>(other),
      delayBeforeCloseButton(other.delayBeforeCloseButton),
      closeButton(other.closeButton),
      closeText(other.closeText),
      currentTimeScale(other.currentTimeScale) {}

void ZelkLocalFullScreenAdController::declareOperations(engine::Operations<ZelkLocalFullScreenAdController>& ops) {
  ops.add("onCloseClick", &ZelkLocalFullScreenAdController::onCloseClick);
  ops.add("onPromoClick", &ZelkLocalFullScreenAdController::onPromoClick);
}

bool ZelkLocalFullScreenAdController::isRewardPending() {
  AdController* facade = AdController::instance();
  if (!facade) return false;
  const ZelkAdType current = facade->currentFullScreenAd;
  return (current == ZelkAdType::REWARDED || current == ZelkAdType::REWARDED_INTERSITIAL) &&
         static_cast<bool>(facade->onGiveRewardEvent);
}

const char* ZelkLocalFullScreenAdController::localAdsAnalyticsText(ZelkAdType current) {
  switch (current) {
    case ZelkAdType::REWARDED:
      return "CP_LOCAL_REWARDED";
    case ZelkAdType::INTERSITIAL:
      return "CP_LOCAL_INTERSTITIAL";
    case ZelkAdType::REWARDED_INTERSITIAL:
      return "CP_LOCAL_REWARDED_INTERSTITIAL";
    default:
      return "CP_LOCAL_STATIC";
  }
}

const ZelkLocalFullScreenAdController* ZelkLocalFullScreenAdController::otherHolder() const {
  for (auto* screen : engine().findObjectsOfType<ZelkLocalFullScreenAdController>(true))
    if (screen != this && screen->shouldKeepTimeScaleLock) return screen;
  return nullptr;
}

void ZelkLocalFullScreenAdController::onEnable() {
  // Enabled again while holding: the saved value is still the one to restore.
  if (!shouldKeepTimeScaleLock) {
    // A screen that replaces one still up must not save the 0 that one forces.
    const ZelkLocalFullScreenAdController* held = otherHolder();
    currentTimeScale = held ? held->currentTimeScale : engine().timeScale();
    shouldKeepTimeScaleLock = true;
  }
  // Held from now on, so the next frame's clock already stands still.
  engine().setTimeScale(0);

  if (auto analytics = ZelkAnalyticsManager::instance()) {
    AdController* facade = AdController::instance();
    const ZelkAdType current = facade ? facade->currentFullScreenAd : ZelkAdType::STATIC;
    analytics->sendLocalAdsAnalytics(std::string(localAdsAnalyticsText(current)));
  }
}

void ZelkLocalFullScreenAdController::update() {
  if (shouldKeepTimeScaleLock) engine().setTimeScale(0);
}

void ZelkLocalFullScreenAdController::showCloseButtonAfterDelay(float target) {
  delayRutine.stop();
  delayBeforeCloseButton = target;
  delayRutine = startRoutine(doShowCloseeButtonAfterDelay());
}

engine::Routine ZelkLocalFullScreenAdController::doShowCloseeButtonAfterDelay() {
  engine::GameObject* button = closeButton.get();
  if (button) {
    button->setActive(true);
    if (auto* b = button->getComponent<engine::Button>()) b->interactable = false;
  }
  // Truncated toward zero: -0.5 counts like 0, -1 and below skip the count.
  for (auto n = static_cast<long>(std::trunc(delayBeforeCloseButton)); n >= 0; --n) {
    if (auto* label = closeText.get())
      label->text = (isRewardPending() ? "REWARD IN " : "CLOSE IN ") + std::to_string(n);
    co_await engine::realSeconds(1);
  }
  if (auto* label = closeText.get()) label->text = isRewardPending() ? "CLAIM REWARD" : "CLOSE";
  if ((button = closeButton.get())) {
    if (auto* b = button->getComponent<engine::Button>()) b->interactable = true;
    button->setActive(true);
  }
}

void ZelkLocalFullScreenAdController::releaseTimeScale() {
  if (!shouldKeepTimeScaleLock) return;
  shouldKeepTimeScaleLock = false;
  // The screen that replaced this one holds on and restores the same value later.
  if (otherHolder()) return;
  engine().setTimeScale(currentTimeScale);
}

void ZelkLocalFullScreenAdController::onCloseClick() {
  releaseTimeScale();
  engine().destroy(&gameObject());
}

void ZelkLocalFullScreenAdController::onPromoClick() { onCloseClick(); }

void ZelkLocalFullScreenAdController::onDestroy() {
  // Gone by another path than its buttons (a network ad took its place).
  releaseTimeScale();
  AdController* facade = AdController::instance();
  if (!facade) return;
  if (isRewardPending()) {
    // Taken out of the facade before it runs: paid at most once.
    AdController::runOnce(facade->onGiveRewardEvent);
    ZelkAdsDebuger::Log("REWARDED  CLAIMED BY LOCAL");
  }
  // Asked again: the reward action may have changed what exists.
  if ((facade = AdController::instance())) facade->reviveBanners();
}

}  // namespace ZelkPlugin

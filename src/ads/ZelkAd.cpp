#include "ads/ZelkAd.hpp"

#include "ads/AdsConstants.hpp"
#include "ads/LocalFullScreenAdScreen.hpp"
#include "ads/network/GoogleAdMobController.hpp"  // complete type for the adapter ref
#include "engine/engine.hpp"
#include "shared/AdFacadeAccess.hpp"
#include "shared/ZelkAdsDebuger.hpp"

namespace ZelkPlugin {

ZelkAd::ZelkAd(const ZelkAd& other)
    : engine::Behaviour<ZelkAd>(other),
      isAdLoadInProccess(other.isAdLoadInProccess),
      numberOfFaledAttempts(other.numberOfFaledAttempts),
      shouldShowLocalAd(other.shouldShowLocalAd),
      delayForCloseButton(other.delayForCloseButton),
      googleAdMobController(other.googleAdMobController),
      delayBetweenRequestingAd(other.delayBetweenRequestingAd),
      maxShowsPerSession(other.maxShowsPerSession),
      maxShowsPerHour(other.maxShowsPerHour),
      localAdUI_(other.localAdUI_) {}

bool ZelkAd::capHoldsBack() {
  if (maxShowsPerSession > 0 && shownThisSession_ >= maxShowsPerSession) return true;
  if (maxShowsPerHour <= 0) return false;
  const double now = engine().time().realTime;
  while (!shownAt_.empty() && now - shownAt_.front() >= 3600) shownAt_.pop_front();
  return static_cast<int>(shownAt_.size()) >= maxShowsPerHour;
}

void ZelkAd::noteShown() {
  ++shownThisSession_;
  if (maxShowsPerHour > 0) shownAt_.push_back(engine().time().realTime);
}

void ZelkAd::requestAdWithDelay() {
  // More than 4 counted failures: automatic retries stop here; only a direct
  // requestAd (which runs the limit check) goes on.
  if (numberOfFaledAttempts > 4) return;
  if (requestRutine_.running()) return;
  requestRutine_ = startRoutine(delayedRequest());
}

engine::Routine ZelkAd::delayedRequest() {
  co_await engine::realSeconds(delayBetweenRequestingAd);
  // Cleared before the call: the retry has fired, so a failure reported
  // synchronously by requestAd may schedule the next one.
  requestRutine_ = {};
  requestAd();
}

bool ZelkAd::passFailureLimit() {
  if (numberOfFaledAttempts < AdsConstants::getAdLimitNumber()) return true;
  if (AdsConstants::isInternetStatus()) {
    numberOfFaledAttempts = 0;
    return true;
  }
  ZelkAdsDebuger::Log("AD CALL CANCELED DUE TO LIMITT");
  OnAdFailedToLoadEvent(nullptr, AdEventArgs{});
  return false;
}

void ZelkAd::showLocalAd() {
  std::weak_ptr<engine::Component> self = weak_from_this();
  engine().executor().post([self] {
    auto alive = self.lock();
    if (!alive || alive->isDestroyed()) return;
    auto& ad = static_cast<ZelkAd&>(*alive);
    if (!ad.shouldShowLocalAd) return;
    // One full-screen ad at a time, house ads too: a chain posted before the
    // player left can reach here just after an app-open ad came up on return.
    if (GoogleAdMobController* adapter = ad.googleAdMobController.get(); adapter && adapter->isFullScreenAdOnScreen()) {
      ZelkAdsDebuger::Log("LOCAL AD IGNORED: A FULL SCREEN AD IS ALREADY ON SCREEN");
      return;
    }
    ad.destroyLocalAd();
    ad.createLocalAd();
  });
}

void ZelkAd::destroyLocalAd() {
  engine::GameObject* holder = localAdHolder_.get();
  if (!holder) return;
  ZelkAdsDebuger::Log("DESTROY LOCAL AD");
  engine().destroy(holder);
  localAdHolder_ = nullptr;  // gone for this controller now, although the object lives to the frame's end
}

float ZelkAd::closeButtonDelayFor(std::optional<ZelkAdType> current, float field) {
  if (!current) return field;
  switch (*current) {
    case ZelkAdType::STATIC:
      return 0;
    case ZelkAdType::INTERSITIAL:
      return 5;
    case ZelkAdType::REWARDED:
      return 15;
    case ZelkAdType::REWARDED_INTERSITIAL:
      return 10;
    default:
      return field;
  }
}

void ZelkAd::createLocalAd() {
  engine::GameObject* houseAdTemplate = localAdUI_.get();
  if (!houseAdTemplate) return;
  ZelkAdsDebuger::Log("CREATE LOCAL AD ");
  engine::GameObject* copy = engine().instantiate(*houseAdTemplate);
  localAdHolder_ = copy;

  AdFacadeAccess* facade = AdFacadeAccess::instance();
  if (auto* screen = copy->getComponent<LocalFullScreenAdScreen>(); screen && delayForCloseButton > 0) {
    std::optional<ZelkAdType> current;
    if (facade) current = facade->facadeCurrentFullScreenAd();
    screen->showCloseButtonAfterDelay(closeButtonDelayFor(current, delayForCloseButton));
  }
  // Under the persistent ad root, so that the house ad survives scene loads.
  if (facade) copy->setParent(&facade->facadeObject());
  copy->setActive(true);
}

}  // namespace ZelkPlugin

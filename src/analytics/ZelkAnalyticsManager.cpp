/*
 * Reports ad events and ad revenue to the analytics service when the target includes Firebase.
 * Each public call captures its arguments and a weak reference to the component and posts an
 * action, which does nothing if the component is gone by then. The target and send mode are
 * therefore read when the action runs, not when the call is made. Paid impressions add to a total
 * per ad format kept in the prefs, which is either stored again or reported and reset. That read,
 * add and write takes no lock and relies on the executor running its actions one after another.
 */
#include "analytics/ZelkAnalyticsManager.hpp"

#include <exception>

#include "engine/culture.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "platform/services.hpp"
#include "shared/AdFacadeAccess.hpp"
#include "shared/PrefsKeys.hpp"
#include "shared/StoredText.hpp"
#include "shared/ZelkAdsDebuger.hpp"

namespace ZelkPlugin {

// The mutex is needed because other threads may ask while the main thread replaces or clears the
// instance. The returned pointer keeps the object in memory for the caller, but the component may
// be destroyed in the meantime.
std::shared_ptr<ZelkAnalyticsManager> ZelkAnalyticsManager::instance() {
  std::lock_guard guard(instanceLock_);
  return instance_->lock();
}

void ZelkAnalyticsManager::awake() {
  std::lock_guard guard(instanceLock_);
  *instance_ = std::static_pointer_cast<ZelkAnalyticsManager>(shared_from_this());
}

void ZelkAnalyticsManager::onDestroy() {
  std::lock_guard guard(instanceLock_);
  // Only the current holder clears the slot: if a second manager woke after this one, destroying
  // this one leaves the second in place.
  if (instance_->lock().get() == this) instance_->reset();
}

bool ZelkAnalyticsManager::sendsToFirebase() const {
  return targetPlatform == AnalyticsType::FIREBASE || targetPlatform == AnalyticsType::FIREBASE_ENGINE;
}

void ZelkAnalyticsManager::sendAdsAnalytics(std::optional<std::string> target) {
  // Presence is what counts, so an empty string is still sent as the parameter's value.
  if (target) SendAnalytics("Ads_Analysis", "Ads", *target);
}

void ZelkAnalyticsManager::sendLocalAdsAnalytics(std::optional<std::string> target) {
  if (target) SendAnalytics("Local_Ads_Analysis", "Local_Ads", *target);
}

void ZelkAnalyticsManager::SendAnalytics(std::string eventName, std::string stateName, std::string value) {
  std::weak_ptr<engine::Component> self = weak_from_this();
  engine().executor().post(
      [self, eventName = std::move(eventName), stateName = std::move(stateName), value = std::move(value)] {
        auto alive = self.lock();
        // The lock fails once the object is freed; the second test catches a component already
        // destroyed but kept in memory by another pointer.
        if (!alive || alive->isDestroyed()) return;
        auto& manager = static_cast<ZelkAnalyticsManager&>(*alive);
        if (!manager.sendsToFirebase()) return;
        switch (manager.analyticsSendOperation) {
          case AnalyticsSendOperation::DIRECT:
            manager.logFirebase(eventName, stateName, value);
            break;
          case AnalyticsSendOperation::COROTINE:
            manager.startRoutine(manager.logAfterRealDelay(eventName, stateName, value));
            break;
        }
      });
}

// This variant ignores analyticsSendOperation: the event is logged as soon as the posted action
// runs, in either mode.
void ZelkAnalyticsManager::SendAnalytics(std::string eventName) {
  std::weak_ptr<engine::Component> self = weak_from_this();
  engine().executor().post([self, eventName = std::move(eventName)] {
    auto alive = self.lock();
    if (!alive || alive->isDestroyed()) return;
    if (!static_cast<ZelkAnalyticsManager&>(*alive).sendsToFirebase()) return;
    try {
      platform::services().analytics->logEvent(eventName);
    } catch (const std::exception& e) {
      engine::log().error(e.what());
    }
  });
}

// The parameters are taken by value because the routine outlives the posted action whose captures
// they come from; references would dangle after the wait.
engine::Routine ZelkAnalyticsManager::logAfterRealDelay(std::string eventName, std::string stateName,
                                                        std::string value) {
  co_await engine::realSeconds(0.1);
  logFirebase(eventName, stateName, value);
}

void ZelkAnalyticsManager::logFirebase(const std::string& eventName, const std::string& stateName,
                                       const std::string& value) {
  // A failure ends here as a log line, so it reaches neither the executor nor the waiting routine.
  try {
    platform::services().analytics->logEvent(eventName, {platform::Parameter{stateName, value}});
  } catch (const std::exception& e) {
    engine::log().error(e.what());
  }
}

void ZelkAnalyticsManager::PaidAdAnalytics(std::string adString, std::optional<platform::ads::ResponseInfo> info,
                                           std::optional<platform::ads::AdValue> args) {
  // This must come before the post below, which moves adString away.
  ZelkAdsDebuger::Log("PAID EVENT FUNTION " + adString);
  std::weak_ptr<engine::Component> self = weak_from_this();
  engine().executor().post([self, adString = std::move(adString), info = std::move(info), args = std::move(args)] {
    auto alive = self.lock();
    if (!alive || alive->isDestroyed()) return;
    static_cast<ZelkAnalyticsManager&>(*alive).accountPaidImpression(adString, info, args);
  });
}

void ZelkAnalyticsManager::accountPaidImpression(const std::string& adString,
                                                 const std::optional<platform::ads::ResponseInfo>& info,
                                                 const std::optional<platform::ads::AdValue>& args) {
  AdFacadeAccess* facade = AdFacadeAccess::instance();
  if (!facade || !facade->facadeShouldSendOnPaidAnalytics()) return;
  ZelkAdsDebuger::Log("PAID EVENT FUNTION IF " + adString);
  // An impression that stops here is not added to the stored total, so it is not reported later if
  // the target changes.
  if (!info || !args || !sendsToFirebase()) return;
  ZelkAdsDebuger::Log("PAID EVENT " + adString);

  const engine::Culture culture = engine::Culture::current();
  // Micros are millionths of a currency unit, so 2500 is about 0.0025.
  const RevenueDecimal impression = RevenueDecimal::fromMicrosSinglePrecision(args->valueMicros);
  const std::string storedText = getAdValue(adString);
  RevenueDecimal stored;
  // Written in whichever culture the device had then: the current one, the
  // invariant one or the one recorded with it reads it.
  if (auto parsed = StoredText::read<RevenueDecimal>(
          engine().prefs(), prefs_keys::revenueKey(adString), storedText,
          [](const engine::Culture& c, std::string_view text) { return RevenueDecimal::parse(text, c); })) {
    stored = *parsed;
  } else {
    engine::log().warning("ZelkAnalyticsManager: stored revenue \"" + storedText + "\" under " +
                          prefs_keys::revenueKey(adString) + " is not a number in the culture \"" + culture.name() +
                          "\", the invariant one or the one it was written in; counting it as 0");
  }
  // With 0.004 stored, an impression of 0.0025 gives 0.0065, which is only stored. With 0.0085
  // stored it gives 0.011, which is sent whole and the total starts again, with nothing carried
  // over.
  const RevenueDecimal total = stored + impression;

  if (total >= RevenueDecimal::fromUnits(1, 2)) {
    try {
      platform::services().analytics->logEvent(
          "paid_ad_impressions_new",
          {platform::Parameter{"value", total.toDouble()}, platform::Parameter{"currency", args->currencyCode},
           platform::Parameter{"precision", std::string(platform::ads::precisionTypeName(args->precision))},
           platform::Parameter{"network", info->mediationAdapterClassName}});
      // The reset follows the send inside the same try, so a send that throws skips it.
      setAdValue(adString, prefs_keys::kRevenueDefault);
    } catch (const std::exception& e) {
      engine::log().error(e.what());  // the stored total is left as it was
    }
    return;
  }
  setAdValue(adString, total.toString(culture));
}

// A format with nothing stored yet reads as the default, the same text a reset writes.
std::string ZelkAnalyticsManager::getAdValue(std::string_view str) const {
  return engine().prefs().getString(prefs_keys::revenueKey(str), prefs_keys::kRevenueDefault);
}

void ZelkAnalyticsManager::setAdValue(std::string_view str, std::string_view val) {
  StoredText::write(engine().prefs(), prefs_keys::revenueKey(str), val);
}

}  // namespace ZelkPlugin

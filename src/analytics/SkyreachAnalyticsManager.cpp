/*
 * Sends game events to the engine's analytics service, to Firebase, or to both. The family methods
 * build an event name, a parameter name and a value, and SendAnalytics posts them to the engine's
 * executor. The posted action picks the services by targetPlatform, and the Firebase routes then
 * pick the timing by analyticsSendOperation. Both settings are read when the posted work runs, not
 * when the event is raised. Sends run inside guarded, so a failing service cannot disturb the game
 * or the other service.
 */
#include "analytics/SkyreachAnalyticsManager.hpp"

#include <exception>

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "platform/services.hpp"
#include "shared/PrefsKeys.hpp"

namespace {

constexpr double kCoroutineDelay = 0.1;  // real seconds before a COROTINE Firebase event leaves

// Runs one send; a throwing service is written to the engine log, never rethrown.
template <class F>
void guarded(F&& send) {
  try {
    send();
  } catch (const std::exception& e) {
    engine::log().error(e.what());
  } catch (...) {
    engine::log().error("analytics send failed with an unknown error");
  }
}

}  // namespace

void SkyreachAnalyticsManager::awake() {
  // Keeps the dispatcher across scene loads. Whichever dispatcher wakes last becomes the instance.
  engine().dontDestroyOnLoad(&gameObject());
  instance = this;
}

// ---- the families ---------------------------------------------------------

void SkyreachAnalyticsManager::SendStoryModeAnalytics(LevelStates levelState) {
  // This asks only whether a dispatcher is registered; the event itself goes out with the settings
  // of this object, not those of instance.
  if (!instance) return;
  // The stored level, not the level controller's copy: missing reads as 1.
  int level = engine().prefs().getInt(prefs_keys::CLevel, prefs_keys::kCLevelDefaultForAnalytics);
  // The state is the parameter's name and the level its value: a win with 7 stored sends LEVEL
  // with LEVEL_WIN = "7".
  SendAnalytics("LEVEL", std::string(analyticsName(levelState)), std::to_string(level));
}

void SkyreachAnalyticsManager::SendOfferMenuAnalytics(OfferStates offer, OfferMenuStates offerMenuState) {
  if (!instance) return;
  // The offer is part of the parameter name: closing the weapons offer sends OFFER_MENU with
  // OFFER_MENU_ALL_WEAPONS = "CLOSE".
  SendAnalytics("OFFER_MENU", "OFFER_MENU_" + std::string(analyticsName(offer)),
                std::string(analyticsName(offerMenuState)));
}

void SkyreachAnalyticsManager::SendRewardAdClickedAnalytics(RewardAdStates rewardedAdState) {
  if (!instance) return;
  // Clicks and awards share the event name REWARD_AD and differ in the parameter name, so a change
  // to either string splits or merges the two counts.
  SendAnalytics("REWARD_AD", "REWARD_AD_CLICKED", std::string(analyticsName(rewardedAdState)));
}

void SkyreachAnalyticsManager::SendRewardAdAwardedAnalytics(RewardAdStates rewardedAdState) {
  if (!instance) return;
  SendAnalytics("REWARD_AD", "REWARD_AD_AWARDED", std::string(analyticsName(rewardedAdState)));
}

// ---- posting --------------------------------------------------------------

void SkyreachAnalyticsManager::SendAnalytics(std::string eventName, std::string stateName, std::string value) {
  // The action holds a weak handle: a dispatcher gone before it runs sends nothing.
  engine::Ref<SkyreachAnalyticsManager> self(this);
  // The strings are moved into the action because it runs after this call's parameters are gone.
  engine().executor().post(
      [self, eventName = std::move(eventName), stateName = std::move(stateName), value = std::move(value)] {
        if (auto* d = self.get()) d->sendNow(eventName, stateName, value);
      });
}

void SkyreachAnalyticsManager::SendAnalytics(std::string eventName) {
  engine::Ref<SkyreachAnalyticsManager> self(this);
  engine().executor().post([self, eventName = std::move(eventName)] {
    if (auto* d = self.get()) d->sendNameOnlyNow(eventName);
  });
}

// ---- pass 1: by target ----------------------------------------------------

void SkyreachAnalyticsManager::sendNow(const std::string& eventName, const std::string& stateName,
                                       const std::string& value) {
  switch (targetPlatform) {
    case AnalyticsType::ENGINE:
      guarded([&] { engineEvent(eventName, &stateName, &value); });
      break;
    case AnalyticsType::FIREBASE:
      guarded([&] { firebaseRoute(eventName, stateName, value); });
      break;
    case AnalyticsType::FIREBASE_ENGINE:
      // Two separate guards: with a single one, an exception from Firebase would skip the engine's
      // event.
      guarded([&] { firebaseRoute(eventName, stateName, value); });
      guarded([&] { engineEvent(eventName, &stateName, &value); });
      break;
    default:  // FACEBOOK, NONE: nothing is attached to these
      break;
  }
}

void SkyreachAnalyticsManager::sendNameOnlyNow(const std::string& eventName) {
  switch (targetPlatform) {
    case AnalyticsType::ENGINE:
      guarded([&] { engineEvent(eventName, nullptr, nullptr); });
      break;
    case AnalyticsType::FIREBASE:
      guarded([&] { firebaseNameOnlyRoute(eventName); });
      break;
    case AnalyticsType::FIREBASE_ENGINE:
      guarded([&] { firebaseNameOnlyRoute(eventName); });
      guarded([&] { engineEvent(eventName, nullptr, nullptr); });
      break;
    default:
      break;
  }
}

// Null pointers mark an event without a parameter. Pass both or neither: value is dereferenced
// whenever stateName is set.
void SkyreachAnalyticsManager::engineEvent(const std::string& eventName, const std::string* stateName,
                                           const std::string* value) {
  auto& service = *platform::services().engineAnalytics;
  if (stateName)
    service.customEvent(eventName, {{*stateName, *value}});
  else
    service.customEvent(eventName);
}

// ---- the Firebase routes --------------------------------------------------

void SkyreachAnalyticsManager::firebaseRoute(const std::string& eventName, const std::string& stateName,
                                             const std::string& value) {
  switch (analyticsSendOperation) {
    case AnalyticsSendOperation::DIRECT:
      guarded([&] { platform::services().analytics->logEvent(eventName, {{stateName, value}}); });
      break;
    case AnalyticsSendOperation::COROTINE:
      // The last argument tells the routine to attach the parameter; the name-only route passes
      // false with empty strings.
      startRoutine(logFirebaseLater(eventName, stateName, value, true));
      break;
    // A send mode outside the enumeration drops the event without a log entry.
    default:
      break;
  }
}

void SkyreachAnalyticsManager::firebaseNameOnlyRoute(const std::string& eventName) {
  // Pass 2 reads the send mode; DIRECT goes round once more (pass 3).
  engine::Ref<SkyreachAnalyticsManager> self(this);
  // Unlike firebaseRoute, this only posts, so under FIREBASE_ENGINE a name-only event reaches the
  // engine's service before Firebase. The dispatcher can be gone by the next pass, hence the
  // second look at the handle.
  engine().executor().post([self, eventName] {
    auto* d = self.get();
    if (!d) return;
    guarded([&] {
      switch (d->analyticsSendOperation) {
        case AnalyticsSendOperation::COROTINE:
          d->startRoutine(d->logFirebaseLater(eventName, {}, {}, false));
          break;
        case AnalyticsSendOperation::DIRECT:
          // The last pass captures the name alone, so it still logs if the dispatcher is destroyed
          // in the meantime.
          d->engine().executor().post(
              [eventName] { guarded([&] { platform::services().analytics->logEvent(eventName); }); });
          break;
        default:
          break;
      }
    });
  });
}

engine::Routine SkyreachAnalyticsManager::logFirebaseLater(std::string eventName, std::string stateName,
                                                           std::string value, bool withParameter) {
  // The routine takes its strings by value because it resumes after the caller has returned, when
  // references to the caller's strings could dangle.
  co_await engine::realSeconds(kCoroutineDelay);
  // Needs its own guard: the one around startRoutine has already been left when the routine
  // resumes after the wait.
  guarded([&] {
    auto& firebase = *platform::services().analytics;
    if (withParameter)
      firebase.logEvent(eventName, {{stateName, value}});
    else
      firebase.logEvent(eventName);
  });
}

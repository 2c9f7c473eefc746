/*
 * Answers whether ads may be shown from one saved preference, and sorts the platform's
 * reachability into online or offline. What disableAds stores is what shouldDisplayAds reads from
 * then on.
 */
#include "ads/AdsConstants.hpp"

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "platform/reachability.hpp"
#include "shared/PrefsKeys.hpp"

namespace ZelkPlugin {

bool AdsConstants::shouldDisplayAds() {
  auto* engine = engine::Engine::current();
  if (!engine) return true;  // nothing stored anywhere: the key's default
  // An exact match: a stored value other than the on value hides ads, not just the removed one.
  return engine->prefs().getInt(prefs_keys::SHOULD_DISPLAY_ADS, prefs_keys::kShouldDisplayAdsDefault) ==
         prefs_keys::kShouldDisplayAdsOn;
}

void AdsConstants::disableAds() {
  auto* engine = engine::Engine::current();
  if (!engine) {
    engine::log().error("AdsConstants::disableAds: no engine is running; create the engine before removing ads");
    return;
  }
  engine->prefs().setInt(prefs_keys::SHOULD_DISPLAY_ADS, prefs_keys::kShouldDisplayAdsRemoved);
  // Bought ad removal must survive a crash right after the purchase.
  engine->prefs().flush();
}

// Callers compare with >=, so four counted failures still let a request through untested.
int AdsConstants::getAdLimitNumber() { return 5; }

bool AdsConstants::isInternetStatus() {
  switch (platform::Reachability::current()) {
    case platform::NetworkReachability::ReachableViaCarrierDataNetwork:
    case platform::NetworkReachability::ReachableViaLocalAreaNetwork:
      return true;
    case platform::NetworkReachability::NotReachable:
      return false;
  }
  // Reached only by a value outside the enumerators above, which counts as offline.
  return false;
}

}  // namespace ZelkPlugin

/*
 * Switches the holders of a house banner to the one at the controller's position, or removes the
 * banner when it has nothing to place.
 */
#include "ads/house/HouseBannerPlacement.hpp"

#include <string>

#include "analytics/ZelkAnalyticsManager.hpp"
#include "engine/engine.hpp"

namespace ZelkPlugin {

bool placeHouseBanner(engine::Component& self, const platform::ads::AdPosition* controllerPosition,
                      std::vector<ZelkBannerPositionHolder>& holders, platform::ads::AdPosition& current,
                      ZelkBannerPositionHolder& currentHolder, std::string_view reportText) {
  if (!controllerPosition || holders.empty()) {
    // `current` and `currentHolder` stay untouched on this path.
    self.engine().destroy(&self.gameObject());
    return false;
  }
  current = *controllerPosition;
  for (auto& h : holders) {
    engine::GameObject* object = h.holder.get();
    if (h.position == current) {
      // Copied even when its object is gone, so `currentHolder` can carry an empty handle.
      currentHolder = h;
      if (object) object->setActive(true);
    } else if (object) {
      object->setActive(false);
    }
  }
  if (auto analytics = ZelkAnalyticsManager::instance()) analytics->sendLocalAdsAnalytics(std::string(reportText));
  return true;
}

}  // namespace ZelkPlugin

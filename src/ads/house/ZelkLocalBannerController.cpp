/*
 * Looks up the network banner's controller once when enabled, leaves placement to
 * placeHouseBanner, then polls that controller every frame.
 */
#include "ads/house/ZelkLocalBannerController.hpp"

#include "ads/house/HouseBannerPlacement.hpp"
#include "engine/engine.hpp"

namespace ZelkPlugin {

void ZelkLocalBannerController::onEnable() {
  bannerController = engine().findObjectOfType<ZelkBannerController>();
  const platform::ads::AdPosition* position = bannerController ? &bannerController->bannerPosition : nullptr;
  placeHouseBanner(*this, position, holders, currentBannerPosition, currentBannerHolder, "CP_LOCAL_BANNER");
}

void ZelkLocalBannerController::update() {
  ZelkBannerController* controller = bannerController.get();
  // Without holders the object was already given up in onEnable, so it is not destroyed again
  // here.
  if (controller && !holders.empty() && controller->isBannerShowing) engine().destroy(&gameObject());
}

}  // namespace ZelkPlugin

/*
 * Leaves the choice of holder to placeHouseBanner when enabled, then polls the network's
 * controller on update and removes its own game object once the network banner is up.
 */
#include "ads/house/ZelkLocalNativeBannerController.hpp"

#include "ads/house/HouseBannerPlacement.hpp"
#include "engine/engine.hpp"

namespace ZelkPlugin {

void ZelkLocalNativeBannerController::onEnable() {
  nativeBannerController = engine().findObjectOfType<ZelkNativeBannerController>();
  // With no controller found, placeHouseBanner gets a null position.
  const platform::ads::AdPosition* position =
      nativeBannerController ? &nativeBannerController->nativeBannerPosition : nullptr;
  placeHouseBanner(*this, position, holders, currentNativeBannerPosition, currentNativeBannerHolder,
                   "CP_LOCAL_NATIVE_BANNER");
}

void ZelkLocalNativeBannerController::update() {
  ZelkNativeBannerController* controller = nativeBannerController.get();
  if (controller && !holders.empty() && controller->isNativeBannerShowing) engine().destroy(&gameObject());
}

}  // namespace ZelkPlugin

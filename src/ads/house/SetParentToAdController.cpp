#include "ads/house/SetParentToAdController.hpp"

#include "engine/game_object.hpp"
#include "shared/AdFacadeAccess.hpp"

namespace ZelkPlugin {

void SetParentToAdController::onEnable() {
  AdFacadeAccess* facade = AdFacadeAccess::instance();
  if (!facade) return;
  engine::GameObject& root = facade->facadeObject();
  // Its own object may be the ad root itself (or above it): no cycle.
  for (engine::GameObject* o = &root; o; o = o->parent())
    if (o == &gameObject()) return;
  gameObject().setParent(&root, true);
}

}  // namespace ZelkPlugin

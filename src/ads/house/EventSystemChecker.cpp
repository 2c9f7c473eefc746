/*
 * Destroys its own object on enable when several EventSystem components are found.
 */
#include "ads/house/EventSystemChecker.hpp"

#include "ads/house/EventSystem.hpp"
#include "engine/engine.hpp"

namespace ZelkPlugin {

void EventSystemChecker::onEnable() {
  if (engine().findObjectsOfType<EventSystem>().size() > 1) engine().destroy(&gameObject());
}

}  // namespace ZelkPlugin

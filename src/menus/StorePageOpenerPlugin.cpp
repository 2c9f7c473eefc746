/*
 * Forwards the request to the platform service and returns its answer.
 */
#include "menus/StorePageOpenerPlugin.hpp"

#include "platform/services.hpp"

bool StorePageOpenerPlugin::openStorePage(std::string_view appId) {
  return platform::services().storePage->openStorePage(appId);
}

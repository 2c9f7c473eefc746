/*
 * Hands the store address of an app to the link opener and returns its answer, or in editor form
 * just logs and returns false.
 */
#include "platform/store_page_opener.hpp"

#include <string>

#include "engine/log.hpp"

namespace platform {

bool StorePageOpener::openStorePage(std::string_view appId) {
  if (editor_) {
    engine::log().info("StorePageOpener: the editor has no store; would open the page of " + std::string(appId));
    return false;
  }
  return links_.open("market://details?id=" + std::string(appId));
}

}  // namespace platform

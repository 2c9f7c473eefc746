/*
 * After an editor edit, shows the Android ids and hides the iOS ones.
 */
#include "ads/network/ZelkAdsIdsManager.hpp"

namespace ZelkPlugin {

void ZelkAdsIdsManager::OnValidate() {
  showAndroidIds = true;
  showIOSIds = false;
}

}  // namespace ZelkPlugin

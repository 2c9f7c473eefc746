#pragma once
// ZelkLocalNativeBannerController: the house native banner, shown under the ad root when the network
// native banner fails (the ZelkNativeBannerController's house-ad fallback). It shows the
// holder that matches the network native banner's position and leaves as soon as the
// network native banner shows.
//
// Hooks:
//   onEnable  find the first ZelkNativeBannerController; none, or no holders: the
//             house native banner destroys itself and reports nothing. Else take its
//             nativeBannerPosition once, show the matching holders, hide the
//             others, report "CP_LOCAL_NATIVE_BANNER".
//   update    the controller found is showing its native banner (isNativeBannerShowing): destroy itself.
// Main thread only.
#include <vector>

#include "ads/ZelkNativeBannerController.hpp"
#include "ads/house/ZelkBannerPositionHolder.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace ZelkPlugin {

class ZelkLocalNativeBannerController : public engine::Behaviour<ZelkLocalNativeBannerController> {
 public:
  // ---- fields (declared order)
  platform::ads::AdPosition currentNativeBannerPosition = platform::ads::AdPosition::Top;  // taken when enabled
  ZelkBannerPositionHolder currentNativeBannerHolder;              // the holder chosen for that position
  std::vector<ZelkBannerPositionHolder> holders;                   // editor: one per supported position
  engine::Ref<ZelkNativeBannerController> nativeBannerController;  // found when enabled

  void onLocalNativeBannerClick() {}  // the template's click operation: nothing to do

  void onEnable() override;
  void update() override;

  static void declareOperations(engine::Operations<ZelkLocalNativeBannerController>& ops) {
    ops.add("onLocalNativeBannerClick", &ZelkLocalNativeBannerController::onLocalNativeBannerClick);
  }
};

}  // namespace ZelkPlugin

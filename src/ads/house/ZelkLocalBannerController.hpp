#pragma once
// ZelkLocalBannerController: the house banner, shown under the ad root when the network
// banner fails (the ZelkBannerController's house-ad fallback). It shows the
// holder that matches the network banner's position and leaves as soon as the
// network banner shows.
//
// Hooks:
//   onEnable  find the first ZelkBannerController; none, or no holders: the
//             house banner destroys itself and reports nothing. Else take its
//             bannerPosition once, show the matching holders, hide the
//             others, report "CP_LOCAL_BANNER".
//   update    the controller found is showing its banner (isBannerShowing): destroy itself.
// Main thread only.
#include <vector>

#include "ads/ZelkBannerController.hpp"
#include "ads/house/ZelkBannerPositionHolder.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace ZelkPlugin {

class ZelkLocalBannerController : public engine::Behaviour<ZelkLocalBannerController> {
 public:
  // ---- fields (declared order)
  platform::ads::AdPosition currentBannerPosition = platform::ads::AdPosition::Top;  // taken when enabled
  ZelkBannerPositionHolder currentBannerHolder;        // the holder chosen for that position
  std::vector<ZelkBannerPositionHolder> holders;       // editor: one per supported position
  engine::Ref<ZelkBannerController> bannerController;  // found when enabled

  void onLocalBannerClick() {}  // the template's click operation: nothing to do

  void onEnable() override;
  void update() override;

  static void declareOperations(engine::Operations<ZelkLocalBannerController>& ops) {
    ops.add("onLocalBannerClick", &ZelkLocalBannerController::onLocalBannerClick);
  }
};

}  // namespace ZelkPlugin

#pragma once
// What the two house banners (ZelkLocalBannerController and
// ZelkLocalNativeBannerController) share: choosing the holder that matches
// the network banner's position, and leaving once the network banner shows.
// Each house banner differs only in its controller type, the controller's
// position and showing flag, and its report text; it passes those in.
#include <string_view>
#include <vector>

#include "ads/house/ZelkBannerPositionHolder.hpp"
#include "engine/component.hpp"

namespace ZelkPlugin {

// When enabled, with the controller's position (none: no controller found).
//   no controller or no holders: destroy `self`'s object, report nothing, false;
//   else `current` = the position; every holder at it is activated (the last
//   becomes `currentHolder`), every other holder deactivated, holders without
//   an object skipped; `reportText` is sent as a house-ad report when the
//   ad analytics manager exists; true.
bool placeHouseBanner(engine::Component& self, const platform::ads::AdPosition* controllerPosition,
                      std::vector<ZelkBannerPositionHolder>& holders, platform::ads::AdPosition& current,
                      ZelkBannerPositionHolder& currentHolder, std::string_view reportText);

}  // namespace ZelkPlugin

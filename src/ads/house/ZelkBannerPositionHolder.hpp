#pragma once
// ZelkBannerPositionHolder: pairs a banner position of the ad network with
// the scene object a house banner shows for it. Plain record, filled in the
// house-banner templates (see HouseAdTemplates.hpp). The holder is a weak
// handle: a template copy points it at the copy's own child.
#include "engine/game_object.hpp"
#include "engine/ref.hpp"
#include "platform/adnet/types.hpp"

namespace ZelkPlugin {

struct ZelkBannerPositionHolder {
  platform::ads::AdPosition position = platform::ads::AdPosition::Top;
  engine::Ref<engine::GameObject> holder;  // shown for `position`; may be empty (skipped)
};

}  // namespace ZelkPlugin

#pragma once
// SetParentToAdController: when enabled, and the ad facade exists, moves its
// own object under the facade's object (the persistent ad root), keeping its
// world placement; from then on it lives as long as the ad root. Without a
// facade it stays where it is. Main thread only.
#include "engine/component.hpp"

namespace ZelkPlugin {

class SetParentToAdController : public engine::Behaviour<SetParentToAdController> {
 public:
  void onEnable() override;
};

}  // namespace ZelkPlugin

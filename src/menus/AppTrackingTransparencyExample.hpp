#pragma once
// AppTrackingTransparencyExample: the iOS tracking-permission request; empty
// in the Android build.
#include "engine/component.hpp"

class AppTrackingTransparencyExample : public engine::Behaviour<AppTrackingTransparencyExample> {
 public:
  void awake() override;
  void start() override;
  void appTracking(bool condition);
};

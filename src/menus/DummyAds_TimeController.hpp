#pragma once
// DummyAds_TimeController: a placeholder of the iOS build; nothing here.
#include "engine/component.hpp"

class DummyAds_TimeController : public engine::Behaviour<DummyAds_TimeController> {
 public:
  float initial_TimeScale = 1;  // unused in this build

  void onEnable() override;
  void onDestroy() override;
};

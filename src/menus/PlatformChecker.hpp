#pragma once
// PlatformChecker: hides objects meant for iOS only (this is the Android build).
//
//   onEnable   with isForIOS: local scale 0, Rect size 0 when there is one,
//              object deactivated; otherwise nothing
#include "engine/component.hpp"

class PlatformChecker : public engine::Behaviour<PlatformChecker> {
 public:
  bool isForIOS = false;  // the object is meant for iOS only

  void onEnable() override;
};

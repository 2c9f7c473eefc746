#pragma once
// ZelkIntersitialController: the interstitial format; falls back to the static ad.
// Its flow is ZelkFullScreenAd's; its messages, adapter calls, fallback and
// reward duty are the row kIntersitialFormat (FullScreenFormat.cpp).
#include "ads/ZelkFullScreenAd.hpp"

namespace ZelkPlugin {

class ZelkIntersitialController : public engine::Behaviour<ZelkIntersitialController, ZelkFullScreenAd> {
 public:
  ZelkIntersitialController() : engine::Behaviour<ZelkIntersitialController, ZelkFullScreenAd>(kIntersitialFormat) {
    delayBetweenRequestingAd = 2.0f;
  }
  ZelkIntersitialController(const ZelkIntersitialController& other) = default;
};

}  // namespace ZelkPlugin

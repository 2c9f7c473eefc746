#pragma once
// ZelkStaticController: the static format, a second interstitial unit and the last network ad before the house ad.
// Its flow is ZelkFullScreenAd's; its messages, adapter calls, fallback and
// reward duty are the row kStaticFormat (FullScreenFormat.cpp).
#include "ads/ZelkFullScreenAd.hpp"

namespace ZelkPlugin {

class ZelkStaticController : public engine::Behaviour<ZelkStaticController, ZelkFullScreenAd> {
 public:
  ZelkStaticController() : engine::Behaviour<ZelkStaticController, ZelkFullScreenAd>(kStaticFormat) {
    delayBetweenRequestingAd = 2.0f;
  }
  ZelkStaticController(const ZelkStaticController& other) = default;
};

}  // namespace ZelkPlugin

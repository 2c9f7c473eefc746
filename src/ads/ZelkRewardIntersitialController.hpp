#pragma once
// ZelkRewardIntersitialController: the rewarded-interstitial format; falls back to the interstitial.
// Its flow is ZelkFullScreenAd's; its messages, adapter calls, fallback and
// reward duty are the row kRewardIntersitialFormat (FullScreenFormat.cpp).
#include "ads/ZelkFullScreenAd.hpp"

namespace ZelkPlugin {

class ZelkRewardIntersitialController : public engine::Behaviour<ZelkRewardIntersitialController, ZelkFullScreenAd> {
 public:
  ZelkRewardIntersitialController()
      : engine::Behaviour<ZelkRewardIntersitialController, ZelkFullScreenAd>(kRewardIntersitialFormat) {
    delayBetweenRequestingAd = 2.0f;
  }
  ZelkRewardIntersitialController(const ZelkRewardIntersitialController& other) = default;

  // Set by every accepted request, cleared when this controller pays the
  // reward; the closed handler cancels only while it is set.
  bool shouldCallCancelReward = true;

 protected:
  bool* cancelRewardFlag() override { return &shouldCallCancelReward; }
};

}  // namespace ZelkPlugin

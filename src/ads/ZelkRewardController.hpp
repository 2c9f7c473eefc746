#pragma once
// ZelkRewardController: the rewarded format; falls back to the rewarded interstitial.
// Its flow is ZelkFullScreenAd's; its messages, adapter calls, fallback and
// reward duty are the row kRewardFormat (FullScreenFormat.cpp).
#include "ads/ZelkFullScreenAd.hpp"

namespace ZelkPlugin {

class ZelkRewardController : public engine::Behaviour<ZelkRewardController, ZelkFullScreenAd> {
 public:
  ZelkRewardController() : engine::Behaviour<ZelkRewardController, ZelkFullScreenAd>(kRewardFormat) {
    delayBetweenRequestingAd = 2.0f;
  }
  ZelkRewardController(const ZelkRewardController& other) = default;

  // Set by every accepted request, cleared when this controller pays the
  // reward; the closed handler cancels only while it is set.
  bool shouldCallCancelReward = true;

 protected:
  bool* cancelRewardFlag() override { return &shouldCallCancelReward; }
};

}  // namespace ZelkPlugin

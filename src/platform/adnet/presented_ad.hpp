#pragma once
// RewardedInterstitialAd and AppOpenAd: full-screen ads that the network
// loads through a static load function and hands over only when loaded.
//
// - load(...) answers once through its callback, on the back end's thread:
//   (ad, nullopt) on success, (nullptr, error) on failure.
// - show() is accepted once per ad; a second show is refused (the simulated
//   network answers it with a failed to present, code AdReused).
// - Events: failed to present, presented, dismissed, impression recorded,
//   paid. The rewarded interstitial's reward arrives through the callback
//   handed to show(). destroy() stops every further event.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/adnet/ad_object.hpp"
#include "platform/adnet/event.hpp"

namespace platform::ads {

class Network;

class PresentedAd : public AdObject {
 public:
  void destroy();  // for good; no event follows

  Event<const AdError&> onAdFailedToPresent;
  Event<> onAdPresented;
  Event<> onAdDismissed;
  Event<> onAdImpressionRecorded;
  Event<const AdValue&> onPaid;

 protected:
  using LoadAnswer = std::function<void(const std::shared_ptr<AdObject>&, const std::optional<AdError>&)>;
  using AdObject::AdObject;
  void startLoad(const AdRequest& request, LoadAnswer answer);  // announces the object and loads it
  void raise(const AdSignal& signal) override;
  virtual void onReward(const Reward&) {}

 private:
  std::mutex loadMutex_;
  LoadAnswer loadAnswer_;  // taken by the first load answer
};

class RewardedInterstitialAd final : public PresentedAd {
 public:
  using LoadCallback =
      std::function<void(std::shared_ptr<RewardedInterstitialAd> ad, const std::optional<AdError>& error)>;
  using RewardCallback = std::function<void(const Reward&)>;

  static void load(Network& network, std::string unitId, const AdRequest& request,
                   LoadCallback callback);  // callback once: ad or error
  void show(RewardCallback onReward);       // presents it; onReward runs when the reward is earned

  RewardedInterstitialAd(std::shared_ptr<detail::NetworkLink> link, std::string unitId);  // use load()

 private:
  void onReward(const Reward& reward) override;
  std::mutex rewardMutex_;
  RewardCallback rewardCallback_;
};

class AppOpenAd final : public PresentedAd {
 public:
  using LoadCallback = std::function<void(std::shared_ptr<AppOpenAd> ad, const std::optional<AdError>& error)>;

  static void load(Network& network, std::string unitId, const AdRequest& request, Orientation orientation,
                   LoadCallback callback);  // callback once: ad or error
  void show();                              // presents it
  Orientation orientation() const { return placement().orientation; }

  AppOpenAd(std::shared_ptr<detail::NetworkLink> link, std::string unitId, Orientation orientation);  // use load()
};

}  // namespace platform::ads

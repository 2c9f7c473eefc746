#pragma once
// InterstitialAd and RewardedAd: full-screen ads made for a unit id, loaded
// with loadAd, shown once per load. isLoaded() is true from the loaded event
// until show() is accepted (the ad is single-use) or destroy(). show() of an
// ad that is not loaded (or already on screen) raises nothing.
// Events arrive on the back end's thread (see ad_object.hpp for the lifecycle).
#include <memory>
#include <string>

#include "platform/adnet/ad_object.hpp"
#include "platform/adnet/event.hpp"

namespace platform::ads {

class Network;

class LoadableFullScreenAd : public AdObject {
 public:
  void loadAd(const AdRequest& request);  // starts a load: loaded or failed to load follows
  bool isLoaded() const;                  // loaded, not yet shown, not destroyed
  void show();                            // when loaded: opening ... closed (or failed to show) follow
  void destroy();                         // for good; no event follows

  Event<> onAdLoaded;
  Event<const AdError&> onAdFailedToLoad;
  Event<const AdError&> onAdFailedToShow;
  Event<> onAdOpening;
  Event<> onAdClosed;
  Event<const AdValue&> onPaid;

 protected:
  using AdObject::AdObject;
  void raise(const AdSignal& signal) override;
};

class InterstitialAd final : public LoadableFullScreenAd {
 public:
  static std::shared_ptr<InterstitialAd> create(Network& network, std::string unitId);  // not loading yet
  InterstitialAd(std::shared_ptr<detail::NetworkLink> link, std::string unitId);        // use create()
};

class RewardedAd final : public LoadableFullScreenAd {
 public:
  static std::shared_ptr<RewardedAd> create(Network& network, std::string unitId);  // not loading yet
  RewardedAd(std::shared_ptr<detail::NetworkLink> link, std::string unitId);        // use create()

  Event<const Reward&> onUserEarnedReward;  // the user watched enough to earn the reward

 private:
  void raise(const AdSignal& signal) override;
};

}  // namespace platform::ads

/*
 * Turns the public calls of the load-then-show ads into AdObject calls, and the signals that come
 * back into typed events. create() announces a new ad but starts no load, so handlers can be
 * attached before loadAd. Each signal reaches raise(), which picks at most one event for it; the
 * rewarded format takes the reward itself and leaves the rest to the shared base.
 */
#include "platform/adnet/fullscreen_ad.hpp"

#include "platform/adnet/network.hpp"

namespace platform::ads {

void LoadableFullScreenAd::loadAd(const AdRequest& request) { callLoad(request); }
bool LoadableFullScreenAd::isLoaded() const { return isLoadedNow(); }
void LoadableFullScreenAd::show() { callShow(); }
void LoadableFullScreenAd::destroy() { callDestroy(); }

void LoadableFullScreenAd::raise(const AdSignal& signal) {
  switch (signal.event) {
    case AdEvent::Loaded:
      onAdLoaded.raise();
      break;
    case AdEvent::FailedToLoad:
      onAdFailedToLoad.raise(signal.error);
      break;
    case AdEvent::FailedToShow:
      onAdFailedToShow.raise(signal.error);
      break;
    case AdEvent::Opening:
      onAdOpening.raise();
      break;
    case AdEvent::Closed:
      onAdClosed.raise();
      break;
    case AdEvent::Paid:
      onPaid.raise(signal.value);
      break;
    default:
      break;  // an interstitial has no reward or impression event
  }
}

std::shared_ptr<InterstitialAd> InterstitialAd::create(Network& network, std::string unitId) {
  auto ad = std::make_shared<InterstitialAd>(network.link(), std::move(unitId));
  ad->markHandedOut();
  // The back end receives a shared_ptr to the ad, which a constructor cannot supply, so the
  // announcement waits until make_shared has returned.
  ad->announceCreated();
  return ad;
}

InterstitialAd::InterstitialAd(std::shared_ptr<detail::NetworkLink> link, std::string unitId)
    : LoadableFullScreenAd(std::move(link), AdFormat::Interstitial, std::move(unitId), AdPlacement{}) {}

std::shared_ptr<RewardedAd> RewardedAd::create(Network& network, std::string unitId) {
  auto ad = std::make_shared<RewardedAd>(network.link(), std::move(unitId));
  ad->markHandedOut();
  ad->announceCreated();
  return ad;
}

RewardedAd::RewardedAd(std::shared_ptr<detail::NetworkLink> link, std::string unitId)
    : LoadableFullScreenAd(std::move(link), AdFormat::Rewarded, std::move(unitId), AdPlacement{}) {}

void RewardedAd::raise(const AdSignal& signal) {
  // The base switch drops Reward in its default case, so it has to be caught before forwarding.
  if (signal.event == AdEvent::Reward) {
    onUserEarnedReward.raise(signal.reward);
    return;
  }
  LoadableFullScreenAd::raise(signal);
}

}  // namespace platform::ads

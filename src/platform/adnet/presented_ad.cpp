/*
 * Runs the ads that reach the game only through a load callback. A static load() builds the
 * object, startLoad() stores the answer and issues the load, and raise() later gives that answer
 * the ad or an error. After that, raise() maps signals to events, and a reward goes through the
 * virtual onReward() to the callback given to show().
 */
#include "platform/adnet/presented_ad.hpp"

#include "platform/adnet/network.hpp"

namespace platform::ads {

void PresentedAd::destroy() { callDestroy(); }

void PresentedAd::startLoad(const AdRequest& request, LoadAnswer answer) {
  {
    // Stored before the load is issued, because the back end may answer from another thread before
    // callLoad returns.
    std::lock_guard lock(loadMutex_);
    loadAnswer_ = std::move(answer);
  }
  // Create must precede load: ScriptedNetwork, for one, ignores calls on an ad it has no entry
  // for.
  announceCreated();
  callLoad(request);
}

void PresentedAd::raise(const AdSignal& signal) {
  switch (signal.event) {
    case AdEvent::Loaded:
    case AdEvent::FailedToLoad: {
      LoadAnswer answer;
      {
        std::lock_guard lock(loadMutex_);
        answer = std::move(loadAnswer_);
        // A moved-from std::function has an unspecified state; clearing it makes a second load
        // answer find nothing and stop at the check below.
        loadAnswer_ = nullptr;
      }
      if (!answer) return;
      if (signal.event == AdEvent::Loaded) {
        markHandedOut();
        // Runs after loadMutex_ is released, so the callback may call back into the ad.
        answer(shared_from_this(), std::nullopt);
      } else {
        answer(nullptr, signal.error);
      }
      break;
    }
    case AdEvent::FailedToShow:
      onAdFailedToPresent.raise(signal.error);
      break;
    case AdEvent::Opening:
      onAdPresented.raise();
      break;
    case AdEvent::Closed:
      onAdDismissed.raise();
      break;
    case AdEvent::ImpressionRecorded:
      onAdImpressionRecorded.raise();
      break;
    case AdEvent::Paid:
      onPaid.raise(signal.value);
      break;
    case AdEvent::Reward:
      onReward(signal.reward);
      break;
  }
}

void RewardedInterstitialAd::load(Network& network, std::string unitId, const AdRequest& request,
                                  LoadCallback callback) {
  // This local reference ends with load() and the lambda captures only the callback, so the back
  // end has to keep the ad alive until it answers.
  auto ad = std::make_shared<RewardedInterstitialAd>(network.link(), std::move(unitId));
  ad->startLoad(request, [callback = std::move(callback)](const std::shared_ptr<AdObject>& self,
                                                          const std::optional<AdError>& error) {
    // The cast is exact because startLoad ran on this very type; on failure self is null and stays
    // null.
    if (callback) callback(std::static_pointer_cast<RewardedInterstitialAd>(self), error);
  });
}

RewardedInterstitialAd::RewardedInterstitialAd(std::shared_ptr<detail::NetworkLink> link, std::string unitId)
    : PresentedAd(std::move(link), AdFormat::RewardedInterstitial, std::move(unitId), AdPlacement{}) {}

void RewardedInterstitialAd::show(RewardCallback onReward) {
  // A repeated show must not replace the callback that the first presentation will still reward.
  // callShow() runs regardless, so the refusal is still reported.
  if (!state().shown) {
    std::lock_guard lock(rewardMutex_);
    rewardCallback_ = std::move(onReward);
  }
  callShow();
}

void RewardedInterstitialAd::onReward(const Reward& reward) {
  RewardCallback callback;
  {
    std::lock_guard lock(rewardMutex_);
    // Copied and run outside the lock, so the callback can call show() without deadlocking on
    // rewardMutex_.
    callback = rewardCallback_;
  }
  if (callback) callback(reward);
}

void AppOpenAd::load(Network& network, std::string unitId, const AdRequest& request, Orientation orientation,
                     LoadCallback callback) {
  auto ad = std::make_shared<AppOpenAd>(network.link(), std::move(unitId), orientation);
  ad->startLoad(request, [callback = std::move(callback)](const std::shared_ptr<AdObject>& self,
                                                          const std::optional<AdError>& error) {
    if (callback) callback(std::static_pointer_cast<AppOpenAd>(self), error);
  });
}

AppOpenAd::AppOpenAd(std::shared_ptr<detail::NetworkLink> link, std::string unitId, Orientation orientation)
    : PresentedAd(std::move(link), AdFormat::AppOpen, std::move(unitId),
                  AdPlacement{AdSize{}, AdPosition::Center, orientation}) {}

void AppOpenAd::show() { callShow(); }

}  // namespace platform::ads

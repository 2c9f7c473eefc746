/*
 * Runs ads in two ways that can be set against each other. BaselineIntegration keeps one rewarded
 * and one interstitial slot: a request shows the loaded ad or starts a load, and ad events change
 * a slot only through work posted to the engine's executor. BackoffPolicy reads the failure counts
 * of the plugin's controllers: beforeFrame turns them into delays and retry times, act sends the
 * requests that are due, and nextDue gives the earliest planned time. beforeFrame counts from the
 * time last passed to act, so the two have to be called in step.
 */
#include "app/simulate/policies.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include "ads/ZelkIntersitialController.hpp"
#include "ads/ZelkOpenController.hpp"
#include "ads/ZelkRewardController.hpp"
#include "ads/ZelkRewardIntersitialController.hpp"
#include "ads/ZelkStaticController.hpp"

namespace app::sim {

using namespace platform::ads;

namespace {
// Compares later than any real time, so a format with no retry planned is never due and drops out
// of the minimum in nextDue.
constexpr double kNever = std::numeric_limits<double>::infinity();
}

struct BaselineIntegration::Slot {
  bool rewarded = false;
  std::string unit;
  std::shared_ptr<LoadableFullScreenAd> ad;
  bool loading = false;
  bool paid = false;
  std::function<void()> reward, cancel;
};

BaselineIntegration::BaselineIntegration(engine::Engine& engine, Network& network, std::string rewardedUnit,
                                         std::string interstitialUnit)
    : rewarded_(std::make_shared<Slot>()), interstitial_(std::make_shared<Slot>()), engine_(engine), network_(network) {
  rewarded_->rewarded = true;
  rewarded_->unit = std::move(rewardedUnit);
  interstitial_->unit = std::move(interstitialUnit);
  network_.initialize([](const InitializationStatus&) {});
  load(*rewarded_);
  load(*interstitial_);
}

BaselineIntegration::~BaselineIntegration() {
  for (auto* s : {rewarded_.get(), interstitial_.get()})
    if (s->ad) s->ad->destroy();
}

void BaselineIntegration::load(Slot& slot) {
  if (slot.loading) return;
  if (slot.ad) slot.ad->destroy();
  std::shared_ptr<LoadableFullScreenAd> ad;
  if (slot.rewarded)
    ad = RewardedAd::create(network_, slot.unit);
  else
    ad = InterstitialAd::create(network_, slot.unit);
  slot.ad = ad;
  slot.loading = true;
  // Events hold the slot weakly and the executor by plain pointer, so work that runs after the
  // integration is gone finds no slot and does nothing.
  std::weak_ptr<Slot> weak = slot.rewarded ? rewarded_ : interstitial_;
  engine::MainThreadExecutor* executor = &engine_.executor();
  auto post = [executor, weak](std::function<void(Slot&)> work) {
    executor->post([weak, work = std::move(work)] {
      if (auto s = weak.lock()) work(*s);
    });
  };
  ad->onAdLoaded.attach([post] { post([](Slot& s) { s.loading = false; }); });
  ad->onAdFailedToLoad.attach([post](const AdError&) { post([](Slot& s) { s.loading = false; }); });  // no retry
  ad->onAdClosed.attach([post, this] {
    post([this](Slot& s) {
      // Closing without a paid reward counts as a cancel. Both callbacks are dropped before load,
      // so they cannot carry over to the next ad.
      if (s.rewarded && !s.paid && s.cancel) s.cancel();
      s.reward = nullptr;
      s.cancel = nullptr;
      load(s);  // the next one, for the next request
    });
  });
  ad->onAdFailedToShow.attach([post](const AdError&) { post([](Slot& s) { s.reward = s.cancel = nullptr; }); });
  if (auto* rewarded = dynamic_cast<RewardedAd*>(ad.get()))
    rewarded->onUserEarnedReward.attach([post](const Reward&) {
      post([](Slot& s) {
        // paid lets one show pay at most once, however many reward events arrive; show clears it
        // for the next ad.
        if (s.paid || !s.reward) return;
        s.paid = true;
        s.reward();
      });
    });
  ad->loadAd(AdRequest{}.addKeyword("game"));
}

void BaselineIntegration::show(Slot& slot) {
  if (slot.ad && slot.ad->isLoaded()) {
    slot.paid = false;
    slot.ad->show();
    return;
  }
  load(slot);  // nothing to show: the request only starts a new load
}

void BaselineIntegration::showRewarded(std::function<void()> reward, std::function<void()> cancel) {
  rewarded_->reward = std::move(reward);
  rewarded_->cancel = std::move(cancel);
  show(*rewarded_);
}

void BaselineIntegration::showInterstitial() { show(*interstitial_); }

BackoffPolicy::BackoffPolicy(ZelkPlugin::AdController& facade) {
  ZelkPlugin::ZelkAd* controllers[] = {facade.staticController.get(), facade.intersitialController.get(),
                                       facade.rewardController.get(), facade.rewardIntersitialController.get(),
                                       facade.openController.get()};
  for (size_t i = 0; i < formats_.size(); ++i) {
    formats_[i].controller = controllers[i];
    formats_[i].retryAt = kNever;
  }
}

void BackoffPolicy::beforeFrame() {
  for (auto& f : formats_) {
    if (!f.controller) continue;
    const int count = f.controller->numberOfFaledAttempts;
    // Only the increase since the last look counts as new failures: a count going from 4 to 5 with
    // inARow at 4 gives inARow 5, so the retry falls 32 seconds after now_. A count that drops
    // adds nothing.
    if (count > f.lastCount) {
      f.inARow += count - f.lastCount;
      // Past the plugin's limit it re-requests no more: this policy does, later.
      if (count > 4) f.retryAt = now_ + std::pow(2.0, std::min(6, f.inARow));
    }
    if (f.controller->isAdLoaded()) {
      f.inARow = 0;
      f.retryAt = kNever;
    }
    f.lastCount = count;
    f.controller->delayBetweenRequestingAd = static_cast<float>(std::pow(2.0, std::min(6, f.inARow)));
  }
}

bool BackoffPolicy::act(double nowSeconds) {
  now_ = nowSeconds;
  bool acted = false;
  for (auto& f : formats_) {
    if (!f.controller || f.retryAt > nowSeconds) continue;
    // Cleared before the checks, so one planned time gives at most one request; another counted
    // failure sets the next.
    f.retryAt = kNever;
    if (!f.controller->canLoadAd() || f.controller->isAdLoaded()) continue;
    f.controller->requestAd();
    acted = true;
  }
  return acted;
}

double BackoffPolicy::nextDue() const {
  double due = kNever;
  for (auto& f : formats_) due = std::min(due, f.retryAt);
  return due;
}

}  // namespace app::sim

/*
 * Turns actions on an ad that is on screen into signals raised on the network thread. Granting a
 * reward and closing each claim a flag under mutex_ first and queue their signals after, so of
 * several racing calls one wins and the others return false. Queued tasks hold the network weakly
 * and the ad strongly: if the network is gone by then, they do nothing. The headless presenter
 * drives these same two actions from timers in place of a user.
 */
#include "platform/adnet/presenter.hpp"

#include <algorithm>

#include "platform/adnet/simulated_network.hpp"

namespace platform::ads {

// ad is moved into ad_ last, after the other initialisers have read from it; members initialise in
// declaration order, so ad_ has to stay declared below them.
Presentation::Presentation(std::uint64_t id, std::weak_ptr<SimulatedNetwork> network, std::shared_ptr<AdObject> ad,
                           std::int64_t shownAtMs, AdValue paid, Reward reward)
    : id_(id),
      network_(std::move(network)),
      adId_(ad->id()),
      format_(ad->format()),
      unitId_(ad->unitId()),
      placement_(ad->placement()),
      shownAtMs_(shownAtMs),
      paid_(std::move(paid)),
      reward_(std::move(reward)),
      ad_(std::move(ad)) {}

bool Presentation::rewardPending() const {
  std::lock_guard lock(mutex_);
  return isRewarded() && !rewardGranted_ && !closed_;
}

bool Presentation::rewardGranted() const {
  std::lock_guard lock(mutex_);
  return rewardGranted_;
}

bool Presentation::isClosed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

void Presentation::markWithdrawn() {
  std::lock_guard lock(mutex_);
  closed_ = true;
}

bool Presentation::earnReward() {
  auto network = network_.lock();
  if (!network || !isRewarded()) return false;
  {
    // Checking and setting the flag under one lock keeps two callers from both queueing a reward.
    std::lock_guard lock(mutex_);
    if (closed_ || rewardGranted_) return false;  // once, and never after the close
    rewardGranted_ = true;
  }
  AdSignal signal = makeSignal(AdEvent::Reward);
  signal.reward = reward_;
  std::weak_ptr<SimulatedNetwork> weak = network;
  network->thread().schedule(0, [weak, ad = ad_, signal] {
    if (auto net = weak.lock()) net->deliverNoted(ad, signal);
  });
  return true;
}

bool Presentation::close() { return close(CloseFaults{}); }

bool Presentation::close(CloseFaults faults) {
  auto network = network_.lock();
  if (!network || !isFullScreen()) return false;
  bool lateReward = false;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    closed_ = true;
    // Settled under the same lock as the close, so a reward already earned is not delivered a
    // second time, and one granted here counts as granted.
    lateReward = faults.rewardAfterClose && isRewarded() && !rewardGranted_;
    if (lateReward) rewardGranted_ = true;
  }
  AdSignal paid = makeSignal(AdEvent::Paid);
  paid.value = paid_;
  AdSignal reward = makeSignal(AdEvent::Reward);
  reward.reward = reward_;
  std::weak_ptr<SimulatedNetwork> weak = network;
  // One task carries the whole sequence, which fixes its order: paid, closed, then any late
  // reward. endPresentation comes last and takes the ad off the network's on-screen list.
  network->thread().schedule(0, [weak, ad = ad_, paid, reward, faults, lateReward] {
    auto net = weak.lock();
    if (!net) return;
    net->deliverNoted(ad, paid);
    net->deliverNoted(ad, makeSignal(AdEvent::Closed));
    if (faults.duplicateClose) net->deliverNoted(ad, makeSignal(AdEvent::Closed));
    if (lateReward) net->deliverNoted(ad, reward);
    net->endPresentation(ad->id());
  });
  return true;
}

bool Presentation::click() {
  auto network = network_.lock();
  if (!network || isFullScreen() || isClosed()) return false;
  std::weak_ptr<SimulatedNetwork> weak = network;
  network->thread().schedule(0, [weak, ad = ad_] {
    if (auto net = weak.lock()) {
      net->deliverNoted(ad, makeSignal(AdEvent::Opening));
      net->deliverNoted(ad, makeSignal(AdEvent::Closed));
    }
  });
  return true;
}

void HeadlessAutoPresenter::present(const std::shared_ptr<Presentation>& ad, NetworkThread& timers) {
  {
    std::lock_guard lock(mutex_);
    ++presented_;
  }
  if (!ad->isFullScreen()) return;  // banners stay up until hidden or destroyed
  std::int64_t closeAt = config_.closeAfterMs;
  if (ad->isRewarded()) {
    timers.schedule(config_.rewardAfterMs, [ad] { ad->earnReward(); });
    // With rewardAfterMs 8000 and closeAfterMs 6000 the close moves to 8000; at 6000 it would make
    // earnReward refuse the reward.
    closeAt = std::max(closeAt, config_.rewardAfterMs);
  }
  // If something else closed the ad before this timer fires, close() returns false and queues
  // nothing.
  timers.schedule(closeAt, [ad] { ad->close(); });
}

}  // namespace platform::ads

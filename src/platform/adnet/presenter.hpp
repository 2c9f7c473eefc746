#pragma once
// What the simulated network has on screen, and who completes it.
//
// Presentation: one ad on screen (a full-screen ad from its opening until it
// closes, a banner while it is visible). The window draws these and calls
// close()/click(); HeadlessAutoPresenter completes them on its own. Its
// actions are safe from any thread; the events they cause are raised on the
// network thread, in the order the actions were taken.
//
// Order of a full-screen ad's events, always:
//   opening/presented (+ impression recorded for the callback-loaded formats)
//   -> [reward, at most once, only before the close]
//   -> paid (once) -> closed/dismissed (once).
// A reward asked for after close() is refused: a reward never follows the
// close event. A banner pays once each time it comes on screen.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/adnet/ad_object.hpp"
#include "platform/adnet/network_thread.hpp"

namespace platform::ads {

class SimulatedNetwork;

class Presentation {
 public:
  std::uint64_t id() const { return id_; }
  AdId adId() const { return adId_; }
  AdFormat format() const { return format_; }
  const std::string& unitId() const { return unitId_; }
  const AdPlacement& placement() const { return placement_; }  // banner size and position
  std::int64_t shownAtMs() const { return shownAtMs_; }        // network clock when it came on screen
  bool isFullScreen() const { return format_ != AdFormat::Banner; }
  bool isRewarded() const { return format_ == AdFormat::Rewarded || format_ == AdFormat::RewardedInterstitial; }
  const Reward& reward() const { return reward_; }  // what earnReward grants
  bool rewardPending() const;                       // rewarded, not yet earned, not closed
  bool rewardGranted() const;
  bool isClosed() const;  // closed by the user, or withdrawn (banner hidden, ad destroyed)

  bool earnReward();  // rewarded full-screen: grants the reward once; false after close or when granted
  bool close();       // full-screen: paid (if not yet), then closed/dismissed; false when already closed
  bool click();       // banner: opening then closed (its page opened, the user came back); false otherwise
  // Faults some networks show, for simulations: the close delivered twice;
  // the reward (rewarded formats, not yet granted) delivered after the close.
  struct CloseFaults {
    bool duplicateClose = false;
    bool rewardAfterClose = false;
  };
  bool close(CloseFaults faults);

  Presentation(std::uint64_t id, std::weak_ptr<SimulatedNetwork> network, std::shared_ptr<AdObject> ad,
               std::int64_t shownAtMs, AdValue paid, Reward reward);  // made by SimulatedNetwork

 private:
  friend class SimulatedNetwork;
  void markWithdrawn();  // network thread: it left the screen without a close

  const std::uint64_t id_;
  const std::weak_ptr<SimulatedNetwork> network_;
  const AdId adId_;
  const AdFormat format_;
  const std::string unitId_;
  const AdPlacement placement_;
  const std::int64_t shownAtMs_;
  const AdValue paid_;
  const Reward reward_;
  std::shared_ptr<AdObject> ad_;  // immutable after construction; events go through it
  mutable std::mutex mutex_;
  bool closed_ = false;
  bool rewardGranted_ = false;
};

// Told when ads come on and leave the screen; called on the network thread.
class Presenter {
 public:
  virtual ~Presenter() = default;
  virtual void present(const std::shared_ptr<Presentation>& ad, NetworkThread& timers) = 0;  // it is on screen now
  virtual void withdraw(const std::shared_ptr<Presentation>&) {}                             // it left the screen
};

struct HeadlessAutoPresenterConfig {
  std::int64_t rewardAfterMs = 5000;  // rewarded formats: reward this long after the ad came on screen
  std::int64_t closeAfterMs = 6000;   // close this long after it came on screen (never before the reward)
};

// Completes every full-screen ad on its own, on the network clock: reward
// (rewarded formats) after rewardAfterMs, then close. Banners stay up until
// hidden or destroyed.
class HeadlessAutoPresenter final : public Presenter {
 public:
  explicit HeadlessAutoPresenter(HeadlessAutoPresenterConfig config = {}) : config_(config) {}
  void present(const std::shared_ptr<Presentation>& ad, NetworkThread& timers) override;
  int presentedCount() const {
    std::lock_guard lock(mutex_);
    return presented_;
  }  // ads it was handed

 private:
  const HeadlessAutoPresenterConfig config_;
  mutable std::mutex mutex_;
  int presented_ = 0;
};

}  // namespace platform::ads

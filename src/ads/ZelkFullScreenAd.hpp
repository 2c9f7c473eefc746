#pragma once
// ZelkFullScreenAd: the one flow of the four full-screen formats (static,
// interstitial, rewarded, rewarded interstitial). Each format controller is
// this class with its row of FullScreenFormat; the rewarded two add their
// shouldCallCancelReward field.
//
// Posting: every operation except isAdLoaded, and every event handler, posts
// its work to the main-thread executor, so it takes effect in the next
// frame's executor step (a call made inside that step: the frame after).
// Handlers may be entered on the ad network's thread; they touch nothing but
// the executor there. The closed handler revives the banners first, at once
// when entered on the main thread, else as the first part of its posted work.
//
//   request:  loaded? -> "already loaded"; loading? -> "in process";
//             in progress, limit check, adapter load
//   show:     a full-screen ad of ours on screen (or about to be), or another
//             controller's house ad? -> "<show call> IGNORED: A FULL SCREEN AD
//             IS ALREADY ON SCREEN", nothing else;
//             own format current? -> loading screen, banners hidden;
//             ready? -> house ad dropped, adapter presents;
//             else -> (re-)request and the next step down the chain
//   failed to load / show: drop the ad, (fallback), (own retry), count
//   drop:     left out while a newer load is in progress (it is that load's ad now)
//   destroy callback: delayed re-request, unless a load is in progress (the
//             static ad's load starts with a drop: no retry of the load itself)
//   close:    banners back; pay (static, interstitial, when REWARDED is the
//             current format) or cancel (rewarded formats, when unpaid)
//   earned:   rewarded formats: event, pay once
//   One presented ad pays at most one reward: a repeated reward or close of
//   an ad that has paid (known by its sender; the rewarded interstitial's
//   reward comes without one and counts for the ad shown last) is logged
//   ("REWARD ALREADY PAID FOR THIS AD, NOT PAID AGAIN") and pays nothing,
//   also when a newer request is pending.
#include "ads/FullScreenFormat.hpp"
#include "ads/ZelkAd.hpp"
#include "engine/executor.hpp"

#include <functional>
#include <vector>

namespace ZelkPlugin {

class AdController;

class ZelkFullScreenAd : public engine::Behaviour<ZelkFullScreenAd, ZelkAd> {
 public:
  explicit ZelkFullScreenAd(const FullScreenFormat& format) : format_(&format) {}
  ZelkFullScreenAd(const ZelkFullScreenAd& other) = default;

  const FullScreenFormat& format() const { return *format_; }

  void awake() override;  // keeps the executor for posts from the network's thread

  void requestAd() override;
  void showAd() override;
  void destoryAd() override;
  bool isAdLoaded() override;  // at once: the adapter's readiness of this format
  void OnAdLoadedEvent(AdSender sender, const AdEventArgs& args) override;
  void OnAdFailedToLoadEvent(AdSender sender, const AdEventArgs& args) override;
  void OnAdOpeningEvent(AdSender sender, const AdEventArgs& args) override;
  void OnAdClosedEvent(AdSender sender, const AdEventArgs& args) override;
  void OnAdFailedToShowEvent(AdSender sender, const AdEventArgs& args) override;
  void OnAdDestroyEvent(AdSender sender, const AdEventArgs& args) override;
  void OnUserEarnedReward(AdSender sender, const AdEventArgs& args) override;

 protected:
  // The rewarded formats' shouldCallCancelReward; none for the other two.
  virtual bool* cancelRewardFlag() { return nullptr; }

 private:
  void post(void (ZelkFullScreenAd::*work)());             // any thread
  void post(std::function<void(ZelkFullScreenAd&)> work);  // any thread
  void requestWork();
  void showWork();
  void destroyWork();
  void loadedWork();
  void failedToLoadWork();
  void openingWork();
  void closedWork(platform::ads::AdId ad);  // ad: the sender's id, 0 for none
  void closedWithRevivalWork(platform::ads::AdId ad);
  void failedToShowWork();
  void destroyCallbackWork();
  void earnedWork(platform::ads::AdId ad);
  bool alreadyPaid(platform::ads::AdId ad) const;
  void markPaid(platform::ads::AdId ad);
  void fallBack();  // the next step down the chain

  static constexpr const char* kAlreadyPaidForThisAd = "REWARD ALREADY PAID FOR THIS AD, NOT PAID AGAIN";

  const FullScreenFormat* format_;
  static constexpr size_t kPaidAdsKept = 16;
  bool paidForThisShow_ = false;              // the ad this controller presented last has paid a reward
  std::vector<platform::ads::AdId> paidAds_;  // the ads that paid, newest last (of those with a sender)
  engine::MainThreadExecutor* executor_ = nullptr;
};

}  // namespace ZelkPlugin

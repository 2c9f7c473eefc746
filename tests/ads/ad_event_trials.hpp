#pragma once
// Randomized ad-event trials: one player's skip of a lost level, against a
// network that misbehaves as networks do in the field.
//
// A trial builds the ad root as the game does (buildAdRoot) on the scripted
// network, loads a random subset of the four full-screen formats, and the
// player taps "skip" (a rewarded request with a reward and a cancel action).
// Then, in a random order chosen by the seed: more taps on the button while
// the skip is undecided, frames, scene changes, a retry that replaces the
// rewarded slot, load answers, and on every ad that came on screen the events
// open, reward, close, failed to show and paid, duplicated, a reward after
// the close, a close before the reward, each on the test thread or the
// network's. It ends with the open ads closed, and sometimes the ad root
// destroyed while loads are in flight, answered afterwards.
//
// After every trial:
//   - rewards paid <= rewards earned (a delivered reward of a rewarded or
//     rewarded-interstitial ad, or the close of an interstitial or static ad
//     shown for the rewarded request, which pays by design), and at most one
//     per tap;
//   - no earned reward is lost: earned means paid;
//   - at most one cancel (a cancel leaves the reward pending, so a reward
//     that arrives after it is still paid);
//   - nothing after the destroy: no action runs, no debug line is written, no
//     network event reaches an ad object.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ads/AdController.hpp"
#include "ads/AdRoot.hpp"
#include "ads/ZelkBannerController.hpp"
#include "ads/ZelkIntersitialController.hpp"
#include "ads/ZelkNativeBannerController.hpp"
#include "ads/ZelkOpenController.hpp"
#include "ads/ZelkRewardController.hpp"
#include "ads/ZelkRewardIntersitialController.hpp"
#include "ads/ZelkStaticController.hpp"
#include "ads/network/GoogleAdMobController.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "platform/adnet/network.hpp"
#include "platform/adnet/scripted_network.hpp"
#include "platform/analytics_service.hpp"
#include "platform/event_log.hpp"
#include "platform/reachability.hpp"
#include "platform/services.hpp"
#include "shared/AdFacadeAccess.hpp"
#include "shared/AdFacadeSeam.hpp"
#include "shared/PrefsKeys.hpp"
#include "shared/ZelkAdsDebuger.hpp"

namespace adtrials {

using platform::ads::AdFormat;
using platform::ads::AdId;
using platform::ads::On;
using ZelkPlugin::ZelkAdType;

struct TrialResult {
  bool ok = true;
  std::string failure;  // what broke, with the trial's story
  int taps = 0, earned = 0, paid = 0, cancels = 0, shownAds = 0, lateRewards = 0, sceneChanges = 0;
  bool destroyed = false;
};

inline const char* unitOf(ZelkAdType t) {
  switch (t) {
    case ZelkAdType::STATIC:
      return "unit-static";
    case ZelkAdType::INTERSITIAL:
      return "unit-interstitial";
    case ZelkAdType::REWARDED:
      return "unit-rewarded";
    case ZelkAdType::REWARDED_INTERSITIAL:
      return "unit-rewarded-interstitial";
    default:
      return "unit-other";
  }
}

class Trial {
 public:
  explicit Trial(uint64_t seed) : seed_(seed), rng_(seed) {
    platform::Services services;
    services.adNetwork = network_;
    services.eventLog = events_;
    services.analytics = std::make_shared<platform::AnalyticsService>(events_);
    platform::installServices(services);
    platform::Reachability::set(platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    ZelkPlugin::AdFacadeAccess::clearInstance();
    clearAdFacade();
    engine_.prefs().setString(prefs_keys::player_name, prefs_keys::kPlayerNameDebugCode);  // the debug log on
    engine_.registerScene("A", [](engine::Engine& e) { e.createObject("SceneA"); });
    engine_.registerScene("B", [](engine::Engine& e) { e.createObject("SceneB"); });
  }
  ~Trial() {
    ZelkPlugin::AdFacadeAccess::clearInstance();
    clearAdFacade();
    platform::resetServices();
  }

  TrialResult run() {
    ZelkPlugin::AdRootConfig config;
    auto& c = config.ads;
    c.ANDROID_AppID = "app-id";
    c.ANDROID_Static = unitOf(ZelkAdType::STATIC);
    c.ANDROID_Interstitial = unitOf(ZelkAdType::INTERSITIAL);
    c.ANDROID_Rewarded = unitOf(ZelkAdType::REWARDED);
    c.ANDROID_Rewarded_Interstitial = unitOf(ZelkAdType::REWARDED_INTERSITIAL);
    c.ANDROID_Banner = "unit-banner";
    c.ANDROID_NativeBanner = "unit-native";
    c.ANDROID_OPEN_ADS = "unit-open";
    root_ = ZelkPlugin::buildAdRoot(engine_, config);
    facade_ = root_->getComponent<ZelkPlugin::AdController>();
    engine_.step();
    script_->completeInitialization();
    // The start-up sequence requests the formats one after another; each
    // load is answered by chance (filled, no fill, or left in flight).
    for (int frame = 0; frame < 200; ++frame) {
      step();
      answerLoads(/*leaveSome=*/true);
    }

    tap();
    const int actions = 10 + pick(30);
    for (int i = 0; i < actions && result_.ok; ++i) act();
    settle();
    check();
    if (result_.ok && chance(0.3)) destroyDuringLoads();
    return result_;
  }

 private:
  // ---- chance
  int pick(int n) { return static_cast<int>(std::uniform_int_distribution<int>(0, n - 1)(rng_)); }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
  On thread() { return chance(0.5) ? On::networkThread : On::testThread; }

  void note(const std::string& what) { story_ << what << "; "; }
  void fail(const std::string& why) {
    if (!result_.ok) return;
    result_.ok = false;
    std::ostringstream s;
    s << "seed " << seed_ << ": " << why << " [taps " << result_.taps << ", earned " << result_.earned << ", paid "
      << result_.paid << ", cancels " << result_.cancels << "] story: " << story_.str();
    result_.failure = s.str();
  }

  void step() { engine_.step(); }
  size_t debugLines() {
    size_t n = 0;
    for (const auto& t : capture_->texts()) n += t.rfind("ZELK PLUGIN ", 0) == 0;
    return n;
  }

  // ---- the player
  void tap() {
    ++result_.taps;
    note("tap");
    auto paid = paid_;
    auto cancels = cancels_;
    adFacade()->showRewardedAd(
        true, [paid] { ++*paid; }, [cancels] { ++*cancels; });
  }

  // ---- the network
  static bool isShown(const platform::ads::ScriptedAd& a) { return a.showCount > a.refusedShowCount; }

  void answerLoads(bool leaveSome) {
    for (const auto& a : script_->ads()) {
      if (!a.state.loadPending || a.format == AdFormat::Banner || a.format == AdFormat::AppOpen) continue;
      if (leaveSome && chance(0.5)) continue;
      const On on = thread();
      if (chance(0.6))
        script_->succeedLoad(a.id, on);
      else
        script_->failLoad(a.id, platform::ads::AdError{platform::ads::AdErrorCode::NoFill, "No fill."}, on);
    }
  }

  // Ads that came on screen and have not closed or failed for good in this trial.
  std::vector<platform::ads::ScriptedAd> shownAds() {
    std::vector<platform::ads::ScriptedAd> out;
    for (const auto& a : script_->ads())
      if (isShown(a) && (a.format == AdFormat::Interstitial || a.format == AdFormat::Rewarded ||
                         a.format == AdFormat::RewardedInterstitial))
        out.push_back(a);
    return out;
  }

  void networkEvent() {
    auto shown = shownAds();
    if (shown.empty()) return;
    const auto ad = shown[static_cast<size_t>(pick(static_cast<int>(shown.size())))];
    if (!seen_.count(ad.id)) {
      seen_.insert(ad.id);
      ++result_.shownAds;
    }
    const On on = thread();
    const bool rewardedFormat = ad.format != AdFormat::Interstitial;
    switch (pick(rewardedFormat ? 6 : 5)) {
      case 0:
        script_->open(ad.id, on);
        note("open " + std::to_string(ad.id));
        break;
      case 1:
        if (script_->close(ad.id, on)) {
          note("close " + std::to_string(ad.id));
          closeOf(ad);
        }
        break;
      case 2:
        if (!closed_.count(ad.id) && chance(0.3) &&
            script_->failShow(ad.id, platform::ads::AdError{platform::ads::AdErrorCode::ShowFailed, "Show failed."},
                              on)) {
          note("failShow " + std::to_string(ad.id));
          failed_.insert(ad.id);
        }
        break;
      case 3:
        script_->pay(ad.id, platform::ads::AdValue{1000, "USD", platform::ads::PrecisionType::Precise}, on);
        break;
      case 4:
        script_->recordImpression(ad.id, on);
        break;
      case 5:
        if (script_->reward(ad.id, {"coins", 1}, on)) {
          note("reward " + std::to_string(ad.id) + (closed_.count(ad.id) ? " after its close" : ""));
          if (closed_.count(ad.id)) ++result_.lateRewards;
          if (!rewarded_.count(ad.id)) ++result_.earned;  // a second reward of one ad earns nothing more
          rewarded_.insert(ad.id);
        }
        break;
    }
  }

  void closeOf(const platform::ads::ScriptedAd& ad) {
    const bool first = closed_.insert(ad.id).second;
    // An interstitial or static ad shown for a rewarded request pays at its close.
    // (A close the network sends after a failure to show pays too: it is a close.)
    if (first && ad.format == AdFormat::Interstitial) ++result_.earned;
  }

  // ---- one random action
  void act() {
    switch (pick(9)) {
      case 0:
      case 1: {
        const int n = 1 + pick(3);
        for (int i = 0; i < n; ++i) step();
        break;
      }
      case 2:  // the skip button is still there while the skip is undecided: no ad has closed yet
        if (*paid_ == 0 && *cancels_ == 0 && closed_.empty() && result_.taps < 3) tap();
        break;
      case 3:
      case 4:
      case 5:
        networkEvent();
        break;
      case 6:
        answerLoads(/*leaveSome=*/true);
        break;
      case 7:
        note("scene change");
        ++result_.sceneChanges;
        engine_.loadScene(chance(0.5) ? "A" : "B");
        break;
      case 8:  // a retry coming due while the rewarded ad is up
        note("rewarded requestAd");
        facade_->rewardController->requestAd();
        break;
    }
  }

  // Every ad still up is closed; the game runs on until everything posted has run.
  void settle() {
    for (int round = 0; round < 4; ++round) {
      for (int i = 0; i < 30; ++i) step();  // the static ad's 1 s wait is 20 frames
      for (const auto& ad : shownAds()) {
        if (closed_.count(ad.id) || failed_.count(ad.id)) continue;
        if (!seen_.count(ad.id)) {
          seen_.insert(ad.id);
          ++result_.shownAds;
        }
        if (script_->close(ad.id)) {
          note("settle close " + std::to_string(ad.id));
          closeOf(ad);
        }
      }
    }
    for (int i = 0; i < 10; ++i) step();
  }

  void check() {
    result_.paid = *paid_;
    result_.cancels = *cancels_;
    // Each tap is a request of its own (a second tap after a reward arrived
    // but before it was paid is paid again if a later ad earns it); one tap
    // is paid at most once.
    if (result_.paid > result_.taps || (result_.taps == 1 && result_.paid > 1))
      fail("a request was paid more than once");
    if (result_.paid > result_.earned) fail("a reward was paid that nobody earned");
    if (result_.earned > 0 && result_.paid == 0) fail("an earned reward was lost");
    if (result_.cancels > 1) fail("more than one cancel");
  }

  void destroyDuringLoads() {
    // Loads in flight when the ad root goes: their answers (and any late
    // event of an ad) must reach nothing.
    note("destroy");
    result_.destroyed = true;
    facade_->rewardController->requestAd();
    facade_->intersitialController->requestAd();
    step();
    step();
    const int paid = *paid_, cancels = *cancels_;
    engine_.destroy(root_);
    step();
    const size_t afterDestroy = debugLines();
    for (const auto& a : script_->ads()) {
      const On on = thread();
      if (a.state.loadPending) script_->succeedLoad(a.id, on);
      if (script_->reward(a.id, {"coins", 1}, on) || script_->close(a.id, on))
        fail("a network event reached an ad object after its root was destroyed");
    }
    for (int i = 0; i < 60; ++i) step();
    if (*paid_ != paid || *cancels_ != cancels) fail("an action ran after the ad root was destroyed");
    if (debugLines() != afterDestroy) fail("the plugin wrote to its debug log after its root was destroyed");
  }

  uint64_t seed_;
  std::mt19937_64 rng_;
  engine::ScopedLogCapture capture_;
  engine::Engine engine_{std::make_unique<engine::ManualClock>(0.05)};
  std::shared_ptr<platform::ads::ScriptedNetwork> script_ = std::make_shared<platform::ads::ScriptedNetwork>();
  std::shared_ptr<platform::ads::Network> network_ = std::make_shared<platform::ads::Network>(script_);
  std::shared_ptr<platform::EventLog> events_ = std::make_shared<platform::EventLog>();
  engine::GameObject* root_ = nullptr;
  ZelkPlugin::AdController* facade_ = nullptr;
  std::shared_ptr<std::atomic<int>> paid_ = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> cancels_ = std::make_shared<std::atomic<int>>(0);
  std::set<AdId> seen_, closed_, failed_, rewarded_;
  std::ostringstream story_;
  TrialResult result_;
};

inline TrialResult runTrial(uint64_t seed) { return Trial(seed).run(); }

}  // namespace adtrials

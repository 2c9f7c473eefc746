#pragma once
// The persistent ad root as the game builds it (buildAdRoot), on the scripted
// ad network, with the engine on a manual clock of 0.05 s a frame (the
// trigger delays 0.1/0.2/0.3 s and the 2 s retries all land on frames), the
// debug log on, and a fresh analytics event log. Helpers answer the network
// and read what happened: debug-log lines with the frame they were written
// in, the adapter's calls, the ad objects the network was asked for.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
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
#include "platform/adnet/banner_view.hpp"
#include "platform/adnet/network.hpp"
#include "platform/adnet/scripted_network.hpp"
#include "platform/analytics_service.hpp"
#include "platform/event_log.hpp"
#include "platform/reachability.hpp"
#include "platform/services.hpp"
#include "shared/AdFacadeSeam.hpp"
#include "shared/PrefsKeys.hpp"
#include "shared/ZelkAdsDebuger.hpp"

namespace mediation {

using Lines = std::vector<std::string>;
using platform::ads::AdFormat;
using platform::ads::AdId;
using platform::ads::On;
using ZelkPlugin::AdController;
using ZelkPlugin::ZelkAd;
using ZelkPlugin::ZelkAdType;

// A debug-log line and the engine frame it was written in.
struct Timed {
  uint64_t frame;
  std::string line;
  bool operator==(const Timed&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Timed& t) { return os << t.frame << ":" << t.line; }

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
    case ZelkAdType::OPEN:
      return "unit-open";
    case ZelkAdType::BANNER:
      return "unit-banner";
    case ZelkAdType::NATIVE_BANNER:
      return "unit-native";
  }
  return "";
}

inline AdFormat networkFormatOf(ZelkAdType t) {
  switch (t) {
    case ZelkAdType::STATIC:
    case ZelkAdType::INTERSITIAL:
      return AdFormat::Interstitial;
    case ZelkAdType::REWARDED:
      return AdFormat::Rewarded;
    case ZelkAdType::REWARDED_INTERSITIAL:
      return AdFormat::RewardedInterstitial;
    case ZelkAdType::OPEN:
      return AdFormat::AppOpen;
    case ZelkAdType::BANNER:
    case ZelkAdType::NATIVE_BANNER:
      return AdFormat::Banner;
  }
  return AdFormat::Banner;
}

// The ad root's editor values in the tests: recognisable unit ids, the rest as shipped defaults.
inline ZelkPlugin::AdConfig testAdConfig() {
  ZelkPlugin::AdConfig c;
  c.ANDROID_AppID = "app-id";
  c.ANDROID_Banner = unitOf(ZelkAdType::BANNER);
  c.ANDROID_NativeBanner = unitOf(ZelkAdType::NATIVE_BANNER);
  c.ANDROID_Static = unitOf(ZelkAdType::STATIC);
  c.ANDROID_Interstitial = unitOf(ZelkAdType::INTERSITIAL);
  c.ANDROID_Rewarded = unitOf(ZelkAdType::REWARDED);
  c.ANDROID_Rewarded_Interstitial = unitOf(ZelkAdType::REWARDED_INTERSITIAL);
  c.ANDROID_OPEN_ADS = unitOf(ZelkAdType::OPEN);
  c.shouldSendOnPaidAnalytics = true;
  return c;
}

// Counts the runs of an action handed to the facade.
struct Counter {
  std::shared_ptr<int> runs = std::make_shared<int>(0);
  std::function<void()> action() const {
    auto r = runs;
    return [r] { ++*r; };
  }
  int operator*() const { return *runs; }
};

struct MediationWorld : ::testing::Test {
  static constexpr double kFrame = 0.05;  // seconds per frame
  static constexpr int kTwoSeconds = 40;  // frames

  engine::Engine engine{std::make_unique<engine::ManualClock>(kFrame)};
  engine::ScopedLogCapture capture;
  std::shared_ptr<platform::ads::ScriptedNetwork> script = std::make_shared<platform::ads::ScriptedNetwork>();
  std::shared_ptr<platform::ads::Network> network = std::make_shared<platform::ads::Network>(script);
  std::shared_ptr<platform::EventLog> events = std::make_shared<platform::EventLog>();
  ZelkPlugin::AdRootConfig rootConfig;
  engine::GameObject* root = nullptr;
  AdController* facade = nullptr;
  size_t linesSeen = 0;

  void SetUp() override {
    platform::Services services;
    services.adNetwork = network;
    services.eventLog = events;
    services.analytics = std::make_shared<platform::AnalyticsService>(events);
    platform::installServices(services);
    platform::Reachability::set(platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    ZelkPlugin::AdFacadeAccess::clearInstance();
    clearAdFacade();
    engine.prefs().setString(prefs_keys::player_name, prefs_keys::kPlayerNameDebugCode);
    rootConfig.ads = testAdConfig();
  }
  void TearDown() override {
    ZelkPlugin::AdFacadeAccess::clearInstance();
    clearAdFacade();
    platform::resetServices();
    platform::Reachability::set(platform::NetworkReachability::ReachableViaLocalAreaNetwork);
  }

  // Builds the ad root and runs its first frame (the adapter starts the network there).
  void build() {
    root = ZelkPlugin::buildAdRoot(engine, rootConfig);
    facade = root->getComponent<AdController>();
    engine.step();
  }
  // Answers the network's initialisation and runs until the start-up routine has begun.
  void initialize() {
    script->completeInitialization();
    engine.runFrames(2);
  }

  // ---- the components
  ZelkPlugin::GoogleAdMobController& adapter() { return *root->getComponent<ZelkPlugin::GoogleAdMobController>(); }
  ZelkPlugin::ZelkBannerController& banner() { return *facade->bannerController; }
  ZelkPlugin::ZelkNativeBannerController& native() { return *facade->nativeBannerController; }
  ZelkPlugin::ZelkRewardController& rewarded() { return *facade->rewardController; }
  ZelkPlugin::ZelkRewardIntersitialController& rewardedInterstitial() { return *facade->rewardIntersitialController; }
  ZelkPlugin::ZelkOpenController& open() { return *facade->openController; }
  ZelkAd& controller(ZelkAdType t) {
    switch (t) {
      case ZelkAdType::STATIC:
        return *facade->staticController;
      case ZelkAdType::INTERSITIAL:
        return *facade->intersitialController;
      case ZelkAdType::REWARDED:
        return *facade->rewardController;
      case ZelkAdType::REWARDED_INTERSITIAL:
        return *facade->rewardIntersitialController;
      case ZelkAdType::OPEN:
        return *facade->openController;
      case ZelkAdType::BANNER:
        return *facade->bannerController;
      case ZelkAdType::NATIVE_BANNER:
        return *facade->nativeBannerController;
    }
    return *facade->staticController;
  }

  // ---- the network's side
  std::vector<platform::ads::ScriptedAd> adsOf(ZelkAdType t) const {
    return script->find(networkFormatOf(t), unitOf(t));
  }
  std::optional<platform::ads::ScriptedAd> lastAd(ZelkAdType t) const {
    return script->last(networkFormatOf(t), unitOf(t));
  }
  int loadsOf(ZelkAdType t) const {
    int n = 0;
    for (auto& a : adsOf(t)) n += a.loadCount;
    return n;
  }
  int showsOf(ZelkAdType t) const {
    int n = 0;
    for (auto& a : adsOf(t)) n += a.showCount - a.refusedShowCount;
    return n;
  }
  // The ad of the format whose load is waiting for an answer, or 0.
  AdId pendingLoad(ZelkAdType t) const {
    for (auto& a : adsOf(t))
      if (a.state.loadPending) return a.id;
    return 0;
  }
  // Requests the format through its controller and answers the load with success.
  void loadNow(ZelkAdType t) {
    controller(t).requestAd();
    for (int i = 0; i < 4 && !pendingLoad(t); ++i) engine.step();
    const AdId id = pendingLoad(t);
    ASSERT_NE(id, 0u) << unitOf(t) << " was not requested";
    script->succeedLoad(id);
    engine.runFrames(2);
    ASSERT_TRUE(controller(t).canLoadAd());
  }
  // Runs frames until the format's newest ad is on screen (the interstitial
  // family waits 1 s); returns its id, or 0 if it was not shown.
  AdId runUntilShown(ZelkAdType t, int limit = 60) {
    auto shown = [&] {
      auto ad = lastAd(t);
      return ad && ad->showCount > ad->refusedShowCount;
    };
    for (int i = 0; i < limit && !shown(); ++i) step();
    return shown() ? lastAd(t)->id : 0;
  }

  // ---- the debug log
  Lines debugLines() const {
    Lines out;
    for (auto& t : const_cast<engine::ScopedLogCapture&>(capture).sink().texts())
      if (t.rfind("ZELK PLUGIN ", 0) == 0) out.push_back(t.substr(12));
    return out;
  }
  // One frame; the debug lines it wrote are kept with its number in `timed`.
  std::vector<Timed> timed;
  void step() {
    engine.step();
    collect(engine.frame());
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) step();
  }
  // Lines written outside a frame (calls made by the test) are filed under frame 0.
  void collect(uint64_t frame) {
    Lines all = debugLines();
    for (size_t i = linesSeen; i < all.size(); ++i) timed.push_back({frame, all[i]});
    linesSeen = all.size();
  }
  void forgetLines() {
    collect(0);
    timed.clear();
  }
  // The frame in which `line` was written first (0 if never).
  uint64_t frameOf(const std::string& line) {
    collect(0);
    for (auto& t : timed)
      if (t.line == line) return t.frame;
    return 0;
  }
  size_t countOf(const std::string& line) {
    collect(0);
    size_t n = 0;
    for (auto& t : timed) n += t.line == line;
    return n;
  }
  Lines linesSince(size_t from) const {
    Lines all = debugLines();
    return Lines(all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
  }

  // ---- analytics
  std::vector<std::string> adsAnalysis() const {  // the "Ads" values of "Ads_Analysis", in order
    std::vector<std::string> out;
    for (auto& e : events->events())
      if (e.name == "Ads_Analysis" && !e.parameters.empty())
        out.push_back(std::get<std::string>(e.parameters[0].value));
    return out;
  }
};

}  // namespace mediation

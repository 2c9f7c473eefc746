#pragma once
// Shared pieces of the ad plugin tests: a format controller that records the
// calls it receives (the seven real controllers come on top of ZelkAd
// later), a stand-in for the facade's narrow interface, a house-ad screen
// that records its close-button delays, and a world with the engine on a
// manual clock (0.125 s a frame: every wait lands exactly on a frame), the
// scripted ad network installed as the run's network, and the debug log on.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ads/AppStateReceiver.hpp"
#include "ads/LocalFullScreenAdScreen.hpp"
#include "ads/ZelkAd.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "engine/thread.hpp"
#include "platform/adnet/network.hpp"
#include "platform/adnet/scripted_network.hpp"
#include "platform/reachability.hpp"
#include "platform/services.hpp"
#include "shared/AdFacadeAccess.hpp"
#include "shared/PrefsKeys.hpp"
#include "shared/ZelkAdsDebuger.hpp"

namespace adtest {

using Names = std::vector<std::string>;

// One call a controller received.
struct Received {
  std::string name;
  bool onMainThread = false;
  uint64_t frame = 0;  // the engine frame, when received on the main thread
  bool hadError = false;
  bool hadReward = false;
};

// A format controller that records every hook call. Full-screen handlers may
// arrive on the network thread, so recording is locked.
class RecordingAd : public engine::Behaviour<RecordingAd, ZelkPlugin::ZelkAd> {
 public:
  RecordingAd() = default;
  RecordingAd(const RecordingAd& other)
      : engine::Behaviour<RecordingAd, ZelkPlugin::ZelkAd>(other), loaded(other.loaded), onCall(other.onCall) {}

  bool loaded = false;                             // what isAdLoaded answers
  std::function<void(const std::string&)> onCall;  // runs inside each recorded call (main or not)

  void requestAd() override { add("requestAd"); }
  void showAd() override { add("showAd"); }
  void destoryAd() override { add("destoryAd"); }
  bool isAdLoaded() override {
    add("isAdLoaded");
    return loaded;
  }
  void OnAdLoadedEvent(ZelkPlugin::AdSender, const ZelkPlugin::AdEventArgs& a) override { add("OnAdLoadedEvent", a); }
  void OnAdFailedToLoadEvent(ZelkPlugin::AdSender, const ZelkPlugin::AdEventArgs& a) override {
    add("OnAdFailedToLoadEvent", a);
  }
  void OnAdOpeningEvent(ZelkPlugin::AdSender, const ZelkPlugin::AdEventArgs& a) override { add("OnAdOpeningEvent", a); }
  void OnAdClosedEvent(ZelkPlugin::AdSender, const ZelkPlugin::AdEventArgs& a) override { add("OnAdClosedEvent", a); }
  void OnAdFailedToShowEvent(ZelkPlugin::AdSender, const ZelkPlugin::AdEventArgs& a) override {
    add("OnAdFailedToShowEvent", a);
  }
  void OnAdDestroyEvent(ZelkPlugin::AdSender, const ZelkPlugin::AdEventArgs& a) override { add("OnAdDestroyEvent", a); }
  void OnUserEarnedReward(ZelkPlugin::AdSender, const ZelkPlugin::AdEventArgs& a) override {
    add("OnUserEarnedReward", a);
  }

  std::vector<Received> received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }
  Names names() const {
    Names out;
    for (auto& r : received()) out.push_back(r.name);
    return out;
  }
  Names take() {
    Names out = names();
    std::lock_guard lock(mutex_);
    received_.clear();
    return out;
  }
  size_t count(const std::string& name) const {
    size_t n = 0;
    for (auto& r : received()) n += r.name == name;
    return n;
  }

 private:
  void add(const std::string& name, const ZelkPlugin::AdEventArgs& a = {}) {
    Received r{name, engine::isMainThread(), 0, a.error.has_value(), a.reward.has_value()};
    if (r.onMainThread) r.frame = engine().frame();
    {
      std::lock_guard lock(mutex_);
      received_.push_back(r);
    }
    if (onCall) onCall(name);
  }
  mutable std::mutex mutex_;
  std::vector<Received> received_;
};

// The app-open controller's place on the adapter's object: records app-state changes.
class RecordingOpenAd : public engine::Behaviour<RecordingOpenAd, RecordingAd>, public ZelkPlugin::AppStateReceiver {
 public:
  RecordingOpenAd() = default;
  RecordingOpenAd(const RecordingOpenAd& other) : engine::Behaviour<RecordingOpenAd, RecordingAd>(other) {}
  void OnAppStateChanged(platform::ads::AppState state) override {
    std::lock_guard lock(stateMutex_);
    states.push_back(state);
  }
  std::vector<platform::ads::AppState> appStates() const {
    std::lock_guard lock(stateMutex_);
    return states;
  }

 private:
  mutable std::mutex stateMutex_;
  std::vector<platform::ads::AppState> states;
};

// The facade as the base, the adapter and the analytics see it.
class FakeFacade : public engine::Behaviour<FakeFacade>, public ZelkPlugin::AdFacadeAccess {
 public:
  ZelkPlugin::ZelkAdType currentFullScreenAd = ZelkPlugin::ZelkAdType::STATIC;
  bool shouldSendOnPaidAnalytics = true;

  void awake() override { AdFacadeAccess::setInstance(*this, *this); }
  ZelkPlugin::ZelkAdType facadeCurrentFullScreenAd() const override { return currentFullScreenAd; }
  bool facadeShouldSendOnPaidAnalytics() const override { return shouldSendOnPaidAnalytics; }
  engine::GameObject& facadeObject() override { return gameObject(); }
};

// A full-screen house-ad screen: records each close-button delay it was given.
class FakeHouseScreen : public engine::Behaviour<FakeHouseScreen>, public ZelkPlugin::LocalFullScreenAdScreen {
 public:
  std::vector<float> delays;
  void showCloseButtonAfterDelay(float target) override { delays.push_back(target); }
};

// The engine, the scripted network as the run's network, the debug log on.
struct AdWorld : ::testing::Test {
  engine::Engine engine{std::make_unique<engine::ManualClock>(0.125)};
  engine::ScopedLogCapture capture;
  std::shared_ptr<platform::ads::ScriptedNetwork> script = std::make_shared<platform::ads::ScriptedNetwork>();
  std::shared_ptr<platform::ads::Network> network = std::make_shared<platform::ads::Network>(script);

  void SetUp() override {
    platform::Services services;
    services.adNetwork = network;
    platform::installServices(services);
    platform::Reachability::set(platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    ZelkPlugin::AdFacadeAccess::clearInstance();
    engine.prefs().setString(prefs_keys::player_name, prefs_keys::kPlayerNameDebugCode);
  }
  void TearDown() override {
    ZelkPlugin::AdFacadeAccess::clearInstance();
    platform::resetServices();
    platform::Reachability::set(platform::NetworkReachability::ReachableViaLocalAreaNetwork);
  }

  // The debug-log lines written so far (without the "ZELK PLUGIN " prefix).
  Names debugLines() {
    Names out;
    for (auto& t : capture.sink().texts())
      if (t.rfind("ZELK PLUGIN ", 0) == 0) out.push_back(t.substr(12));
    return out;
  }

  FakeFacade* makeFacade(ZelkPlugin::ZelkAdType current = ZelkPlugin::ZelkAdType::STATIC) {
    return engine.createObject("AdRoot")->addComponentWith<FakeFacade>(
        [&](FakeFacade& f) { f.currentFullScreenAd = current; });
  }
};

}  // namespace adtest

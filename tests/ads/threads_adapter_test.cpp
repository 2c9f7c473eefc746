// The adapter with the network answering on its own thread, as the real SDK
// does: banner events reach the banner controllers on the main thread in
// the next frame; full-screen handlers are called where the network raises
// them; initialisation and paid reports are posted. Run under
// ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include "adapter_world.hpp"

namespace {

using namespace adtest;
using platform::ads::AdError;
using platform::ads::AdEvent;
using platform::ads::AdValue;
using platform::ads::On;
using platform::ads::PrecisionType;

// Drives the adapter from the scripted network's own thread and records where and when the calls
// come out. A test requests an ad, lets the network answer off the main thread, then reads the
// calls the controllers recorded, with name, thread and frame. Posted work is checked twice,
// absent before engine.step and present after it, while full-screen and app-state calls are read
// without a step. That works because the scripted thread has finished its delivery by the time
// control returns to the test.
struct ThreadedAdapterTest : AdapterWorld {};

TEST_F(ThreadedAdapterTest, InitialisationOnTheNetworkThreadRaisesTheEventOnTheMainThreadNextFrame) {
  std::vector<bool> raisedOnMain;
  adapter->OnInitializationComplete.addListener(
      [&](const engine::InvokeArg&) { raisedOnMain.push_back(engine::isMainThread()); });
  ASSERT_TRUE(script->completeInitialization(platform::ads::ScriptedNetwork::readyStatus(), On::networkThread));
  // The log line is already there while the listener has not been called: the callback writes it
  // at once and posts the event.
  EXPECT_TRUE(capture->contains("Initialization complete."));
  EXPECT_TRUE(raisedOnMain.empty());
  engine.step();
  EXPECT_EQ(raisedOnMain, std::vector<bool>{true});
}

TEST_F(ThreadedAdapterTest, BannerEventsRaisedOnTheNetworkThreadReachTheirControllersOnTheMainThread) {
  struct Row {
    Fmt format;
    AdEvent event;
    std::string handler;
  };
  const Row rows[] = {
      {Fmt::Banner, AdEvent::Loaded, "OnAdLoadedEvent"},
      {Fmt::Banner, AdEvent::FailedToLoad, "OnAdFailedToLoadEvent"},
      {Fmt::Banner, AdEvent::Opening, "OnAdOpeningEvent"},
      {Fmt::Banner, AdEvent::Closed, "OnAdClosedEvent"},
      {Fmt::Native, AdEvent::Loaded, "OnAdLoadedEvent"},
      {Fmt::Native, AdEvent::FailedToLoad, "OnAdFailedToLoadEvent"},
      {Fmt::Native, AdEvent::Opening, "OnAdOpeningEvent"},
      {Fmt::Native, AdEvent::Closed, "OnAdClosedEvent"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(fmtName(row.format)) + " " + platform::ads::adEventName(row.event));
    const AdId id = request(row.format);
    // Opening and Closed need an ad that is loaded, while for the two load events the load must
    // stay pending to be answered below.
    if (row.event != AdEvent::Loaded && row.event != AdEvent::FailedToLoad) script->succeedLoad(id, On::networkThread);
    engine.step();
    // The step above delivers the preparatory load event; clearing after it leaves the event under
    // test as the sole record.
    clearControllers();

    if (row.event == AdEvent::Loaded)
      ASSERT_TRUE(script->succeedLoad(id, On::networkThread));
    else if (row.event == AdEvent::FailedToLoad)
      ASSERT_TRUE(script->failLoad(id, AdError{}, On::networkThread));
    else
      ASSERT_TRUE(script->raise(id, platform::ads::makeSignal(row.event), On::networkThread));
    EXPECT_EQ(allCalls(), Names{});  // not on the network thread
    // Read before the step, because stepping advances the frame number.
    const uint64_t next = engine.frame() + 1;
    engine.step();
    auto got = ctl(row.format).received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].name, row.handler);
    EXPECT_TRUE(got[0].onMainThread);
    EXPECT_EQ(got[0].frame, next);
  }
}

TEST_F(ThreadedAdapterTest, FullScreenHandlersAreCalledOnTheThreadTheNetworkRaisesThemOn) {
  for (Fmt f : {Fmt::Static, Fmt::Interstitial, Fmt::Rewarded, Fmt::RewardedInterstitial, Fmt::AppOpen}) {
    SCOPED_TRACE(fmtName(f));
    const AdId id = request(f);
    clearControllers();
    ASSERT_TRUE(script->succeedLoad(id, On::networkThread));
    auto got = ctl(f).received();  // the scripted thread waits for delivery
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].name, "OnAdLoadedEvent");
    EXPECT_FALSE(got[0].onMainThread);
  }
}

TEST_F(ThreadedAdapterTest, ARewardBeforeAndAfterTheCloseReachesTheRewardedControllerInTheNetworksOrder) {
  const AdId id = loadedAndShown(Fmt::Rewarded, On::networkThread);
  script->open(id, On::networkThread);
  script->close(id, On::networkThread);
  script->reward(id, platform::ads::Reward{"coins", 1}, On::networkThread);  // a misbehaving network
  // The adapter passes the late reward on, neither dropping nor reordering it, so the receiver has
  // to cope with a reward that follows the close.
  EXPECT_EQ(ctl(Fmt::Rewarded).names(), (Names{"OnAdOpeningEvent", "OnAdClosedEvent", "OnUserEarnedReward"}));
  EXPECT_TRUE(ctl(Fmt::Rewarded).received().back().hadReward);
}

TEST_F(ThreadedAdapterTest, AppOpenDismissalOnTheNetworkThreadCleansUpBeforeTellingTheController) {
  Names seen;
  open->onCall = [&](const std::string& name) {
    // Samples the adapter inside the callback, so an entry tells whether the ad object or the
    // showing flag was still there at that moment.
    seen.push_back(name +
                   (adapter->appOpenAd() || adapter->isShowingAppOpenAd() ? " before clean-up" : " after clean-up"));
  };
  const AdId id = request(Fmt::AppOpen);
  script->succeedLoad(id, On::networkThread);
  // The load has already gone through the hook, and its entry would spoil the comparison below.
  seen.clear();
  adapter->ShowAppOpenAd();
  script->close(id, On::networkThread);
  // One dismissal yields two calls in this order, both made after the ad is dropped and the
  // showing flag is down.
  EXPECT_EQ(seen, (Names{"OnAdClosedEvent after clean-up", "OnAdFailedToShowEvent after clean-up"}));
  EXPECT_FALSE(adapter->IsAppOpenAdAvailable());
}

TEST_F(ThreadedAdapterTest, PaidImpressionsOnTheNetworkThreadAreAccountedOnTheMainThread) {
  const AdId id = loadedAndShown(Fmt::Interstitial, On::networkThread);
  ASSERT_TRUE(script->pay(id, AdValue{15000, "USD", PrecisionType::Precise}, On::networkThread));
  EXPECT_TRUE(platform::services().analytics->eventLog().events().empty());  // posted
  engine.step();
  auto events = platform::services().analytics->eventLog().events();
  ASSERT_EQ(events.size(), 1u);
  // The network reports millionths of a currency unit: 15000 / 1000000 = 0.015.
  EXPECT_EQ(events[0].parameters[0], (platform::Parameter{"value", 0.015}));
}

TEST_F(ThreadedAdapterTest, AppStateNotificationsFromAnotherThreadReachTheAppOpenController) {
  script->run(On::networkThread, [&] { network->notifyAppState(platform::ads::AppState::Foreground); });
  // Read without a step, so the notification is handed over directly and not posted to the main
  // thread.
  EXPECT_EQ(open->appStates(), std::vector<platform::ads::AppState>{platform::ads::AppState::Foreground});
}

}  // namespace

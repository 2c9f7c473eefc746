// The scripted ad network: a test decides every answer and the thread it
// arrives on. The first test doubles as a tutorial.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.hpp"
#include "platform/adnet/banner_view.hpp"
#include "platform/adnet/fullscreen_ad.hpp"
#include "platform/adnet/network.hpp"
#include "platform/adnet/presented_ad.hpp"
#include "platform/adnet/scripted_network.hpp"

namespace platform::ads {
namespace {

// Records "name" for every event it sees, with the thread it arrived on.
class Probe {
 public:
  // Builds a handler for the events that carry no payload. The closure copies the name but holds
  // the probe by pointer, so the probe has to outlive every ad that can still raise the event.
  auto record(std::string name) {
    return [this, name] { add(name); };
  }
  // Does the same for events with a payload. The caller names the payload type, and the value
  // itself is dropped, so a test that cares about the contents needs its own handler.
  template <typename Arg>
  auto recordWith(std::string name) {
    return [this, name](const Arg&) { add(name); };
  }
  // One lock covers both pushes, so entry i of names_ and entry i of threads_ describe the same
  // event even when events come from two threads.
  void add(const std::string& name) {
    std::lock_guard lock(mutex_);
    names_.push_back(name);
    threads_.push_back(std::this_thread::get_id());
  }
  // Returns a copy made under the lock, so a caller can compare the list without holding the
  // mutex.
  std::vector<std::string> names() const {
    std::lock_guard lock(mutex_);
    return names_;
  }
  std::vector<std::thread::id> threads() const {
    std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  // Mutable because the const getters lock it too.
  mutable std::mutex mutex_;
  std::vector<std::string> names_;
  std::vector<std::thread::id> threads_;
};

using Names = std::vector<std::string>;

// The order of the members matters: network is built from script, so script comes first. Ads are
// locals of the test bodies, so they are gone before the probe their handlers point to is
// destroyed.
struct ScriptedFixture : ::testing::Test {
  std::shared_ptr<ScriptedNetwork> script = std::make_shared<ScriptedNetwork>();
  Network network{script};
  Probe probe;

  // Turns the script's choice of thread into the thread id a handler should have seen. For
  // On::testThread it returns the id of the caller, so it has to be called on the test thread
  // itself.
  std::thread::id threadFor(On on) const {
    return on == On::testThread ? std::this_thread::get_id() : script->networkThreadId();
  }
};

// Walks one interstitial through its whole life. Each step needs its own script call, so the
// recorded order is the order of the script calls below.
TEST_F(ScriptedFixture, AnInterstitialLoadsShowsAndClosesOnlyWhenTheScriptSaysSo) {
  auto ad = InterstitialAd::create(network, "unit-i");
  ad->onAdLoaded.attach(probe.record("loaded"));
  ad->onAdOpening.attach(probe.record("opening"));
  ad->onPaid.attach(probe.recordWith<AdValue>("paid"));
  ad->onAdClosed.attach(probe.record("closed"));

  ad->loadAd(AdRequest{}.addKeyword("game"));
  EXPECT_FALSE(ad->isLoaded());  // nothing happens on its own
  // An ASSERT, because the remaining steps make no sense for an ad that never loaded.
  ASSERT_TRUE(script->succeedLoad(ad->id()));
  EXPECT_TRUE(ad->isLoaded());
  EXPECT_EQ(ad->responseInfo().mediationAdapterClassName, kScriptedAdapterClassName);

  ad->show();
  EXPECT_FALSE(ad->isLoaded());  // single use: a shown ad is no longer loaded
  // show() is a request and raises no event here; the opening comes from this call.
  script->open(ad->id());
  // The probe drops the payload, so this test checks that the payment arrives between opening and
  // close, not its amount.
  script->pay(ad->id(), AdValue{1500, "USD", PrecisionType::Precise});
  script->close(ad->id());
  // The extra parentheses are for the macro: the preprocessor does not treat braces as grouping,
  // so a list with two or more names would be split at its commas. A list of one name can do
  // without them.
  EXPECT_EQ(probe.names(), (Names{"loaded", "opening", "paid", "closed"}));
  ad->destroy();
}

// Runs both outcomes of a load on both threads and checks which handler ran, how often and where.
TEST_F(ScriptedFixture, LoadAnswersArriveOnTheChosenThread) {
  struct Case {
    On on;
    bool succeed;
    const char* expected;
  };
  for (const Case& c : {Case{On::testThread, true, "loaded"}, Case{On::testThread, false, "failed"},
                        Case{On::networkThread, true, "loaded"}, Case{On::networkThread, false, "failed"}}) {
    // A new probe for each case keeps the list to one entry. It is declared before the ad, so it
    // is destroyed after it.
    Probe seen;
    auto ad = RewardedAd::create(network, "unit-r");
    ad->onAdLoaded.attach(seen.record("loaded"));
    ad->onAdFailedToLoad.attach(seen.recordWith<AdError>("failed"));
    ad->loadAd(AdRequest{});
    const bool delivered = c.succeed ? script->succeedLoad(ad->id(), c.on)
                                     : script->failLoad(ad->id(), {AdErrorCode::NoFill, "No fill."}, c.on);
    EXPECT_TRUE(delivered);
    // Delivery on the network thread is awaited: the handler has run already.
    ASSERT_EQ(seen.names(), Names{c.expected});
    // front() needs a non-empty list, which the ASSERT above has made sure of.
    EXPECT_EQ(seen.threads().front(), threadFor(c.on));
    // Shows that the two threads really differ. If they were one and the same, the check above
    // would pass wherever the handler ran.
    EXPECT_NE(script->networkThreadId(), std::this_thread::get_id());
    ad->destroy();
  }
}

// One loadAd() allows one answer. The script's calls return whether the answer was delivered, so
// they give false before the load and again once it has been answered, for a success and a failure
// alike.
TEST_F(ScriptedFixture, EachLoadIsAnsweredOnce) {
  auto ad = InterstitialAd::create(network, "unit-i");
  EXPECT_FALSE(script->succeedLoad(ad->id()));  // no load yet
  ad->loadAd(AdRequest{});
  EXPECT_TRUE(script->succeedLoad(ad->id()));
  EXPECT_FALSE(script->succeedLoad(ad->id()));
  EXPECT_FALSE(script->failLoad(ad->id(), {}));
  ad->destroy();
}

// Runs the rest of the ad's life inside its load callback: attach, show, close and destroy all
// happen while succeedLoad() is still in progress.
TEST_F(ScriptedFixture, HandlersRunInAttachOrderOnEveryThread) {
  for (On on : {On::testThread, On::networkThread}) {
    Probe seen;
    // The callback refers to locals of this loop. That works because succeedLoad() below returns
    // after the callback has finished, on either thread.
    AppOpenAd::load(network, "unit-o", AdRequest{}, Orientation::Portrait,
                    [&](std::shared_ptr<AppOpenAd> ad, const std::optional<AdError>&) {
                      for (const char* name : {"first", "second", "third"}) ad->onAdDismissed.attach(seen.record(name));
                      ad->show();
                      // The close is requested from the thread that has to deliver it. In the
                      // network thread round it must therefore run in place, since waiting for
                      // that thread from itself would never end.
                      script->close(ad->id(), on);
                      ad->destroy();
                    });
    // load() hands the ad over in its callback, so before the answer the test has to learn the id
    // from the script's own records.
    ASSERT_TRUE(script->succeedLoad(script->last(AdFormat::AppOpen)->id, on));
    EXPECT_EQ(seen.names(), (Names{"first", "second", "third"}));
  }
}

// attach() returns a token that removes that one handler. Using the token a second time returns
// false and leaves the other handler attached.
TEST_F(ScriptedFixture, DetachedHandlersAreNotCalled) {
  auto banner = BannerView::create(network, "unit-b", AdSize::banner(), AdPosition::Bottom);
  const auto first = banner->onAdLoaded.attach(probe.record("first"));
  banner->onAdLoaded.attach(probe.record("second"));
  EXPECT_TRUE(banner->onAdLoaded.detach(first));
  EXPECT_FALSE(banner->onAdLoaded.detach(first));
  banner->loadAd(AdRequest{});
  script->succeedLoad(banner->id());
  EXPECT_EQ(probe.names(), Names{"second"});
  banner->destroy();
}

// These formats have no object to attach load handlers to. The answer comes through one callback
// with either an ad or an error, and this test checks both shapes, the number of calls and the
// thread.
TEST_F(ScriptedFixture, CallbackLoadedFormatsAnswerWithTheAdOrAnError) {
  struct Result {
    bool gotAd = false;
    std::optional<AdError> error;
    int calls = 0;
    std::thread::id thread;
  };
  // The four cases give each format one success and one failure and each format both threads,
  // without running all eight combinations.
  struct Case {
    AdFormat format;
    bool succeed;
    On on;
  };
  const AdError noFill{AdErrorCode::NoFill, "No fill."};
  for (const Case& c :
       {Case{AdFormat::AppOpen, true, On::networkThread}, Case{AdFormat::AppOpen, false, On::testThread},
        Case{AdFormat::RewardedInterstitial, true, On::testThread},
        Case{AdFormat::RewardedInterstitial, false, On::networkThread}}) {
    std::mutex mutex;
    Result result;
    std::shared_ptr<PresentedAd> kept;
    // Takes the common base type, so the two format-specific lambdas below can forward to the same
    // checks.
    auto answer = [&](std::shared_ptr<PresentedAd> ad, const std::optional<AdError>& error) {
      // The callback may run on the network thread while the results belong to the test thread, so
      // both sides lock.
      std::lock_guard lock(mutex);
      result.gotAd = ad != nullptr;
      result.error = error;
      ++result.calls;
      result.thread = std::this_thread::get_id();
      // Keeps the ad alive after the callback, so that it can be inspected and then destroyed
      // below. The leak count at the end of the test relies on that destroy().
      kept = ad;
    };
    if (c.format == AdFormat::AppOpen) {
      AppOpenAd::load(network, "unit-o", AdRequest{}, Orientation::Landscape,
                      [&](std::shared_ptr<AppOpenAd> ad, const std::optional<AdError>& e) { answer(ad, e); });
    } else {
      RewardedInterstitialAd::load(
          network, "unit-ri", AdRequest{},
          [&](std::shared_ptr<RewardedInterstitialAd> ad, const std::optional<AdError>& e) { answer(ad, e); });
    }
    const auto id = script->last(c.format)->id;
    EXPECT_TRUE(c.succeed ? script->succeedLoad(id, c.on) : script->failLoad(id, noFill, c.on));
    // Taken after the answer has been delivered. Locking before the call above would block the
    // callback, which needs the same mutex.
    std::lock_guard lock(mutex);
    EXPECT_EQ(result.calls, 1);
    EXPECT_EQ(result.gotAd, c.succeed);
    // The failure side is wrapped in an optional to give both branches a common type.
    EXPECT_EQ(result.error, c.succeed ? std::nullopt : std::optional<AdError>(noFill));
    EXPECT_EQ(result.thread, threadFor(c.on));
    if (kept) {
      EXPECT_EQ(kept->responseInfo().mediationAdapterClassName, kScriptedAdapterClassName);
      kept->destroy();
    }
  }
  // The script still has the record of an ad after the ad is gone. The newest app-open record is
  // that of the failed case, and it shows the orientation passed to load().
  EXPECT_EQ(script->last(AdFormat::AppOpen)->placement.orientation, Orientation::Landscape);
  EXPECT_EQ(network.leakedAdCount(), 0);
}

// Calls show() in four states: never loaded, load pending, loaded, and already shown. Only the
// third is accepted, hence four shows with three refusals, and none of the attached handlers hears
// of it.
TEST_F(ScriptedFixture, ShowingAnUnloadedInterstitialRaisesNothing) {
  auto ad = InterstitialAd::create(network, "unit-i");
  // These two events share a type, so a list of pointers can hold both. The failure event carries
  // an AdError and is attached separately.
  for (auto* event : {&ad->onAdOpening, &ad->onAdClosed}) event->attach(probe.record("event"));
  ad->onAdFailedToShow.attach(probe.recordWith<AdError>("failed to show"));
  ad->show();  // never loaded
  ad->loadAd(AdRequest{});
  ad->show();  // load still pending
  script->succeedLoad(ad->id());
  ad->show();  // accepted
  ad->show();  // already shown once: refused
  EXPECT_TRUE(probe.names().empty());
  const auto seen = *script->ad(ad->id());
  EXPECT_EQ(seen.showCount, 4);
  EXPECT_EQ(seen.refusedShowCount, 3);
  // The accepted show is still running, because the script has neither closed nor failed it.
  EXPECT_TRUE(seen.state.presenting);
  ad->destroy();
}

// The same rule for an ad that arrives through a load callback: the first show() is accepted, the
// second is refused. The ad raises no error for it, but the refusal is counted and written to the
// call log.
TEST_F(ScriptedFixture, ACallbackLoadedAdIsShownOnce) {
  std::shared_ptr<RewardedInterstitialAd> ad;
  RewardedInterstitialAd::load(network, "unit-ri", AdRequest{},
                               [&](auto loaded, const std::optional<AdError>&) { ad = loaded; });
  script->succeedLoad(script->last(AdFormat::RewardedInterstitial)->id);
  ASSERT_TRUE(ad);
  ad->show([](const Reward&) {});
  ad->show([](const Reward&) {});
  const auto seen = *script->ad(ad->id());
  EXPECT_EQ(seen.showCount, 2);
  EXPECT_EQ(seen.refusedShowCount, 1);
  EXPECT_EQ(network.calls().back(), ad->label() + " show (refused)");
  ad->destroy();
}

// For this format the reward goes to the function given to show(), not to an event on the ad. The
// probe notes it by hand so that its place among the events can be checked.
TEST_F(ScriptedFixture, TheRewardOfARewardedInterstitialComesThroughTheShowCallback) {
  std::shared_ptr<RewardedInterstitialAd> ad;
  RewardedInterstitialAd::load(network, "unit-ri", AdRequest{},
                               [&](auto loaded, const std::optional<AdError>&) { ad = loaded; });
  script->succeedLoad(script->last(AdFormat::RewardedInterstitial)->id);
  ASSERT_TRUE(ad);
  ad->onAdPresented.attach(probe.record("presented"));
  ad->onAdImpressionRecorded.attach(probe.record("impression"));
  ad->onAdDismissed.attach(probe.record("dismissed"));
  // Filled on the network thread without a lock. Each script call below waits until its delivery
  // is done, so the test thread reads the vector afterwards.
  std::vector<Reward> rewards;
  ad->show([&](const Reward& reward) {
    rewards.push_back(reward);
    probe.add("reward");
  });
  script->open(ad->id(), On::networkThread);
  script->recordImpression(ad->id(), On::networkThread);
  script->reward(ad->id(), Reward{"skip", 1}, On::networkThread);
  script->close(ad->id(), On::networkThread);
  EXPECT_EQ(probe.names(), (Names{"presented", "impression", "reward", "dismissed"}));
  EXPECT_EQ(rewards, (std::vector<Reward>{{"skip", 1}}));
  ad->destroy();
}

// The script raises show-time events in any order, so tests of the game can
// reproduce a misbehaving network: a reward after the close, or two rewards.
TEST_F(ScriptedFixture, TheScriptCanReproduceAMisbehavingNetwork) {
  auto ad = RewardedAd::create(network, "unit-r");
  ad->onUserEarnedReward.attach(probe.recordWith<Reward>("reward"));
  ad->onAdClosed.attach(probe.record("closed"));
  ad->loadAd(AdRequest{});
  script->succeedLoad(ad->id());
  ad->show();
  script->open(ad->id());
  script->close(ad->id(), On::networkThread);
  // The ad is already closed, yet this reward and the next are delivered: the scripted network
  // does not enforce the usual order or the limit of one reward.
  script->reward(ad->id(), Reward{"coins", 5}, On::networkThread);
  script->reward(ad->id(), Reward{"coins", 5}, On::networkThread);
  EXPECT_EQ(probe.names(), (Names{"closed", "reward", "reward"}));
  ad->destroy();
}

// Destroys a banner and a rewarded ad, then tries every kind of delivery on both. Each attempt has
// to return false and no handler may run.
TEST_F(ScriptedFixture, NoEventReachesADestroyedObject) {
  // The name is there for the failure message; act returns whether the signal was delivered.
  struct Step {
    const char* name;
    std::function<bool(ScriptedNetwork&, AdId)> act;
  };
  const std::vector<Step> steps = {
      {"succeedLoad", [](ScriptedNetwork& s, AdId id) { return s.succeedLoad(id, On::networkThread); }},
      {"failLoad", [](ScriptedNetwork& s, AdId id) { return s.failLoad(id, {}, On::networkThread); }},
      {"open", [](ScriptedNetwork& s, AdId id) { return s.open(id); }},
      {"failShow", [](ScriptedNetwork& s, AdId id) { return s.failShow(id, {}); }},
      {"pay", [](ScriptedNetwork& s, AdId id) { return s.pay(id, {}); }},
      {"reward", [](ScriptedNetwork& s, AdId id) { return s.reward(id, {}); }},
      {"close", [](ScriptedNetwork& s, AdId id) { return s.close(id, On::networkThread); }},
      {"recordImpression", [](ScriptedNetwork& s, AdId id) { return s.recordImpression(id); }},
  };
  // The banner goes through the full-screen steps as well, such as reward and failShow. False is
  // the expected result for it there too.
  auto banner = BannerView::create(network, "unit-b", AdSize::mediumRectangle(), AdPosition::Center);
  auto rewarded = RewardedAd::create(network, "unit-r");
  // Attaches through the base class, which has these six events. The reward event belongs to
  // RewardedAd, so it is attached through the derived pointer below.
  for (auto& ad : std::vector<std::shared_ptr<LoadableFullScreenAd>>{rewarded}) {
    ad->onAdLoaded.attach(probe.record("event"));
    ad->onAdFailedToLoad.attach(probe.recordWith<AdError>("event"));
    ad->onAdOpening.attach(probe.record("event"));
    ad->onAdClosed.attach(probe.record("event"));
    ad->onAdFailedToShow.attach(probe.recordWith<AdError>("event"));
    ad->onPaid.attach(probe.recordWith<AdValue>("event"));
  }
  rewarded->onUserEarnedReward.attach(probe.recordWith<Reward>("event"));
  banner->onAdLoaded.attach(probe.record("event"));
  banner->onAdFailedToLoad.attach(probe.recordWith<AdError>("event"));
  banner->onAdOpening.attach(probe.record("event"));
  banner->onAdClosed.attach(probe.record("event"));
  banner->onPaid.attach(probe.recordWith<AdValue>("event"));
  // With a load in flight there is something to answer, so a refused succeedLoad() is due to the
  // destroy() and not to a missing load.
  banner->loadAd(AdRequest{});
  rewarded->loadAd(AdRequest{});  // both destroyed with a load in flight
  banner->destroy();
  rewarded->destroy();
  for (const auto& step : steps) {
    // id() is still readable after destroy(). Eight steps on two ads make sixteen refused
    // deliveries.
    for (AdId id : {banner->id(), rewarded->id()}) EXPECT_FALSE(step.act(*script, id)) << step.name;
  }
  EXPECT_TRUE(probe.names().empty());
  EXPECT_FALSE(rewarded->isLoaded());
  EXPECT_FALSE(banner->isVisible());
  EXPECT_TRUE(banner->isDestroyed());
}

// Destroys the ad from its own first handler. The second handler of that event still runs, while
// the next event, opening, is refused.
TEST_F(ScriptedFixture, ADestroyFromInsideAHandlerStopsLaterEvents) {
  auto ad = InterstitialAd::create(network, "unit-i");
  // Captures the ad by reference. A captured shared_ptr copy would make the ad own itself through
  // its handler.
  ad->onAdLoaded.attach([&] { ad->destroy(); });
  ad->onAdLoaded.attach(probe.record("second handler of the same event"));
  ad->onAdOpening.attach(probe.record("opening"));
  ad->loadAd(AdRequest{});
  script->succeedLoad(ad->id(), On::networkThread);
  EXPECT_FALSE(script->open(ad->id(), On::networkThread));
  // The event in progress finishes; nothing after it is delivered.
  EXPECT_EQ(probe.names(), Names{"second handler of the same event"});
}

// Checks two things: the call log has the start-up calls in the order they were made, and the
// settings can be read back from the network.
TEST_F(ScriptedFixture, StartUpCallsAreRecordedInOrderAndReadableBack) {
  network.setIosAppPauseOnBackground(true);
  network.setRequestConfiguration(
      RequestConfiguration{TagForChildDirectedTreatment::Unspecified, {"SIMULATOR", "ca-app-pub-1~2"}});
  std::optional<InitializationStatus> status;
  std::thread::id initThread;
  network.initialize([&](const InitializationStatus& s) {
    status = s;
    initThread = std::this_thread::get_id();
  });
  network.subscribeAppState([](AppState) {});
  EXPECT_EQ(network.calls(),
            (Names{"setIosAppPauseOnBackground true", "setRequestConfiguration", "initialize", "subscribeAppState"}));
  EXPECT_TRUE(network.iosAppPauseOnBackground());
  EXPECT_EQ(network.requestConfiguration().testDeviceIds, (Names{"SIMULATOR", "ca-app-pub-1~2"}));
  EXPECT_EQ(network.requestConfiguration().tagForChildDirectedTreatment, TagForChildDirectedTreatment::Unspecified);
  // Pins the numeric value, which a reordering of the enumerators would change.
  EXPECT_EQ(static_cast<int>(network.requestConfiguration().tagForChildDirectedTreatment), -1);

  EXPECT_FALSE(status);  // waits for the script
  InitializationStatus notReady;
  notReady.adapterStatuses["x.Adapter"] = AdapterStatus{AdapterState::NotReady, "Timeout", 30000};
  EXPECT_TRUE(script->completeInitialization(notReady, On::networkThread));
  // Comparing the optional with a plain value fails when it is empty, so this also proves that the
  // callback ran.
  EXPECT_EQ(status, notReady);
  EXPECT_EQ(initThread, script->networkThreadId());
  EXPECT_FALSE(script->completeInitialization());  // answered once
  EXPECT_EQ(script->initializeCount(), 1);
}

// Checks the defaults first, then sets several configurations in a row. Setting replaces the old
// one: after the case with "A", a merged list would still contain "A" in the last case.
TEST_F(ScriptedFixture, RequestConfigurationRoundTrips) {
  const std::vector<RequestConfiguration> cases = {
      {},
      {TagForChildDirectedTreatment::False, {}},
      {TagForChildDirectedTreatment::True, {"A"}},
      {TagForChildDirectedTreatment::Unspecified, {"SIMULATOR", "device-2", "device-3"}},
  };
  EXPECT_EQ(network.requestConfiguration(), RequestConfiguration{});
  EXPECT_FALSE(network.iosAppPauseOnBackground());
  for (const auto& configuration : cases) {
    network.setRequestConfiguration(configuration);
    EXPECT_EQ(network.requestConfiguration(), configuration);
  }
}

TEST_F(ScriptedFixture, TheAdInspectorReportsItsClosing) {
  for (const std::optional<AdError>& error : {std::optional<AdError>{}, std::optional<AdError>{AdError{1, "no"}}}) {
    // Two layers are needed: the outer one tells whether the callback ran, the inner one holds the
    // error, which is empty for a normal close.
    std::optional<std::optional<AdError>> seen;
    network.openAdInspector([&](const std::optional<AdError>& e) { seen = e; });
    EXPECT_FALSE(seen);
    EXPECT_TRUE(script->closeInspector(error, On::networkThread));
    ASSERT_TRUE(seen);
    EXPECT_EQ(*seen, error);
  }
  EXPECT_EQ(script->inspectorOpenCount(), 2);
}

// Subscribers are called in the order they subscribed, on whichever thread calls notifyAppState().
TEST_F(ScriptedFixture, AppStateNotificationsReachSubscribersInOrderOnTheRaisingThread) {
  std::vector<std::pair<std::string, AppState>> seen;
  std::vector<std::thread::id> threads;
  std::mutex mutex;
  auto subscriber = [&](std::string name) {
    // The name is captured by value because the parameter is gone once this function returns; the
    // shared lists are captured by reference.
    return [&, name](AppState state) {
      std::lock_guard lock(mutex);
      seen.emplace_back(name, state);
      threads.push_back(std::this_thread::get_id());
    };
  };
  network.subscribeAppState(subscriber("a"));
  const auto b = network.subscribeAppState(subscriber("b"));
  network.notifyAppState(AppState::Background);
  // Raises the second notification from the network thread, so entries 2 and 3 of the lists belong
  // to it. Entries 0 and 1 come from the first, and entry 4 is "a" alone after "b" has
  // unsubscribed.
  script->run(On::networkThread, [&] { network.notifyAppState(AppState::Foreground); });
  network.unsubscribeAppState(b);
  network.notifyAppState(AppState::Foreground);
  using Seen = std::vector<std::pair<std::string, AppState>>;
  EXPECT_EQ(seen, (Seen{{"a", AppState::Background},
                        {"b", AppState::Background},
                        {"a", AppState::Foreground},
                        {"b", AppState::Foreground},
                        {"a", AppState::Foreground}}));
  EXPECT_EQ(threads[2], script->networkThreadId());
  EXPECT_EQ(threads[4], std::this_thread::get_id());
}

// Shows the script's lookups: find() lists a format in creation order, and last() gives the newest
// match, optionally narrowed to one unit.
TEST_F(ScriptedFixture, TestsFindAdsByFormatAndUnitInCreationOrder) {
  auto b1 = BannerView::create(network, "banner-unit", AdSize::banner(), AdPosition::Top);
  auto i1 = InterstitialAd::create(network, "static-unit");
  auto i2 = InterstitialAd::create(network, "inter-unit");
  auto b2 = BannerView::create(network, "native-unit", AdSize::mediumRectangle(), AdPosition::BottomLeft);
  i2->loadAd(AdRequest{}.addKeyword("sniper"));

  const auto interstitials = script->find(AdFormat::Interstitial);
  ASSERT_EQ(interstitials.size(), 2u);
  EXPECT_EQ(interstitials[0].unitId, "static-unit");
  EXPECT_EQ(interstitials[1].unitId, "inter-unit");
  EXPECT_EQ(script->last(AdFormat::Banner)->placement.size, AdSize::mediumRectangle());
  EXPECT_EQ(script->last(AdFormat::Banner, "banner-unit")->placement.position, AdPosition::Top);
  EXPECT_EQ(script->last(AdFormat::Banner, "native-unit")->id, b2->id());
  // No rewarded ad was created, so the lookup comes back empty. The other lookups here are
  // dereferenced directly because their ads exist.
  EXPECT_FALSE(script->last(AdFormat::Rewarded));
  EXPECT_EQ(script->last(AdFormat::Interstitial, "inter-unit")->lastRequest->keywords, Names{"sniper"});
  // One ad of the four has asked for a load, so the network-wide last request is the same as that
  // ad's.
  EXPECT_EQ(script->lastRequest()->keywords, Names{"sniper"});
  EXPECT_TRUE(script->last(AdFormat::Interstitial, "inter-unit")->state.loadPending);
  EXPECT_EQ(script->ads().size(), 4u);
  b1->destroy();
  i1->destroy();
  i2->destroy();
  b2->destroy();
}

// A loaded banner appears without show(). The script counts each call, including the second
// destroy(), and the log marks that one as a repeat.
TEST_F(ScriptedFixture, BannerShowHideDestroyAreCountedAndChangeVisibility) {
  auto banner = BannerView::create(network, "unit-b", AdSize::banner(), AdPosition::Bottom);
  banner->loadAd(AdRequest{});
  EXPECT_FALSE(banner->isVisible());
  script->succeedLoad(banner->id());
  EXPECT_TRUE(banner->isVisible());  // a loaded banner is on screen
  banner->hide();
  EXPECT_FALSE(banner->isVisible());
  banner->show();
  EXPECT_TRUE(banner->isVisible());
  banner->hide();
  banner->destroy();
  banner->destroy();
  EXPECT_FALSE(banner->isVisible());
  const auto seen = *script->ad(banner->id());
  EXPECT_EQ(seen.showCount, 1);
  EXPECT_EQ(seen.hideCount, 2);
  EXPECT_EQ(seen.destroyCount, 2);
  const std::string b = banner->label();
  EXPECT_EQ(network.calls(), (Names{b + " create unit-b", b + " load", b + " hide", b + " show", b + " hide",
                                    b + " destroy", b + " destroy (again)"}));
}

// Starts two loads, then presents an answer for the first. It is refused, while the answer to the
// current load goes through, so "loaded" is recorded once.
TEST_F(ScriptedFixture, ANewerLoadSupersedesAnOlderOne) {
  auto ad = InterstitialAd::create(network, "unit-i");
  ad->onAdLoaded.attach(probe.record("loaded"));
  ad->loadAd(AdRequest{});
  ad->loadAd(AdRequest{});
  // Bypasses the script and hands the ad a signal directly. The lambda is called on the spot to
  // build one stamped with generation 1, the load that the second loadAd() replaced.
  EXPECT_FALSE(ad->deliver([] {
    AdSignal s = makeSignal(AdEvent::Loaded);
    s.loadGeneration = 1;
    return s;
  }()));
  EXPECT_TRUE(script->succeedLoad(ad->id()));
  EXPECT_EQ(probe.names(), Names{"loaded"});
  ad->destroy();
}

// Compares an ad that was destroyed, one that was dropped, and one that never reached its caller.
// Only the dropped one raises the count. The inner braces end each ad's last reference at a known
// point.
TEST_F(ScriptedFixture, DroppingAnAdWithoutDestroyIsCountedAsALeak) {
  engine::ScopedLogCapture capture;
  {
    auto destroyed = InterstitialAd::create(network, "unit-a");
    destroyed->destroy();
  }
  EXPECT_EQ(network.leakedAdCount(), 0);
  { auto dropped = RewardedAd::create(network, "unit-r"); }
  EXPECT_EQ(network.leakedAdCount(), 1);
  EXPECT_TRUE(capture->containsSubstring("released without destroy()"));
  // An app-open ad that was never handed over (failed load) is not a leak.
  AppOpenAd::load(network, "unit-o", AdRequest{}, Orientation::Portrait, [](auto, const auto&) {});
  script->failLoad(script->last(AdFormat::AppOpen)->id, {AdErrorCode::NoFill, "No fill."});
  // The failed ad object is gone although nobody called destroy() on it, and the count stays at 1.
  EXPECT_TRUE(script->last(AdFormat::AppOpen)->released);
  EXPECT_EQ(network.leakedAdCount(), 1);
}

// Pins names, sizes and numbers that other code may depend on. The precision names also become
// part of the trace lines in the simulated network's tests.
TEST(AdTypes, NamesAreTheNetworksOwn) {
  using P = PrecisionType;
  const std::vector<std::pair<P, std::string>> precisions = {{P::Unknown, "Unknown"},
                                                             {P::Estimated, "Estimated"},
                                                             {P::PublisherProvided, "PublisherProvided"},
                                                             {P::Precise, "Precise"}};
  for (const auto& [precision, name] : precisions) EXPECT_EQ(precisionTypeName(precision), name);
  EXPECT_EQ(AdSize::banner(), (AdSize{320, 50}));
  EXPECT_EQ(AdSize::mediumRectangle(), (AdSize{300, 250}));
  EXPECT_EQ(static_cast<int>(AppState::Background), 0);
  EXPECT_EQ(static_cast<int>(AppState::Foreground), 1);
}

}  // namespace
}  // namespace platform::ads

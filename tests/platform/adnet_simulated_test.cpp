// The simulated ad network: seeded fills, latencies, failures and values on a
// manual network clock, completed by the headless presenter.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/adnet/banner_view.hpp"
#include "platform/adnet/fullscreen_ad.hpp"
#include "platform/adnet/network.hpp"
#include "platform/adnet/presented_ad.hpp"
#include "platform/adnet/simulated_network.hpp"

namespace platform::ads {
namespace {

using Names = std::vector<std::string>;

// Records "name@ms" for every event, and whether it arrived on the network thread.
class Trace {
 public:
  // Keeps a reference, not a copy, so the simulator has to outlive the trace.
  explicit Trace(const SimulatedNetwork& sim) : sim_(sim) {}
  // The closure accepts any arguments and ignores them, so one factory serves events with and
  // without a payload.
  auto record(std::string name) {
    return [this, name](auto&&...) { add(name); };
  }
  // Stores each event twice, with and without its time, so that tests can compare either form. The
  // clock is read before the lock is taken, so the trace does not hold its own mutex while it
  // calls the simulator.
  void add(const std::string& name) {
    const auto at = sim_.nowMs();
    std::lock_guard lock(mutex_);
    lines_.push_back(name + "@" + std::to_string(at));
    names_.push_back(name);
    // The comparison adds 1 when the event came on another thread and 0 otherwise, so a total of 0
    // means that every event came on the network thread.
    offNetworkThread_ += std::this_thread::get_id() != sim_.networkThreadId();
  }
  Names lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  Names names() const {
    std::lock_guard lock(mutex_);
    return names_;
  }
  int offNetworkThread() const {
    std::lock_guard lock(mutex_);
    return offNetworkThread_;
  }
  // Drops the events so far, for instance the loads, so that a test can compare just what follows.
  // The off-thread count is kept.
  void clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
    names_.clear();
  }

 private:
  const SimulatedNetwork& sim_;
  mutable std::mutex mutex_;
  Names lines_;
  Names names_;
  int offNetworkThread_ = 0;
};

// Attaches the events common to ads loaded through their own object and writes payloads into the
// names: error code 3 becomes "failed_to_load:3", and 1500 micros of USD with precision Precise
// become "paid:1500USDPrecise". The reward event is not in this base class, so tests attach it
// themselves.
void attachAll(LoadableFullScreenAd& ad, Trace& trace) {
  ad.onAdLoaded.attach(trace.record("loaded"));
  ad.onAdFailedToLoad.attach([&](const AdError& e) { trace.add("failed_to_load:" + std::to_string(e.code)); });
  ad.onAdFailedToShow.attach([&](const AdError& e) { trace.add("failed_to_show:" + std::to_string(e.code)); });
  ad.onAdOpening.attach(trace.record("opening"));
  ad.onAdClosed.attach(trace.record("closed"));
  ad.onPaid.attach([&](const AdValue& v) {
    trace.add("paid:" + std::to_string(v.valueMicros) + v.currencyCode + precisionTypeName(v.precision));
  });
}

// The counterpart for ads that arrive through a load callback. It can run only once the ad exists,
// so there is no "loaded" line for them, and the payment line has the amount alone.
void attachAll(PresentedAd& ad, Trace& trace) {
  ad.onAdFailedToPresent.attach([&](const AdError& e) { trace.add("failed_to_present:" + std::to_string(e.code)); });
  ad.onAdPresented.attach(trace.record("presented"));
  ad.onAdImpressionRecorded.attach(trace.record("impression"));
  ad.onAdDismissed.attach(trace.record("dismissed"));
  ad.onPaid.attach([&](const AdValue& v) { trace.add("paid:" + std::to_string(v.valueMicros)); });
}

// Gives every format the same rates and a latency of 100 to 900 ms. That upper bound is why the
// tests can call advance(1000) once and rely on every load having been answered.
SimulationConfig configWith(std::uint64_t seed, double fillRate, double showFailureRate) {
  SimulationConfig config;
  config.seed = seed;
  for (auto& profile : config.formats) {
    profile.fillRate = fillRate;
    profile.showFailureRate = showFailureRate;
    profile.latencyMinMs = 100;
    profile.latencyMaxMs = 900;
  }
  return config;
}

// A session as a headless runner plays it: requests in a fixed order, the
// clock stepped by a fixed frame. Returns every event with its time.
Names playSession(std::uint64_t seed) {
  // A fill rate of 0.5 and a show failure rate of 0.3 let both good and bad outcomes turn up in
  // one session.
  auto sim = SimulatedNetwork::create(configWith(seed, 0.5, 0.3), std::make_shared<HeadlessAutoPresenter>());
  Network network(sim);
  Trace trace(*sim);
  auto banner = BannerView::create(network, "banner", AdSize::banner(), AdPosition::Bottom);
  banner->onPaid.attach([&](const AdValue& v) { trace.add("banner_paid:" + std::to_string(v.valueMicros)); });
  banner->onAdLoaded.attach(trace.record("banner_loaded"));
  banner->loadAd(AdRequest{});
  // Each round makes new ads, since an ad can be shown once.
  for (int round = 0; round < 12; ++round) {
    auto interstitial = InterstitialAd::create(network, "inter");
    auto rewarded = RewardedAd::create(network, "rewarded");
    attachAll(*interstitial, trace);
    attachAll(*rewarded, trace);
    rewarded->onUserEarnedReward.attach(trace.record("reward"));
    interstitial->loadAd(AdRequest{});
    rewarded->loadAd(AdRequest{});
    // 60 frames of 16 ms make 960 ms, which is past the longest latency of 900 ms, so both loads
    // have been answered before the shows.
    for (int frame = 0; frame < 60; ++frame) sim->advance(16);
    // Both ads are shown whether or not they were filled, so the session also covers show() on an
    // ad that failed to load.
    interstitial->show();
    rewarded->show();
    // 500 frames make 8000 ms, time for the presenter to work on the shown ads before they are
    // destroyed.
    for (int frame = 0; frame < 500; ++frame) sim->advance(16);
    interstitial->destroy();
    rewarded->destroy();
  }
  banner->destroy();
  return trace.lines();
}

// Plays the session twice with one seed and once with another. The lines include times, so
// equality covers both the order of the events and the moment of each.
TEST(SimulatedNetwork, TheSameSeedGivesTheSameSequence) {
  const Names first = playSession(42);
  EXPECT_EQ(playSession(42), first);
  EXPECT_NE(playSession(7), first);  // the seed matters
  // The session exercised every outcome.
  auto has = [&](const std::string& prefix) {
    // rfind with position 0 tests for a prefix, so "banner_paid:" does not count as "paid:".
    return std::any_of(first.begin(), first.end(), [&](const auto& l) { return l.rfind(prefix, 0) == 0; });
  };
  // Guards the comparison above against a session in which little happened. The "@" after a code
  // ends the number, so code 3 cannot match a longer code. Which outcomes occur depends on the
  // seed; if the way random values are drawn changes, 42 may no longer produce all of them.
  for (const char* outcome :
       {"loaded@", "failed_to_load:3@", "failed_to_show:5@", "opening@", "reward@", "paid:", "closed@"}) {
    EXPECT_TRUE(has(outcome)) << outcome;
  }
}

// Each of 20 rounds loads one ad of each of the five formats, so the expected total is 100 on one
// side and 0 on the other.
TEST(SimulatedNetwork, FillRateZeroNeverFillsAndOneAlwaysFills) {
  for (double fillRate : {0.0, 1.0}) {
    auto sim = SimulatedNetwork::create(configWith(3, fillRate, 0), nullptr);
    Network network(sim);
    int loaded = 0;
    int failed = 0;
    std::mutex mutex;
    // Runs inside the ads' callbacks on the network thread, hence the lock.
    auto count = [&](bool ok) {
      std::lock_guard lock(mutex);
      (ok ? loaded : failed) += 1;
    };
    // Keeps the ads alive until their answers arrive. Otherwise each would be released at the end
    // of its loop pass, before the clock moves.
    std::vector<std::shared_ptr<AdObject>> ads;
    for (int i = 0; i < 20; ++i) {
      auto banner = BannerView::create(network, "b", AdSize::banner(), AdPosition::Top);
      banner->onAdLoaded.attach([&] { count(true); });
      banner->onAdFailedToLoad.attach([&](const AdError&) { count(false); });
      banner->loadAd(AdRequest{});
      auto interstitial = InterstitialAd::create(network, "i");
      interstitial->onAdLoaded.attach([&] { count(true); });
      interstitial->onAdFailedToLoad.attach([&](const AdError&) { count(false); });
      interstitial->loadAd(AdRequest{});
      auto rewarded = RewardedAd::create(network, "r");
      rewarded->onAdLoaded.attach([&] { count(true); });
      rewarded->onAdFailedToLoad.attach([&](const AdError&) { count(false); });
      rewarded->loadAd(AdRequest{});
      // The ad is null when the load failed. A delivered one is destroyed at once, because nothing
      // else holds it and the leak count must stay 0.
      RewardedInterstitialAd::load(network, "ri", AdRequest{}, [&](auto ad, const auto&) {
        count(ad != nullptr);
        if (ad) ad->destroy();
      });
      AppOpenAd::load(network, "o", AdRequest{}, Orientation::Portrait, [&](auto ad, const auto&) {
        count(ad != nullptr);
        if (ad) ad->destroy();
      });
      ads.insert(ads.end(), {banner, interstitial, rewarded});
    }
    sim->advance(1000);
    std::lock_guard lock(mutex);
    EXPECT_EQ(loaded, fillRate == 1.0 ? 100 : 0) << fillRate;
    EXPECT_EQ(failed, fillRate == 1.0 ? 0 : 100) << fillRate;
    // The list holds the common base type, so each ad is cast back to a type on which destroy()
    // can be called.
    for (auto& ad : ads) {
      if (auto b = std::dynamic_pointer_cast<BannerView>(ad)) b->destroy();
      if (auto f = std::dynamic_pointer_cast<LoadableFullScreenAd>(ad)) f->destroy();
    }
    EXPECT_EQ(network.leakedAdCount(), 0);
  }
}

// With a fill rate of 1.0 and no show failures, chance cannot cause an error, so the refusal has
// to come from the request itself. Both ways of reporting are covered: the event on the ad and the
// load callback.
TEST(SimulatedNetwork, AnEmptyAdUnitIdIsRefusedAsAnInvalidRequestEvenAtFullFill) {
  auto sim = SimulatedNetwork::create(configWith(3, 1.0, 0), nullptr);
  Network network(sim);
  Trace trace(*sim);
  auto rewarded = RewardedAd::create(network, "");
  attachAll(*rewarded, trace);
  rewarded->loadAd(AdRequest{});
  std::optional<AdError> callbackError;
  RewardedInterstitialAd::load(network, "", AdRequest{}, [&](auto ad, const std::optional<AdError>& error) {
    if (ad) ad->destroy();
    callbackError = error;
  });
  sim->advance(1000);
  EXPECT_EQ(trace.names(), Names{"failed_to_load:" + std::to_string(AdErrorCode::InvalidRequest)});
  EXPECT_FALSE(rewarded->isLoaded());
  ASSERT_TRUE(callbackError);
  EXPECT_EQ(callbackError->code, AdErrorCode::InvalidRequest);
  rewarded->destroy();
}

// With equal bounds the latency is exactly 500 ms. After 499 ms there is no event, and one more
// millisecond brings "loaded@500", which also shows that the clock starts at 0.
TEST(SimulatedNetwork, NothingHappensUntilTheClockIsAdvancedAndThenOnTheNetworkThread) {
  SimulationConfig config = configWith(1, 1, 0);
  config.profile(AdFormat::Interstitial).latencyMinMs = 500;
  config.profile(AdFormat::Interstitial).latencyMaxMs = 500;
  auto sim = SimulatedNetwork::create(config, nullptr);
  Network network(sim);
  Trace trace(*sim);
  auto ad = InterstitialAd::create(network, "i");
  attachAll(*ad, trace);
  ad->loadAd(AdRequest{});
  sim->advance(499);
  EXPECT_TRUE(trace.lines().empty());
  EXPECT_FALSE(ad->isLoaded());
  sim->advance(1);
  EXPECT_EQ(trace.lines(), Names{"loaded@500"});
  EXPECT_EQ(trace.offNetworkThread(), 0);
  EXPECT_EQ(ad->responseInfo().mediationAdapterClassName, config.adapterClassName);
  ad->destroy();
}

// Tests the edge of the initialisation delay: one millisecond short there is no status, and at the
// full delay it is there. The inspector answers before that point.
TEST(SimulatedNetwork, InitialisationAndTheInspectorAnswerOnTheNetworkThread) {
  auto sim = SimulatedNetwork::create(configWith(1, 1, 0), nullptr);
  Network network(sim);
  std::optional<InitializationStatus> status;
  std::thread::id thread;
  network.initialize([&](const InitializationStatus& s) {
    status = s;
    thread = std::this_thread::get_id();
  });
  bool inspectorClosed = false;
  // Becomes true only if the callback ran without an error.
  network.openAdInspector([&](const std::optional<AdError>& e) { inspectorClosed = !e; });
  sim->advance(sim->config().initLatencyMs - 1);
  EXPECT_FALSE(status);
  EXPECT_TRUE(inspectorClosed);
  sim->advance(1);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->adapterStatuses.at(sim->config().adapterClassName).state, AdapterState::Ready);
  EXPECT_EQ(thread, sim->networkThreadId());
}

// One format together with the events it should produce. Amounts are left out of the expected
// names, since the test shortens each payment to "paid".
struct RewardCase {
  const char* name;
  AdFormat format;
  Names expected;
};

class HeadlessRewarded : public ::testing::TestWithParam<RewardCase> {};

// Loads and shows one ad, lets the headless presenter complete it, and checks the moment of the
// reward as well as the order of the events. The two formats take different paths up to the show
// and share the rest.
TEST_P(HeadlessRewarded, GrantsExactlyOneRewardBeforeTheClose) {
  const RewardCase& c = GetParam();
  auto sim = SimulatedNetwork::create(configWith(5, 1, 0),
                                      std::make_shared<HeadlessAutoPresenter>(HeadlessAutoPresenterConfig{3000, 3000}));
  Network network(sim);
  Trace trace(*sim);
  std::shared_ptr<RewardedAd> rewarded;
  std::shared_ptr<RewardedInterstitialAd> rewardedInterstitial;
  if (c.format == AdFormat::Rewarded) {
    rewarded = RewardedAd::create(network, "r");
    attachAll(*rewarded, trace);
    rewarded->onUserEarnedReward.attach(trace.record("reward"));
    rewarded->loadAd(AdRequest{});
  } else {
    RewardedInterstitialAd::load(network, "ri", AdRequest{}, [&](auto ad, const auto&) { rewardedInterstitial = ad; });
  }
  sim->advance(1000);
  if (rewarded) {
    ASSERT_TRUE(rewarded->isLoaded());
    rewarded->show();
  } else {
    ASSERT_TRUE(rewardedInterstitial);
    // Handlers are attached this late because there is no ad object before the load callback has
    // delivered one.
    attachAll(*rewardedInterstitial, trace);
    rewardedInterstitial->show([&](const Reward& r) { trace.add("reward:" + r.type); });
  }
  // Moves the clock by nothing but lets the show that is due take effect, so the ad is on screen
  // at a known time.
  sim->advance(0);
  ASSERT_EQ(sim->onScreen().size(), 1u);
  // The reward is still owed at this point; the presenter grants it later.
  EXPECT_TRUE(sim->onScreen()[0]->rewardPending());
  const std::int64_t shownAt = sim->onScreen()[0]->shownAtMs();
  // 400 frames of 16 ms make 6400 ms, well past the reward, which is due at 3000 ms.
  for (int frame = 0; frame < 400; ++frame) sim->advance(16);
  const Names lines = trace.lines();
  const auto rewardLine =
      std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l.rfind("reward", 0) == 0; });
  ASSERT_NE(rewardLine, lines.end());
  // The reward is stamped with the time it was due, not with the end of the frame. 3000 is no
  // multiple of 16: frame 187 ends 2992 ms after the show and frame 188 at 3008 ms, yet the line
  // must say shownAt + 3000. For an ad shown at 1000 that is "@4000".
  EXPECT_EQ(rewardLine->substr(rewardLine->find('@') + 1), std::to_string(shownAt + 3000));  // on the network clock
  auto names = trace.names();
  if (rewarded) names.erase(names.begin());  // "loaded"; the other format answers through its load callback
  // Cuts the amount off each payment, because the expected lists name the event alone.
  for (auto& n : names)
    if (n.rfind("paid:", 0) == 0) n = "paid";
  EXPECT_EQ(names, c.expected);
  EXPECT_TRUE(sim->onScreen().empty());
  if (rewarded) rewarded->destroy();
  if (rewardedInterstitial) rewardedInterstitial->destroy();
}

// The last argument builds the test names from RewardCase::name. GoogleTest accepts letters,
// digits and underscores there, so a new case needs a name without spaces.
INSTANTIATE_TEST_SUITE_P(
    Formats, HeadlessRewarded,
    ::testing::Values(RewardCase{"Rewarded", AdFormat::Rewarded, {"opening", "reward", "paid", "closed"}},
                      RewardCase{"RewardedInterstitial",
                                 AdFormat::RewardedInterstitial,
                                 {"presented", "impression", "reward:coins", "paid", "dismissed"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Drives the presentation by hand to reach both wrong orders: a reward after the close, and a
// second reward. earnReward() and close() return false when they come too late or twice.
TEST(SimulatedNetwork, ARewardIsNeverGrantedAfterTheCloseNorTwice) {
  auto sim = SimulatedNetwork::create(configWith(5, 1, 0), nullptr);  // nobody completes the ad: the test does
  Network network(sim);
  Trace trace(*sim);
  auto first = RewardedAd::create(network, "r");
  auto second = RewardedAd::create(network, "r");
  for (auto& ad : {first, second}) {
    attachAll(*ad, trace);
    ad->onUserEarnedReward.attach(trace.record("reward"));
    ad->loadAd(AdRequest{});
  }
  sim->advance(1000);
  // Removes the two "loaded" lines, so the final comparison starts at the first show.
  trace.clear();

  first->show();  // closed before the reward is earned
  // Delivers what is waiting without moving the clock.
  sim->pump();
  auto shown = sim->onScreen().at(0);
  // Closing gives up the reward that was still owed, so the next two calls find nothing pending
  // and refuse.
  EXPECT_TRUE(shown->close());
  EXPECT_FALSE(shown->rewardPending());
  EXPECT_FALSE(shown->earnReward());  // too late
  EXPECT_FALSE(shown->close());
  sim->pump();

  second->show();  // earned twice
  sim->pump();
  // The first ad has left the screen, so the second is now at index 0.
  shown = sim->onScreen().at(0);
  EXPECT_TRUE(shown->earnReward());
  EXPECT_FALSE(shown->earnReward());
  EXPECT_TRUE(shown->close());
  sim->pump();
  auto names = trace.names();
  for (auto& n : names)
    if (n.rfind("paid:", 0) == 0) n = "paid";
  // The first three names belong to the ad closed early, which has no reward. In the second run
  // the payment follows the reward, so it is not raised at the opening.
  EXPECT_EQ(names, (Names{"opening", "paid", "closed", "opening", "reward", "paid", "closed"}));
  first->destroy();
  second->destroy();
}

// A payment stands for one appearance on screen. Loading brings the banner up and pays once,
// show() on a visible banner adds nothing, and hide() followed by show() pays again.
TEST(SimulatedNetwork, ABannerPaysOnceEachTimeItComesOnScreen) {
  auto sim = SimulatedNetwork::create(configWith(9, 1, 0), std::make_shared<HeadlessAutoPresenter>());
  Network network(sim);
  int paid = 0;
  std::mutex mutex;
  auto banner = BannerView::create(network, "b", AdSize::mediumRectangle(), AdPosition::TopRight);
  banner->onPaid.attach([&](const AdValue&) {
    std::lock_guard lock(mutex);
    ++paid;
  });
  // Reads the counter under the lock, since the network thread increments it.
  auto paidCount = [&] {
    std::lock_guard lock(mutex);
    return paid;
  };
  banner->loadAd(AdRequest{});
  sim->advance(1000);
  EXPECT_EQ(paidCount(), 1);
  ASSERT_EQ(sim->onScreen().size(), 1u);
  EXPECT_EQ(sim->onScreen()[0]->placement().position, AdPosition::TopRight);
  banner->show();  // already up: no new impression
  sim->advance(100);
  EXPECT_EQ(paidCount(), 1);
  banner->hide();
  sim->pump();
  EXPECT_TRUE(sim->onScreen().empty());
  banner->show();
  sim->pump();
  EXPECT_EQ(paidCount(), 2);
  // After the queue has been pumped, destroying a visible banner has to take it off the screen as
  // well.
  banner->destroy();
  sim->pump();
  EXPECT_TRUE(sim->onScreen().empty());
}

// One click on a banner produces both events. No presenter is needed, because a loaded banner
// comes on screen by itself and the test does the clicking.
TEST(SimulatedNetwork, AClickedBannerOpensThenCloses) {
  auto sim = SimulatedNetwork::create(configWith(9, 1, 0), nullptr);
  Network network(sim);
  Trace trace(*sim);
  auto banner = BannerView::create(network, "b", AdSize::banner(), AdPosition::Bottom);
  banner->onAdOpening.attach(trace.record("opening"));
  banner->onAdClosed.attach(trace.record("closed"));
  banner->loadAd(AdRequest{});
  sim->advance(1000);
  ASSERT_EQ(sim->onScreen().size(), 1u);
  EXPECT_TRUE(sim->onScreen()[0]->click());
  sim->pump();
  EXPECT_EQ(trace.names(), (Names{"opening", "closed"}));
  banner->destroy();
}

// With a show failure rate of 1 the load still succeeds, but the show ends in an error with code
// 5. The failed show uses the ad up, so it is no longer loaded.
TEST(SimulatedNetwork, ShowFailuresAreReportedAndNothingGoesOnScreen) {
  auto sim = SimulatedNetwork::create(configWith(2, 1, 1), std::make_shared<HeadlessAutoPresenter>());
  Network network(sim);
  Trace trace(*sim);
  auto ad = InterstitialAd::create(network, "i");
  attachAll(*ad, trace);
  ad->loadAd(AdRequest{});
  sim->advance(1000);
  ad->show();
  sim->pump();
  EXPECT_EQ(trace.names(), (Names{"loaded", "failed_to_show:5"}));
  EXPECT_TRUE(sim->onScreen().empty());
  EXPECT_FALSE(ad->isLoaded());
  ad->destroy();
}

// Here a second show() is reported through an event with code 4, unlike in the scripted network,
// which refuses it without raising one.
TEST(SimulatedNetwork, ASecondShowOfACallbackLoadedAdFailsToPresent) {
  auto sim = SimulatedNetwork::create(configWith(2, 1, 0), std::make_shared<HeadlessAutoPresenter>());
  Network network(sim);
  Trace trace(*sim);
  std::shared_ptr<AppOpenAd> ad;
  AppOpenAd::load(network, "o", AdRequest{}, Orientation::Portrait, [&](auto loaded, const auto&) { ad = loaded; });
  sim->advance(1000);
  ASSERT_TRUE(ad);
  attachAll(*ad, trace);
  ad->show();
  // Leaves the presenter enough time to finish the first show; the list below confirms it, with
  // "dismissed" ahead of the failure.
  sim->advance(10000);
  ad->show();
  sim->pump();
  auto names = trace.names();
  for (auto& n : names)
    if (n.rfind("paid:", 0) == 0) n = "paid";
  EXPECT_EQ(names, (Names{"presented", "impression", "paid", "dismissed", "failed_to_present:4"}));
  ad->destroy();
}

// Destroys an ad while the presenter still has work planned for it. Neither the reward nor the
// close may reach the handlers afterwards, and no "closed" is raised for the removal itself.
TEST(SimulatedNetwork, DestroyingAShownAdTakesItOffScreenSilently) {
  auto sim = SimulatedNetwork::create(configWith(2, 1, 0), std::make_shared<HeadlessAutoPresenter>());
  Network network(sim);
  Trace trace(*sim);
  auto ad = RewardedAd::create(network, "r");
  attachAll(*ad, trace);
  ad->onUserEarnedReward.attach(trace.record("reward"));
  ad->loadAd(AdRequest{});
  sim->advance(1000);
  ad->show();
  sim->advance(100);
  ASSERT_EQ(sim->onScreen().size(), 1u);
  ad->destroy();
  sim->advance(20000);  // the presenter's reward and close come due
  EXPECT_EQ(trace.names(), (Names{"loaded", "opening"}));
  EXPECT_TRUE(sim->onScreen().empty());
}

// The one test here that never calls advance(). The short latency and the presenter delays of 0
// keep it quick, and it waits on a condition variable instead of a manual clock.
TEST(SimulatedNetwork, TheRealTimeClockRunsOnItsOwn) {
  SimulationConfig config = configWith(4, 1, 0);
  config.clock = ClockMode::RealTime;
  config.profile(AdFormat::Interstitial).latencyMinMs = 0;
  config.profile(AdFormat::Interstitial).latencyMaxMs = 5;
  auto sim =
      SimulatedNetwork::create(config, std::make_shared<HeadlessAutoPresenter>(HeadlessAutoPresenterConfig{0, 0}));
  Network network(sim);
  std::mutex mutex;
  std::condition_variable changed;
  Names seen;
  auto ad = InterstitialAd::create(network, "i");
  auto add = [&](const char* name) {
    std::lock_guard lock(mutex);
    seen.push_back(name);
    changed.notify_all();
  };
  ad->onAdLoaded.attach([&] { add("loaded"); });
  ad->onAdClosed.attach([&] { add("closed"); });
  ad->loadAd(AdRequest{});
  {
    // The condition also covers an event that arrived before the wait began. The 30 seconds are an
    // upper limit for a failing run; a passing one goes on as soon as the event is in.
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return !seen.empty(); }));
  }
  // Called outside the locked blocks, because the handlers need the same mutex to record what
  // follows.
  ad->show();
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (Names{"loaded", "closed"}));
  }
  ad->destroy();
}

}  // namespace
}  // namespace platform::ads

namespace platform::ads {
namespace {

// What a simulator needs of the network beyond fills: offline periods, a
// log-normal latency within its bounds, the faults, and a note of each
// delivery (the observer), also of those the object refused.
TEST(SimulatedNetworkModel, OfflineFaultsLatencyAndTheObserver) {
  // One fault for each case and what a single interstitial load should then leave behind, once in
  // the ad's handlers and once in the observer's notes.
  struct Case {
    const char* name;
    bool offline;
    double neverAnswerRate, duplicateCallbackRate, latencySigma;
    std::vector<std::string> expected;  // trace of one interstitial load
    int loadedNotes, refusedNotes;      // observer: Loaded deliveries raised / refused
  };
  const Case cases[] = {
      {"offline", true, 0, 0, 0, {"failed_to_load:2"}, 0, 0},
      {"never answers", false, 1, 0, 0, {}, 0, 0},
      {"answer delivered twice", false, 0, 1, 0, {"loaded"}, 1, 1},
      {"log-normal latency", false, 0, 0, 0.6, {"loaded"}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimulationConfig config = configWith(7, 1.0, 0.0);
    std::mutex mutex;
    std::vector<NetworkNote> notes;
    // Has to be set before create(), which takes the configuration. It notes calls made to the
    // network as well as deliveries from it, so the loop below sorts them by kind.
    config.observer = [&](const NetworkNote& n) {
      std::lock_guard lock(mutex);
      notes.push_back(n);
    };
    // Changes the fault rates and the shape of the latency, but leaves the bounds of 100 and 900
    // ms from configWith(), which the checks below rely on.
    for (auto& p : config.formats) {
      p.neverAnswerRate = c.neverAnswerRate;
      p.duplicateCallbackRate = c.duplicateCallbackRate;
      p.latencySigma = c.latencySigma;
      p.latencyMedianMs = 300;
    }
    auto sim = SimulatedNetwork::create(config, nullptr);
    Network net(sim);
    // Set before the load, so that the request meets a network that is already offline.
    sim->setOffline(c.offline);
    Trace trace(*sim);
    auto ad = InterstitialAd::create(net, "unit");
    attachAll(*ad, trace);
    ad->loadAd(AdRequest{});
    sim->advance(2000);
    EXPECT_EQ(trace.names(), c.expected);
    int loaded = 0, refused = 0, loadCalls = 0;
    // Stays at -1 if nothing is delivered, as in the case that never answers.
    std::int64_t answeredAt = -1;
    {
      std::lock_guard lock(mutex);
      for (auto& n : notes) {
        if (n.kind == NetworkNote::Kind::Call && n.call == AdCallKind::Load) ++loadCalls;
        if (n.kind != NetworkNote::Kind::Delivery) continue;
        // In the duplicate case the first Loaded is accepted and the second refused, which gives
        // one of each, while the handler runs once.
        if (n.signal.event == AdEvent::Loaded) (n.accepted ? loaded : refused)++;
        // Keeps the time of the first delivery. The load was made at time 0, so this equals its
        // latency.
        if (answeredAt < 0) answeredAt = n.atMs;
        EXPECT_FALSE(n.destroyedBefore);
      }
    }
    EXPECT_EQ(loadCalls, 1);
    EXPECT_EQ(loaded, c.loadedNotes);
    EXPECT_EQ(refused, c.refusedNotes);  // the duplicate reaches the observer, not the handlers
    // Skipped when no answer is expected. Offline, both limits are the same value, so the answer
    // must come after exactly that delay; otherwise it must lie between 100 and 900 ms.
    if (!c.expected.empty()) {
      EXPECT_GE(answeredAt, c.offline ? config.offlineLatencyMs : 100);
      EXPECT_LE(answeredAt, c.offline ? config.offlineLatencyMs : 900);
    }
    ad->destroy();
  }
}

// Closes a rewarded ad with each fault in turn. The first flag delivers the close twice, the
// second sends the reward after the close, and with neither set the ad closes once without a
// reward.
TEST(SimulatedNetworkModel, AClosingFaultDeliversTheCloseTwiceOrTheRewardAfterIt) {
  struct Case {
    Presentation::CloseFaults faults;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{false, false}, {"opening", "paid", "closed"}},
      {{true, false}, {"opening", "paid", "closed", "closed"}},
      {{false, true}, {"opening", "paid", "closed", "reward"}},
  };
  for (const Case& c : cases) {
    auto sim = SimulatedNetwork::create(configWith(3, 1.0, 0.0), nullptr);
    Network net(sim);
    Trace trace(*sim);
    auto ad = RewardedAd::create(net, "unit");
    ad->onAdOpening.attach(trace.record("opening"));
    ad->onAdClosed.attach(trace.record("closed"));
    // record() ignores the payload, so the name is plain "paid" and needs no shortening as it does
    // after attachAll().
    ad->onPaid.attach(trace.record("paid"));
    ad->onUserEarnedReward.attach(trace.record("reward"));
    ad->loadAd(AdRequest{});
    sim->advance(1000);
    ad->show();
    sim->pump();
    // This copy of the list keeps the presentation reachable after it has left the screen, which
    // the last check needs.
    auto up = sim->onScreen();
    ASSERT_EQ(up.size(), 1u);
    EXPECT_TRUE(up[0]->close(c.faults));
    sim->pump();
    EXPECT_EQ(trace.names(), c.expected);
    // Holds in the late-reward case too: that reward came from the fault, and the presentation
    // itself still refuses to grant one.
    EXPECT_FALSE(up[0]->earnReward());  // never once it is closed
    ad->destroy();
  }
}

}  // namespace
}  // namespace platform::ads

// The four full-screen controllers (static, interstitial, rewarded, rewarded
// interstitial) on the real ad root: the fallback chain from each entry
// point, who pays and who cancels, the request guards, and the retries
// online and offline.
#include <gtest/gtest.h>

#include <algorithm>

#include "mediation_world.hpp"

namespace {

using namespace mediation;
using T = ZelkAdType;

const T kChain[] = {T::REWARDED, T::REWARDED_INTERSITIAL, T::INTERSITIAL, T::STATIC};

const char* notReadyLine(T t) {
  switch (t) {
    case T::REWARDED:
      return "REWARDED AD WAS NOT READY ON SHOW CALL REQUESTING REWARDED INTERSITIAL";
    case T::REWARDED_INTERSITIAL:
      return "INTERSITIAL REWARDED AD WAS NOT READY ON SHOW CALL REQUESTING INTERSITIAL";
    case T::INTERSITIAL:
      return "INTERSITIAL AD WAS NOT READY ON SHOW CALL REQUESTING INTERSITIAL";
    default:
      return "STATIC AD WAS NOT READY ON SHOW CALL REQUESTING STATIC";
  }
}
const char* showLine(T t) {
  switch (t) {
    case T::REWARDED:
      return "REWARDED AD SHOW CALL";
    case T::REWARDED_INTERSITIAL:
      return "INTERSITIAL REWARDED AD SHOW CALL";
    case T::INTERSITIAL:
      return "INTERSITIAL AD SHOW CALL";
    default:
      return "STATIC AD SHOW CALL";
  }
}

// The game's own show call for a format (shouldUpdateAdController true).
void gameShow(AdController& facade, T t, std::function<void()> reward = {}, std::function<void()> cancel = {}) {
  switch (t) {
    case T::REWARDED:
      adFacade()->showRewardedAd(true, std::move(reward), std::move(cancel));
      break;
    case T::REWARDED_INTERSITIAL:
      facade.showRewardedIntersitialAd(true, std::move(reward), std::move(cancel));
      break;
    case T::INTERSITIAL:
      facade.showIntersiialAd(true);
      break;
    default:
      facade.showStaticAd(true);
      break;
  }
}

struct FullScreenWorld : MediationWorld {
  engine::GameObject* houseTemplate = nullptr;
  void withStaticHouseAd() {
    houseTemplate = engine.createTemplate("HouseAd");
    rootConfig.ads.houseAds[T::STATIC] = {true, 0};
    rootConfig.houseAdTemplates[T::STATIC] = houseTemplate;
  }
};

// ---- the fallback chain ------------------------------------------------------------

struct ChainRow {
  const char* name;
  T entry;
  std::vector<T> loaded;
  bool houseAd;            // the static format's house ad is switched on, with a template
  std::optional<T> shown;  // the network ad put on screen; none: the house ad (if on) or nothing
};
void PrintTo(const ChainRow& row, std::ostream* os) { *os << row.name; }

struct ChainTest : FullScreenWorld, ::testing::WithParamInterface<ChainRow> {};

TEST_P(ChainTest, EachStepDownTakesTwoFramesAndTheFirstReadyAdBelowTheEntryIsShown) {
  const ChainRow& row = GetParam();
  if (row.houseAd) withStaticHouseAd();
  build();
  for (T t : row.loaded) loadNow(t);
  forgetLines();
  const uint64_t called = engine.frame();
  gameShow(*facade, row.entry);
  steps(70);

  // The expected trace: a "not ready" line per step down, two frames apart,
  // then the show call of the first ready format, or the house ad.
  std::vector<Timed> expected;
  uint64_t at = called;
  bool below = false;
  for (T t : kChain) {
    below = below || t == row.entry;
    if (!below) continue;
    at += 2;
    if (row.shown && *row.shown == t) {
      expected.push_back({at, showLine(t)});
      break;
    }
    expected.push_back({at, notReadyLine(t)});
  }
  if (!row.shown && row.houseAd) expected.push_back({at + 1, "CREATE LOCAL AD "});
  std::vector<Timed> trace;
  for (auto& t : timed) {
    const bool chainLine = std::any_of(std::begin(kChain), std::end(kChain),
                                       [&](T f) { return t.line == notReadyLine(f) || t.line == showLine(f); });
    if (chainLine || t.line == "CREATE LOCAL AD ") trace.push_back(t);
  }
  EXPECT_EQ(trace, expected);

  for (T t : kChain) EXPECT_EQ(showsOf(t), row.shown && *row.shown == t ? 1 : 0) << unitOf(t);
  EXPECT_EQ(controller(T::STATIC).isLocalAdShowing(), !row.shown && row.houseAd);
  if (controller(T::STATIC).isLocalAdShowing()) {  // on the persistent ad root
    EXPECT_EQ(controller(T::STATIC).localAdHolder()->parent(), root);
  }
  // The fallback calls never change the format the game asked for.
  EXPECT_EQ(facade->currentFullScreenAd, row.entry);
}

INSTANTIATE_TEST_SUITE_P(
    FromEachEntryPoint, ChainTest,
    ::testing::Values(
        ChainRow{"rewarded_ready", T::REWARDED, {T::REWARDED, T::INTERSITIAL}, true, T::REWARDED},
        ChainRow{"rewarded_to_rewarded_interstitial",
                 T::REWARDED,
                 {T::REWARDED_INTERSITIAL, T::STATIC},
                 true,
                 T::REWARDED_INTERSITIAL},
        ChainRow{"rewarded_to_interstitial", T::REWARDED, {T::INTERSITIAL}, true, T::INTERSITIAL},
        ChainRow{"rewarded_to_static", T::REWARDED, {T::STATIC}, true, T::STATIC},
        ChainRow{"rewarded_to_house_ad", T::REWARDED, {}, true, std::nullopt},
        ChainRow{"rewarded_to_nothing", T::REWARDED, {}, false, std::nullopt},
        ChainRow{
            "rewarded_interstitial_to_interstitial", T::REWARDED_INTERSITIAL, {T::INTERSITIAL}, true, T::INTERSITIAL},
        ChainRow{"rewarded_interstitial_never_goes_up", T::REWARDED_INTERSITIAL, {T::REWARDED}, true, std::nullopt},
        ChainRow{"interstitial_to_static", T::INTERSITIAL, {T::STATIC}, true, T::STATIC},
        ChainRow{
            "interstitial_to_house_ad", T::INTERSITIAL, {T::REWARDED, T::REWARDED_INTERSITIAL}, true, std::nullopt},
        ChainRow{"static_ready", T::STATIC, {T::STATIC}, true, T::STATIC},
        ChainRow{"static_to_house_ad", T::STATIC, {}, true, std::nullopt}),
    [](const ::testing::TestParamInfo<ChainRow>& info) { return std::string(info.param.name); });

TEST_F(FullScreenWorld, FormatsFoundNotReadyStartLoadingTheStaticOneOnlyAfterItsDelay) {
  build();
  const uint64_t called = engine.frame();
  facade->showRewardedAd(true);
  engine.runFrames(9);
  // Rewarded, rewarded interstitial and interstitial asked for a load at once (posted).
  for (T t : {T::REWARDED, T::REWARDED_INTERSITIAL, T::INTERSITIAL}) EXPECT_NE(pendingLoad(t), 0u) << unitOf(t);
  EXPECT_EQ(loadsOf(T::STATIC), 0);
  while (loadsOf(T::STATIC) == 0 && engine.frame() < called + 100) engine.step();
  EXPECT_EQ(engine.frame(), called + 8 + kTwoSeconds + 1);  // static's work at +8, 2 s, then the posted request
}

// ---- who pays and who cancels ----------------------------------------------------------

enum class Ev { Reward, Close };

struct PayRow {
  const char* name;
  T entry;                 // REWARDED or REWARDED_INTERSITIAL, with a reward and a cancel action
  T shown;                 // the one format loaded, so the one put on screen
  std::vector<Ev> events;  // what the network raises on the shown ad, in order
  int rewards;
  int cancels;
  Lines dutyLines;  // the "CLAIMED" and "CANCEL" lines, in order
  bool rewardStillPending;
};
void PrintTo(const PayRow& row, std::ostream* os) { *os << row.name; }

struct PayTest : FullScreenWorld, ::testing::WithParamInterface<PayRow> {};

TEST_P(PayTest, ARewardIsPaidAtMostOnceAndACancelNeverClearsIt) {
  const PayRow& row = GetParam();
  build();
  loadNow(row.shown);
  Counter reward, cancel;
  gameShow(*facade, row.entry, reward.action(), cancel.action());
  const AdId id = runUntilShown(row.shown);
  ASSERT_NE(id, 0u);
  int rewardEvents = 0;
  for (Ev e : row.events) {
    if (e == Ev::Reward) {
      ASSERT_TRUE(script->reward(id, {"coins", 1}));
      ++rewardEvents;
    } else {
      ASSERT_TRUE(script->close(id));
    }
    steps(3);
  }
  EXPECT_EQ(*reward, row.rewards);
  EXPECT_EQ(*cancel, row.cancels);
  Lines duty;
  for (auto& l : debugLines())
    if (l.find("CLAIMED") != std::string::npos || l.find("CANCEL") != std::string::npos) duty.push_back(l);
  EXPECT_EQ(duty, row.dutyLines);
  EXPECT_EQ(static_cast<bool>(facade->onGiveRewardEvent), row.rewardStillPending);
  // Each earned reward of a rewarded format is reported, paid or not.
  const std::string expectedEvent = row.shown == T::REWARDED ? "REWARDED" : "REWARDED_INTERSTITIAL";
  const auto reported = adsAnalysis();
  EXPECT_EQ(std::count(reported.begin(), reported.end(), expectedEvent), rewardEvents);
}

INSTANTIATE_TEST_SUITE_P(Rewards, PayTest,
                         ::testing::Values(PayRow{"rewarded_reward_then_close",
                                                  T::REWARDED,
                                                  T::REWARDED,
                                                  {Ev::Reward, Ev::Close},
                                                  1,
                                                  0,
                                                  {"REWARDED  CLAIMED"},
                                                  false},
                                           PayRow{"rewarded_closed_unpaid_cancels_and_keeps_the_reward",
                                                  T::REWARDED,
                                                  T::REWARDED,
                                                  {Ev::Close},
                                                  0,
                                                  1,
                                                  {"REWARDED  CANCEL"},
                                                  true},
                                           PayRow{"rewarded_reward_after_the_close_is_paid_once",
                                                  T::REWARDED,
                                                  T::REWARDED,
                                                  {Ev::Close, Ev::Reward},
                                                  1,
                                                  1,
                                                  {"REWARDED  CANCEL", "REWARDED  CLAIMED"},
                                                  false},
                                           PayRow{"rewarded_two_rewards_pay_once",
                                                  T::REWARDED,
                                                  T::REWARDED,
                                                  {Ev::Reward, Ev::Reward, Ev::Close},
                                                  1,
                                                  0,
                                                  {"REWARDED  CLAIMED"},
                                                  false},
                                           PayRow{"rewarded_two_closes_cancel_once",
                                                  T::REWARDED,
                                                  T::REWARDED,
                                                  {Ev::Close, Ev::Close},
                                                  0,
                                                  1,
                                                  {"REWARDED  CANCEL"},
                                                  true},
                                           PayRow{"rewarded_interstitial_pays_for_rewarded",
                                                  T::REWARDED,
                                                  T::REWARDED_INTERSITIAL,
                                                  {Ev::Reward, Ev::Close},
                                                  1,
                                                  0,
                                                  {"INTERSITIAL REWARDED  CLAIMED"},
                                                  false},
                                           PayRow{"rewarded_interstitial_closed_unpaid_cancels",
                                                  T::REWARDED,
                                                  T::REWARDED_INTERSITIAL,
                                                  {Ev::Close},
                                                  0,
                                                  1,
                                                  {"INTERSITIAL REWARDED  CANCEL"},
                                                  true},
                                           PayRow{"interstitial_close_pays_for_rewarded",
                                                  T::REWARDED,
                                                  T::INTERSITIAL,
                                                  {Ev::Close, Ev::Close},
                                                  1,
                                                  0,
                                                  {"REWARDED  CLAIMED BY INTERSITIAL"},
                                                  false},
                                           PayRow{"static_close_pays_for_rewarded",
                                                  T::REWARDED,
                                                  T::STATIC,
                                                  {Ev::Close},
                                                  1,
                                                  0,
                                                  {"REWARDED  CLAIMED BY STATIC"},
                                                  false},
                                           PayRow{"interstitial_close_pays_nothing_for_rewarded_interstitial",
                                                  T::REWARDED_INTERSITIAL,
                                                  T::INTERSITIAL,
                                                  {Ev::Close},
                                                  0,
                                                  0,
                                                  {},
                                                  true},
                                           PayRow{"rewarded_interstitial_asked_for_and_earned",
                                                  T::REWARDED_INTERSITIAL,
                                                  T::REWARDED_INTERSITIAL,
                                                  {Ev::Reward, Ev::Close},
                                                  1,
                                                  0,
                                                  {"INTERSITIAL REWARDED  CLAIMED"},
                                                  false}),
                         [](const ::testing::TestParamInfo<PayRow>& info) { return std::string(info.param.name); });

TEST_F(FullScreenWorld, ARewardLeftPendingByACancelledRewardedAdIsPaidByALaterFallbackInterstitial) {
  build();
  loadNow(T::REWARDED);
  Counter reward, cancel;
  adFacade()->showRewardedAd(true, reward.action(), cancel.action());
  const AdId rewardedId = runUntilShown(T::REWARDED);
  script->close(rewardedId);
  steps(2);
  ASSERT_EQ(*cancel, 1);
  ASSERT_EQ(*reward, 0);

  loadNow(T::INTERSITIAL);
  facade->showIntersiialAd(false);  // a fallback: the current format stays REWARDED
  const AdId interstitialId = runUntilShown(T::INTERSITIAL);
  ASSERT_NE(interstitialId, 0u);
  script->close(interstitialId);
  steps(2);
  EXPECT_EQ(*reward, 1);
  EXPECT_EQ(*cancel, 1);
  EXPECT_EQ(countOf("REWARDED  CLAIMED BY INTERSITIAL"), 1u);
}

TEST_F(FullScreenWorld, TheClosedHandlerRevivesTheBannersAtOnceAndPostsTheRest) {
  build();
  loadNow(T::REWARDED);
  facade->wasBannerShowing = true;
  Counter cancel;
  facade->showRewardedAd(true, nullptr, cancel.action());
  const AdId id = runUntilShown(T::REWARDED);
  facade->wasBannerShowing = true;  // as if it had been up
  forgetLines();
  script->close(id);  // on this (the main) thread, between frames
  collect(0);
  EXPECT_EQ(frameOf("BANNER AD SHOW AD CALL"), 0u);  // inside the handler
  EXPECT_FALSE(facade->wasBannerShowing);
  EXPECT_EQ(*cancel, 0);
  const uint64_t closed = engine.frame();
  step();
  EXPECT_EQ(*cancel, 1);
  EXPECT_EQ(frameOf("REWARDED AD CLOSED "), closed + 1);
}

// ---- request guards ----------------------------------------------------------------------

struct GuardRow {
  T type;
  const char* inProcess;
  const char* alreadyLoaded;
};

TEST_F(FullScreenWorld, ASecondRequestWhileLoadingOrLoadedOnlyLogs) {
  const GuardRow rows[] = {
      {T::REWARDED, "REQUESTING REWARDED AD CANCELED AD ALREADY IN PROCESS ", "REWARDED AD ALREADY LOADED "},
      {T::REWARDED_INTERSITIAL, "REQUESTING INTERSITIAL REWARDED AD CANCELED AD ALREADY IN PROCESS ",
       "INTERSITIAL REWARDED AD ALREADY LOADED "},
      {T::INTERSITIAL, "REQUESTING INTERSITIAL AD CANCELED AD ALREADY IN PROCESS ", "INTERSITIAL AD ALREADY LOADED "},
      {T::STATIC, "REQUESTING STATIC AD CANCELED AD ALREADY IN PROCESS ", "STATIC AD ALREADY LOADED "},
  };
  build();
  for (const auto& row : rows) {
    SCOPED_TRACE(unitOf(row.type));
    ZelkAd& c = controller(row.type);
    c.requestAd();
    step();
    ASSERT_EQ(loadsOf(row.type), 1);
    EXPECT_TRUE(c.isAdLoadInProccess);
    c.requestAd();
    step();
    EXPECT_EQ(countOf(row.inProcess), 1u);
    EXPECT_EQ(loadsOf(row.type), 1);
    script->succeedLoad(pendingLoad(row.type));
    step();
    EXPECT_FALSE(c.isAdLoadInProccess);
    c.requestAd();
    step();
    EXPECT_EQ(countOf(row.alreadyLoaded), 1u);
    EXPECT_EQ(loadsOf(row.type), 1);
  }
}

// ---- retries online and offline ----------------------------------------------------------

struct RetryRow {
  const char* name;
  T type;
  bool online;
  int loads;               // loads in the 20 s after the first, every one failing at once
  uint64_t spacing;        // frames between two loads
  bool limitCancelLogged;  // "AD CALL CANCELED DUE TO LIMITT"
};
void PrintTo(const RetryRow& row, std::ostream* os) { *os << row.name; }

struct RetryTest : FullScreenWorld, ::testing::WithParamInterface<RetryRow> {};

TEST_P(RetryTest, FailingLoadsAreRetriedByFormatAndByReachability) {
  const RetryRow& row = GetParam();
  platform::Reachability::set(row.online ? platform::NetworkReachability::ReachableViaCarrierDataNetwork
                                         : platform::NetworkReachability::NotReachable);
  build();
  controller(row.type).requestAd();
  std::vector<uint64_t> loadFrames;
  for (int i = 0; i < 420; ++i) {
    step();
    if (AdId id = pendingLoad(row.type)) {
      loadFrames.push_back(engine.frame());
      script->failLoad(id, {platform::ads::AdErrorCode::NoFill, "no fill"});
    }
  }
  ASSERT_EQ(static_cast<int>(loadFrames.size()), row.loads);
  for (size_t i = 1; i < loadFrames.size(); ++i) EXPECT_EQ(loadFrames[i] - loadFrames[i - 1], row.spacing) << i;
  EXPECT_EQ(countOf("AD CALL CANCELED DUE TO LIMITT"), row.limitCancelLogged ? 1u : 0u);
  if (row.loads == 5) {
    EXPECT_FALSE(controller(row.type).isRequestPending());
    EXPECT_GE(controller(row.type).numberOfFaledAttempts, 5);
  }
}

// The rewarded formats arm their own retry before counting a failure, so
// the retry meets the limit check, which starts over while online. The static
// and interstitial formats retry only from the destroy callback of a failed
// ad, after the failure is counted, so they stop at five failures until they
// are requested directly again. (The static format's every load begins with
// the adapter's destroy and its callback; that callback, made while the new
// load is in progress, arms no retry of the load that is starting.)
INSTANTIATE_TEST_SUITE_P(
    PerFormat, RetryTest,
    ::testing::Values(RetryRow{"rewarded_online_every_two_seconds_without_end", T::REWARDED, true, 10, 42, false},
                      RetryRow{"rewarded_offline_stops_at_the_limit", T::REWARDED, false, 5, 42, true},
                      RetryRow{"rewarded_interstitial_online_without_end", T::REWARDED_INTERSITIAL, true, 10, 42,
                               false},
                      RetryRow{"rewarded_interstitial_offline_stops", T::REWARDED_INTERSITIAL, false, 5, 42, true},
                      RetryRow{"interstitial_online_stops_after_five", T::INTERSITIAL, true, 5, 44, false},
                      RetryRow{"interstitial_offline_stops_after_five", T::INTERSITIAL, false, 5, 44, false},
                      RetryRow{"static_online_stops_after_five", T::STATIC, true, 5, 44, false},
                      RetryRow{"static_offline_stops_after_five", T::STATIC, false, 5, 44, false}),
    [](const ::testing::TestParamInfo<RetryRow>& info) { return std::string(info.param.name); });

// A failure's drop of the failed ad is posted; a request accepted in between
// (a screen's show call that finds the ad not ready, a retry) starts a new
// load first. That load must still be answered: the drop leaves it alone, the
// answer ends the load, and the format can load again.
TEST_F(FullScreenWorld, ARequestAcceptedBetweenAFailureAndItsDropKeepsItsLoad) {
  build();
  for (T t : {T::STATIC, T::INTERSITIAL, T::REWARDED, T::REWARDED_INTERSITIAL}) {
    SCOPED_TRACE(unitOf(t));
    ZelkAd& c = controller(t);
    c.requestAd();
    steps(2);
    const AdId failed = pendingLoad(t);
    ASSERT_NE(failed, 0u);
    script->failLoad(failed, {platform::ads::AdErrorCode::NoFill, "no fill"});
    c.requestAd();  // its work runs right behind the failure's, before the drop
    steps(3);
    const AdId loading = pendingLoad(t);
    ASSERT_NE(loading, 0u) << "the new load was dropped";
    EXPECT_NE(loading, failed);
    EXPECT_TRUE(script->succeedLoad(loading));
    steps(2);
    EXPECT_TRUE(c.canLoadAd());
    EXPECT_TRUE(c.isAdLoaded());
  }
}

TEST_F(FullScreenWorld, AfterFiveInterstitialFailuresAShowCallOnlineStartsOver) {
  build();
  auto& c = controller(T::INTERSITIAL);
  c.numberOfFaledAttempts = 5;
  facade->showIntersiialAd(true);
  steps(3);
  EXPECT_EQ(c.numberOfFaledAttempts, 0);
  EXPECT_NE(pendingLoad(T::INTERSITIAL), 0u);
}

TEST_F(FullScreenWorld, AfterFiveStaticFailuresAShowCallGoesToTheHouseAdAndOnlyRequestStaticAdLoadsAgain) {
  withStaticHouseAd();
  build();
  auto& c = controller(T::STATIC);
  c.numberOfFaledAttempts = 5;
  facade->showStaticAd(true);
  steps(kTwoSeconds + 10);
  EXPECT_TRUE(c.isLocalAdShowing());
  EXPECT_EQ(loadsOf(T::STATIC), 0);
  facade->requestStaticAd();
  steps(2);
  EXPECT_EQ(c.numberOfFaledAttempts, 0);
  EXPECT_EQ(loadsOf(T::STATIC), 1);
}

TEST_F(FullScreenWorld, AFailedShowDropsTheAdFallsDownOneStepRetriesAndCounts) {
  build();
  loadNow(T::REWARDED);
  loadNow(T::REWARDED_INTERSITIAL);
  facade->showRewardedAd(true);
  const AdId id = runUntilShown(T::REWARDED);
  forgetLines();
  const uint64_t failed = engine.frame();
  script->failShow(id, {platform::ads::AdErrorCode::ShowFailed, "cannot show"});
  steps(6);
  EXPECT_EQ(frameOf("REWARDED AD FAILED TO SHOW "), failed + 1);
  EXPECT_EQ(frameOf("INTERSITIAL REWARDED AD SHOW CALL"), failed + 3);
  EXPECT_EQ(rewarded().numberOfFaledAttempts, 1);
  EXPECT_TRUE(rewarded().isRequestPending());
  EXPECT_EQ(facade->currentFullScreenAd, T::REWARDED);
}

}  // namespace

namespace {

struct DoubleTapRow {
  const char* name;
  T entry;     // what both requests ask for
  T fallback;  // the next ready format down the chain
  const char* ignored;
};
void PrintTo(const DoubleTapRow& row, std::ostream* os) { *os << row.name; }

struct DoubleTapTest : FullScreenWorld, ::testing::WithParamInterface<DoubleTapRow> {};

}  // namespace

TEST_P(DoubleTapTest, TwoShowRequestsInOneFramePresentOneAdAndTheSecondSaysWhy) {
  const DoubleTapRow& row = GetParam();
  build();
  loadNow(row.entry);
  loadNow(row.fallback);
  Counter reward, cancel;
  gameShow(*facade, row.entry, reward.action(), cancel.action());
  gameShow(*facade, row.entry, reward.action(), cancel.action());  // one tap, two requests
  const AdId id = runUntilShown(row.entry);
  ASSERT_NE(id, 0u);
  steps(40);
  EXPECT_EQ(showsOf(row.entry), 1);
  EXPECT_EQ(showsOf(row.fallback), 0) << "a second full-screen ad came up after the first";
  EXPECT_EQ(countOf(row.ignored), 1u);

  // Once it has closed, the next request is served again.
  script->close(id);
  steps(3);
  gameShow(*facade, row.entry, reward.action(), cancel.action());
  EXPECT_NE(runUntilShown(row.fallback), 0u);
  EXPECT_EQ(countOf(row.ignored), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    OneAtATime, DoubleTapTest,
    ::testing::Values(DoubleTapRow{"rewarded", T::REWARDED, T::REWARDED_INTERSITIAL,
                                   "REWARDED AD SHOW CALL IGNORED: A FULL SCREEN AD IS ALREADY ON SCREEN"},
                      DoubleTapRow{"rewarded_interstitial", T::REWARDED_INTERSITIAL, T::INTERSITIAL,
                                   "INTERSITIAL REWARDED AD SHOW CALL IGNORED: A FULL SCREEN AD IS ALREADY ON SCREEN"},
                      DoubleTapRow{"interstitial_in_its_wait", T::INTERSITIAL, T::STATIC,
                                   "INTERSITIAL AD SHOW CALL IGNORED: A FULL SCREEN AD IS ALREADY ON SCREEN"}),
    [](const ::testing::TestParamInfo<DoubleTapRow>& info) { return std::string(info.param.name); });

TEST_F(FullScreenWorld, AShowInItsWaitFollowsAnAppOpenAdThatCameUpMeanwhileAndItsCloseStillPaysTheSkip) {
  const struct {
    const char* name;
    T shown;  // the one ready format: a rewarded skip falls down to it
    const char* waits;
  } rows[] = {{"interstitial", T::INTERSITIAL, "INTERSITIAL AD SHOW WAITS: A FULL SCREEN AD IS ALREADY ON SCREEN"},
              {"static", T::STATIC, "STATIC AD SHOW WAITS: A FULL SCREEN AD IS ALREADY ON SCREEN"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    build();
    loadNow(row.shown);
    loadNow(T::OPEN);
    forgetLines();
    const int shown = showsOf(row.shown), appOpenShown = showsOf(T::OPEN);  // earlier rows' ads count too
    Counter reward, cancel;
    adFacade()->showRewardedAd(true, reward.action(), cancel.action());
    for (int i = 0; i < 12 && !adapter().isFullScreenAdOnScreen(); ++i) step();
    ASSERT_TRUE(adapter().isFullScreenAdOnScreen()) << "the show did not reach its wait";
    ASSERT_EQ(showsOf(row.shown), shown);

    // An app-open ad put up straight through the adapter during the wait.
    adapter().ShowAppOpenAd();
    ASSERT_EQ(showsOf(T::OPEN), appOpenShown + 1);
    const AdId appOpen = lastAd(T::OPEN)->id;
    steps(kTwoSeconds);
    EXPECT_EQ(showsOf(row.shown), shown) << "shown over the app-open ad";
    EXPECT_EQ(countOf(row.waits), 1u);

    script->close(appOpen);
    const AdId id = runUntilShown(row.shown, 5);
    ASSERT_NE(id, 0u) << "dropped instead of shown once the app-open ad had gone";
    script->open(id);
    script->close(id);
    steps(3);
    EXPECT_EQ(*reward, 1);
    EXPECT_EQ(*cancel, 0);
    EXPECT_EQ(showsOf(row.shown), shown + 1);
    engine.destroy(root);
    engine.step();
  }
}

TEST_F(FullScreenWorld, AnAdOnScreenKeepsItsCallbacksWhenItsSlotIsReplacedSoALateRewardIsPaid) {
  build();
  loadNow(T::REWARDED);
  Counter reward, cancel;
  gameShow(*facade, T::REWARDED, reward.action(), cancel.action());
  const AdId shown = runUntilShown(T::REWARDED);
  ASSERT_NE(shown, 0u);
  script->open(shown);
  steps(2);
  // A new load while it is up (a retry coming due): the slot takes the new object.
  rewarded().requestAd();
  steps(2);
  ASSERT_NE(pendingLoad(T::REWARDED), 0u);
  ASSERT_NE(pendingLoad(T::REWARDED), shown);

  script->close(shown);
  steps(3);
  EXPECT_EQ(*cancel, 1);  // closed unpaid, as far as anyone knew then
  // The network's reward comes after the close: it was refused, the replaced ad destroyed.
  ASSERT_TRUE(script->reward(shown, {"coins", 1}));
  steps(3);
  EXPECT_EQ(*reward, 1);
  EXPECT_EQ(*cancel, 1);
  EXPECT_EQ(countOf("REWARDED  CLAIMED"), 1u);

  // The window ends: the replaced ad is destroyed and nothing reaches it any more.
  engine.runSeconds(ZelkPlugin::GoogleAdMobController::kLateRewardSeconds + 1);
  EXPECT_EQ(adapter().retiredAdCount(), 0u);
  EXPECT_EQ(script->ad(shown)->destroyCount, 1);
  EXPECT_FALSE(script->reward(shown, {"coins", 1}));
  EXPECT_EQ(*reward, 1);
}

TEST_F(FullScreenWorld, OneAdPaysOneRewardEvenWhenTheNetworkRepeatsItAfterANewRequest) {
  const struct {
    const char* name;
    T shown;
    bool byClose;  // the interstitial family pays at its close
  } rows[] = {{"rewarded", T::REWARDED, false}, {"interstitial", T::INTERSITIAL, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    build();
    loadNow(row.shown);
    Counter first, second, cancel;
    adFacade()->showRewardedAd(true, first.action(), cancel.action());
    const AdId id = runUntilShown(row.shown);
    ASSERT_NE(id, 0u);
    if (row.byClose)
      ASSERT_TRUE(script->close(id));
    else
      ASSERT_TRUE(script->reward(id, {"coins", 1}));
    // A second tap on the skip before the game has paid: a new pending reward.
    adFacade()->showRewardedAd(true, second.action(), cancel.action());
    steps(3);
    if (row.byClose)
      ASSERT_TRUE(script->close(id));  // the network repeats itself
    else
      ASSERT_TRUE(script->reward(id, {"coins", 1}));
    steps(3);
    EXPECT_EQ(*first + *second, 1) << "one watch paid two requests";
    EXPECT_EQ(countOf("REWARD ALREADY PAID FOR THIS AD, NOT PAID AGAIN"), 1u);
    engine.destroy(root);
    steps(2);
    forgetLines();
  }
}

TEST_F(FullScreenWorld, ALateRepeatOfAnOldAdsRewardDoesNotPayTheNextAdsRequest) {
  build();
  loadNow(T::REWARDED);
  Counter first, second, cancel;
  adFacade()->showRewardedAd(true, first.action(), cancel.action());
  const AdId old = runUntilShown(T::REWARDED);
  ASSERT_NE(old, 0u);
  ASSERT_TRUE(script->reward(old, {"coins", 1}));
  steps(3);
  ASSERT_EQ(*first, 1);
  loadNow(T::REWARDED);  // a new ad for the next skip, loaded while the old one is still up
  ASSERT_TRUE(script->close(old));
  steps(3);

  adFacade()->showRewardedAd(true, second.action(), cancel.action());
  const AdId next = runUntilShown(T::REWARDED);
  ASSERT_NE(next, 0u);
  ASSERT_NE(next, old);
  ASSERT_TRUE(script->reward(old, {"coins", 1}));  // the old ad repeats itself, late
  steps(3);
  EXPECT_EQ(*second, 0) << "the old watch paid the new request";
  ASSERT_TRUE(script->reward(next, {"coins", 1}));
  steps(3);
  EXPECT_EQ(*second, 1);
  EXPECT_EQ(*first, 1);
}

namespace {

// A frequency cap holds a loaded format back (the chain goes on to the next
// one) once it has shown its number of times in the session or in the last
// hour of real time; an hour later the per-hour cap lets it show again.
TEST_F(FullScreenWorld, AFrequencyCapHoldsALoadedFormatBackAndTheChainGoesOn) {
  const struct {
    const char* name;
    ZelkPlugin::AdFrequencyCap cap;
    bool showsAgainAnHourLater;
  } rows[] = {{"two a session", {2, 0}, false}, {"one an hour", {0, 1}, true}};
  const char* kHeld = "INTERSITIAL AD SHOW CALL HELD BACK BY ITS FREQUENCY CAP";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (facade) {
      engine.destroy(root);
      engine.step();
    }
    rootConfig.ads.frequencyCaps[T::INTERSITIAL] = row.cap;
    build();
    forgetLines();
    const int allowed = row.cap.perSession > 0 ? row.cap.perSession : row.cap.perHour;
    auto showOnce = [&] {
      for (T t : {T::INTERSITIAL, T::STATIC})
        if (!controller(t).isAdLoaded()) loadNow(t);
      const int interstitials = showsOf(T::INTERSITIAL), statics = showsOf(T::STATIC);
      gameShow(*facade, T::INTERSITIAL);
      steps(kTwoSeconds * 2);
      const bool interstitial = showsOf(T::INTERSITIAL) > interstitials;
      const AdId id = interstitial ? lastAd(T::INTERSITIAL)->id : lastAd(T::STATIC)->id;
      EXPECT_TRUE(interstitial || showsOf(T::STATIC) > statics) << "the chain went on to the static ad";
      script->open(id);
      script->close(id);
      steps(3);
      return interstitial;
    };
    for (int i = 0; i < allowed; ++i) EXPECT_TRUE(showOnce()) << "show " << i + 1;
    EXPECT_FALSE(showOnce()) << "over the cap";
    EXPECT_EQ(countOf(kHeld), 1u);
    engine.runSeconds(3600);
    EXPECT_EQ(showOnce(), row.showsAgainAnHourLater);
  }
}

}  // namespace

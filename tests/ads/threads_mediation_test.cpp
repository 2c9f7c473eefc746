// Full-screen and app-open network callbacks arriving on the ad network's own
// thread: nothing of the plugin's state changes inside the callback; the
// work happens on the main thread in the next frame. Runs under
// ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include "engine/thread.hpp"
#include "mediation_world.hpp"

namespace {

using namespace mediation;
using T = ZelkAdType;

// Plays whole ad scenarios with the network's callbacks coming from its own thread, and checks the
// state on both sides of a frame. A format is requested and loaded, shown where the scenario needs
// it, and then answered off the main thread. Right after the answer, flags, counters and debug
// lines must be as before; the next step runs the queued work in the order it arrived. Frame
// numbers kept with the debug lines show when that happened.
struct ThreadedMediationTest : MediationWorld {};

TEST_F(ThreadedMediationTest, LoadResultsOnTheNetworkThreadTakeEffectOnTheMainThreadInTheNextFrame) {
  struct Row {
    T type;
    bool succeed;
    const char* line;
  };
  const Row rows[] = {
      {T::STATIC, true, "STATIC AD LOADED "},
      {T::INTERSITIAL, false, "INTERSITIAL AD FAILED TO LOAD "},
      {T::REWARDED, true, "REWARDED AD LOADED "},
      {T::REWARDED_INTERSITIAL, false, "INTERSITIAL REWARDED AD FAILED TO LOAD "},
      {T::OPEN, true, "Open AD LOADED "},
  };
  build();
  for (const auto& row : rows) {
    SCOPED_TRACE(unitOf(row.type));
    ZelkAd& c = controller(row.type);
    c.requestAd();
    step();
    const AdId id = pendingLoad(row.type);
    ASSERT_NE(id, 0u);
    if (row.succeed)
      ASSERT_TRUE(script->succeedLoad(id, On::networkThread));
    else
      ASSERT_TRUE(script->failLoad(id, {platform::ads::AdErrorCode::NoFill, "no fill"}, On::networkThread));
    EXPECT_TRUE(c.isAdLoadInProccess);  // untouched by the network thread
    EXPECT_EQ(countOf(row.line), 0u);
    // Taken after the answer and before the step: an answer given in frame 7 must be logged in
    // frame 8.
    const uint64_t answered = engine.frame();
    step();
    EXPECT_FALSE(c.isAdLoadInProccess);
    EXPECT_EQ(frameOf(row.line), answered + 1);
    // A success leaves the counter at 0 and a failure raises it to 1; rows use different
    // controllers, so counts do not add up between them.
    EXPECT_EQ(c.numberOfFaledAttempts, row.succeed ? 0 : 1);
  }
}

TEST_F(ThreadedMediationTest,
       ACloseThenALateRewardOnTheNetworkThreadCancelOncePayOnceAndReviveTheBannersOnTheMainThread) {
  build();
  banner().showAd();
  // The banner has to be loaded and up before the rewarded ad, which hides it and sets
  // wasBannerShowing for the way back.
  script->succeedLoad(lastAd(T::BANNER)->id);
  loadNow(T::REWARDED);
  Counter reward, cancel;
  adFacade()->showRewardedAd(true, reward.action(), cancel.action());
  const AdId id = runUntilShown(T::REWARDED);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(facade->wasBannerShowing);

  ASSERT_TRUE(script->open(id, On::networkThread));
  ASSERT_TRUE(script->close(id, On::networkThread));
  ASSERT_TRUE(script->reward(id, {"skip", 1}, On::networkThread));
  // A second reward for the same showing, which must not pay again.
  ASSERT_TRUE(script->reward(id, {"skip", 1}, On::networkThread));
  // Nothing ran on the network thread.
  EXPECT_EQ(*reward, 0);
  EXPECT_EQ(*cancel, 0);
  EXPECT_TRUE(facade->wasBannerShowing);
  EXPECT_FALSE(facade->shouldSkipOpenAd);
  EXPECT_TRUE(lastAd(T::BANNER)->state.hidden);

  step();
  // One step handles the four queued signals: the close cancels, the first late reward still pays,
  // and the second adds nothing.
  EXPECT_EQ(*cancel, 1);
  EXPECT_EQ(*reward, 1);
  EXPECT_TRUE(facade->shouldSkipOpenAd);
  EXPECT_FALSE(facade->wasBannerShowing);
  EXPECT_FALSE(lastAd(T::BANNER)->state.hidden);
  EXPECT_EQ(countOf("REWARDED  CLAIMED"), 1u);
  EXPECT_EQ(countOf("REWARDED  CANCEL"), 1u);
}

TEST_F(ThreadedMediationTest, ARewardedInterstitialLoadedAndEarnedOnTheNetworkThreadPaysOnceOnTheMainThread) {
  build();
  rewardedInterstitial().requestAd();
  step();
  ASSERT_TRUE(script->succeedLoad(pendingLoad(T::REWARDED_INTERSITIAL), On::networkThread));
  step();
  ASSERT_TRUE(rewardedInterstitial().isAdLoaded());
  Counter reward;
  facade->showRewardedIntersitialAd(true, reward.action(), nullptr);
  const AdId id = runUntilShown(T::REWARDED_INTERSITIAL);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(script->reward(id, {"coins", 5}, On::networkThread));
  ASSERT_TRUE(script->close(id, On::networkThread));
  EXPECT_EQ(*reward, 0);
  step();
  EXPECT_EQ(*reward, 1);
  EXPECT_EQ(countOf("INTERSITIAL REWARDED  CLAIMED"), 1u);
  // With the reward ahead of the close, the close no longer counts as a cancel, unlike the
  // rewarded case above where it came first. The cancel action is null here, so the log line is
  // the evidence.
  EXPECT_EQ(countOf("INTERSITIAL REWARDED  CANCEL"), 0u);
}

TEST_F(ThreadedMediationTest, FailuresToShowOnTheNetworkThreadFallDownTheChainFromTheMainThread) {
  build();
  loadNow(T::INTERSITIAL);
  loadNow(T::STATIC);
  facade->showIntersiialAd(true);
  const AdId id = runUntilShown(T::INTERSITIAL);
  ASSERT_TRUE(script->failShow(id, {platform::ads::AdErrorCode::ShowFailed, "cannot"}, On::networkThread));
  EXPECT_EQ(controller(T::INTERSITIAL).numberOfFaledAttempts, 0);
  // Steps until the fallback is up; the default limit of 60 frames is 3 s, which leaves room for
  // the 1 s wait before a show.
  const AdId fallback = runUntilShown(T::STATIC);
  EXPECT_NE(fallback, 0u);
  EXPECT_EQ(controller(T::INTERSITIAL).numberOfFaledAttempts, 1);
}

TEST_F(ThreadedMediationTest, AReturnToTheForegroundNotifiedOnTheNetworkThreadShowsTheAppOpenAdTwoFramesLater) {
  build();
  loadNow(T::OPEN);
  const uint64_t before = engine.frame();
  script->run(On::networkThread, [&] {
    EXPECT_FALSE(engine::isMainThread());
    network->notifyAppState(platform::ads::AppState::Foreground);
  });
  steps(3);
  // A return notified in frame 10 leads to the show call in frame 12; the third step is a spare.
  EXPECT_EQ(frameOf("Open AD SHOW CALL"), before + 2);
  const AdId id = lastAd(T::OPEN)->id;
  ASSERT_TRUE(script->open(id, On::networkThread));
  ASSERT_TRUE(script->close(id, On::networkThread));
  steps(2);
  EXPECT_EQ(countOf("OPEN AD CLOSED "), 1u);
  // A normal close of the app-open ad also writes the failed-to-show line, so both are expected
  // once.
  EXPECT_EQ(countOf("OPEN AD FAILED TO SHOW "), 1u);
}

TEST_F(ThreadedMediationTest, PaidImpressionsOnTheNetworkThreadAreAccountedOnTheMainThread) {
  build();
  loadNow(T::REWARDED);
  const AdId id = lastAd(T::REWARDED)->id;
  // One report is 4000 millionths, or 0.004 EUR, so three make 0.012, yet a single event is
  // expected for them together.
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(script->pay(id, {4000, "EUR", platform::ads::PrecisionType::Estimated}, On::networkThread));
  steps(2);
  int paid = 0;
  for (auto& e : events->events()) paid += e.name == "paid_ad_impressions_new";
  EXPECT_EQ(paid, 1);
  // The fallback text tells a key that was not written from a stored 0.
  EXPECT_EQ(engine.prefs().getString("tROASREWARDED", "missing"), "0");
}

}  // namespace

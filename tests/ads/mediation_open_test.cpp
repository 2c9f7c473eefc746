// The app-open controller on the real ad root: returns to the foreground,
// the one-shot skip flag and who sets it, the reload after each dismissal.
#include <gtest/gtest.h>

#include "ads/AdsConstants.hpp"
#include "mediation_world.hpp"

namespace {

using namespace mediation;
using T = ZelkAdType;
using platform::ads::AppState;

struct OpenTest : MediationWorld {
  void leaveAndReturn() {
    network->notifyAppState(AppState::Background);
    network->notifyAppState(AppState::Foreground);
    steps(3);
  }
  int appOpenShows() { return showsOf(T::OPEN); }
};

TEST_F(OpenTest, AReturnShowsTheLoadedAdTwoFramesLater) {
  build();
  loadNow(T::OPEN);
  forgetLines();
  const uint64_t returned = engine.frame();
  network->notifyAppState(AppState::Foreground);
  step();
  EXPECT_EQ(appOpenShows(), 0);
  step();
  EXPECT_EQ(appOpenShows(), 1);
  EXPECT_EQ(frameOf("Open AD SHOW CALL"), returned + 2);
}

struct SkipRow {
  const char* name;
  T source;     // the ad the player comes back from
  bool skips;   // the first return after it shows no app-open ad
};

TEST_F(OpenTest, ReturningFromAnAdThatLeftTheAppShowsNoAppOpenAdOnceAndTheFlagIsClearAfterwards) {
  const SkipRow rows[] = {
      {"interstitial", T::INTERSITIAL, true},
      {"rewarded", T::REWARDED, true},
      {"rewarded interstitial", T::REWARDED_INTERSITIAL, true},
      {"static", T::STATIC, false},
      {"banner tap", T::BANNER, true},
      {"native banner tap", T::NATIVE_BANNER, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (facade) {
      engine.destroy(root);
      engine.step();
    }
    build();
    loadNow(T::OPEN);
    AdId source = 0;
    if (row.source == T::BANNER || row.source == T::NATIVE_BANNER) {
      controller(row.source).showAd();
      source = lastAd(row.source)->id;
      script->succeedLoad(source);
    } else {
      loadNow(row.source);
      controller(row.source).showAd();
      source = runUntilShown(row.source);
    }
    ASSERT_NE(source, 0u);
    script->open(source);
    script->close(source);
    steps(3);
    EXPECT_EQ(facade->shouldSkipOpenAd, row.skips);
    const int before = appOpenShows();
    leaveAndReturn();
    EXPECT_EQ(appOpenShows() - before, row.skips ? 0 : 1);
    EXPECT_FALSE(facade->shouldSkipOpenAd);
    if (row.skips) {
      leaveAndReturn();
      EXPECT_EQ(appOpenShows() - before, 1);
    }
  }
}

TEST_F(OpenTest, ASkipFlagSetWithoutLeavingTheGameSuppressesTheNextGenuineReturnOnly) {
  build();
  loadNow(T::OPEN);
  facade->shouldSkipOpenAd = true;
  network->notifyAppState(AppState::Background);
  steps(3);
  EXPECT_TRUE(facade->shouldSkipOpenAd);  // going away sends nothing and clears nothing
  network->notifyAppState(AppState::Foreground);
  steps(3);
  EXPECT_EQ(appOpenShows(), 0);
  EXPECT_FALSE(facade->shouldSkipOpenAd);
  leaveAndReturn();
  EXPECT_EQ(appOpenShows(), 1);
}

TEST_F(OpenTest, TheFacadesShowCallConsumesTheSkipFlagToo) {
  build();
  loadNow(T::OPEN);
  facade->shouldSkipOpenAd = true;
  facade->showOpenAd();
  steps(3);
  EXPECT_EQ(appOpenShows(), 0);
  EXPECT_FALSE(facade->shouldSkipOpenAd);
  facade->showOpenAd();
  steps(3);
  EXPECT_EQ(appOpenShows(), 1);
}

TEST_F(OpenTest, WithoutShowOnPauseReturnsShowNothingButTheFacadesCallStillDoes) {
  rootConfig.ads.canShowAdOnApplicationPause = false;
  build();
  loadNow(T::OPEN);
  leaveAndReturn();
  EXPECT_EQ(appOpenShows(), 0);
  facade->showOpenAd();
  steps(3);
  EXPECT_EQ(appOpenShows(), 1);
}

TEST_F(OpenTest, WithAdsTurnedOffReturnsAndTheFacadesCallShowNothing) {
  build();
  loadNow(T::OPEN);
  ZelkPlugin::AdsConstants::disableAds();
  facade->shouldSkipOpenAd = true;
  leaveAndReturn();
  facade->showOpenAd();
  steps(3);
  EXPECT_EQ(appOpenShows(), 0);
  EXPECT_TRUE(facade->shouldSkipOpenAd);  // not consumed by returns that do nothing
}

TEST_F(OpenTest, AReturnWithNothingReadyLogsAndStartsALoad) {
  build();
  leaveAndReturn();
  EXPECT_EQ(countOf("Open AD WAS NOT READY"), 1u);
  EXPECT_NE(pendingLoad(T::OPEN), 0u);
  EXPECT_EQ(appOpenShows(), 0);
}

TEST_F(OpenTest, AfterADismissalTheCloseFailAndDestroyLinesComeInOrderAndTheNextLoadTwoSecondsLater) {
  build();
  loadNow(T::OPEN);
  facade->showOpenAd();
  steps(3);
  const AdId id = lastAd(T::OPEN)->id;
  ASSERT_EQ(appOpenShows(), 1);
  script->open(id);
  steps(2);
  EXPECT_EQ(countOf("OPEN AD OPENED "), 1u);
  forgetLines();
  const uint64_t dismissed = engine.frame();
  script->close(id);
  steps(kTwoSeconds + 4);
  Lines order;
  for (auto& t : timed) order.push_back(t.line);
  EXPECT_EQ(order, (Lines{"OPEN AD CLOSED ", "OPEN AD FAILED TO SHOW ", "Open AD DESTROY CALL ", "REQUESTING OPEN AD "}));
  EXPECT_EQ(frameOf("OPEN AD CLOSED "), dismissed + 1);
  EXPECT_EQ(frameOf("Open AD DESTROY CALL "), dismissed + 2);
  EXPECT_EQ(frameOf("REQUESTING OPEN AD "), dismissed + 1 + kTwoSeconds + 1);
  EXPECT_EQ(adsAnalysis(), Lines{"OPEN_AD"});
}

TEST_F(OpenTest, TwoLoadsNeverOverlapAndAFailedLoadIsNotRetriedOnItsOwn) {
  build();
  open().requestAd();
  open().requestAd();
  steps(2);
  EXPECT_EQ(countOf("REQUESTING OPEN AD CANCELED AD ALREADY IN PROCESS "), 1u);
  EXPECT_EQ(loadsOf(T::OPEN), 1);
  script->failLoad(pendingLoad(T::OPEN), {platform::ads::AdErrorCode::NoFill, "no fill"});
  steps(kTwoSeconds * 2);
  EXPECT_EQ(countOf("OPEN AD FAILED TO LOAD "), 1u);
  EXPECT_EQ(loadsOf(T::OPEN), 1);
  EXPECT_EQ(open().numberOfFaledAttempts, 0);  // never counted
  EXPECT_FALSE(open().isAdLoadInProccess);
}

}  // namespace

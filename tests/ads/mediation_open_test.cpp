// The app-open controller on the real ad root: returns to the foreground,
// the one-shot skip flag and who sets it, the reload after each dismissal.
#include <gtest/gtest.h>

#include <functional>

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
  T source;    // the ad the player comes back from
  bool skips;  // the first return after it shows no app-open ad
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

// What is up when the player comes back, and how it goes away again.
struct UpRow {
  const char* name;
  std::function<void(OpenTest&)> putUp;
  std::function<void(OpenTest&)> takeDown;
};

// The interstitial family's show, caught in the adapter's one-second wait.
void showInItsWait(OpenTest& w, T t) {
  w.loadNow(t);
  w.controller(t).showAd();
  for (int i = 0; i < 4 && !w.adapter().isFullScreenAdOnScreen(); ++i) w.step();
  ASSERT_TRUE(w.adapter().isFullScreenAdOnScreen());
  ASSERT_EQ(w.showsOf(t), 0);
}
void closeOnceShown(OpenTest& w, T t) {
  const AdId id = w.runUntilShown(t);
  ASSERT_NE(id, 0u);
  w.script->close(id);
  w.steps(3);
}

TEST_F(OpenTest, AReturnWhileAFullScreenAdOfOursIsUpOrAboutToBeShowsNoAppOpenAdAndKeepsItForTheNext) {
  const UpRow rows[] = {
      {"interstitial in its wait", [](OpenTest& w) { showInItsWait(w, T::INTERSITIAL); },
       [](OpenTest& w) { closeOnceShown(w, T::INTERSITIAL); }},
      {"static in its wait", [](OpenTest& w) { showInItsWait(w, T::STATIC); },
       [](OpenTest& w) { closeOnceShown(w, T::STATIC); }},
      {"rewarded on screen, not yet opened",
       [](OpenTest& w) {
         w.loadNow(T::REWARDED);
         w.controller(T::REWARDED).showAd();
         ASSERT_NE(w.runUntilShown(T::REWARDED), 0u);
       },
       [](OpenTest& w) {
         w.script->close(w.lastAd(T::REWARDED)->id);
         w.steps(3);
       }},
      {"full-screen house ad",
       [](OpenTest& w) {
         w.controller(T::STATIC).showAd();  // nothing loaded: the house ad
         w.steps(3);
         ASSERT_TRUE(w.controller(T::STATIC).isLocalAdShowing());
       },
       [](OpenTest& w) {
         w.controller(T::STATIC).destroyLocalAd();
         w.steps(2);
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (facade) {
      engine.destroy(root);
      engine.step();
    }
    rootConfig.ads.houseAds[T::STATIC] = {true, 0};
    rootConfig.houseAdTemplates[T::STATIC] = engine.createTemplate("HouseAd");
    build();
    loadNow(T::OPEN);
    forgetLines();
    const int shown = appOpenShows(), loads = loadsOf(T::OPEN);  // the network remembers earlier rows' ads
    row.putUp(*this);
    ASSERT_FALSE(facade->shouldSkipOpenAd);
    leaveAndReturn();
    EXPECT_EQ(appOpenShows() - shown, 0) << "an app-open ad came up with one of ours";
    EXPECT_EQ(countOf("Open AD SHOW CALL IGNORED: A FULL SCREEN AD IS ALREADY ON SCREEN"), 1u);
    EXPECT_TRUE(open().isAdLoaded());  // kept for the next return, no new load
    EXPECT_EQ(loadsOf(T::OPEN) - loads, 0);

    row.takeDown(*this);
    EXPECT_EQ(appOpenShows() - shown, 0);
    leaveAndReturn();
    EXPECT_EQ(appOpenShows() - shown, 1);
  }
}

// One full-screen ad at a time holds for house ads too, in either order: no
// house ad comes up over an app-open or network ad of ours (a level-end chain
// posted as the player left reaches the house ad just after the app-open ad
// came up on return), and no network ad over another controller's house ad.
TEST_F(OpenTest, NoHouseAdComesUpOverAnAdOfOursNorANetworkAdOverAHouseAd) {
  const UpRow rows[] = {
      {"app-open ad",
       [](OpenTest& w) {
         w.loadNow(T::OPEN);
         w.leaveAndReturn();
         ASSERT_TRUE(w.adapter().isFullScreenAdOnScreen());
       },
       [](OpenTest& w) {
         w.script->close(w.lastAd(T::OPEN)->id);
         w.steps(3);
       }},
      {"rewarded ad",
       [](OpenTest& w) {
         w.loadNow(T::REWARDED);
         w.controller(T::REWARDED).showAd();
         ASSERT_NE(w.runUntilShown(T::REWARDED), 0u);
       },
       [](OpenTest& w) {
         w.script->close(w.lastAd(T::REWARDED)->id);
         w.steps(3);
       }},
      {"interstitial in its wait", [](OpenTest& w) { showInItsWait(w, T::INTERSITIAL); },
       [](OpenTest& w) { closeOnceShown(w, T::INTERSITIAL); }},
  };
  const char* kIgnored = "LOCAL AD IGNORED: A FULL SCREEN AD IS ALREADY ON SCREEN";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (facade) {
      engine.destroy(root);
      engine.step();
    }
    rootConfig.ads.houseAds[T::STATIC] = {true, 0};
    rootConfig.houseAdTemplates[T::STATIC] = engine.createTemplate("HouseAd");
    build();
    forgetLines();
    row.putUp(*this);
    controller(T::STATIC).showLocalAd();  // the house ad of a chain posted before this came up
    steps(4);
    EXPECT_FALSE(controller(T::STATIC).isLocalAdShowing()) << "a house ad came up over the " << row.name;
    EXPECT_EQ(countOf(kIgnored), 1u);
    row.takeDown(*this);
    controller(T::STATIC).showAd();
    steps(4);
    EXPECT_TRUE(controller(T::STATIC).isLocalAdShowing());
  }

  // The other order: the house ad is up, an interstitial is asked for.
  loadNow(T::INTERSITIAL);
  ASSERT_TRUE(controller(T::STATIC).isLocalAdShowing());
  forgetLines();
  const int interstitials = showsOf(T::INTERSITIAL);  // the network remembers earlier rows' ads
  controller(T::INTERSITIAL).showAd();
  steps(kTwoSeconds);
  EXPECT_EQ(showsOf(T::INTERSITIAL), interstitials) << "a network ad came up over the house ad";
  EXPECT_EQ(countOf("INTERSITIAL AD SHOW CALL IGNORED: A FULL SCREEN AD IS ALREADY ON SCREEN"), 1u);
  controller(T::STATIC).destroyLocalAd();
  steps(2);
  controller(T::INTERSITIAL).showAd();
  EXPECT_NE(runUntilShown(T::INTERSITIAL), 0u);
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
  EXPECT_EQ(order,
            (Lines{"OPEN AD CLOSED ", "OPEN AD FAILED TO SHOW ", "Open AD DESTROY CALL ", "REQUESTING OPEN AD "}));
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

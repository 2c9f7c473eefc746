// The format base ZelkAd and the ad policy AdsConstants: the delayed
// re-request, the failure limit, the house-ad fallback with its close-button
// delay, the display switch and the internet test.
#include <gtest/gtest.h>

#include <optional>

#include "ad_test_support.hpp"
#include "ads/AdsConstants.hpp"
#include "platform/temp_dir.hpp"

namespace {

using adtest::Names;
using adtest::RecordingAd;
using ZelkPlugin::AdsConstants;
using ZelkPlugin::ZelkAdType;

// Tests the ad base through RecordingAd, a controller that records its calls, in an engine stepped
// by hand at 0.125 s a frame. The delayed re-request and the failure limit share the counter
// numberOfFaledAttempts. In the house-ad tests showLocalAd posts its work, so the engine is
// stepped before the holder is examined, and the facade supplies the parent object and the current
// format that picks the close delay. The policy tests read AdsConstants against preferences and
// reachability that they set themselves.
struct ZelkAdTest : adtest::AdWorld {
  RecordingAd* makeController(std::function<void(RecordingAd&)> init = {}) {
    return engine.createObject("Controller")->addComponentWith<RecordingAd>([&](RecordingAd& c) {
      // Calling an empty std::function throws, so the default argument has to be skipped here.
      if (init) init(c);
    });
  }
  // Frames until `n` requestAd calls were seen (or `limit` frames ran); returns the frames run.
  int framesUntilRequests(RecordingAd& c, size_t n, int limit) {
    int frames = 0;
    // The frame limit ends the loop when the request never comes; a result equal to the limit can
    // therefore also mean that it did not arrive.
    while (c.count("requestAd") < n && frames < limit) {
      engine.step();
      ++frames;
    }
    return frames;
  }
};

// ---- delayed re-request ------------------------------------------------------

struct RetryRow {
  int failures;
  size_t requests;  // requestAd calls in the 5 s that follow
};

// The boundary lies between 4 and 5: with 4 failures the call leaves a request pending and it
// arrives within the 40 frames, with 5 the call is refused at once and nothing is pending. Each
// row gets its own controller, so the request counts start from zero.
TEST_F(ZelkAdTest, ADelayedReRequestIsRefusedOnceMoreThanFourFailuresWereCounted) {
  const RetryRow rows[] = {{0, 1}, {4, 1}, {5, 0}, {9, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.failures);
    RecordingAd* c = makeController([&](RecordingAd& a) { a.numberOfFaledAttempts = row.failures; });
    c->requestAdWithDelay();
    EXPECT_EQ(c->isRequestPending(), row.requests == 1);
    engine.runFrames(40);  // 5 s
    EXPECT_EQ(c->count("requestAd"), row.requests);
  }
}

// The second call neither restarts the delay nor queues a request of its own. With the first call
// in frame F the request is due in F + 16; a restart by the second call four frames later would
// move it to F + 20. The row with time scale 0 shows that the delay runs in real time and not in
// game time.
TEST_F(ZelkAdTest, TwoDelayedReRequestsWithinTheDelayGiveOneRequestTwoRealSecondsAfterTheFirst) {
  for (float timeScale : {1.0f, 0.0f}) {
    SCOPED_TRACE(timeScale);
    engine.setTimeScale(timeScale);
    RecordingAd* c = makeController();
    engine.step();
    const uint64_t first = engine.frame();
    c->requestAdWithDelay();
    engine.runFrames(4);  // 0.5 s later, still pending
    c->requestAdWithDelay();

    engine.runFrames(11);  // 1.875 s after the first call
    EXPECT_EQ(c->count("requestAd"), 0u);
    // This goes on to frame 35 after the first call, well past frame 20, where a second timer
    // would have fired and raised the count to 2.
    engine.runFrames(20);
    ASSERT_EQ(c->count("requestAd"), 1u);
    EXPECT_EQ(c->received().back().frame, first + 16);  // 16 frames of 0.125 s
    EXPECT_FALSE(c->isRequestPending());

    c->requestAdWithDelay();  // the fired re-request no longer blocks the next one
    EXPECT_TRUE(c->isRequestPending());
  }
}

TEST_F(ZelkAdTest, ADelayedReRequestUsesTheControllersOwnDelay) {
  RecordingAd* c = makeController([](RecordingAd& a) { a.delayBetweenRequestingAd = 0.5f; });
  engine.step();
  c->requestAdWithDelay();
  // 0.5 s at 0.125 s a frame makes 4 frames; the limit of 100 only stops a failing run from
  // looping.
  EXPECT_EQ(framesUntilRequests(*c, 1, 100), 4);
}

// ---- failure limit -------------------------------------------------------------

struct LimitRow {
  int failures;
  platform::NetworkReachability reachability;
  bool passes;
  int failuresAfter;
  bool cancelled;  // the cancel message and the failed-to-load handler
};

// Below five failures the check passes without regard to the network, so 4 failures offline still
// pass and the count stays 4. From five on it depends on reachability: online the count goes back
// to 0 and the check passes, offline it is refused, the count stays at 5 and the failed-to-load
// handler is called.
TEST_F(ZelkAdTest, TheFailureLimitAsksForTheInternetAtFiveFailures) {
  using R = platform::NetworkReachability;
  const LimitRow rows[] = {
      {4, R::NotReachable, true, 4, false},
      {5, R::ReachableViaLocalAreaNetwork, true, 0, false},
      {7, R::ReachableViaCarrierDataNetwork, true, 0, false},
      {5, R::NotReachable, false, 5, true},  // the handler counts, not the check
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.failures);
    capture->clear();
    // Reachability is a setting shared outside the controller, so it has to be in place before
    // passFailureLimit reads it.
    platform::Reachability::set(row.reachability);
    RecordingAd* c = makeController([&](RecordingAd& a) { a.numberOfFaledAttempts = row.failures; });
    EXPECT_EQ(c->passFailureLimit(), row.passes);
    EXPECT_EQ(c->numberOfFaledAttempts, row.failuresAfter);
    EXPECT_EQ(c->count("OnAdFailedToLoadEvent"), row.cancelled ? 1u : 0u);
    EXPECT_EQ(debugLines(), row.cancelled ? Names{"AD CALL CANCELED DUE TO LIMITT"} : Names{});
  }
}

// ---- house-ad fallback -----------------------------------------------------------

struct HouseAdTest : ZelkAdTest {
  engine::GameObject* houseTemplate = nullptr;
  void SetUp() override {
    // This override hides the base set-up, so it must be called explicitly, and first, before the
    // template is made in the engine.
    ZelkAdTest::SetUp();
    houseTemplate = engine.createTemplate("HouseAd");
    houseTemplate->addComponent<adtest::FakeHouseScreen>();
  }
  RecordingAd* houseController(bool fallback, float closeDelay) {
    return makeController([&](RecordingAd& a) {
      a.shouldShowLocalAd = fallback;
      a.delayForCloseButton = closeDelay;
      a.setLocalAdUI(houseTemplate);
    });
  }
  // Returns a copy of the delays given to the shown house ad, or an empty list when none is
  // showing. The holder must carry a FakeHouseScreen, because the component pointer is used
  // without a null test.
  std::vector<float> delaysOf(const RecordingAd& c) {
    engine::GameObject* holder = c.localAdHolder();
    return holder ? holder->getComponent<adtest::FakeHouseScreen>()->delays : std::vector<float>{};
  }
};

TEST_F(HouseAdTest, TheFallbackIsPostedAndReplacesTheHouseAdShownBefore) {
  auto* facade = makeFacade();
  RecordingAd* c = houseController(true, 0);
  c->showLocalAd();
  EXPECT_FALSE(c->isLocalAdShowing());  // posted: nothing before the next frame
  engine.step();
  ASSERT_TRUE(c->isLocalAdShowing());
  engine::GameObject* first = c->localAdHolder();
  EXPECT_EQ(first->parent(), &facade->gameObject());  // on the persistent ad root
  EXPECT_TRUE(first->activeInHierarchy());

  c->showLocalAd();
  engine.step();
  // The old pointer serves here as an address to compare with and is not followed, since its
  // object has been replaced.
  EXPECT_NE(c->localAdHolder(), first);
  EXPECT_EQ(debugLines(), (Names{"CREATE LOCAL AD ", "DESTROY LOCAL AD", "CREATE LOCAL AD "}));
  // One more frame lets the destroyed house ad disappear from the search; if it stayed alive the
  // count would be 2.
  engine.step();
  EXPECT_EQ(engine.findObjectsOfType<adtest::FakeHouseScreen>().size(), 1u);  // one house ad per controller
}

// Switching the fallback off also protects a house ad that is already up: the call returns before
// the step that would destroy the old one.
TEST_F(HouseAdTest, WithTheFallbackOffShowLocalAdCreatesAndDestroysNothing) {
  makeFacade();
  RecordingAd* c = houseController(true, 0);
  c->showLocalAd();
  engine.step();
  engine::GameObject* shown = c->localAdHolder();
  ASSERT_NE(shown, nullptr);
  // The baseline is taken with the house ad already showing, so both a new object and a lost one
  // would change the count.
  const size_t objects = engine.objects().size();
  capture->clear();

  c->shouldShowLocalAd = false;
  c->showLocalAd();
  engine.runFrames(2);
  EXPECT_EQ(c->localAdHolder(), shown);
  EXPECT_FALSE(shown->isDestroyed());
  EXPECT_EQ(engine.objects().size(), objects);
  EXPECT_EQ(debugLines(), Names{});
}

TEST_F(HouseAdTest, WithoutATemplateTheFallbackDoesNothing) {
  RecordingAd* c = makeController([](RecordingAd& a) { a.shouldShowLocalAd = true; });
  const size_t objects = engine.objects().size();
  // With no template set, even a controller whose fallback is on must get through the posted call
  // without creating an object.
  c->showLocalAd();
  engine.step();
  EXPECT_FALSE(c->isLocalAdShowing());
  EXPECT_EQ(engine.objects().size(), objects);
}

TEST_F(HouseAdTest, DestroyLocalAdDropsTheHouseAdAtOnceForTheController) {
  makeFacade();
  RecordingAd* c = houseController(true, 0);
  c->destroyLocalAd();  // none yet: nothing, not even a message
  EXPECT_EQ(debugLines(), Names{});
  c->showLocalAd();
  engine.step();
  engine::GameObject* shown = c->localAdHolder();
  c->destroyLocalAd();
  // Checked before any step, because the controller lets go of its house ad immediately, while
  // showLocalAd waits for the next frame.
  EXPECT_FALSE(c->isLocalAdShowing());
  engine.step();
  EXPECT_TRUE(shown == nullptr || engine.findObjectsOfType<adtest::FakeHouseScreen>().empty());
  EXPECT_EQ(debugLines().back(), "DESTROY LOCAL AD");
}

TEST_F(HouseAdTest, AHouseAdClosedByItselfNoLongerCountsAsShowing) {
  makeFacade();
  RecordingAd* c = houseController(true, 0);
  c->showLocalAd();
  engine.step();
  // The object is destroyed without going through destroyLocalAd, so the controller has to notice
  // by itself that its holder is gone.
  engine.destroy(c->localAdHolder());  // the screen closes itself
  engine.step();
  EXPECT_FALSE(c->isLocalAdShowing());
}

// The delays are kept as a list to tell a screen that was given 0, as {0}, from one that was given
// nothing, as {}.
struct CloseDelayRow {
  std::optional<ZelkAdType> current;  // none: no facade
  float field;
  std::vector<float> delays;  // what the screen was told
};

// Four formats bring a fixed delay that overrides the field: REWARDED 15, REWARDED_INTERSITIAL 10,
// INTERSITIAL 5 and STATIC 0. OPEN, BANNER and a missing facade fall back to the field, so BANNER
// with 7 gives 7. A field of 0 comes before all this and sends no delay, even for REWARDED.
TEST_F(HouseAdTest, TheCloseButtonDelayIsChosenByTheFacadesCurrentFormat) {
  const CloseDelayRow rows[] = {
      {ZelkAdType::REWARDED, 3, {15}},
      {ZelkAdType::REWARDED_INTERSITIAL, 3, {10}},
      {ZelkAdType::INTERSITIAL, 3, {5}},
      {ZelkAdType::STATIC, 3, {0}},
      {ZelkAdType::OPEN, 3, {3}},
      {ZelkAdType::BANNER, 7, {7}},
      {std::nullopt, 4, {4}},
      {ZelkAdType::REWARDED, 0, {}},  // the field switches the delay off
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.current ? ZelkPlugin::zelkAdTypeName(*row.current) : "no facade");
    // The facade of the previous row would otherwise still be registered, and the row without a
    // facade would read its format.
    ZelkPlugin::AdFacadeAccess::clearInstance();
    if (row.current) makeFacade(*row.current);
    RecordingAd* c = houseController(true, row.field);
    c->showLocalAd();
    engine.step();
    ASSERT_TRUE(c->isLocalAdShowing());
    EXPECT_EQ(delaysOf(*c), row.delays);
  }
}

// REWARDED with a field of 3 would send 15 to a full-screen house ad; a template without that
// screen must still be shown, with nobody to tell.
TEST_F(HouseAdTest, AHouseBannerWithoutTheFullScreenScreenGetsNoDelay) {
  makeFacade(ZelkAdType::REWARDED);
  engine::GameObject* banner = engine.createTemplate("HouseBanner");
  RecordingAd* c = makeController([&](RecordingAd& a) {
    a.shouldShowLocalAd = true;
    a.delayForCloseButton = 3;
    a.setLocalAdUI(banner);
  });
  c->showLocalAd();
  engine.step();
  ASSERT_TRUE(c->isLocalAdShowing());
  EXPECT_EQ(c->localAdHolder()->getComponent<adtest::FakeHouseScreen>(), nullptr);
}

// ---- ad policy -----------------------------------------------------------------------

struct DisplayRow {
  std::optional<int32_t> stored;  // none: never written
  bool displayed;
};

// The switch is compared with 1 and not tested for non-zero, so 2 and -1 hide the ads. A missing
// key reads as 1, which leaves ads on by default.
TEST_F(ZelkAdTest, AdsAreDisplayedExactlyWhileTheSwitchReadsOne) {
  const DisplayRow rows[] = {{std::nullopt, true}, {0, false}, {1, true}, {2, false}, {-1, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.stored ? std::to_string(*row.stored) : "missing");
    // Deleting first makes the missing row independent of what was stored earlier.
    engine.prefs().deleteKey(prefs_keys::SHOULD_DISPLAY_ADS);
    if (row.stored) engine.prefs().setInt(prefs_keys::SHOULD_DISPLAY_ADS, *row.stored);
    EXPECT_EQ(AdsConstants::shouldDisplayAds(), row.displayed);
  }
}

TEST_F(ZelkAdTest, DisableAdsIsStoredDurablyAtOnce) {
  // Declared before the stores, so it is destroyed after them and the file is closed when the
  // directory goes.
  platform_test::TempDir dir;
  const std::string path = (dir / "prefs.db").string();
  auto store = engine::Prefs::open(path);
  engine.setPrefs(store.get());
  ASSERT_TRUE(AdsConstants::shouldDisplayAds());

  AdsConstants::disableAds();
  EXPECT_FALSE(AdsConstants::shouldDisplayAds());
  EXPECT_EQ(store->pendingChanges(), 0u);
  auto reopened = engine::Prefs::open(path);  // what a crash right now would leave
  // The default passed here is 1, so a result of 0 can only come from the file itself.
  EXPECT_EQ(reopened->getInt(prefs_keys::SHOULD_DISPLAY_ADS, 1), 0);
  // The engine holds a plain pointer and outlives this local store, so it must be detached before
  // the store is destroyed.
  engine.setPrefs(nullptr);
}

// The rows with 4 and 5 failures in the tests above sit on either side of this number and have to
// move with it.
TEST_F(ZelkAdTest, TheFailureLimitIsFive) { EXPECT_EQ(AdsConstants::getAdLimitNumber(), 5); }

TEST_F(ZelkAdTest, TheInternetCountsAsReachableOnCarrierDataAndLocalNetworks) {
  using R = platform::NetworkReachability;
  const std::pair<R, bool> rows[] = {
      {R::NotReachable, false}, {R::ReachableViaCarrierDataNetwork, true}, {R::ReachableViaLocalAreaNetwork, true}};
  for (auto [reachability, online] : rows) {
    SCOPED_TRACE(platform::reachabilityName(reachability));
    platform::Reachability::set(reachability);
    EXPECT_EQ(AdsConstants::isInternetStatus(), online);
  }
}

// Pins each number, so inserting or reordering a format fails here: a new entry before REWARDED,
// for instance, would turn a stored 2 into another format.
TEST(ZelkAdType, ValuesAreTheStoredIntegers) {
  EXPECT_EQ(static_cast<int32_t>(ZelkAdType::STATIC), 0);
  EXPECT_EQ(static_cast<int32_t>(ZelkAdType::INTERSITIAL), 1);
  EXPECT_EQ(static_cast<int32_t>(ZelkAdType::REWARDED), 2);
  EXPECT_EQ(static_cast<int32_t>(ZelkAdType::REWARDED_INTERSITIAL), 3);
  EXPECT_EQ(static_cast<int32_t>(ZelkAdType::OPEN), 4);
  EXPECT_EQ(static_cast<int32_t>(ZelkAdType::BANNER), 5);
  EXPECT_EQ(static_cast<int32_t>(ZelkAdType::NATIVE_BANNER), 6);
}

}  // namespace

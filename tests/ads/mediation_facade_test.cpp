// The ad facade AdController on the real ad root: registration, the start-up
// sequence, the posted show calls and their pending actions, the display
// switch, the loading screen, the review prompt and revenue through the real
// adapter.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ads/AdsConstants.hpp"
#include "ads/InAppLoadingMenu.hpp"
#include "mediation_world.hpp"
#include "platform/review_service.hpp"

namespace {

using namespace mediation;
using ZelkPlugin::AdsConstants;

// Drives the ad facade on a complete ad root, with a scripted network that answers when the test
// tells it to and an engine stepped frame by frame. Many facade calls are only posted, so the
// tests make a call, step, and then compare frame numbers, show counts, log lines or stored
// actions. Tests that run several rows destroy the old root and step once before building again,
// because buildAdRoot returns a root that still exists. Preferences and the script's list of ads
// outlive a root, so rows set the display switch afresh or compare counts with those taken
// beforehand.
struct FacadeTest : MediationWorld {};

// ---- registration ------------------------------------------------------------------

TEST_F(FacadeTest, TheFacadeRegistersEverywhereWhenCreatedSurvivesLoadsAndUnregistersWhenDestroyed) {
  build();
  EXPECT_EQ(AdController::instance(), facade);
  EXPECT_EQ(ZelkPlugin::AdFacadeAccess::instance(), facade);
  EXPECT_EQ(adFacade(), static_cast<AdFacade*>(facade));
  EXPECT_TRUE(root->survivesLoads());
  // The app-open controller sits on the adapter's object.
  EXPECT_EQ(&open().gameObject(), &adapter().gameObject());

  // An empty second scene is enough: loading it would take the facade down with the first scene if
  // the root did not survive loads.
  engine.registerScene("Other", [](engine::Engine&) {});
  engine.loadScene("Other");
  engine.step();
  EXPECT_EQ(AdController::instance(), facade);

  EXPECT_EQ(ZelkPlugin::buildAdRoot(engine, rootConfig), root);  // one ad root per run

  // All three ways to reach the facade have to be cleared with the root, or later callers would
  // get a pointer to a destroyed object.
  engine.destroy(root);
  engine.step();
  EXPECT_EQ(AdController::instance(), nullptr);
  EXPECT_EQ(ZelkPlugin::AdFacadeAccess::instance(), nullptr);
  EXPECT_EQ(adFacade(), nullptr);
}

// ---- start-up sequence ----------------------------------------------------------------

struct StartUpRow {
  const char* name;
  bool adsDisplayed;
  bool bannerOnInitialize;
  std::vector<ZelkAdType> order;  // formats loaded, one after another
  uint64_t firstLoadFrames;       // frames from the initialisation answer to the first load
};

// Each frame the test looks for a pending load in all seven formats, notes the format and the
// frames since the last answer, and lets the load succeed at once. NATIVE_BANNER is in no expected
// order but is watched as well, so a request for it would show up.
TEST_F(FacadeTest, TheStartUpSequenceLoadsOneFormatAtATimeEachAfterThePreviousLoadIsOver) {
  using T = ZelkAdType;
  const StartUpRow rows[] = {
      {"ads on, banner on",
       true,
       true,
       {T::BANNER, T::INTERSITIAL, T::OPEN, T::REWARDED, T::REWARDED_INTERSITIAL, T::STATIC},
       2},
      {"ads on, banner off",
       true,
       false,
       {T::INTERSITIAL, T::OPEN, T::REWARDED, T::REWARDED_INTERSITIAL, T::STATIC},
       4},
      {"ads off", false, true, {T::REWARDED, T::REWARDED_INTERSITIAL}, 3},
  };
  const T all[] = {T::BANNER,   T::NATIVE_BANNER,        T::INTERSITIAL, T::OPEN,
                   T::REWARDED, T::REWARDED_INTERSITIAL, T::STATIC};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // facade is still null in the first row, when there is no root to take down.
    if (facade) {
      engine.destroy(root);
      engine.step();
    }
    // Both switches are set before build(), since the sequence that starts from this root depends
    // on them. With ads off only the two rewarded formats load, even though the banner flag is on.
    engine.prefs().setInt(prefs_keys::SHOULD_DISPLAY_ADS, row.adsDisplayed ? 1 : 0);
    rootConfig.ads.shouldShowBannerOnInitilize = row.bannerOnInitialize;
    const auto before = script->ads().size();
    build();
    script->completeInitialization();
    const uint64_t answered = engine.frame();

    std::vector<T> order;
    std::vector<uint64_t> frames;
    uint64_t lastAnswer = answered;
    // Far longer than the sequence needs, so a surplus load would be caught too. The first row is
    // done after 2 + 3 + 2 + 2 + 2 + 2 = 13 frames.
    for (int i = 0; i < 200; ++i) {
      engine.step();
      int pending = 0;
      for (T t : all) pending += pendingLoad(t) != 0;
      // Counted before anything is answered in this frame; answering first would hide a second
      // load that overlaps.
      ASSERT_LE(pending, 1) << "two loads at once";
      for (T t : all) {
        if (AdId id = pendingLoad(t)) {
          order.push_back(t);
          frames.push_back(engine.frame() - lastAnswer);
          script->succeedLoad(id);
          lastAnswer = engine.frame();
        }
      }
    }
    EXPECT_EQ(order, row.order);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0], row.firstLoadFrames);
    // A posted request loads one frame after the routine asks; the banner's
    // acts at once, so its answer comes a frame before the routine waits on it.
    for (size_t i = 1; i < frames.size(); ++i)
      EXPECT_EQ(frames[i], order[i - 1] == T::BANNER ? 3u : 2u) << "load " << i;
    // The script still lists the ads of earlier rows, hence the difference from the count taken
    // before build().
    EXPECT_EQ(script->ads().size() - before, row.order.size());  // nothing else was asked for
  }
  EXPECT_TRUE(capture->contains("Initialization complete."));
}

TEST_F(FacadeTest, AFailedLoadEndsItsStepOfTheStartUpSequenceToo) {
  build();
  initialize();
  engine.runFrames(3);
  const AdId interstitial = pendingLoad(ZelkAdType::INTERSITIAL);
  ASSERT_NE(interstitial, 0u);
  script->failLoad(interstitial, {platform::ads::AdErrorCode::NoFill, "no fill"});
  // Two frames is the same gap as after a successful load, so a failure costs the sequence no
  // extra time.
  engine.runFrames(2);
  EXPECT_NE(pendingLoad(ZelkAdType::OPEN), 0u);
}

struct NoFillRow {
  const char* name;
  bool openFills;
  bool requestBehindFailure;  // a screen's request for the interstitial comes right behind its first failure
  platform::NetworkReachability reachability;
};

// No fill for the interstitial and static units (the app-open ad as the row
// says), while both rewarded formats would fill; the network answers each
// load a frame after it was made. The start-up sequence must still reach the
// rewarded formats within a few seconds, and the failing formats must stop at
// the failure limit instead of retrying without end.
TEST_F(FacadeTest, WithNoInterstitialOrStaticFillTheStartUpSequenceStillLoadsBothRewardedFormats) {
  using T = ZelkAdType;
  using platform::NetworkReachability;
  const NoFillRow rows[] = {
      {"open fills, online", true, false, NetworkReachability::ReachableViaLocalAreaNetwork},
      {"a request behind the failure", true, true, NetworkReachability::ReachableViaLocalAreaNetwork},
      {"open fails too, on mobile data", false, true, NetworkReachability::ReachableViaCarrierDataNetwork},
      {"offline", true, true, NetworkReachability::NotReachable},
  };
  const T all[] = {T::INTERSITIAL, T::OPEN, T::REWARDED, T::REWARDED_INTERSITIAL, T::STATIC};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (facade) {
      engine.destroy(root);
      engine.step();
    }
    platform::Reachability::set(row.reachability);
    // Taken per row because loads made under earlier roots are still counted.
    const int staticBefore = loadsOf(T::STATIC), interstitialBefore = loadsOf(T::INTERSITIAL);
    build();
    script->completeInitialization();
    std::set<AdId> seen;  // loads made in an earlier frame get their answer now
    bool requested = false;
    auto answer = [&] {
      for (T t : all) {
        const AdId id = pendingLoad(t);
        // insert reports true the first time an id is seen, and the load is then left alone. It is
        // answered on the next pass, one step later, as a network that needs a frame would do.
        if (!id || seen.insert(id).second) continue;
        if (t == T::REWARDED || t == T::REWARDED_INTERSITIAL || (t == T::OPEN && row.openFills)) {
          script->succeedLoad(id);
          continue;
        }
        script->failLoad(id, {platform::ads::AdErrorCode::NoFill, "no fill"});
        // requested limits this to the first failure of the row. The request goes out before the
        // next step, so it arrives ahead of the posted work that drops the failed ad.
        if (t == T::INTERSITIAL && row.requestBehindFailure && !requested) {
          requested = true;
          controller(t).requestAd();
        }
      }
    };
    for (int i = 0; i < 5 * 20; ++i) {  // 5 s
      answer();
      step();
    }
    EXPECT_TRUE(rewarded().isAdLoaded());
    EXPECT_TRUE(rewardedInterstitial().isAdLoaded());

    // A minute later the failing formats have stopped at the limit: five
    // counted failures each, no retry pending, nothing left loading.
    for (int i = 0; i < 60 * 20; ++i) {
      answer();
      step();
    }
    for (T t : {T::INTERSITIAL, T::STATIC}) {
      SCOPED_TRACE(unitOf(t));
      EXPECT_GE(controller(t).numberOfFaledAttempts, 5);
      EXPECT_FALSE(controller(t).isRequestPending());
      EXPECT_TRUE(controller(t).canLoadAd());
    }
    // Exactly five, also in the rows with the extra request: that request uses up one of the five
    // loads instead of adding a sixth.
    EXPECT_EQ(loadsOf(T::INTERSITIAL) - interstitialBefore, 5);
    EXPECT_EQ(loadsOf(T::STATIC) - staticBefore, 5);
  }
}

// ---- posted show calls and their pending actions ------------------------------------------

TEST_F(FacadeTest, ShowCallsTakeEffectInTheNextFrameAndTheControllersWorkOneFrameLater) {
  build();
  loadNow(ZelkAdType::REWARDED);
  // With the call made in frame N, the facade records the format in N + 1 and the rewarded
  // controller shows the ad in N + 2.
  const uint64_t called = engine.frame();
  facade->showRewardedAd(true);
  EXPECT_EQ(facade->currentFullScreenAd, ZelkAdType::STATIC);  // nothing happens inside the call
  step();
  EXPECT_EQ(facade->currentFullScreenAd, ZelkAdType::REWARDED);
  EXPECT_EQ(showsOf(ZelkAdType::REWARDED), 0);
  step();
  EXPECT_EQ(showsOf(ZelkAdType::REWARDED), 1);
  EXPECT_EQ(frameOf("REWARDED AD SHOW CALL"), called + 2);
}

// The inputs come first, then the expected state. rewardIsDefault and cancelIsDefault are looked
// at only when pendingUnchanged is false.
struct ActionRow {
  const char* name;
  // True stands for the game's own call, which records the format and the actions. False stands
  // for a fallback down the chain, which must leave both as they were.
  bool shouldUpdate;
  bool giveReward;
  bool giveCancel;
  bool interstitialFormat;  // showRewardedIntersitialAd instead of showRewardedAd
  bool oneArgument;         // the one-argument form
  // expected
  ZelkAdType current;
  bool rewardIsDefault;
  bool cancelIsDefault;
  bool pendingUnchanged;  // the actions set before the call are still there
};

// target() gives a pointer only if the stored callable has exactly this function pointer type, so
// a lambda or an empty action counts as not default. The default for a cancel is
// DefaultRewardAction too, which is why one check serves both.
bool isDefaultAction(const AdController::Action& a) {
  auto* target = a.target<void (*)()>();
  return target && *target == &AdController::DefaultRewardAction;
}

TEST_F(FacadeTest, RewardedShowCallsRecordTheFormatAndTheActionsOnlyForTheGamesOwnCall) {
  using T = ZelkAdType;
  const ActionRow rows[] = {
      {"reward, no cancel", true, true, false, false, false, T::REWARDED, false, true, false},
      {"no actions", true, false, false, false, false, T::REWARDED, true, true, false},
      {"one argument", true, false, false, false, true, T::REWARDED, true, true, false},
      {"fallback call", false, true, true, false, false, T::INTERSITIAL, false, false, true},
      {"rewarded interstitial", true, true, true, true, false, T::REWARDED_INTERSITIAL, false, false, false},
      {"rewarded interstitial fallback", false, true, true, true, true, T::INTERSITIAL, false, false, true},
  };
  build();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Counter earlierReward, earlierCancel, reward, cancel;
    // Known values to tell an untouched state by: the fallback rows expect INTERSITIAL and the two
    // earlier actions to be still in place after the call.
    facade->currentFullScreenAd = T::INTERSITIAL;
    facade->onGiveRewardEvent = earlierReward.action();
    facade->onCanelRewardEvent = earlierCancel.action();
    // nullptr makes an empty action. The facade is expected to store its default in that place, so
    // that calling the pending action later always has a target.
    AdController::Action r = row.giveReward ? reward.action() : nullptr;
    AdController::Action c = row.giveCancel ? cancel.action() : nullptr;
    const size_t from = debugLines().size();
    if (row.interstitialFormat) {
      if (row.oneArgument)
        facade->showRewardedIntersitialAd(row.shouldUpdate);
      else
        facade->showRewardedIntersitialAd(row.shouldUpdate, r, c);
    } else {
      if (row.oneArgument)
        facade->showRewardedAd(row.shouldUpdate);
      else
        facade->showRewardedAd(row.shouldUpdate, r, c);
    }
    // One frame for the posted facade call and one for the controller's own work, which logs the
    // line checked below.
    engine.runFrames(2);
    EXPECT_EQ(facade->currentFullScreenAd, row.current);
    if (row.pendingUnchanged) {
      // Two std::function objects cannot be compared, so the stored actions are called and the
      // counters tell whose they are.
      facade->onGiveRewardEvent();
      facade->onCanelRewardEvent();
      EXPECT_EQ(*earlierReward, 1);
      EXPECT_EQ(*earlierCancel, 1);
    } else {
      EXPECT_EQ(isDefaultAction(facade->onGiveRewardEvent), row.rewardIsDefault);
      EXPECT_EQ(isDefaultAction(facade->onCanelRewardEvent), row.cancelIsDefault);
      if (!row.rewardIsDefault) {
        facade->onGiveRewardEvent();
        EXPECT_EQ(*reward, 1);
      }
    }
    // Holds for the rows that pass a cancel action as well: a show call stores it or ignores it,
    // but does not run it.
    EXPECT_EQ(*cancel, 0);
    // Whatever the argument, the controller was asked to show (nothing is loaded here).
    const Lines lines = linesSince(from);
    const std::string notReady = row.interstitialFormat
                                     ? "INTERSITIAL REWARDED AD WAS NOT READY ON SHOW CALL REQUESTING INTERSITIAL"
                                     : "REWARDED AD WAS NOT READY ON SHOW CALL REQUESTING REWARDED INTERSITIAL";
    EXPECT_NE(std::find(lines.begin(), lines.end(), notReady), lines.end());
    engine.runFrames(20);  // let the chain run out before the next row
  }
}

// ---- the display switch ---------------------------------------------------------------

struct SwitchRow {
  const char* name;
  std::function<void(AdController&)> call;
  ZelkAdType current;  // afterwards
  // In a row that shows nothing this only names the format whose show count has to stay at 0.
  ZelkAdType shown;    // the format put on screen
  bool showsSomething;
};

TEST_F(FacadeTest, WithAdsTurnedOffTheGamesStaticAndInterstitialCallsRecordTheFormatButShowNothing) {
  using T = ZelkAdType;
  // The one row that puts an ad on screen stands last. showsOf also counts the ads of earlier
  // rows, so a row after it could no longer expect 0 shows.
  const SwitchRow rows[] = {
      {"interstitial", [](AdController& f) { f.showIntersiialAd(true); }, T::INTERSITIAL, T::INTERSITIAL, false},
      {"static", [](AdController& f) { f.showStaticAd(true); }, T::STATIC, T::STATIC, false},
      {"app-open", [](AdController& f) { f.showOpenAd(); }, T::STATIC, T::OPEN, false},
      // Rewarded calls ignore the switch, and so do the fallbacks down the chain.
      {"rewarded, nothing rewarded loaded", [](AdController& f) { f.showRewardedAd(true); }, T::REWARDED,
       T::INTERSITIAL, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (facade) {
      engine.destroy(root);
      engine.step();
    }
    // The previous row turned ads off in the preferences, which outlive its root.
    engine.prefs().setInt(prefs_keys::SHOULD_DISPLAY_ADS, 1);
    build();
    loadNow(T::INTERSITIAL);
    loadNow(T::STATIC);
    loadNow(T::OPEN);
    // Turned off only after the loads, so that what holds the ads back is the switch and not a
    // missing ad.
    AdsConstants::disableAds();
    // The app-open row expects STATIC to be still here, since showOpenAd does not record a format;
    // the interstitial and rewarded rows expect it to be replaced.
    facade->currentFullScreenAd = T::STATIC;
    row.call(*facade);
    // Long enough for the rewarded call to fall through to the interstitial, two frames a step,
    // and for the wait before that ad comes up.
    engine.runFrames(60);
    EXPECT_EQ(facade->currentFullScreenAd, row.current);
    EXPECT_EQ(showsOf(row.shown) > 0, row.showsSomething);
    if (!row.showsSomething) {
      for (T t : {T::INTERSITIAL, T::STATIC, T::OPEN}) EXPECT_EQ(showsOf(t), 0);
      EXPECT_EQ(facade->loadingUiHolder(), nullptr);
    }
    // Turning ads off does not drop loaded full-screen ads.
    EXPECT_TRUE(controller(T::STATIC).isAdLoaded());
  }
}

TEST_F(FacadeTest, RemoveAdsTurnsAdsOffForGoodAndTakesBothBannersDownInTheNextFrame) {
  build();
  banner().showAd();
  script->succeedLoad(lastAd(ZelkAdType::BANNER)->id);
  native().showAd();
  script->succeedLoad(lastAd(ZelkAdType::NATIVE_BANNER)->id);
  ASSERT_TRUE(banner().isBannerShowing);
  facade->removeAds();
  // Still on right after the call: removeAds is posted, and the switch, the flags and the banners
  // change together in the next frame.
  EXPECT_TRUE(AdsConstants::shouldDisplayAds());
  step();
  EXPECT_FALSE(AdsConstants::shouldDisplayAds());
  EXPECT_FALSE(banner().isBannerShowing);
  EXPECT_FALSE(native().isNativeBannerShowing);
  // Checks the ad on the network's side, since the controller's flag alone would not prove that
  // the banner left the screen.
  EXPECT_TRUE(lastAd(ZelkAdType::BANNER)->state.hidden);
  const size_t from = debugLines().size();
  facade->showBannerAd();
  facade->showNativeBannerAd();
  EXPECT_EQ(linesSince(from), Lines{});  // the switch keeps banners down
}

// ---- loading screen ----------------------------------------------------------------------

struct LoadingScreenTest : FacadeTest {
  engine::GameObject* loadingTemplate = nullptr;
  void SetUp() override {
    FacadeTest::SetUp();
    loadingTemplate = engine.createTemplate("Loading");
    // The component sits on a child of the template and not on its top object. destroyMe therefore
    // has to remove more than its own object to take the screen down.
    engine.createObject("Spinner", loadingTemplate)->addComponent<InAppLoadingMenu>();
    // Set before the tests call build(), which passes the template on to the ad root.
    rootConfig.loadingMenuUI = loadingTemplate;
  }
  // The template itself is not counted: a test below finds 0 screens while the template already
  // exists.
  size_t loadingScreens() const { return engine.findObjectsOfType<InAppLoadingMenu>().size(); }
};

TEST_F(LoadingScreenTest, CreatingTheLoadingScreenTwiceLeavesOneAtTheSceneRoot) {
  build();
  facade->createLoadingMenu();
  engine::GameObject* first = facade->loadingUiHolder();
  ASSERT_NE(first, nullptr);
  // No parent means the screen does not hang under the ad root.
  EXPECT_EQ(first->parent(), nullptr);
  // The second call replaces the screen instead of keeping the first; the step lets the old one go
  // before the count.
  facade->createLoadingMenu();
  step();
  EXPECT_EQ(loadingScreens(), 1u);
  EXPECT_NE(facade->loadingUiHolder(), first);
}

TEST_F(LoadingScreenTest, DestroyMeRemovesTheWholeLoadingScreen) {
  build();
  facade->createLoadingMenu();
  engine::GameObject* screen = facade->loadingUiHolder();
  // Called on the child's component, yet the holder has to end up null as well, or the facade
  // would keep pointing at a destroyed screen.
  screen->getComponentInChildren<InAppLoadingMenu>()->destroyMe();
  step();
  EXPECT_EQ(loadingScreens(), 0u);
  EXPECT_EQ(facade->loadingUiHolder(), nullptr);
}

TEST_F(LoadingScreenTest, TheFallbackChainShowsOneLoadingScreenMadeByTheControllerOfTheFormatAskedFor) {
  build();
  const uint64_t called = engine.frame();
  facade->showRewardedAd(true);
  engine.runFrames(1);
  EXPECT_EQ(loadingScreens(), 0u);
  // The screen appears with the controller's work in the second frame, not with the facade's in
  // the first.
  engine.runFrames(1);  // the rewarded controller's work
  EXPECT_EQ(loadingScreens(), 1u);
  engine::GameObject* screen = facade->loadingUiHolder();
  engine.runFrames(20);  // rewarded interstitial, interstitial, static: none of them is the current format
  EXPECT_EQ(loadingScreens(), 1u);
  // The same object as before the chain went on, so the later controllers neither added a screen
  // nor replaced this one.
  EXPECT_EQ(facade->loadingUiHolder(), screen);
  EXPECT_EQ(engine.frame(), called + 22);
}

// A root without loadingMenuUI is allowed: the call does nothing and the holder stays null.
TEST_F(FacadeTest, WithoutALoadingTemplateNothingIsCreated) {
  build();
  facade->createLoadingMenu();
  EXPECT_EQ(facade->loadingUiHolder(), nullptr);
}

// ---- review prompt --------------------------------------------------------------------------

TEST_F(FacadeTest, PromoteRateUsThroughTheGamesSeamAsksTheStoreForAReview) {
  build();
  ASSERT_NE(adFacade(), nullptr);
  adFacade()->promoteRateUs();
  // The request is only posted, so the store has heard nothing yet.
  EXPECT_TRUE(platform::services().review->calls().empty());
  engine.runFrames(10);  // posted, then the review routine's 0.1 s
  EXPECT_EQ(platform::services().review->launches(), 1);
}

// ---- revenue through the real adapter ----------------------------------------------------------

struct RevenueRow {
  ZelkAdType type;
  // The end of the preference key that holds the format's running revenue. It differs from the
  // enum name in places: NATIVE_BANNER uses NATIVE and OPEN uses APP_OPEN.
  const char* adString;
};

// Amounts come in micros, so 3 x 4000 = 12000 micros are 0.012 USD. The sums after the first two
// impressions, 0.004 and 0.008, send nothing; the third sends the whole sum as one event.
TEST_F(FacadeTest, ThreeImpressionsOfFourThousandMicrosGiveOneRevenueEventOfPointZeroOneTwoPerFormat) {
  using T = ZelkAdType;
  const RevenueRow rows[] = {
      {T::BANNER, "BANNER"},     {T::NATIVE_BANNER, "NATIVE"},
      {T::STATIC, "STATIC"},     {T::INTERSITIAL, "INTERSTITIAL"},
      {T::REWARDED, "REWARDED"}, {T::REWARDED_INTERSITIAL, "REWARDED_INTERSTITIAL"},
      {T::OPEN, "APP_OPEN"},
  };
  build();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.adString);
    // Drops the events of earlier formats, so that the count of one belongs to this row.
    events->clear();
    // The two banner formats load as part of being shown, so their load is answered here by hand.
    if (row.type == T::BANNER || row.type == T::NATIVE_BANNER) {
      controller(row.type).showAd();
      script->succeedLoad(lastAd(row.type)->id);
    } else {
      loadNow(row.type);
    }
    AdId id = lastAd(row.type)->id;
    if (row.type == T::OPEN) {  // its paid report is attached when it is shown
      open().showAd();
      engine.runFrames(2);
      ASSERT_EQ(showsOf(T::OPEN), 1);
    }
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(script->pay(id, {4000, "USD", platform::ads::PrecisionType::Precise}));
    engine.runFrames(2);
    std::vector<platform::LoggedEvent> paid;
    for (auto& e : events->events())
      if (e.name == "paid_ad_impressions_new") paid.push_back(e);
    ASSERT_EQ(paid.size(), 1u);
    ASSERT_EQ(paid[0].parameters.size(), 4u);
    // Parameters are read by position: the amount first, the currency second and the adapter's
    // class name last.
    EXPECT_DOUBLE_EQ(std::get<double>(paid[0].parameters[0].value), 0.012);
    EXPECT_EQ(std::get<std::string>(paid[0].parameters[1].value), "USD");
    EXPECT_EQ(std::get<std::string>(paid[0].parameters[3].value), platform::ads::kScriptedAdapterClassName);
    // The sum starts again from "0" once it is sent. The fallback "missing" tells this apart from
    // a key that was never written.
    EXPECT_EQ(engine.prefs().getString(std::string(prefs_keys::kRevenueKeyPrefix) + row.adString, "missing"), "0");
    if (row.type == T::OPEN) script->close(id);
  }
}

TEST_F(FacadeTest, WithoutTheFacadesPaidSwitchNoRevenueIsAccounted) {
  rootConfig.ads.shouldSendOnPaidAnalytics = false;
  build();
  banner().showAd();
  const AdId id = lastAd(ZelkAdType::BANNER)->id;
  script->succeedLoad(id);
  // 20000 micros are 0.02 USD, more than the 0.012 that sends an event in the test above, so only
  // the switch can hold it back.
  script->pay(id, {20000, "USD", platform::ads::PrecisionType::Precise});
  engine.runFrames(2);
  for (auto& e : events->events()) EXPECT_NE(e.name, "paid_ad_impressions_new");
  // Nothing is saved up either: the key was never written, so turning the switch on later would
  // not send this amount.
  EXPECT_EQ(engine.prefs().getString("tROASBANNER", "missing"), "missing");
}

}  // namespace

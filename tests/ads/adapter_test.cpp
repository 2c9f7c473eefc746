// The ad network adapter with every answer on the test (main) thread: start-up,
// requests, banners, routing, paid reports, the static show's wait and the
// app-open availability. Answers from the network's own thread are in
// threads_adapter_test.cpp.
#include <gtest/gtest.h>

#include "adapter_world.hpp"
#include "engine/local_clock.hpp"

namespace {

using namespace adtest;
using platform::ads::AdError;
using platform::ads::AdEvent;
using platform::ads::AdPosition;
using platform::ads::AdSize;
using platform::ads::AdValue;
using platform::ads::On;
using platform::ads::PrecisionType;
using platform::ads::ResponseInfo;
using ZelkPlugin::BannerDisposeType;

// Adds nothing to AdapterWorld. It gives the suite its own name and a base that AppOpenTest
// extends with a manual clock.
struct AdapterTest : AdapterWorld {};

// ---- start-up ------------------------------------------------------------------------

TEST_F(AdapterTest, StartUpConfiguresInitialisesAndSubscribesTheAppOpenControllerInThatOrder) {
  // The fixture has started the adapter before the body runs. The whole call list is compared, so
  // a changed order or an extra call fails too.
  EXPECT_EQ(network->calls(),
            (Names{"setIosAppPauseOnBackground true", "setRequestConfiguration", "initialize", "subscribeAppState"}));
  const auto configuration = network->requestConfiguration();
  EXPECT_EQ(configuration.testDeviceIds, (Names{"SIMULATOR", "app-id"}));
  EXPECT_EQ(configuration.tagForChildDirectedTreatment, platform::ads::TagForChildDirectedTreatment::Unspecified);
  EXPECT_EQ(script->initializeCount(), 1);

  // A recorded subscribeAppState call does not show where the changes go, so two are sent through
  // the network and must reach the app-open controller in order.
  network->notifyAppState(platform::ads::AppState::Background);
  network->notifyAppState(platform::ads::AppState::Foreground);
  EXPECT_EQ(open->appStates(), (std::vector<platform::ads::AppState>{platform::ads::AppState::Background,
                                                                     platform::ads::AppState::Foreground}));
}

// The listener stores the frame number of each raise. The list must be empty straight after the
// network's answer, hold the current frame after one step, and not grow in the three frames after
// that.
TEST_F(AdapterTest, InitialisationCompleteIsLoggedAlwaysAndRaisesTheEventInTheNextFrame) {
  std::vector<uint64_t> raisedInFrames;
  adapter->OnInitializationComplete.addListener([&](const engine::InvokeArg&) {
    EXPECT_TRUE(engine::isMainThread());
    raisedInFrames.push_back(engine.frame());
  });
  // AdWorld::SetUp stored the debug code under this key, which turns the debug log on. With
  // another name there, a line that still appears does not depend on that log.
  engine.prefs().setString(prefs_keys::player_name, "You");  // the line is not a debug line

  platform::ads::InitializationStatus notReady;  // the status is not looked at
  ASSERT_TRUE(script->completeInitialization(notReady));
  EXPECT_TRUE(capture->contains("Initialization complete."));
  EXPECT_TRUE(raisedInFrames.empty());
  engine.step();
  EXPECT_EQ(raisedInFrames, (std::vector<uint64_t>{engine.frame()}));
  engine.runFrames(3);
  EXPECT_EQ(raisedInFrames.size(), 1u);
}

// What the network receives: every load of every format carries the one keyword
// "game" and nothing else.
TEST_F(AdapterTest, EveryRequestCarriesTheOneKeyword) {
  for (Fmt f : {Fmt::Banner, Fmt::Native, Fmt::Static, Fmt::Interstitial, Fmt::Rewarded, Fmt::RewardedInterstitial,
                Fmt::AppOpen}) {
    SCOPED_TRACE(fmtName(f));
    const auto ad = script->ad(request(f));  // this format's own load
    ASSERT_TRUE(ad && ad->lastRequest);
    EXPECT_EQ(ad->lastRequest->keywords, Names{"game"});
  }
}

// The stored id changes between two requests. Ids cached at start-up would give both ads the same
// one, a check for empty ids would drop the first request, and trimming would lose the blanks
// around the second.
TEST_F(AdapterTest, UnitIdsAreReadAgainAtEveryRequestAndPassedAsStored) {
  ids->ANDROID_Interstitial = "";
  request(Fmt::Interstitial);
  ids->ANDROID_Interstitial = " changed ";
  request(Fmt::Interstitial);
  auto ads = script->find(AdFormat::Interstitial);
  ASSERT_EQ(ads.size(), 2u);
  EXPECT_EQ(ads[0].unitId, "");
  EXPECT_EQ(ads[1].unitId, " changed ");
}

// ---- banners -------------------------------------------------------------------------------

TEST_F(AdapterTest, ABannerRequestDestroysTheOldBannerAndTellsItsControllerBeforeTheNewOneExists) {
  std::vector<size_t> bannersWhenTold;
  // onCall runs inside the handler call, so the count is what the network holds at that moment: 0
  // banners during the first request, and 1, the old one, during the second.
  ctl(Fmt::Banner).onCall = [&](const std::string& name) {
    if (name == "OnAdDestroyEvent") bannersWhenTold.push_back(script->find(AdFormat::Banner).size());
  };
  const AdId first = request(Fmt::Banner);
  const AdId second = request(Fmt::Banner);
  EXPECT_EQ(bannersWhenTold, (std::vector<size_t>{0, 1}));  // the new object did not exist yet
  // Two calls for two requests: the controller is told even on the first request, when the slot
  // holds no banner to destroy.
  EXPECT_EQ(ctl(Fmt::Banner).names(), (Names{"OnAdDestroyEvent", "OnAdDestroyEvent"}));

  const std::string a = "banner#" + std::to_string(first), b = "banner#" + std::to_string(second);
  Names calls = network->calls();
  // Drops the four start-up calls that the first test lists. Another call added to the start-up
  // must be counted here as well.
  calls.erase(calls.begin(), calls.begin() + 4);  // the start-up
  EXPECT_EQ(calls,
            (Names{a + " create unit-banner", a + " load", a + " destroy", b + " create unit-banner", b + " load"}));
  EXPECT_EQ(adapter->bannerView()->id(), second);
  auto made = script->ad(second);
  EXPECT_EQ(made->placement.size, AdSize::banner());
  EXPECT_EQ(made->placement.position, AdPosition::Top);
}

// Unlike a banner request, this one makes no call on the controller, so the destroy count is what
// shows that the old object was released.
TEST_F(AdapterTest, ANativeBannerIsReplacedSilently) {
  const AdId first = request(Fmt::Native);
  const AdId second = request(Fmt::Native);
  EXPECT_EQ(ctl(Fmt::Native).names(), Names{});
  EXPECT_EQ(script->ad(first)->destroyCount, 1);
  EXPECT_EQ(adapter->nativeBannerView()->id(), second);
  EXPECT_EQ(script->ad(second)->placement.size, AdSize::mediumRectangle());
  EXPECT_EQ(script->ad(second)->placement.position, AdPosition::BottomLeft);
}

struct DestroyRow {
  BannerDisposeType dispose;
  bool force;
  bool keptHidden;  // else destroyed and the slot emptied
};

TEST_F(AdapterTest, BannerDestroysHideOrDestroyByTheDisposeSettingUnlessForced) {
  // Hiding needs both HIDEBANNER and no force. The other three combinations destroy the ad and
  // empty the slot.
  const DestroyRow rows[] = {{BannerDisposeType::HIDEBANNER, false, true},
                             {BannerDisposeType::HIDEBANNER, true, false},
                             {BannerDisposeType::DESTROYBANNER, false, false},
                             {BannerDisposeType::DESTROYBANNER, true, false}};
  for (Fmt f : {Fmt::Banner, Fmt::Native}) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(fmtName(f)) + (row.force ? " forced " : " ") + std::to_string(int(row.dispose)));
      // Both settings get the row's value, so one table serves both formats.
      adapter->bannerDispose = adapter->nativeBannerDispose = row.dispose;
      const AdId id = request(f);
      script->succeedLoad(id);
      // The request and the load make handler calls of their own. They are cleared so that the
      // check below sees just the destroy.
      clearControllers();
      if (f == Fmt::Banner)
        adapter->DestroyBannerAd(row.force);
      else
        adapter->DestroyNativeBannerAd(row.force);

      // Read after the destroy call, so it tells a hidden ad, still in its slot, from a destroyed
      // one, whose slot is empty.
      auto held = f == Fmt::Banner ? adapter->bannerView() : adapter->nativeBannerView();
      auto ad = script->ad(id);
      if (row.keptHidden) {
        ASSERT_TRUE(held);
        EXPECT_EQ(held->id(), id);
        EXPECT_EQ(ad->hideCount, 1);
        EXPECT_FALSE(ad->state.destroyed);
        EXPECT_FALSE(held->isVisible());
      } else {
        EXPECT_FALSE(held);
        EXPECT_EQ(ad->destroyCount, 1);
      }
      // The controller gets the same single call whether the ad was hidden or destroyed, so it
      // cannot tell the two apart from the event.
      EXPECT_EQ(allCalls(), Names{std::string(fmtName(f)) + ":OnAdDestroyEvent"});
      // With the slot empty the controller is still told.
      if (f == Fmt::Banner)
        adapter->DestroyBannerAd(true);
      else
        adapter->DestroyNativeBannerAd(true);
      adapter->DestroyBannerAd(true);
      // The forced destroys above make handler calls as well. They are dropped here, and the next
      // row starts with no hidden ad left in the slot.
      clearControllers();
    }
  }
}

// ---- routing ---------------------------------------------------------------------------------

struct RouteRow {
  Fmt format;
  AdEvent event;
  Names expected;  // on the format's own controller; every other controller hears nothing
};

// Each row brings a fresh ad to the state its event needs, raises the event through the scripted
// network and compares the calls of all controllers. The load events need just a request; the
// others need an ad that has been loaded and shown.
TEST_F(AdapterTest, EachNetworkEventReachesTheHandlerOfItsFormatsController) {
  const std::vector<RouteRow> rows = {
      {Fmt::Banner, AdEvent::Loaded, {"OnAdLoadedEvent"}},
      {Fmt::Banner, AdEvent::FailedToLoad, {"OnAdFailedToLoadEvent"}},
      {Fmt::Banner, AdEvent::Opening, {"OnAdOpeningEvent"}},
      {Fmt::Banner, AdEvent::Closed, {"OnAdClosedEvent"}},
      {Fmt::Native, AdEvent::Loaded, {"OnAdLoadedEvent"}},
      {Fmt::Native, AdEvent::FailedToLoad, {"OnAdFailedToLoadEvent"}},
      {Fmt::Native, AdEvent::Opening, {"OnAdOpeningEvent"}},
      {Fmt::Native, AdEvent::Closed, {"OnAdClosedEvent"}},
      {Fmt::Static, AdEvent::Loaded, {"OnAdLoadedEvent"}},
      {Fmt::Static, AdEvent::FailedToLoad, {"OnAdFailedToLoadEvent"}},
      {Fmt::Static, AdEvent::Opening, {"OnAdOpeningEvent"}},
      {Fmt::Static, AdEvent::Closed, {"OnAdClosedEvent"}},
      {Fmt::Static, AdEvent::FailedToShow, {"OnAdFailedToShowEvent"}},
      {Fmt::Interstitial, AdEvent::Loaded, {"OnAdLoadedEvent"}},
      {Fmt::Interstitial, AdEvent::FailedToLoad, {"OnAdFailedToLoadEvent"}},
      {Fmt::Interstitial, AdEvent::Opening, {"OnAdOpeningEvent"}},
      {Fmt::Interstitial, AdEvent::Closed, {"OnAdClosedEvent"}},
      {Fmt::Interstitial, AdEvent::FailedToShow, {"OnAdFailedToShowEvent"}},
      {Fmt::Rewarded, AdEvent::Loaded, {"OnAdLoadedEvent"}},
      {Fmt::Rewarded, AdEvent::FailedToLoad, {"OnAdFailedToLoadEvent"}},
      {Fmt::Rewarded, AdEvent::Opening, {"OnAdOpeningEvent"}},
      {Fmt::Rewarded, AdEvent::Closed, {"OnAdClosedEvent"}},
      {Fmt::Rewarded, AdEvent::FailedToShow, {"OnAdFailedToShowEvent"}},
      {Fmt::Rewarded, AdEvent::Reward, {"OnUserEarnedReward"}},
      {Fmt::RewardedInterstitial, AdEvent::Loaded, {"OnAdLoadedEvent"}},
      {Fmt::RewardedInterstitial, AdEvent::FailedToLoad, {"OnAdFailedToLoadEvent"}},
      {Fmt::RewardedInterstitial, AdEvent::Opening, {"OnAdOpeningEvent"}},
      {Fmt::RewardedInterstitial, AdEvent::Closed, {"OnAdClosedEvent"}},
      {Fmt::RewardedInterstitial, AdEvent::FailedToShow, {"OnAdFailedToShowEvent"}},
      {Fmt::RewardedInterstitial, AdEvent::Reward, {"OnUserEarnedReward"}},
      {Fmt::RewardedInterstitial, AdEvent::ImpressionRecorded, {}},
      {Fmt::AppOpen, AdEvent::Loaded, {"OnAdLoadedEvent"}},
      {Fmt::AppOpen, AdEvent::FailedToLoad, {"OnAdFailedToLoadEvent"}},
      {Fmt::AppOpen, AdEvent::Opening, {"OnAdOpeningEvent"}},
      {Fmt::AppOpen, AdEvent::Closed, {"OnAdClosedEvent", "OnAdFailedToShowEvent"}},
      {Fmt::AppOpen, AdEvent::FailedToShow, {}},  // the adapter's clean-up only
      {Fmt::AppOpen, AdEvent::ImpressionRecorded, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(fmtName(row.format)) + " " + platform::ads::adEventName(row.event));
    AdId id = 0;
    if (row.event == AdEvent::Loaded || row.event == AdEvent::FailedToLoad) {
      id = request(row.format);
      // A banner request calls OnAdDestroyEvent by itself, which would otherwise stand in front of
      // the expected load event.
      clearControllers();
      if (row.event == AdEvent::Loaded)
        ASSERT_TRUE(script->succeedLoad(id));
      else
        ASSERT_TRUE(script->failLoad(id, AdError{platform::ads::AdErrorCode::NoFill, "no fill"}));
    } else {
      // The expected lists leave out the loading and showing, so this helper has to return with
      // the controllers' records empty.
      id = loadedAndShown(row.format);
      ASSERT_TRUE(script->raise(id, platform::ads::makeSignal(row.event)));
    }
    // allCalls puts the format's name before each call, so the expected names get the same prefix.
    // An event that reaches another format's controller then shows up as a difference.
    Names expected;
    for (auto& n : row.expected) expected.push_back(std::string(fmtName(row.format)) + ":" + n);
    EXPECT_EQ(allCalls(), expected);
    for (auto& r : ctl(row.format).received()) EXPECT_TRUE(r.onMainThread);
    // While an app-open ad is showing, IsAppOpenAdAvailable is false and another cannot be shown.
    // The close makes handler calls too, so it has to come before the clear.
    if (adapter->isShowingAppOpenAd()) script->close(id);  // the next row shows a new one
    clearControllers();
  }
}

TEST_F(AdapterTest, LoadFailuresCarryTheNetworksError) {
  const AdId id = request(Fmt::Rewarded);
  clearControllers();
  script->failLoad(id, AdError{platform::ads::AdErrorCode::NetworkError, "offline"});
  // The size is asserted first because the next line reads element 0, which does not exist if no
  // call came.
  ASSERT_EQ(ctl(Fmt::Rewarded).received().size(), 1u);
  EXPECT_TRUE(ctl(Fmt::Rewarded).received()[0].hadError);
}

// ---- paid reports ------------------------------------------------------------------------------

TEST_F(AdapterTest, PaidImpressionsAreReportedWithTheFormatsText) {
  const std::pair<Fmt, std::string> rows[] = {
      {Fmt::Banner, "BANNER"},     {Fmt::Native, "NATIVE"},
      {Fmt::Static, "STATIC"},     {Fmt::Interstitial, "INTERSTITIAL"},
      {Fmt::Rewarded, "REWARDED"}, {Fmt::RewardedInterstitial, "REWARDED_INTERSTITIAL"},
      {Fmt::AppOpen, "APP_OPEN"}};
  for (const auto& [format, text] : rows) {
    SCOPED_TRACE(text);
    const AdId id = loadedAndShown(format);
    // Loading and showing may write debug lines too. After the clear, the payment's line must be
    // the only one.
    capture->clear();
    ASSERT_TRUE(script->pay(id, AdValue{1000, "USD", PrecisionType::Precise}));
    EXPECT_EQ(debugLines(), Names{"PAID EVENT FUNTION " + text});
    // Part of the work for a payment waits for the next frame, as the revenue event in the next
    // test does. The step finishes it before another format's turn.
    engine.step();
  }
}

// The revenue event names the network of the ad that paid, whatever its slot
// holds by the time the payment arrives: another object, or none at all.
TEST_F(AdapterTest, APaidReportCarriesTheResponseInformationOfTheAdThatPaid) {
  auto paidNetworks = [] {
    std::vector<std::string> networks;
    // The ad network's name is read from the fourth parameter of the event, so this index depends
    // on the order in which the event's parameters are added.
    for (const auto& e : platform::services().analytics->eventLog().events())
      if (e.name == "paid_ad_impressions_new") networks.push_back(std::get<std::string>(e.parameters[3].value));
    return networks;
  };

  // Rewarded: a new load replaced the shown ad in its slot.
  const AdId shown = loadedAndShown(Fmt::Rewarded, On::testThread, ResponseInfo{"r1", "first.Adapter"});
  // The new load takes the slot while the first ad is on screen. The adapter sets the shown ad
  // aside as retired instead of destroying it at once, as it does with one that was not shown.
  const AdId next = request(Fmt::Rewarded);  // the shown ad is still on screen
  script->succeedLoad(next, On::testThread, ResponseInfo{"r2", "second.Adapter"});
  EXPECT_EQ(adapter->retiredAdCount(), 1u);
  // The slot holds the second ad by now. A report that looked the ad up through its slot would
  // name second.Adapter.
  script->pay(shown, AdValue{20000, "EUR", PrecisionType::Estimated});
  engine.step();
  EXPECT_EQ(paidNetworks(), std::vector<std::string>{"first.Adapter"});

  // App-open: a re-request's failed load emptied the slot while the ad was up.
  const AdId open = request(Fmt::AppOpen);
  script->succeedLoad(open, On::testThread, ResponseInfo{"o1", "open.Adapter"});
  adapter->ShowAppOpenAd();
  // The failed load itself leaves the slot alone, so the destroy call on the next line is what
  // empties it.
  script->failLoad(request(Fmt::AppOpen), AdError{});
  adapter->desroyOpenAd();  // what the controller's failed-load step does
  ASSERT_FALSE(adapter->appOpenAd());
  // The slot is empty but the ad is still on screen, so its payment must be accepted and reported
  // with open.Adapter.
  ASSERT_TRUE(script->pay(open, AdValue{30000, "USD", PrecisionType::Precise}));
  engine.step();
  EXPECT_EQ(paidNetworks(), (std::vector<std::string>{"first.Adapter", "open.Adapter"}));

  // The replaced ad still closes through its controller; a reward the network
  // sends after the close still arrives; then it is destroyed.
  script->close(shown);
  engine.step();
  // The close does not destroy the rewarded ad yet. It stays retired for kLateRewardSeconds so
  // that a reward arriving after the close still finds it.
  EXPECT_EQ(adapter->retiredAdCount(), 2u);  // the replaced rewarded ad and the app-open ad still on screen
  ASSERT_TRUE(script->reward(shown, platform::ads::Reward{"coins", 1}));
  // The loaded event belongs to the second ad; the close and the reward come from the first,
  // through the same controller.
  EXPECT_EQ(ctl(Fmt::Rewarded).names(), (Names{"OnAdLoadedEvent", "OnAdClosedEvent", "OnUserEarnedReward"}));
  script->close(open);
  // The extra half second is 4 frames of 0.125 s, which puts the check clearly past the end of the
  // wait. By then the closed app-open ad must be gone as well.
  engine.runSeconds(GoogleAdMobController::kLateRewardSeconds + 0.5);
  EXPECT_EQ(adapter->retiredAdCount(), 0u);
  EXPECT_EQ(script->ad(shown)->destroyCount, 1);
  EXPECT_FALSE(script->reward(shown, platform::ads::Reward{"coins", 1})) << "nothing reaches a destroyed ad";
}

TEST_F(AdapterTest, NoDroppedAdObjectIsLeaked) {
  // Two loads for each format cover both ways an ad is dropped: the first is replaced by the
  // second, and the second goes through a destroy call or with the adapter's root object.
  for (Fmt f : {Fmt::Static, Fmt::Interstitial, Fmt::Rewarded, Fmt::RewardedInterstitial, Fmt::AppOpen, Fmt::Banner,
                Fmt::Native}) {
    script->succeedLoad(request(f));
    script->succeedLoad(request(f));
  }
  // These three slots are emptied by hand. The static, interstitial, banner and native ads stay
  // held, so destroying the root has to release them.
  adapter->desroyRewardAd();
  adapter->desroyRewardIntersitialAd();
  adapter->desroyOpenAd();
  engine.step();
  engine.destroy(root);
  engine.step();
  EXPECT_EQ(network->leakedAdCount(), 0);
}

// ---- full-screen loads and destroys ----------------------------------------------------------------

TEST_F(AdapterTest, ANewFullScreenLoadTreatsTheOldObjectAsItsFormatSays) {
  // The formats differ in whether the controller hears about the replaced ad: static tells it,
  // interstitial and rewarded do not. In all three the old object is destroyed once, since it was
  // loaded but not shown.
  struct Row {
    Fmt format;
    Names handlerCalls;  // on the format's controller, during the second request
  };
  const Row rows[] = {{Fmt::Static, {"OnAdDestroyEvent"}}, {Fmt::Interstitial, {}}, {Fmt::Rewarded, {}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(fmtName(row.format));
    const AdId first = request(row.format);
    script->succeedLoad(first);
    // The first request and its load have made calls already. Clearing them leaves what the second
    // request does.
    clearControllers();
    request(row.format);
    EXPECT_EQ(ctl(row.format).names(), row.handlerCalls);
    EXPECT_EQ(script->ad(first)->destroyCount, 1);  // never left undestroyed
  }
}

// Readiness needs both an object in the slot and the network's loaded flag. A static ad is not
// ready between request and load, nor after its destroy, though the slot is filled. The rewarded
// destroy empties the slot, so its callers must expect a null there.
TEST_F(AdapterTest, ReadinessFollowsTheNetworksLoadedFlagAndTheSlots) {
  const AdId s = request(Fmt::Static);
  EXPECT_FALSE(adapter->isStaticAdReady());
  script->succeedLoad(s);
  EXPECT_TRUE(adapter->isStaticAdReady());
  adapter->DestroyStaticAd();
  EXPECT_FALSE(adapter->isStaticAdReady());
  EXPECT_TRUE(adapter->staticAd());  // the slot keeps the destroyed object until the next load

  const AdId r = request(Fmt::Rewarded);
  script->succeedLoad(r);
  EXPECT_TRUE(adapter->isRewardedAdReady());
  adapter->desroyRewardAd();
  EXPECT_FALSE(adapter->isRewardedAdReady());
  EXPECT_FALSE(adapter->rewardedAd());
}

// The load handler can already read the ad from its slot here. For app-open ads the order is the
// other way round, so a handler cannot rely on this for every format.
TEST_F(AdapterTest, ARewardedInterstitialIsStoredBeforeItsControllerHearsOfTheLoadAndIsReadyUntilShown) {
  std::vector<bool> storedWhenTold;
  ctl(Fmt::RewardedInterstitial).onCall = [&](const std::string& name) {
    if (name == "OnAdLoadedEvent") storedWhenTold.push_back(adapter->rewardedInterstitialAd() != nullptr);
  };
  const AdId id = request(Fmt::RewardedInterstitial);
  EXPECT_FALSE(adapter->isRewardedIntersitialAdReady());  // nothing until the load callback
  script->succeedLoad(id);
  EXPECT_EQ(storedWhenTold, std::vector<bool>{true});
  EXPECT_TRUE(adapter->isRewardedIntersitialAdReady());
  adapter->ShowRewardedInterstitialAd();
  // Shown once, it cannot be shown again: not ready, so the controller loads a new one.
  EXPECT_FALSE(adapter->isRewardedIntersitialAdReady());

  const AdId failed = request(Fmt::RewardedInterstitial);
  script->failLoad(failed, AdError{});
  // The id is still that of the ad already shown, so a filled slot does not mean that a show is
  // possible.
  EXPECT_EQ(adapter->rewardedInterstitialAd()->id(), id);  // a failed load leaves the slot as it was
}

// ---- the static show's wait ----------------------------------------------------------------------

TEST_F(AdapterTest, TheStaticShowWaitsOneRealSecondWithoutHoldingTheFrameAndShowsTheObjectThenInTheSlot) {
  // The second pass stops game time. A wait counted in scaled time would not end there, so both
  // passes together show that real time is used.
  for (float timeScale : {1.0f, 0.0f}) {
    SCOPED_TRACE(timeScale);
    engine.setTimeScale(timeScale);
    const AdId first = request(Fmt::Static);
    script->succeedLoad(first);
    const uint64_t before = engine.frame();
    adapter->ShowStaticAd();  // returns at once
    // One second is 8 frames of 0.125 s. Four run here, three more after the new load still show
    // nothing, and the eighth brings the show.
    engine.runFrames(4);
    EXPECT_EQ(engine.frame(), before + 4);
    const AdId second = request(Fmt::Static);  // a new load during the wait
    script->succeedLoad(second);
    engine.runFrames(3);
    EXPECT_EQ(script->ad(second)->showCount, 0);
    engine.step();  // 8 frames of 0.125 s
    EXPECT_EQ(script->ad(second)->showCount, 1);
    // The slot is read when the wait ends, not when ShowStaticAd is called, so the ad that was
    // loaded at the call is not the one shown.
    EXPECT_EQ(script->ad(first)->showCount, 0);
    script->close(second);  // off screen, or the next show would wait for it
    engine.runFrames(2);
  }
}

TEST_F(AdapterTest, ShowingAnUnloadedStaticOrInterstitialDoesNothingEvenAfterTheWait) {
  for (Fmt f : {Fmt::Static, Fmt::Interstitial}) {
    SCOPED_TRACE(fmtName(f));
    const AdId id = request(f);
    clearControllers();
    if (f == Fmt::Static)
      adapter->ShowStaticAd();
    else
      adapter->ShowInterstitialAd();
    // Readiness is checked before the wait begins: for an ad that is not loaded, no routine is
    // started at all.
    EXPECT_EQ(engine.runningRoutines(), 0u);
    // 20 frames are 2.5 s, well past the static show's one second, so a late show would be seen.
    engine.runFrames(20);
    EXPECT_EQ(script->ad(id)->showCount, 0);
    EXPECT_EQ(allCalls(), Names{});
  }
}

// ---- app-open --------------------------------------------------------------------------------------

struct AppOpenTest : AdapterTest {
  // Declared before the optional that installs it, so it is destroyed after it and the installed
  // clock does not outlive its object.
  engine::ManualLocalClock clock{engine::DateTime{2026, 3, 1, 22, 30, 0}};
  std::optional<engine::ScopedLocalClock> installed;
  void SetUp() override {
    // The clock goes in before the base set-up, so that the adapter's start-up already runs on it.
    // TearDown takes it out in the reverse order, after the adapter's own tear-down.
    installed.emplace(clock);
    AdapterTest::SetUp();
  }
  void TearDown() override {
    AdapterTest::TearDown();
    installed.reset();
  }
};

TEST_F(AppOpenTest, ALoadedAppOpenAdIsAvailableForFourHoursByTheLocalClock) {
  std::vector<bool> storedWhenTold;
  // The handler runs inside the load callback, so the stored flag tells whether the slot was
  // filled at that moment.
  open->onCall = [&](const std::string& name) {
    if (name == "OnAdLoadedEvent") storedWhenTold.push_back(adapter->appOpenAd() != nullptr);
  };
  const engine::DateTime loadedAt = clock.now();
  script->succeedLoad(request(Fmt::AppOpen));
  EXPECT_EQ(storedWhenTold, std::vector<bool>{false});  // told before the object is stored
  // Loaded at 22:30, the ad expires at 02:30 on the next day. The time crosses midnight, so
  // comparing hours without the date would give a wrong answer.
  EXPECT_EQ(adapter->appOpenExpireTime(), loadedAt.addSeconds(4 * 3600));

  // The limit itself is excluded: at 14399 seconds the ad is available, at 14400 it is not.
  const std::pair<int64_t, bool> rows[] = {
      {0, true}, {3600, true}, {4 * 3600 - 1, true}, {4 * 3600, false}, {5 * 3600, false}};
  for (auto [offset, available] : rows) {
    SCOPED_TRACE(offset);
    // No frame runs between the clock change and the check, so availability has to be worked out
    // at each call and not kept from an earlier update.
    clock.set(loadedAt.addSeconds(offset));
    EXPECT_EQ(adapter->IsAppOpenAdAvailable(), available);
  }
  clock.set(loadedAt.addSeconds(5 * 3600));
  adapter->ShowAppOpenAd();  // expired: nothing
  EXPECT_EQ(script->last(AdFormat::AppOpen)->showCount, 0);
}

TEST_F(AppOpenTest, DismissalCleansUpThenTellsTheControllerClosedThenFailedToShow) {
  Names seen;
  // Each call is recorded with the adapter's state at that moment. A filled slot or a set showing
  // flag counts as before the clean-up, so both must be reset before the first handler runs.
  open->onCall = [&](const std::string& name) {
    seen.push_back(name +
                   (adapter->appOpenAd() || adapter->isShowingAppOpenAd() ? " before clean-up" : " after clean-up"));
  };
  const AdId id = request(Fmt::AppOpen);
  script->succeedLoad(id);
  // Drops the loaded event, which came before the show.
  seen.clear();
  adapter->ShowAppOpenAd();
  EXPECT_TRUE(adapter->isShowingAppOpenAd());
  EXPECT_FALSE(adapter->IsAppOpenAdAvailable());  // never while one is showing
  script->close(id);
  // A normal dismissal also calls the failed-to-show handler, so a controller cannot take that
  // call as proof that the ad was not seen.
  EXPECT_EQ(seen, (Names{"OnAdClosedEvent after clean-up", "OnAdFailedToShowEvent after clean-up"}));
  EXPECT_FALSE(adapter->IsAppOpenAdAvailable());
  EXPECT_EQ(script->ad(id)->destroyCount, 1);
}

// The controller hears nothing here, which matches the empty FailedToShow row of the routing
// table. The showing flag must still be reset, or later app-open ads would count as unavailable.
TEST_F(AppOpenTest, AFailureToPresentCleansUpOnly) {
  const AdId id = request(Fmt::AppOpen);
  script->succeedLoad(id);
  adapter->ShowAppOpenAd();
  clearControllers();
  script->failShow(id, AdError{platform::ads::AdErrorCode::ShowFailed, "no window"});
  EXPECT_EQ(allCalls(), Names{});
  EXPECT_FALSE(adapter->isShowingAppOpenAd());
  EXPECT_FALSE(adapter->appOpenAd());
}

TEST_F(AppOpenTest, AFailedLoadKeepsTheHeldAdAndDestroyEmptiesTheSlotWithoutAHandler) {
  const AdId id = request(Fmt::AppOpen);
  script->succeedLoad(id);
  // Neither the new request nor its failure touches the ad already held, so the slot keeps the
  // first id.
  script->failLoad(request(Fmt::AppOpen), AdError{});
  EXPECT_EQ(adapter->appOpenAd()->id(), id);
  clearControllers();
  // Unlike a banner or native destroy, this one does not tell the controller, so a caller that
  // needs to react has to do so itself.
  adapter->desroyOpenAd();
  EXPECT_FALSE(adapter->appOpenAd());
  EXPECT_EQ(allCalls(), Names{});
}

}  // namespace

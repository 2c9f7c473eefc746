// The banner and native-banner controllers on the real ad root, and the
// facade's hiding and revival of both around a full-screen ad.
#include <gtest/gtest.h>

#include "mediation_world.hpp"

namespace {

using namespace mediation;
using T = ZelkAdType;
using ZelkPlugin::BannerDisposeType;

struct BannerTest : MediationWorld {
  // Asks for a banner and has the scripted network answer the load at once, without running a
  // frame. The request must really start: if it is refused, the newest banner ad is an older one
  // or none. The id lets a test open or close that ad later.
  AdId bannerUp() {
    banner().showAd();
    const AdId id = lastAd(T::BANNER)->id;
    script->succeedLoad(id);
    return id;
  }
  AdId nativeUp() {
    native().showAd();
    const AdId id = lastAd(T::NATIVE_BANNER)->id;
    script->succeedLoad(id);
    return id;
  }
};

TEST_F(BannerTest, ASecondShowBeforeTheFirstLoadEndsOnlyLogsTheInProcessRefusal) {
  build();
  banner().showAd();
  banner().showAd();
  // The adapter's forced destroy of the (empty) slot answers inside the
  // request; it does not end the request that is starting.
  EXPECT_EQ(debugLines(), (Lines{"BANNER AD SHOW AD CALL", "Banner AD REQUESTED", "BANNER AD DESTROYED EVENT",
                                 "BANNER AD SHOW AD CALL", "BANNER AD REQUESTED CANCELED ALL READY IN PROCESS"}));
  // The second call must not reach the network. The in-process flag set by the first request is
  // what stops it, and it stays set because no load has been answered yet.
  EXPECT_EQ(loadsOf(T::BANNER), 1);
  EXPECT_TRUE(banner().isAdLoadInProccess);
}

TEST_F(BannerTest, TheOldBannersDestroyCallbackDoesNotEndTheNewRequest) {
  build();
  bannerUp();
  // Set after the banner is up, so that taking it down really destroys it instead of hiding it.
  // The new request then runs while the old banner's destroy event is reported; if that event
  // cleared the in-process flag, the show below would start another load.
  adapter().bannerDispose = BannerDisposeType::DESTROYBANNER;
  banner().destoryAd();  // destroyed for good: the next request loads anew
  banner().showAd();
  EXPECT_TRUE(banner().isAdLoadInProccess);
  // Marks the end of the log so that only the lines of the next call are compared.
  const size_t from = debugLines().size();
  banner().showAd();
  EXPECT_EQ(linesSince(from), (Lines{"BANNER AD SHOW AD CALL", "BANNER AD REQUESTED CANCELED ALL READY IN PROCESS"}));
}

TEST_F(BannerTest, AShowWhileALoadedBannerIsUpOnlyLogs) {
  build();
  bannerUp();
  EXPECT_TRUE(banner().isBannerShowing);
  // The analytics line is missing right after the load and present one frame later, so a check
  // made in the same frame would not see it.
  EXPECT_EQ(adsAnalysis(), Lines{});
  step();
  EXPECT_EQ(adsAnalysis(), Lines{"BANNER"});
  const size_t from = debugLines().size();
  banner().showAd();
  EXPECT_EQ(linesSince(from), (Lines{"BANNER AD SHOW AD CALL", "BANNER AD ALL READY SHOWING"}));
  EXPECT_EQ(loadsOf(T::BANNER), 1);
}

TEST_F(BannerTest, UnderTheHideSettingADestroyedBannerComesBackWithoutANewLoad) {
  build();
  const AdId id = bannerUp();
  banner().destoryAd();
  EXPECT_TRUE(lastAd(T::BANNER)->state.hidden);
  EXPECT_FALSE(banner().isBannerShowing);
  banner().showAd();
  // The same id and a load count still at 1 show that the hidden banner itself came back, not a
  // new one.
  EXPECT_EQ(lastAd(T::BANNER)->id, id);
  EXPECT_FALSE(lastAd(T::BANNER)->state.hidden);
  EXPECT_EQ(loadsOf(T::BANNER), 1);
  // Re-showing starts no load, so no success is reported here to mark the banner as showing. It
  // counts as in process, and the next show call is turned away for that reason.
  EXPECT_TRUE(banner().isAdLoadInProccess);
  EXPECT_FALSE(banner().isBannerShowing);
  const size_t from = debugLines().size();
  banner().showAd();
  EXPECT_EQ(linesSince(from), (Lines{"BANNER AD SHOW AD CALL", "BANNER AD REQUESTED CANCELED ALL READY IN PROCESS"}));
}

struct LimitRow {
  const char* name;
  bool online;
  Lines lines;
  // The count starts at 5 in both rows. Online it is reset to 0 and the request goes out; offline
  // the cancelled request is reported as one more failure, giving 6.
  int failuresAfter;
  int loads;
};

TEST_F(BannerTest, AtFiveFailuresTheBannerAsksForTheInternet) {
  const LimitRow rows[] = {
      {"online",
       true,
       {"BANNER AD SHOW AD CALL", "BANNER AD LIMIT RESET INTERNET FOUND", "Banner AD REQUESTED",
        "BANNER AD DESTROYED EVENT"},
       0,
       1},
      {"offline",
       false,
       {"BANNER AD SHOW AD CALL", "BANNER AD LIMIT REACHED REQUEST CANCELED", "BANNER AD FAILED TO LOAD EVENT ",
        "BANNER AD DESTROYED EVENT"},
       6,
       0},
  };
  build();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Both rows share one ad root, so the banner and the in-process flag left by the row before
    // are cleared first. Otherwise the second show would be refused before it reached the failure
    // limit.
    adapter().DestroyBannerAd(true);
    banner().isAdLoadInProccess = false;
    banner().numberOfFaledAttempts = 5;
    platform::Reachability::set(row.online ? platform::NetworkReachability::ReachableViaLocalAreaNetwork
                                           : platform::NetworkReachability::NotReachable);
    // Read after the reset above, so the row is judged only on the loads and lines of its own show
    // call.
    const int loadsBefore = loadsOf(T::BANNER);
    const size_t from = debugLines().size();
    banner().showAd();
    EXPECT_EQ(linesSince(from), row.lines);
    EXPECT_EQ(banner().numberOfFaledAttempts, row.failuresAfter);
    EXPECT_EQ(loadsOf(T::BANNER) - loadsBefore, row.loads);
  }
}

TEST_F(BannerTest, TheNativeBannerIsCancelledOfflineWhateverTheCount) {
  build();
  platform::Reachability::set(platform::NetworkReachability::NotReachable);
  native().showAd();
  EXPECT_EQ(countOf("NATIVE BANNER AD LIMIT REACHED REQUEST CANCELD"), 1u);
  // The count was 0 and the request was still cancelled: the native banner checks the connection
  // on each of these calls, where the banner asks only at the limit. The cancellation counts as
  // one failure, and the next show with a connection brings it back to 0.
  EXPECT_EQ(native().numberOfFaledAttempts, 1);
  EXPECT_EQ(loadsOf(T::NATIVE_BANNER), 0);
  platform::Reachability::set(platform::NetworkReachability::ReachableViaCarrierDataNetwork);
  native().showAd();
  EXPECT_EQ(native().numberOfFaledAttempts, 0);
  EXPECT_EQ(loadsOf(T::NATIVE_BANNER), 1);
}

TEST_F(BannerTest, AFailedNativeBannerIsLoadedAnewNotReShownUnderTheHideSetting) {
  build();
  ASSERT_EQ(adapter().nativeBannerDispose, BannerDisposeType::HIDEBANNER);
  native().showAd();
  const AdId failed = lastAd(T::NATIVE_BANNER)->id;
  script->failLoad(failed, {platform::ads::AdErrorCode::NoFill, "no fill"});
  // A failed load leaves no view, so the hide setting has nothing to bring back and the next show
  // has to load again under a new id.
  EXPECT_EQ(adapter().nativeBannerView(), nullptr);
  native().showAd();
  EXPECT_NE(lastAd(T::NATIVE_BANNER)->id, failed);
  EXPECT_EQ(loadsOf(T::NATIVE_BANNER), 2);
}

TEST_F(BannerTest, TappingEitherBannerSetsTheAppOpenSkipAndAClosedOverlayOnlyRaisesTheBannersFlag) {
  build();
  const AdId b = bannerUp();
  const AdId n = nativeUp();
  script->open(b);
  EXPECT_TRUE(facade->shouldSkipOpenAd);
  facade->shouldSkipOpenAd = false;
  script->open(n);
  EXPECT_TRUE(facade->shouldSkipOpenAd);

  // Both flags are lowered by hand so that a raised one can only come from the close events that
  // follow.
  banner().isBannerShowing = false;
  native().isNativeBannerShowing = false;
  script->close(b);
  script->close(n);
  EXPECT_TRUE(banner().isBannerShowing);
  EXPECT_FALSE(native().isNativeBannerShowing);
}

// ---- hiding around a full-screen ad, and revival --------------------------------------------

struct ReviveRow {
  const char* name;
  bool bannerUp;
  bool nativeUp;
  bool bannerLoadingOnly;  // the banner's load is still in progress (counts as up)
  bool gameHidesBanner;    // an ordinary hide while the ad is up
  // By then the banners are already hidden. If the second call took its notes afresh it would
  // record them as not up, and they would not come back.
  bool secondShowWhileUp;  // another full-screen show call while the ad is up
  bool bannerRevived;
  bool nativeRevived;
};

TEST_F(BannerTest, BannersUpBeforeAFullScreenAdAreHiddenAndComeBackWhenItClosesUnlessTheGameHidThem) {
  const ReviveRow rows[] = {
      {"both up", true, true, false, false, false, true, true},
      {"banner only", true, false, false, false, false, true, false},
      {"banner still loading", true, false, true, false, false, true, false},
      {"hidden by the game meanwhile", true, true, false, true, false, false, true},
      {"a second show call while the ad is up", true, true, false, false, true, true, true},
      {"none up", false, false, false, false, false, false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row needs its own ad root; the one from the row before is destroyed and a frame run
    // before the new one is built.
    if (facade) {
      engine.destroy(root);
      engine.step();
    }
    build();
    if (row.bannerUp) {
      if (row.bannerLoadingOnly)
        banner().showAd();
      else
        bannerUp();
    }
    if (row.nativeUp) nativeUp();
    loadNow(T::INTERSITIAL);
    facade->showIntersiialAd(true);
    const AdId ad = runUntilShown(T::INTERSITIAL);
    // The id is 0 when no ad came up; stopping here keeps the rest of the row from closing an ad
    // that does not exist.
    ASSERT_NE(ad, 0u);
    // The facade notes what was up before hiding it, and these notes decide what is revived on
    // closing. A banner still loading is noted as up too.
    EXPECT_EQ(facade->wasBannerShowing, row.bannerUp);
    EXPECT_EQ(facade->wasNativeBannerShowing, row.nativeUp);
    if (row.bannerUp && !row.bannerLoadingOnly) {
      EXPECT_TRUE(lastAd(T::BANNER)->state.hidden);
    }
    if (row.nativeUp) {
      EXPECT_TRUE(lastAd(T::NATIVE_BANNER)->state.hidden);
    }
    EXPECT_FALSE(banner().isBannerShowing);
    EXPECT_FALSE(native().isNativeBannerShowing);

    // Hiding through the facade while the ad is up withdraws the banner's note only, so the native
    // banner still comes back.
    if (row.gameHidesBanner) facade->destroyBannerAd();
    if (row.secondShowWhileUp) {
      facade->showIntersiialAd(true);
      steps(4);
    }
    // Counted just before closing, so the differences below hold only the show calls made by the
    // revival: one for each banner noted, none for the others.
    const size_t shownBefore = countOf("BANNER AD SHOW AD CALL");
    const size_t nativeBefore = countOf("NATIVE BANNER AD SHOW CALL");
    script->close(ad);
    steps(2);
    EXPECT_EQ(countOf("BANNER AD SHOW AD CALL") - shownBefore, row.bannerRevived ? 1u : 0u);
    EXPECT_EQ(countOf("NATIVE BANNER AD SHOW CALL") - nativeBefore, row.nativeRevived ? 1u : 0u);
    if (row.bannerRevived && !row.bannerLoadingOnly) {
      EXPECT_FALSE(lastAd(T::BANNER)->state.hidden);
    }
    if (row.nativeRevived) {
      EXPECT_FALSE(lastAd(T::NATIVE_BANNER)->state.hidden);
    }
    // The notes are used up by the revival; left set, they would bring the banners back again
    // after a later ad.
    EXPECT_FALSE(facade->wasBannerShowing);
    EXPECT_FALSE(facade->wasNativeBannerShowing);
  }
}

TEST_F(BannerTest, ANoteLeftWhenTheChainEndsWithNothingShownIsRevivedByTheNextAdThatCloses) {
  build();
  bannerUp();
  facade->showRewardedAd(true);  // nothing loaded anywhere, no house ad
  // Gives the facade enough frames to try its fallbacks and run out of them. No ad closes, so
  // nothing triggers the revival and the banner stays hidden with its note set.
  steps(12);
  EXPECT_TRUE(lastAd(T::BANNER)->state.hidden);
  EXPECT_TRUE(facade->wasBannerShowing);
  loadNow(T::INTERSITIAL);
  // This show must add to the earlier note, not replace it: the banner is not showing at this
  // moment, and a fresh reading would lose it.
  facade->showIntersiialAd(true);  // the banner is already hidden now
  const AdId ad = runUntilShown(T::INTERSITIAL);
  script->close(ad);
  steps(2);
  EXPECT_FALSE(lastAd(T::BANNER)->state.hidden);
}

}  // namespace

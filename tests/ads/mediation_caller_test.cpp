// AdsCaller, the scene ad trigger: what it asks the facade for and when, in
// real time, as its object is shown, hidden and destroyed.
#include <gtest/gtest.h>

#include "ads/AdsCaller.hpp"
#include "ads/InAppLoadingMenu.hpp"
#include "mediation_world.hpp"

namespace {

using namespace mediation;
using T = ZelkAdType;

const char* kStaticAsked = "STATIC AD WAS NOT READY ON SHOW CALL REQUESTING STATIC";
const char* kInterstitialAsked = "INTERSITIAL AD WAS NOT READY ON SHOW CALL REQUESTING INTERSITIAL";

struct CallerTest : MediationWorld {
  engine::GameObject* panel = nullptr;
  void SetUp() override {
    MediationWorld::SetUp();
    engine::GameObject* loading = engine.createTemplate("Loading");
    loading->addComponent<InAppLoadingMenu>();
    rootConfig.loadingMenuUI = loading;
  }
  // A hidden panel carrying an AdsCaller set up by `init`.
  AdsCaller* makePanel(std::function<void(AdsCaller&)> init) {
    panel = engine.createObject("Panel");
    panel->setActive(false);
    return panel->addComponentWith<AdsCaller>([&](AdsCaller& c) { init(c); });
  }
  // Shows the panel between frames; returns the frame it was shown after.
  uint64_t show() {
    forgetLines();
    panel->setActive(true);
    collect(0);
    return engine.frame();
  }
  size_t loadingScreens() const { return engine.findObjectsOfType<InAppLoadingMenu>().size(); }
};

// The facade's static show runs one frame after the trigger asks, the
// controller's work one more: the "not ready" line is written two frames
// after the request.
TEST_F(CallerTest, AStaticAdIsRequestedOnePointFourRealSecondsAfterThePanelIsShownWithADelayOfOne) {
  build();
  makePanel([](AdsCaller& c) {
    c.staticAd = true;
    c.initialDelay = 1;
  });
  const uint64_t shown = show();
  EXPECT_EQ(loadingScreens(), 1u);  // replaced at once
  engine.setTimeScale(0);           // a paused game: the waits are in real time
  steps(40);
  EXPECT_EQ(frameOf(kStaticAsked), shown + 28 + 2);  // 0.1 + 1 + 0.3 s = 28 frames
  EXPECT_EQ(facade->currentFullScreenAd, T::STATIC);
}

TEST_F(CallerTest, InterstitialAndSequenceFlagsMakeTwoInterstitialRequestsPointThreeSecondsApart) {
  build();
  makePanel([](AdsCaller& c) {
    c.intersitialAd = true;
    c.sequenceAd = true;
  });
  const uint64_t shown = show();
  steps(30);
  std::vector<uint64_t> frames;
  for (auto& t : timed)
    if (t.line == kInterstitialAsked) frames.push_back(t.frame);
  // 0.4 s and 0.7 s, plus the one frame a pause of initialDelay 0 still takes.
  EXPECT_EQ(frames, (std::vector<uint64_t>{shown + 8 + 1 + 2, shown + 14 + 1 + 2}));
}

TEST_F(CallerTest, HidingThePanelAfterPointZeroFiveSecondsRequestsNothingButTheLoadingScreenWasReplaced) {
  build();
  makePanel([](AdsCaller& c) {
    c.staticAd = true;
    c.intersitialAd = true;
    c.shouldShowBannerAds = true;
  });
  show();
  EXPECT_EQ(loadingScreens(), 1u);
  step();  // 0.05 s
  panel->setActive(false);
  facade->currentFullScreenAd = T::REWARDED;
  steps(60);
  EXPECT_EQ(countOf(kStaticAsked), 0u);
  EXPECT_EQ(countOf(kInterstitialAsked), 0u);
  EXPECT_EQ(countOf("BANNER AD SHOW AD CALL"), 0u);
  EXPECT_EQ(facade->currentFullScreenAd, T::REWARDED);
  EXPECT_EQ(loadingScreens(), 1u);
}

TEST_F(CallerTest, BannersAreShownAfterTheirPausesAndTakenDownWhenThePanelIsHidden) {
  build();
  makePanel([](AdsCaller& c) {
    c.shouldShowBannerAds = true;
    c.shouldShowNativeAds = true;
    c.shouldHideBannerAds = true;
    c.shouldHideNativeAds = true;
  });
  const uint64_t shown = show();
  steps(20);
  // 0.1 + 0.2 s, plus the frame of the zero initial pause; then 0.2 s more.
  EXPECT_EQ(frameOf("BANNER AD SHOW AD CALL"), shown + 6 + 1);
  EXPECT_EQ(frameOf("NATIVE BANNER AD SHOW CALL"), shown + 10 + 1);
  EXPECT_EQ(adsOf(T::BANNER).size(), 1u);
  EXPECT_EQ(adsOf(T::NATIVE_BANNER).size(), 1u);
  EXPECT_EQ(loadingScreens(), 0u);  // no full-screen flag: the loading screen is left alone
  panel->setActive(false);
  EXPECT_EQ(countOf("BANNER AD DESTROY CALL"), 1u);
  EXPECT_EQ(countOf("NATIVE BANNER AD DESTROY CALL"), 1u);
}

TEST_F(CallerTest, HideFlagsTakeBannersDownAtOnceAndAgainAfterTheDelay) {
  build();
  makePanel([](AdsCaller& c) {
    c.hideAllBanner = true;
    c.initialDelay = 0.5f;
  });
  const uint64_t shown = show();
  EXPECT_EQ(countOf("BANNER AD DESTROY CALL"), 1u);
  EXPECT_EQ(countOf("NATIVE BANNER AD DESTROY CALL"), 1u);
  steps(20);
  EXPECT_EQ(countOf("BANNER AD DESTROY CALL"), 2u);
  std::vector<uint64_t> frames;
  for (auto& t : timed)
    if (t.line == "BANNER AD DESTROY CALL") frames.push_back(t.frame);
  EXPECT_EQ(frames.back(), shown + 12);  // 0.1 + 0.5 s
}

TEST_F(CallerTest, DestroyingThePanelTakesTheBannersDownAndStopsTheRoutine) {
  build();
  makePanel([](AdsCaller& c) {
    c.shouldHideBannerAds = true;
    c.staticAd = true;
  });
  show();
  engine.destroy(panel);
  step();
  // Disabled, then destroyed: each takes the banner down.
  EXPECT_EQ(countOf("BANNER AD DESTROY CALL"), 2u);
  steps(40);
  EXPECT_EQ(countOf(kStaticAsked), 0u);
}

TEST_F(CallerTest, AShowingAfterAHidingStartsAgainFromTheFirstPause) {
  build();
  makePanel([](AdsCaller& c) { c.staticAd = true; });
  show();
  steps(5);  // 0.25 s of the 0.4 s
  panel->setActive(false);
  const uint64_t again = show();
  steps(20);
  EXPECT_EQ(countOf(kStaticAsked), 1u);
  EXPECT_EQ(frameOf(kStaticAsked), again + 8 + 1 + 2);
}

TEST_F(CallerTest, WithoutAFacadeNothingIsShownOrHiddenAndNothingIsLogged) {
  makePanel([](AdsCaller& c) {
    c.hideAllBanner = true;
    c.shouldShowBannerAds = true;
    c.shouldHideBannerAds = true;
    c.staticAd = true;
    c.intersitialAd = true;
    c.sequenceAd = true;
  });
  show();
  steps(40);
  panel->setActive(false);
  engine.destroy(panel);
  step();
  EXPECT_EQ(debugLines(), Lines{});
  for (auto& line : capture->lines()) EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;
}

}  // namespace

// A network full-screen ad over the window holds the game's frames: level 7 lost, the
// skip through a rewarded ad; the next level is set up only after the ad closes, and
// the reward screen says what the reward paid.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/runtime.hpp"
#include "engine/prefs.hpp"
#include "frontend/window/ad_overlay.hpp"
#include "frontend/window/covered_step.hpp"
#include "game/GameController.hpp"

namespace frontend {
namespace {

TEST(AdCover, ASkipThroughARewardedAdWaitsForTheAdToCloseAndTheLevelTimerStandsStill) {
  const auto dir = std::filesystem::temp_directory_path() / ("skyreach-adcover-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  app::RunOptions o;
  o.dataDir = dir.string();
  o.headless = false;
  o.fixedStepInWindow = true;
  o.adFill = 1.0;
  {
    app::Runtime rt(o);
    rt.start();
    AdOverlay ads;
    ads.setNetwork(rt.simulatedNetwork());
    ads.setRewardWords(levelSkipRewardWords);
    auto* sim = rt.simulatedNetwork();
    auto& e = rt.engine();
    // The window's step: held while an ad covers, the network's clock moving on.
    int held = 0;
    auto frame = [&] {
      ads.update();
      if (!stepUnlessCovered(
              ads, true, [&] { rt.step(); },
              [&](double s) {
                sim->advance(static_cast<int64_t>(s * 1000));
                ++held;
              },
              1.0 / 60))
        return;
    };
    auto until = [&](const std::function<bool()>& done, int limit) {
      for (int i = 0; i < limit && !done(); ++i) frame();
      return done();
    };
    ASSERT_TRUE(until([&] { return e.activeScene() == "MainMenu"; }, 600));
    // Ads load in the background; level 7 set up, then lost.
    rt.prefs().setInt("CLevel", 7);
    e.loadScene("1");
    ASSERT_TRUE(until(
        [&] {
          auto* gc = GameController::Instance.get();
          return gc && gc->ISstart;
        },
        600));
    for (int i = 0; i < 600; ++i) frame();  // the rewarded ad has time to load
    GameController* gc = GameController::Instance.get();
    gc->GameOver();
    ASSERT_TRUE(until([&] { return gc->GameOverUI->activeInHierarchy(); }, 300));
    // Any interstitial the failed panel brings is closed as a player would.
    for (int i = 0; i < 300; ++i) {
      frame();
      if (ads.closableFullScreen()) ads.act("AdClose");
    }
    ASSERT_FALSE(ads.fullScreenUp());
    engine::clickAsPointer(*engine::buttonsNamed(e, "OnSkipLevel").at(0));
    ASSERT_TRUE(until([&] { return ads.fullScreenUp(); }, 600)) << "the rewarded ad (or its fallback) shows";
    const uint64_t coveredAt = e.frame();
    const float timeLeft = gc->time;
    // The reward is earned behind the ad; the game neither pays it nor moves on.
    held = 0;
    for (int i = 0; i < 60 * 7; ++i) frame();
    EXPECT_EQ(e.frame(), coveredAt) << "no game frame ran under the ad";
    EXPECT_EQ(held, 60 * 7);
    EXPECT_EQ(gc->time, timeLeft);
    EXPECT_EQ(rt.prefs().getInt("CLevel"), 7) << "the skip waits for the ad to close";
    EXPECT_TRUE(gc->GameOverUI->activeInHierarchy());
    EXPECT_EQ(ads.rewardLine(), "Reward granted: a skip to the next level");
    // Had the game run on (a scripted replay does), the skip would be paid and level 8
    // under way behind the ad: the words stay those read when the ad came up.
    held = 0;
    for (int i = 0; i < 120; ++i) {
      ads.update();
      rt.step();
    }
    EXPECT_EQ(rt.prefs().getInt("CLevel"), 8);
    EXPECT_EQ(ads.rewardLine(), "Reward granted: a skip to the next level");
    ASSERT_TRUE(ads.act("AdClose"));
    ASSERT_TRUE(until(
        [&] {
          auto* next = GameController::Instance.get();
          return next && next->ISstart && next->CurrentLevel == 8;
        },
        600))
        << "closed: level 8 is set up";
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace frontend

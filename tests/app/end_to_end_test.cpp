// One event from end to end, through the real scenes and the real ad root on
// a scripted ad network: the time runs out in level 7, the level-failed panel
// comes up, the player skips the level through a rewarded ad, and level 8 is
// set up.
#include <iostream>
#include "ads/AdController.hpp"
#include "ads/ZelkRewardController.hpp"
#include "ads/ZelkRewardIntersitialController.hpp"
#include "app/input_script.hpp"
#include "app/runtime.hpp"
#include "app_fixture.hpp"
#include "engine/data_dir.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "engine/ui.hpp"
#include "game/GameController.hpp"
#include "platform/adnet/network.hpp"
#include "platform/adnet/scripted_network.hpp"
#include "platform/services.hpp"
#include "shared/PrefsKeys.hpp"

namespace {

using platform::ads::AdFormat;

struct SkipCase {
  const char* name;
  bool rewardedFills;         // false: nothing loaded, the chain falls to the rewarded interstitial
  AdFormat shown;             // the format whose ad the player watches
  const char* revenueString;  // the paid impression is counted under this format
};

class EndToEnd : public AppRun, public ::testing::WithParamInterface<SkipCase> {
 protected:
  std::shared_ptr<platform::ads::ScriptedNetwork> net = std::make_shared<platform::ads::ScriptedNetwork>();

  // Answers every pending load: everything fills but the rewarded ad, which
  // fills as the case says.
  void answerLoads(bool rewardedFills) {
    for (auto& ad : net->ads()) {
      if (ad.released || !ad.state.loadPending) continue;
      bool fill = ad.format != AdFormat::Rewarded || rewardedFills;
      if (fill)
        net->succeedLoad(ad.id);
      else
        net->failLoad(ad.id, {3, "No fill."});
    }
  }

  void frames(app::Runtime& rt, int n, bool rewardedFills) {
    for (int i = 0; i < n; ++i) {
      answerLoads(rewardedFills);
      rt.step();
    }
  }

  bool click(app::Runtime& rt, const std::string& name) {
    app::ScriptAction a;
    a.kind = app::ScriptAction::Kind::Click;
    a.name = name;
    auto why = app::performAction(rt.engine(), a);
    EXPECT_FALSE(why) << *why;
    return !why;
  }

  int countEvents(const std::string& name, const std::string& param, const std::string& value) {
    int n = 0;
    for (auto& e : events())
      if (e.service == "firebase" && e.name == name)
        for (auto& p : e.parameters)
          if (p.name == param && std::get<std::string>(p.value) == value) ++n;
    return n;
  }
};

TEST_P(EndToEnd, TimeRunsOutInLevelSevenAndARewardedAdSkipsToLevelEight) {
  const SkipCase& c = GetParam();
  auto options = this->options();
  options.adBackend = net;
  app::Runtime rt(options);
  ASSERT_TRUE(rt.ok()) << rt.error();
  rt.prefs().setInt(prefs_keys::CLevel, 7);
  rt.prefs().setInt(prefs_keys::LevelRequested, 6);
  rt.start();
  net->completeInitialization();
  frames(rt, 30, c.rewardedFills);
  rt.engine().loadScene("1");
  frames(rt, 2, c.rewardedFills);
  auto* gc = GameController::Instance.get();
  ASSERT_NE(gc, nullptr);
  ASSERT_EQ(gc->CurrentLevel, 7);
  ASSERT_TRUE(gc->IsTime && gc->ISstart);

  // 1. The time runs out: the level ends, GameOver comes 2 s (120 frames) later.
  int guard = 0;
  while (!gc->IsEnd && guard++ < 60 * 200) frames(rt, 1, c.rewardedFills);
  ASSERT_TRUE(gc->IsEnd);
  EXPECT_FALSE(gc->isGameOverCalled);
  frames(rt, 119, c.rewardedFills);
  EXPECT_FALSE(gc->isGameOverCalled);
  frames(rt, 1, c.rewardedFills);
  ASSERT_TRUE(gc->isGameOverCalled);
  // 2. Its events, and the level-failed panel with the header.
  frames(rt, 5, c.rewardedFills);
  EXPECT_EQ(countEvents("LEVEL", "LEVEL_END", "7"), 1);
  EXPECT_EQ(countEvents("LEVEL", "LEVEL_FAILED", "7"), 1);
  EXPECT_TRUE(gc->GameOverUI->activeInHierarchy());
  EXPECT_TRUE(gc->headerPanel->activeInHierarchy());

  // The panel's interstitial comes first (its loading screen, then the ad,
  // or a house ad when none is ready): the player watches it and closes it.
  for (int i = 0; i < 60 * 8; ++i) {
    frames(rt, 1, c.rewardedFills);
    for (auto& ad : net->ads())
      if (ad.state.presenting) {
        net->open(ad.id);
        net->close(ad.id);
      }
    for (auto* b : engine::buttonsNamed(rt.engine(), "onCloseClick"))
      if (b->isActiveAndEnabled() && b->interactable) engine::clickAsPointer(*b);
  }
  EXPECT_EQ(rt.engine().timeScale(), 1.0f);

  // 3. The skip button: the click is reported and the facade shows the rewarded road.
  // Both rewarded formats are asked for here, the rewarded one filling or
  // not as the case says. (On this scripted network the facade's start-up
  // sequence does not get past its app-open step, whose load never reaches
  // the network; the skip is what this test is about.)
  auto* facade = ZelkPlugin::AdController::instance();
  ASSERT_NE(facade, nullptr);
  facade->rewardController->requestAd();
  facade->rewardIntersitialController->requestAd();
  frames(rt, 10, c.rewardedFills);
  if (facade->rewardController->isAdLoaded() != c.rewardedFills)
    for (auto& ad : net->ads())
      std::cerr << platform::ads::adFormatName(ad.format) << "#" << ad.id << " loads " << ad.loadCount << " pending "
                << ad.state.loadPending << " loaded " << ad.state.loaded << " released " << ad.released << " destroyed "
                << ad.state.destroyed << "\n";
  ASSERT_EQ(facade->rewardController->isAdLoaded(), c.rewardedFills);
  ASSERT_TRUE(facade->rewardIntersitialController->isAdLoaded());
  ASSERT_TRUE(click(rt, "OnSkipLevel"));
  frames(rt, 90, c.rewardedFills);  // loading screen, banners down, the show
  EXPECT_EQ(countEvents("REWARD_AD", "REWARD_AD_CLICKED", "SKIP_LEVEL"), 1);
  std::optional<platform::ads::ScriptedAd> shown;
  for (auto& ad : net->ads())
    if (ad.state.presenting) shown = ad;
  if (!shown || shown->format != c.shown) {
    auto calls = platform::services().adNetwork->calls();
    for (size_t i = calls.size() > 40 ? calls.size() - 40 : 0; i < calls.size(); ++i) std::cerr << calls[i] << "\n";
  }
  ASSERT_TRUE(shown) << "no ad is on screen";
  ASSERT_EQ(shown->format, c.shown) << platform::ads::adFormatName(shown->format) << " is on screen";

  // 4-6. The network pays and rewards on its own thread, then the ad closes.
  net->open(shown->id, platform::ads::On::networkThread);
  net->pay(shown->id, {4000, "USD", platform::ads::PrecisionType::Precise}, platform::ads::On::networkThread);
  net->reward(shown->id, {"coins", 1}, platform::ads::On::networkThread);
  net->close(shown->id, platform::ads::On::networkThread);
  frames(rt, 10, c.rewardedFills);

  EXPECT_EQ(countEvents("REWARD_AD", "REWARD_AD_AWARDED", "SKIP_LEVEL"), 1);
  // "LevelRequested" was raised to 7 and flushed: another reader sees it now.
  auto onDisk = engine::Prefs::open(engine::prefsFilePath(dir));
  EXPECT_EQ(onDisk->getInt(prefs_keys::LevelRequested), 7);
  EXPECT_EQ(rt.prefs().getInt(prefs_keys::CLevel), 8);
  // 7. The new game scene sets up level 8.
  auto* next = GameController::Instance.get();
  ASSERT_NE(next, nullptr);
  EXPECT_NE(next, gc);
  EXPECT_EQ(next->CurrentLevel, 8);
  EXPECT_EQ(countEvents("LEVEL", "LEVEL_START", "8"), 1);
  // The paid impression went into that format's revenue total (0.004: below the 0.01 that is reported).
  EXPECT_EQ(rt.prefs().getString(prefs_keys::revenueKey(c.revenueString), "0"), "0.004");

  // A second reward after the close pays nothing more.
  net->reward(shown->id, {"coins", 1}, platform::ads::On::networkThread);
  frames(rt, 10, c.rewardedFills);
  EXPECT_EQ(countEvents("REWARD_AD", "REWARD_AD_AWARDED", "SKIP_LEVEL"), 1);
  EXPECT_EQ(rt.prefs().getInt(prefs_keys::CLevel), 8);
}

INSTANTIATE_TEST_SUITE_P(Skip, EndToEnd,
                         ::testing::Values(SkipCase{"RewardedLoaded", true, AdFormat::Rewarded, "REWARDED"},
                                           SkipCase{"NothingLoadedFallsToRewardedInterstitial", false,
                                                    AdFormat::RewardedInterstitial, "REWARDED_INTERSTITIAL"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

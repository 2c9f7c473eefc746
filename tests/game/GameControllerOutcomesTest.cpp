// Level outcomes and navigation, and the game's analytics events through the real controller.
#include "GameSceneFixture.hpp"
#include "engine/log.hpp"
#include "game/ShotTally.hpp"
#include "kit/feedback.hpp"

namespace {
// Returns the events from index `from` on. It takes the list by value so that both iterators
// belong to the same vector; `from` must not exceed its size, and equal to it gives an empty list.
std::vector<std::string> levelEventsAfter(std::vector<std::string> all, size_t from) {
  return {all.begin() + static_cast<long>(from), all.end()};
}
}  // namespace

TEST_F(GameSceneTest, FirstOutcomeWinsAndASecondIsIgnoredWhole) {
  auto& c = play(4);
  e.step();
  c.GameOver();
  // Name-only events need three passes to come out, so these frames put all that GameOver sends
  // into the count taken next. The same wait after GameComplete gives a wrongly sent event time to
  // show.
  e.runFrames(3);
  size_t events = firebaseOrEngineEvents().size();
  int coins = e.prefs().getInt(prefs_keys::Reward_Coins);
  c.GameComplete();
  e.runFrames(3);
  EXPECT_EQ(firebaseOrEngineEvents().size(), events);
  EXPECT_EQ(e.prefs().getInt(prefs_keys::Reward_Coins), coins);
  EXPECT_FALSE(shown(c.GameCompleteUI));
  EXPECT_EQ(music->clip->name, "gameover");
  EXPECT_TRUE(shown(c.GameOverUI));
  EXPECT_TRUE(shown(c.headerPanel));
  EXPECT_FALSE(shown(c.COntrols));
  EXPECT_FALSE(c.gun->gameObject().activeSelf());
  EXPECT_TRUE(e.findAllWithTag("Enemy").empty()) << "every dragon hidden";
}

// The same level is completed twice and pays both times: 120 becomes 170, then 220. The header is
// read without a step in between, so GameComplete itself must refresh it.
TEST_F(GameSceneTest, EveryCompletionPaysFiftyCoinsAndRefreshesTheHeader) {
  e.prefs().setInt(prefs_keys::Reward_Coins, 120);
  for (int round = 1; round <= 2; ++round) {
    auto& c = play(5);
    c.GameComplete();
    EXPECT_EQ(e.prefs().getInt(prefs_keys::Reward_Coins), 120 + 50 * round);
    EXPECT_EQ(obj("headerCoinText")->getComponent<engine::Text>()->text, std::to_string(120 + 50 * round));
    EXPECT_TRUE(shown(c.GameCompleteUI));
    EXPECT_TRUE(c.GameCompleteUI->child(0)->activeSelf());
    EXPECT_EQ(music->clip->name, "complete");
    EXPECT_TRUE(shown(c.headerPanel));
  }
}

TEST_F(GameSceneTest, AWinAtTheTopOfTheCoinRangeLeavesTheTopInsteadOfWrapping) {
  // 20 below the top, a reward of 50 would pass INT32_MAX by 30; the stored sum must stop at the
  // top, as wrapping would leave the player with a negative balance.
  e.prefs().setInt(prefs_keys::Reward_Coins, INT32_MAX - 20);
  auto& c = play(5);
  c.GameComplete();
  EXPECT_EQ(e.prefs().getInt(prefs_keys::Reward_Coins), INT32_MAX);
  EXPECT_EQ(obj("headerCoinText")->getComponent<engine::Text>()->text, std::to_string(INT32_MAX));
}

TEST_F(GameSceneTest, ReviewPromptOnceAtTheFirstCompletionOfLevelTwo) {
  auto* ads = addFacade(true);
  struct Case {
    int level;
    int rateDialogBefore;
    int prompts;
    int rateDialogAfter;
    bool dialogShown;
  };
  // Level 3 leaves the flag at 0, so the prompt is still to come; level 2 with the flag at 0
  // prompts and sets it to 1; level 2 with the flag at 1 stays quiet.
  for (Case k : {Case{3, 0, 0, 0, false}, Case{2, 0, 1, 1, true}, Case{2, 1, 0, 1, false}}) {
    SCOPED_TRACE(k.level);
    e.prefs().setInt(prefs_keys::RateDialog, k.rateDialogBefore);
    // One facade serves all the cases, so its counter starts again for each.
    ads->reviewPrompts = 0;
    auto& c = play(k.level);
    c.GameComplete();
    EXPECT_EQ(ads->reviewPrompts, k.prompts);
    EXPECT_EQ(e.prefs().getInt(prefs_keys::RateDialog), k.rateDialogAfter);
    EXPECT_EQ(shown(c.RateusDialog), k.dialogShown);
  }
}

TEST_F(GameSceneTest, LevelRequestedOnlyRisesOnCompletion) {
  // The stored value becomes the larger of the two: 3 rises to 7, while 12 stays when level 7 is
  // played again.
  for (auto [before, level, after] : {std::tuple{3, 7, 7}, std::tuple{12, 7, 12}, std::tuple{7, 7, 7}}) {
    e.prefs().setInt(prefs_keys::LevelRequested, before);
    play(level).GameComplete();
    EXPECT_EQ(e.prefs().getInt(prefs_keys::LevelRequested), after);
  }
}

TEST_F(GameSceneTest, NextStoresTheNextLevelAndLoadsTheGameSceneOrTheLevelsAfterThirty) {
  // "1" is the game scene. After level 30 the stored level still goes up, to 31, but the level
  // list is loaded in place of a game.
  for (auto [level, scene] : {std::pair{7, "1"}, std::pair{30, "Levels"}}) {
    auto& c = play(level);
    // Stops time as a pause would, so that the check below shows Next setting it going again;
    // otherwise the next scene would start frozen.
    e.setTimeScale(0);
    c.Next();
    EXPECT_EQ(e.timeScale(), 1);
    EXPECT_TRUE(shown(c.LoadingUI));
    EXPECT_EQ(e.prefs().getInt(prefs_keys::CLevel), level + 1);
    // The new scene is active only after a step, so what is read through `c` is read before it.
    e.step();
    EXPECT_EQ(e.activeScene(), scene);
  }
}

TEST_F(GameSceneTest, RestartReloadsTheSceneWithTheKillCounterBackAtZero) {
  auto& c = play(4);
  // A count other than zero, so that the reset shows. The later read has -1 as its default, which
  // tells a stored 0 from a missing key.
  e.prefs().setInt(prefs_keys::Enemies, 3);
  uint64_t loads = e.sceneLoads();
  c.Restart();
  e.step();
  EXPECT_EQ(e.sceneLoads(), loads + 1);
  EXPECT_EQ(e.activeScene(), "1");
  EXPECT_EQ(e.prefs().getInt(prefs_keys::Enemies, -1), 0);
  EXPECT_EQ(gc().CurrentLevel, 4);
  // The reload makes a new controller; from here on gc() must be used, and `c` serves only for its
  // address.
  EXPECT_NE(&gc(), &c);
}

TEST_F(GameSceneTest, PauseAndResumeWithTimeScaleListenerAndTheHalfSecondReset) {
  auto& c = play(2);
  // Zooms in first, so that finding the gun unzoomed below is the work of the pause.
  c.gun->toggleZoom();
  c.PauseMenu();
  EXPECT_TRUE(c.IsPause);
  EXPECT_EQ(e.timeScale(), 0);
  EXPECT_TRUE(e.audioListenerPaused);
  EXPECT_FALSE(c.gun->gameObject().activeSelf());
  EXPECT_FALSE(c.gun->currentGun()->zoomed());
  EXPECT_FALSE(shown(c.COntrols));
  EXPECT_FALSE(c.Player->getComponent<kit::PlayerInput>()->enabled());
  EXPECT_TRUE(shown(c.PauseUI));
  EXPECT_TRUE(shown(c.headerPanel));
  e.runFrames(30);
  c.Resume();
  EXPECT_EQ(e.timeScale(), 1);
  EXPECT_FALSE(e.audioListenerPaused);
  EXPECT_TRUE(c.gun->gameObject().activeSelf());
  EXPECT_FALSE(shown(c.PauseUI));
  EXPECT_TRUE(shown(c.COntrols));
  EXPECT_FALSE(shown(c.headerPanel));
  // Resume brings the panels and the gun back at once but holds input back for 0.5 s, 30 frames:
  // after 29 IsPause is still set, and the 30th clears it and enables PlayerInput.
  e.runFrames(29);
  EXPECT_TRUE(c.IsPause) << "input comes back 0.5 s later";
  e.step();
  EXPECT_FALSE(c.IsPause);
  EXPECT_TRUE(c.Player->getComponent<kit::PlayerInput>()->enabled());
}

TEST_F(GameSceneTest, MainMenuSendsPauseLeftOnlyFromThePausePanel) {
  for (bool fromPause : {true, false}) {
    auto& c = play(8);
    if (fromPause)
      c.PauseMenu();
    else
      c.GameComplete();
    size_t before = firebaseOrEngineEvents().size();
    e.step();
    // Taken after the step, so the start and completion events logged by then fall outside the
    // slice and only what MainMenu sends is compared.
    before = firebaseOrEngineEvents().size();
    c.MainMenu();
    EXPECT_EQ(e.timeScale(), 1);
    e.step();
    EXPECT_EQ(e.activeScene(), "MainMenu");
    auto after = levelEventsAfter(firebaseOrEngineEvents(), before);
    EXPECT_EQ(after, fromPause ? std::vector<std::string>{"LEVEL PAUSE_LEFT=8"} : std::vector<std::string>{});
  }
}

TEST_F(GameSceneTest, RatingOfFourOrFiveStarsPromptsAReviewThreeDoesNot) {
  auto* ads = addFacade(true);
  for (int stars = 1; stars <= 5; ++stars) {
    SCOPED_TRACE(stars);
    ads->reviewPrompts = 0;
    auto& c = play(4);
    c.GameComplete();
    // Level 4 does not open the dialog by itself, so the test shows it and hides the panel's first
    // child, to see both change back after the rating.
    c.RateusDialog->setActive(true);  // a scene control shows it
    c.GameCompleteUI->child(0)->setActive(false);
    obj(("RateCount " + std::to_string(stars)).c_str())->getComponent<engine::Button>()->click();
    // Stars fill from the left up to the one clicked: a click on 3 fills indexes 0, 1 and 2 and
    // leaves 3 and 4 empty.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(c.Starsfilled[static_cast<size_t>(i)]->activeSelf(), i < stars);
    EXPECT_EQ(c.StarsCount, stars);
    // The dialog stays for 0.5 s so that the stars can be seen: still there after 29 frames, gone
    // on the 30th.
    e.runFrames(29);
    EXPECT_TRUE(shown(c.RateusDialog));
    e.step();
    EXPECT_FALSE(shown(c.RateusDialog));
    EXPECT_TRUE(c.GameCompleteUI->child(0)->activeSelf());
    EXPECT_EQ(ads->reviewPrompts, stars > 3 ? 1 : 0);
  }
}

TEST_F(GameSceneTest, SkipLevelWithAFacadeThatPaysRaisesProgressAndLoadsTheNextLevel) {
  auto* ads = addFacade(true);
  // Below the level played, so that the reward has progress to raise: skipping level 7 lifts it
  // from 4 to 7, as a completion would.
  e.prefs().setInt(prefs_keys::LevelRequested, 4);
  auto& c = play(7);
  c.GameOver();
  obj("OnSkipLevel")->getComponent<engine::Button>()->click();
  EXPECT_EQ(ads->rewardedShows, 1);
  EXPECT_TRUE(ads->lastShouldUpdate);
  EXPECT_FALSE(ads->cancelGiven);
  EXPECT_EQ(e.prefs().getInt(prefs_keys::LevelRequested), 7);
  // The raised progress must be written out before Next runs, so the reward is kept even if the
  // game ends during the load.
  EXPECT_EQ(e.prefs().pendingChanges(), 1u) << "flushed at once: only Next's \"CLevel\" is pending";
  EXPECT_FALSE(shown(c.GameOverUI));
  EXPECT_EQ(e.prefs().getInt(prefs_keys::CLevel), 8);
  e.step();
  EXPECT_EQ(gc().CurrentLevel, 8);
  e.step();
  // The list also holds the start and failure events of the levels, so the two reward events are
  // searched for and their places left open.
  auto events = firebaseOrEngineEvents();
  EXPECT_NE(std::find(events.begin(), events.end(), "REWARD_AD REWARD_AD_CLICKED=SKIP_LEVEL"), events.end());
  EXPECT_NE(std::find(events.begin(), events.end(), "REWARD_AD REWARD_AD_AWARDED=SKIP_LEVEL"), events.end());
}

TEST_F(GameSceneTest, SkipLevelCancelledOrWithoutAFacadeLeavesTheFailedPanel) {
  for (bool withFacade : {true, false}) {
    if (withFacade)
      addFacade(false);
    else
      clearAdFacade();
    auto& c = play(7);
    c.GameOver();
    // Counted after the loss, so that after a step any difference could come only from
    // OnSkipLevel. CLevel still at 7 shows that Next did not run.
    uint64_t loads = e.sceneLoads();
    c.OnSkipLevel();
    e.step();
    EXPECT_EQ(e.sceneLoads(), loads);
    EXPECT_TRUE(shown(c.GameOverUI));
    EXPECT_EQ(e.prefs().getInt(prefs_keys::CLevel), 7);
    EXPECT_EQ(e.activeScene(), "1");
  }
}

TEST_F(GameSceneTest, PromotionButtonsOpenTheirStorePages) {
  auto& c = play(2);
  c.promo1BtnClick();
  c.promo2BtnClick();
  auto opened = platform::services().links->opened();
  ASSERT_EQ(opened.size(), 2u);
  // The expected pages are resolved from the controller's own addresses, so the test holds when
  // those change; the size is asserted first because the indexing needs two entries.
  EXPECT_EQ(opened[0], *platform::LinkOpener::resolve(c.promo1StoreUrl));
  EXPECT_EQ(opened[1], *platform::LinkOpener::resolve(c.promo2StoreUrl));
}

// ---- the game-event table through the controller

TEST_F(GameSceneTest, GameEventsAreSentInOrderWithTheStoredLevel) {
  struct Case {
    const char* label;
    // Empty means that CLevel is not stored at all, which must start level 1.
    std::optional<int> level;
    std::function<void(GameController&)> act;
    std::vector<std::string> expected;
  };
  // Levels 3, 6, 9 and 12 send a name-only event besides LEVEL_WIN; 7 and 15 are here to show that
  // other levels, even a later multiple of three, do not.
  const std::vector<Case> cases = {
      {"set-up, CLevel missing", std::nullopt, [](GameController&) {}, {"LEVEL LEVEL_START=1"}},
      {"set-up", 5, [](GameController&) {}, {"LEVEL LEVEL_START=5"}},
      {"game over",
       7,
       [](GameController& c) { c.GameOver(); },
       {"LEVEL LEVEL_START=7", "LEVEL LEVEL_END=7", "LEVEL LEVEL_FAILED=7"}},
      {"complete 7",
       7,
       [](GameController& c) { c.GameComplete(); },
       {"LEVEL LEVEL_START=7", "LEVEL LEVEL_END=7", "LEVEL LEVEL_WIN=7"}},
      {"complete 3",
       3,
       [](GameController& c) { c.GameComplete(); },
       {"LEVEL LEVEL_START=3", "LEVEL LEVEL_END=3", "LEVEL LEVEL_WIN=3", "Level_3_Completed"}},
      {"complete 6",
       6,
       [](GameController& c) { c.GameComplete(); },
       {"LEVEL LEVEL_START=6", "LEVEL LEVEL_END=6", "LEVEL LEVEL_WIN=6", "Level_6_Completed"}},
      {"complete 9",
       9,
       [](GameController& c) { c.GameComplete(); },
       {"LEVEL LEVEL_START=9", "LEVEL LEVEL_END=9", "LEVEL LEVEL_WIN=9", "Level_9_Completed"}},
      {"complete 12",
       12,
       [](GameController& c) { c.GameComplete(); },
       {"LEVEL LEVEL_START=12", "LEVEL LEVEL_END=12", "LEVEL LEVEL_WIN=12", "Level_12_Completed"}},
      {"complete 15",
       15,
       [](GameController& c) { c.GameComplete(); },
       {"LEVEL LEVEL_START=15", "LEVEL LEVEL_END=15", "LEVEL LEVEL_WIN=15"}},
      {"pause left",
       2,
       [](GameController& c) {
         c.PauseMenu();
         c.MainMenu();
       },
       {"LEVEL LEVEL_START=2", "LEVEL PAUSE_LEFT=2"}},
      {"skip clicked, no facade",
       2,
       [](GameController& c) {
         c.GameOver();
         c.OnSkipLevel();
       },
       {"LEVEL LEVEL_START=2", "LEVEL LEVEL_END=2", "LEVEL LEVEL_FAILED=2", "REWARD_AD REWARD_AD_CLICKED=SKIP_LEVEL"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.label);
    // Cleared before play(), because LEVEL_START is sent during set-up and must be the first event
    // of each list.
    platform::services().eventLog->clear();
    auto& c = play(k.level);
    k.act(c);
    e.runFrames(4);  // name-only events take three executor passes
    EXPECT_EQ(firebaseOrEngineEvents(), k.expected);
  }
}

TEST_F(GameSceneTest, WithoutADispatcherTheLevelPlaysOnSilently) {
  // Removed before the level is set up, so that even LEVEL_START finds no dispatcher; the step
  // lets the removal take effect.
  e.destroy(e.find("SkyreachAnalytics"));
  e.step();
  auto& c = play(3);
  c.GameComplete();
  e.runFrames(4);
  EXPECT_TRUE(firebaseOrEngineEvents().empty());
  EXPECT_TRUE(shown(c.GameCompleteUI));
}

TEST_F(GameSceneTest, TheResultLineCountsThePlayersShotsOfTheLevel) {
  auto& c = play(3);
  auto& journal = kit::Feedback::of(e);
  // Writes a shot straight into the journal, without a gun. The step after each one lets the tally
  // read it while ISstart still has the value meant for that shot.
  auto shot = [&](int hits, bool head) {
    kit::ShotEvent s;
    s.hits = hits;
    s.head = head;
    s.outcome = hits ? (head ? kit::ShotOutcome::Head : kit::ShotOutcome::Body) : kit::ShotOutcome::Miss;
    journal.shot(s);
    e.step();
  };
  c.ISstart = false;
  shot(1, true);  // a shot of no player (as the tutorial's): not counted
  c.ISstart = true;
  // Seven shots, of which four hit: the one with two hits counts once, or the total would be 5. 4
  // of 7 is 57.1%, shown as 57%.
  for (auto [hits, head] : {std::pair{0, false}, std::pair{1, false}, std::pair{1, true}, std::pair{0, false},
                            std::pair{2, false}, std::pair{1, false}, std::pair{0, false}})
    shot(hits, head);
  auto* tally = c.gameObject().getComponent<ShotTally>();
  ASSERT_NE(tally, nullptr);
  EXPECT_EQ(tally->shots, 7);
  EXPECT_EQ(tally->hits, 4);
  EXPECT_EQ(tally->heads, 1);
  // Sets the time by hand for a fixed text: 83.4 s are one minute and 23 s, the fraction dropped.
  tally->seconds = 83.4;
  EXPECT_EQ(tally->text(), "Shots 7   Hits 4   Head shots 1   Accuracy 57%   Time 1:23");
  c.GameComplete();
  e.step();
  EXPECT_EQ(e.find("ResultLine")->getComponent<engine::Text>()->text, tally->text());
}

TEST_F(GameSceneTest, ResumeGoesBackIntoTheScopeAtTheZoomThePauseFound) {
  auto& c = play(3);
  for (int i = 0; i < 5; ++i) e.step();
  kit::Gun* g = c.gun->currentGun();
  ASSERT_NE(g, nullptr);
  for (bool zoomed : {true, false}) {
    SCOPED_TRACE(zoomed ? "zoomed" : "not zoomed");
    if (zoomed) {
      g->zoomIn();
      // Moves the view away from the scope's default, so that a Resume which only zoomed in again
      // would fail the comparison of the field of view.
      g->scaleZoom(2);  // narrower than the scope's own
    }
    const float fov = g->fieldOfView();
    c.PauseMenu();
    EXPECT_FALSE(g->zoomed()) << "the pause leaves zoom";
    c.Resume();
    // Checked without a step: the zoom must be back at once, and not with the input half a second
    // later.
    EXPECT_EQ(g->zoomed(), zoomed);
    EXPECT_FLOAT_EQ(g->fieldOfView(), fov);
    // 40 frames outlast the 30 that Resume needs to clear IsPause, so the next round pauses from
    // normal play; zooming out then gives it an unzoomed gun.
    for (int i = 0; i < 40; ++i) e.step();
    g->zoomOut();
  }
}

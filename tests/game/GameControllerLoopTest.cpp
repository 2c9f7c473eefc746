// The level loop to the frame: timer, spears, win, fire meter, health, pause, fires.
#include <cmath>

#include "GameSceneFixture.hpp"
#include "engine/log.hpp"
#include "game/monster.hpp"

// Runs real levels frame by frame and checks on which frame each way of losing or winning takes
// hold. play() hands back the controller with frame 1 already run; a test then changes a field or
// a stored count, steps the engine and reads what the controller made of it. The frame counts rest
// on 60 frames to a second. Ends by time, kills, fire or health come in two stages, IsEnd first
// and isGameOverCalled 120 frames later, while running out of spears takes 54 frames.
TEST_F(GameSceneTest, TimerShowsThePreviousFramesSecondsAndLosesAboutASecondAfterZero) {
  auto& c = play(3);  // 150 s
  EXPECT_EQ(c.timerLabel->text, "0:00") << "first frame: no previous frame yet";
  e.step();
  EXPECT_EQ(c.timerLabel->text, "2:30") << "second frame: the full time";
  e.step();
  // The label drops fractions: one frame off 150 s leaves 149.98, shown as 2:29 and not rounded up
  // to 2:30.
  EXPECT_EQ(c.timerLabel->text, "2:29") << "149.98 s left";
  int toZero = framesUntil([&] { return c.time <= 0; }, 151 * 60);
  EXPECT_NEAR(static_cast<double>(e.frame()), 150 * 60, 3);
  EXPECT_EQ(c.timerLabel->text, "0:00");
  EXPECT_FALSE(c.IsEnd);
  // The clock runs on below zero while the label stays at 0:00, so the player gets one more
  // second, 60 frames, before the loss.
  int toLoss = framesUntil([&] { return c.IsEnd; }, 200);
  EXPECT_NEAR(toLoss, 60, 1) << "lost once time reaches -1";
  EXPECT_NEAR(static_cast<double>(e.frame()), 151 * 60, 3) << "about 151 s after play started";
  EXPECT_EQ(c.timerLabel->text, "0:00") << "never negative";
  EXPECT_GT(toZero, 0);
  EXPECT_FALSE(music->isPlaying());
  EXPECT_EQ(framesUntil([&] { return c.isGameOverCalled; }, 200), 120);
  EXPECT_EQ(music->clip->name, "gameover");
}

// With no spears the controller restarts the track and schedules GameOver anew in each frame, so
// many calls are due one after another and only the first may count.
TEST_F(GameSceneTest, NoSpearsLeftLosesInZeroPointNineSecondsAndReschedulesEveryFrame) {
  auto& c = play(6);  // 5 spears
  EXPECT_EQ(c.SpearText->text, "5");
  c.spearCount = 0;
  e.step();
  EXPECT_EQ(music->clip->name, "gameover");
  EXPECT_TRUE(c.isInvoking("GameOver"));
  EXPECT_EQ(c.SpearText->text, "0");
  uint64_t plays = music->playCount();
  e.runFrames(53);
  EXPECT_EQ(music->playCount(), plays + 53) << "the track restarts every frame at 0";
  EXPECT_FALSE(c.isGameOverCalled);
  e.step();  // 0.9 s = 54 frames after the first scheduling
  EXPECT_TRUE(c.isGameOverCalled);
  EXPECT_TRUE(c.isInvoking("GameOver")) << "later calls are still due";
  // Calls scheduled before the first GameOver fall due at most 54 frames after it, so 60 frames
  // let them all run before the events are counted.
  e.runFrames(60);
  size_t failed = 0;
  for (auto& s : firebaseOrEngineEvents()) failed += s == "LEVEL LEVEL_FAILED=6";
  EXPECT_EQ(failed, 1u) << "only the first GameOver takes effect";
}

TEST_F(GameSceneTest, KillingTheLastDragonEndsAtOnceAndCompletesTwoSecondsLater) {
  auto& c = play(9);
  // The kill count is kept in the preferences; storing the level's full number there stands for
  // the last kill, which the controller finds on its next step.
  e.prefs().setInt(prefs_keys::Enemies, c.EnemiesNum);
  e.step();
  EXPECT_TRUE(c.IsEnd);
  EXPECT_FALSE(music->isPlaying());
  EXPECT_EQ(c.TargetText->text, "3");
  EXPECT_FALSE(c.gun->currentGun()->gameObject().activeSelf()) << "the gun hides in the frame of the end";
  EXPECT_EQ(framesUntil([&] { return c.isGameOverCalled; }, 200), 120);
  EXPECT_TRUE(shown(c.GameCompleteUI));
}

// The spear loss is seen one frame before the win. GameOver is due after 54 frames and
// GameComplete after 120, so the first 60 frames bring the loss and the next 120 bring the win's
// call, which must change nothing.
TEST_F(GameSceneTest, LastSpearAndLastKillTogetherLoseBecauseTheSpearRuleRunsFirst) {
  auto& c = play(9);
  c.spearCount = 0;
  e.step();
  e.prefs().setInt(prefs_keys::Enemies, c.EnemiesNum);
  e.runFrames(60);
  EXPECT_TRUE(shown(c.GameOverUI));
  e.runFrames(120);
  EXPECT_FALSE(shown(c.GameCompleteUI)) << "the later GameComplete does nothing";
}

TEST_F(GameSceneTest, FireMeterFillsInAboutOneHundredSecondsAndLosesTwoSecondsLater) {
  auto& c = play(19);
  EXPECT_TRUE(shown(c.FireLevelPanel));
  // Comparing with exactly 1 works only because the fill stops there; 100 s make 6000 frames, and
  // the limit of 110 s leaves room to fail.
  int full = framesUntil([&] { return c.FirelevelSlider->fillAmount() == 1; }, 110 * 60);
  EXPECT_NEAR(full, 100 * 60, 3);
  EXPECT_TRUE(c.IsEnd);
  EXPECT_EQ(framesUntil([&] { return c.isGameOverCalled; }, 200), 120);
}

TEST_F(GameSceneTest, SeventeenDragonHitsEmptyTheHealthBarAndLoseTwoSecondsLater) {
  auto& c = play(4);
  auto* m = c.Enemies[0]->getComponent<monster>();
  for (int hit = 1; hit <= 17; ++hit) {
    // CheckSight deals the hit directly, without waiting for the dragon to arrive; the step after
    // it lets the controller see the bar.
    m->CheckSight();
    e.step();
    EXPECT_EQ(c.IsEnd, hit == 17) << "hit " << hit;
    // 121 frames are one more than the 2 s between hits, so the next one counts. There is no wait
    // after hit 17, because the 120 frames to GameOver are counted from there.
    if (hit < 17) e.runFrames(121);  // a dragon hits at most once every 2 s
  }
  EXPECT_EQ(c.HealthSLider->fillAmount(), 0);
  EXPECT_EQ(framesUntil([&] { return c.isGameOverCalled; }, 200), 120);
}

TEST_F(GameSceneTest, PauseButtonPausesOnceAndIsIgnoredWhilePaused) {
  engine::ScopedLogCapture log;
  auto& c = play(2);
  e.input().tap("Pause");
  e.step();
  EXPECT_TRUE(c.IsPause);
  EXPECT_EQ(e.timeScale(), 0);
  e.input().tap("Pause");
  e.step();
  e.input().tap("Pause");
  e.step();
  // Each pause that runs logs this line, so a count of one shows that the two later taps did
  // nothing.
  EXPECT_EQ(log->count("pause function"), 1u);
}

TEST_F(GameSceneTest, FiresSpreadFromTheSecondOneEveryTwoSeconds) {
  auto& c = play(2);
  auto shownFires = [&] {
    std::vector<int> out;
    for (size_t i = 0; i < c.Fires.size(); ++i)
      if (shown(c.Fires[i])) out.push_back(static_cast<int>(i));
    return out;
  };
  EXPECT_EQ(shownFires(), std::vector<int>{});
  e.runFrames(119);  // scheduled in frame 1: due 2 s later, frame 121
  EXPECT_EQ(shownFires(), std::vector<int>{});
  e.step();
  EXPECT_EQ(shownFires(), (std::vector<int>{1}));
  e.runFrames(120);
  EXPECT_EQ(shownFires(), (std::vector<int>{1, 2}));
  // Two fires burn and eleven are left; twenty more periods of 2 s are enough to light them and to
  // show that the spread stops.
  e.runFrames(120 * 20);
  EXPECT_EQ(shownFires().size(), 13u) << "every fire but Fires[0], then no more";
  EXPECT_FALSE(shown(c.Fires[0]));
}

TEST_F(GameSceneTest, KillAllEnemiesKillsGroundDragonsOnlyAndLoseLevelLosesAtOnce) {
  auto& c = play(21);  // all eight dragons, none in a flight
  c.KillAllEnemies();
  EXPECT_EQ(e.prefs().getInt(prefs_keys::Enemies), 5) << "dragons 0, 1, 2, 4, 6 walk";
  c.LoseLevel();
  EXPECT_TRUE(c.isGameOverCalled);
  EXPECT_TRUE(shown(c.GameOverUI));
}

TEST_F(GameSceneTest, TheFailedPanelSaysWhyTheLevelWasLost) {
  struct Case {
    const char* what;
    int level;
    // A plain function pointer is enough, as the lambdas capture nothing and get the controller as
    // their argument.
    void (*lose)(GameController&);
    const char* reason;
  };
  const Case cases[] = {
      {"time", 3, [](GameController& c) { c.time = 0.5f; }, "Time ran out"},
      {"spears", 6, [](GameController& c) { c.spearCount = 0; }, "No spears left"},
      {"fire", 13, [](GameController& c) { c.FirelevelSlider->setFillAmount(0.9999f); }, "The fire meter filled"},
      {"health", 5, [](GameController& c) { c.HealthSLider->setFillAmount(0); }, "Health gone"},
      {"spears first, then time", 7,
       [](GameController& c) {
         // Both rules are set off in the same frame. The spears' GameOver is due after 0.9 s,
         // while the clock needs 1.5 s to get from 0.5 to -1, so the spears give the reason.
         c.spearCount = 0;
         c.time = 0.5f;
       },
       "No spears left"},
  };
  for (const Case& k : cases) {
    auto& c = play(k.level);
    k.lose(c);
    // The slowest case is time: 90 frames to reach -1 and 120 more to the panel make 210, within
    // the limit of 300.
    ASSERT_GT(framesUntil([&] { return shown(c.GameOverUI); }, 5 * 60), 0) << k.what;
    EXPECT_EQ(c.GameOverReason->text, k.reason) << k.what;
    EXPECT_TRUE(c.GameOverReason->gameObject().activeInHierarchy()) << k.what;
    EXPECT_EQ(obj("GameOverTitle")->getComponent<engine::Text>()->text, "Level Failed") << k.what;
  }
}

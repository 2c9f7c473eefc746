// The level selection: opening with stored progress, locks over the buttons,
// skipping, choosing a level, and the snapping list.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "engine/log.hpp"
#include "menu_rig.hpp"
#include "menus/Level_Selection_Manager.hpp"
#include "menus/ScrollReactSnap.hpp"
#include "shared/PrefsKeys.hpp"

namespace k = prefs_keys;

namespace {

// Progress has to be stored before openLevels(), whose frame applies it to the locks. The manager
// pointer is null until then and must be fetched again after a scene load.
struct Levels : MenuRig {
  Level_Selection_Manager* manager = nullptr;
  void openLevels(const char* name = "levels") {
    open(name);
    manager = component<Level_Selection_Manager>();
    e.step();
  }
  // How many locks are hidden, checking that they are the first ones.
  int hiddenLocks() {
    int hidden = 0;
    // Set at the first visible lock; a hidden one after it is a gap and fails the test. With the
    // first five hidden and the rest shown, the result is 5.
    bool seenShown = false;
    for (auto& lock : manager->LevelsLocks) {
      if (lock->activeSelf()) {
        seenShown = true;
      } else {
        EXPECT_FALSE(seenShown) << lock->name << " hidden after a shown lock";
        ++hidden;
      }
    }
    return hidden;
  }
  // Clicks the way a pointer does, so a lock lying over the button takes the press, and the
  // result's reason names it. Calling click() on the button itself would not test the locks.
  engine::ClickResult press(int level) { return engine::clickAsPointer(*button("LevelLoad " + std::to_string(level))); }
};

}  // namespace

TEST(LevelSelection, SceneHasThirtyButtonsAndTwentyNineLocksPlacedOverLevelsTwoToThirty) {
  Levels l;
  l.openLevels();
  ASSERT_EQ(l.manager->LevelsLocks.size(), 29u);
  for (int level = 1; level <= 30; ++level) {
    auto* b = l.button("LevelLoad " + std::to_string(level));
    ASSERT_EQ(b->onClick.bindings().size(), 1u);
    EXPECT_EQ(b->onClick.bindings()[0].operation, "LevelLoad");
    EXPECT_EQ(std::get<std::string>(b->onClick.bindings()[0].arg), std::to_string(level));
    if (level == 1) continue;
    // Level 1 has no lock, so the list is shifted by two: level 2 is at index 0 and level 30 at
    // index 28.
    auto& lock = l.manager->LevelsLocks[static_cast<size_t>(level - 2)];
    EXPECT_EQ(lock->name, "Lock " + std::to_string(level));
    EXPECT_EQ(lock->parent(), b->gameObject().parent()) << "a sibling, not a parent, of the button";
    EXPECT_GT(lock->order(), b->gameObject().order()) << "after the button: on top";
    EXPECT_EQ(lock->getComponent<engine::Rect>()->screenCenter(), b->getComponent<engine::Rect>()->screenCenter());
  }
}

TEST(LevelSelection, OpeningFollowsTheStoredProgressAndCapsAtTwentyNine) {
  struct Case {
    const char* name;
    std::optional<int> levelRequested, level;
    int expected;  // both keys and the locks hidden
  };
  // Opening first copies LevelRequested into Level and then caps both at 29: 5 over 9 gives 5, and
  // 44 over 0 gives 44, then 29. With Level at 31 the copy is skipped; otherwise that row would
  // end at 12.
  const Case cases[] = {
      {"fresh install", std::nullopt, std::nullopt, 0},
      {"Level follows LevelRequested down", 5, 9, 5},
      {"Level follows LevelRequested up", 12, 3, 12},
      {"after the last level", 30, 29, 29},
      {"Level at 31 is not copied, then both capped", 12, 31, 29},
      {"LevelRequested far past the end", 44, 0, 29},
      {"the cap itself stays", 29, 29, 29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Levels l;
    if (c.levelRequested) l.prefs().setInt(k::LevelRequested, *c.levelRequested);
    if (c.level) l.prefs().setInt(k::Level, *c.level);
    l.openLevels();
    // The default of -1 shows that a fresh install really writes 0 to Level.
    EXPECT_EQ(l.prefs().getInt(k::Level, -1), c.expected);
    EXPECT_EQ(l.prefs().getInt(k::LevelRequested, 0), c.expected);
    EXPECT_EQ(l.manager->LevelR, c.expected);
    EXPECT_EQ(l.manager->LevelL, c.expected);
    EXPECT_EQ(l.hiddenLocks(), c.expected);
  }
}

TEST(LevelSelection, APointerReachesUnlockedButtonsOnlyAndChoosingOneStoresItAndLoadsTheGame) {
  struct Case {
    int unlockedThrough;  // "LevelRequested" before opening: levels 1..n+1 are open
  };
  // 28 is the highest useful value: at 29 all the locks are hidden and no locked button is left to
  // press.
  for (Case c : {Case{0}, Case{5}, Case{28}}) {
    SCOPED_TRACE(c.unlockedThrough);
    Levels l;
    l.prefs().setInt(k::LevelRequested, c.unlockedThrough);
    l.openLevels();
    // With n locks hidden, levels 1 to n + 1 are open, so the first locked one is n + 2: 0 gives
    // 2, 5 gives 7 and 28 gives 30.
    int firstLocked = c.unlockedThrough + 2;
    auto blocked = l.press(firstLocked);
    EXPECT_FALSE(blocked.clicked);
    EXPECT_NE(blocked.reason.find("Lock " + std::to_string(firstLocked)), std::string::npos) << blocked.reason;
    // The blocked press must leave no trace, or the check after the successful press would prove
    // less.
    EXPECT_EQ(l.prefs().hasKey(k::CLevel), false);
    EXPECT_TRUE(l.press(firstLocked - 1).clicked);
    EXPECT_EQ(l.prefs().getInt(k::CLevel), firstLocked - 1);
    EXPECT_TRUE(l.manager->Loading->activeSelf());
    l.e.step();
    EXPECT_EQ(l.e.activeScene(), "1");
    EXPECT_EQ(l.gameSceneBuilds, 1);
  }
}

TEST(LevelSelection, LevelLoadStoresTheNumberAndLoadsTheGameSceneNextFrame) {
  Levels l;
  l.prefs().setInt(k::LevelRequested, 10);
  l.openLevels();
  l.manager->LevelLoad("7");
  EXPECT_EQ(l.prefs().getInt(k::CLevel), 7);
  // The load is deferred: the number is stored at once, but the old scene stays active until the
  // next step.
  EXPECT_EQ(l.e.activeScene(), "levels");
  l.e.step();
  EXPECT_EQ(l.e.activeScene(), "1");
}

TEST(LevelSelection, LevelLoadWithANonNumberIsLoggedAndLoadsNothing) {
  // The whole text has to be a number. "7a" and " 7" are in the list because a lenient parse such
  // as std::stoi would take both as 7.
  for (const char* arg : {"", "seven", "7a", " 7"}) {
    SCOPED_TRACE(arg);
    Levels l;
    l.openLevels();
    engine::ScopedLogCapture log;
    l.manager->LevelLoad(arg);
    EXPECT_TRUE(log->containsSubstring("LevelLoad"));
    EXPECT_FALSE(l.prefs().hasKey(k::CLevel));
    EXPECT_FALSE(l.manager->Loading->activeSelf());
    // A load would only show after a frame, so the scene is checked after one.
    l.e.step();
    EXPECT_EQ(l.e.activeScene(), "levels");
  }
}

TEST(LevelSelection, SkippingTwiceFromTwentyNinePassesTheCapUntilTheNextOpening) {
  Levels l;
  l.prefs().setInt(k::LevelRequested, 29);
  l.openLevels();
  ASSERT_EQ(l.hiddenLocks(), 29);
  // Skipping is not capped: from 29 it stores 30 and then 31, while the hidden locks stay at 29.
  // The cap is applied at the next opening.
  for (int expected : {30, 31}) {
    l.button("SkipLevel")->click();
    EXPECT_EQ(l.prefs().getInt(k::Level), expected);
    EXPECT_EQ(l.prefs().getInt(k::LevelRequested), expected);
    EXPECT_EQ(l.prefs().pendingChanges(), 0u) << "flushed";
    EXPECT_EQ(l.hiddenLocks(), 29) << "no more locks than the list holds";
  }
  l.e.loadScene("Levels");
  l.e.step();
  // The first step switched the scene, so the old manager pointer must be replaced; the second
  // step lets the new manager bring both keys back to 29.
  l.manager = l.component<Level_Selection_Manager>();
  l.e.step();
  EXPECT_EQ(l.prefs().getInt(k::Level), 29);
  EXPECT_EQ(l.prefs().getInt(k::LevelRequested), 29);
}

TEST(LevelSelection, SkipUnlocksTheNextLevelAtOnce) {
  Levels l;
  l.prefs().setInt(k::LevelRequested, 3);
  l.openLevels();
  // Three hidden locks open levels 1 to 4, so level 5 is still covered; one skip hides the fourth
  // lock, which is the one over level 5.
  EXPECT_FALSE(l.press(5).clicked);
  l.button("SkipLevel")->click();
  EXPECT_EQ(l.hiddenLocks(), 4);
  EXPECT_TRUE(l.press(5).clicked);
}

TEST(LevelSelection, BackShowsLoadingAndOpensTheMainMenu) {
  Levels l;
  l.openLevels();
  l.button("Back")->click();
  // Loading appears within the click itself, while the scene changes in the next frame.
  EXPECT_TRUE(l.manager->Loading->activeSelf());
  l.e.step();
  EXPECT_EQ(l.e.activeScene(), "MainMenu");
}

namespace {

// A list of three buttons 200 units apart under a panel, the view's centre at x 0.
struct SnapList {
  engine::Engine e;
  ScrollReactSnap* snap = nullptr;
  engine::Rect* panel = nullptr;

  // The marker, panel and buttons are created first because the snap component's setup needs
  // pointers to them. The batch is closed only when everything is wired together.
  explicit SnapList(float panelX, float centreX = 0) {
    e.beginBatch();
    auto* view = e.createObject("View");
    view->addComponent<engine::Rect>();
    auto* centre = e.createObject("Center", view);
    auto* centreRect = centre->addComponentWith<engine::Rect>([&](engine::Rect& r) {
      r.anchoredPosition = {centreX, 0};
    });
    auto* content = e.createObject("Content", view);
    // The y of 40 is there so that a test can see that snapping leaves it alone.
    panel = content->addComponentWith<engine::Rect>([&](engine::Rect& r) { r.anchoredPosition = {panelX, 40}; });
    std::vector<engine::Ref<engine::Button>> buttons;
    for (int i = 0; i < 3; ++i) {
      auto* b = e.createObject("B" + std::to_string(i), content);
      // Relative to the panel, so button i lies at panelX + 200 * i in the view.
      b->addComponentWith<engine::Rect>([&](engine::Rect& r) { r.anchoredPosition = {200.f * i, 0}; });
      buttons.emplace_back(b->addComponent<engine::Button>());
    }
    snap = view->addComponentWith<ScrollReactSnap>([&](ScrollReactSnap& s) {
      s.panel = panel;
      s.bttn = buttons;
      s.center = centreRect;
    });
    e.endBatch();
  }
};

}  // namespace

TEST(ScrollSnap, PullsTheNearestButtonToTheCentreByATenthOfASecondPerFrame) {
  struct Case {
    float panelX;
    int nearest;
  };
  const Case cases[] = {
      {0, 0},    {-90, 0},   {-110, 1}, {-290, 1},
      {-320, 2}, {-1000, 2}, {250, 0},  {-100, 1},  // B0 and B1 both 100 away: the later one wins
      {-300, 2},                                    // B1 and B2 both 100 away
  };
  // At 60 frames a second this is 1/6, so each frame covers a sixth of the remaining way: from -90
  // toward 0 the first frame ends at -75.
  const float t = std::clamp((1.f / 60.f) * 10.f, 0.f, 1.f);
  for (Case c : cases) {
    SCOPED_TRACE(c.panelX);
    SnapList s(c.panelX);
    s.e.step();
    EXPECT_EQ(s.snap->bttnDistance, 200);
    ASSERT_EQ(s.snap->distance.size(), 3u);
    EXPECT_EQ(s.snap->minButtonNum, c.nearest);
    // Button n is centred when the panel is at -200 * n, which cancels the button's own offset.
    float target = -200.f * static_cast<float>(c.nearest);
    float x = c.panelX + (target - c.panelX) * t;
    EXPECT_FLOAT_EQ(s.panel->anchoredPosition.x, x) << "one frame's pull";
    EXPECT_FLOAT_EQ(s.panel->anchoredPosition.y, 40) << "y stays";
    s.e.step();
    EXPECT_FLOAT_EQ(s.panel->anchoredPosition.x, x + (target - x) * t);
    s.e.runFrames(120);
    EXPECT_NEAR(s.panel->anchoredPosition.x, target, 0.01f);
    // The choice must not flip on the way: the pull only brings the chosen button closer.
    EXPECT_EQ(s.snap->minButtonNum, c.nearest);
  }
}

TEST(ScrollSnap, DistancesAreMeasuredFromTheCentreMarkerAndDraggingHoldsTheList) {
  SnapList s(-100, 150);  // buttons at -100, 100, 300; the centre at 150
  // Distances and the nearest button are still updated during a drag; only the pull is held back.
  s.snap->StartDrag();
  s.e.step();
  EXPECT_FLOAT_EQ(s.snap->distance[0], 250);
  EXPECT_FLOAT_EQ(s.snap->distance[1], 50);
  EXPECT_FLOAT_EQ(s.snap->distance[2], 150);
  EXPECT_EQ(s.snap->minButtonNum, 1);
  EXPECT_FLOAT_EQ(s.panel->anchoredPosition.x, -100) << "no snapping while dragging";
  s.snap->EndingDrag();
  s.e.step();
  // The pull goes to the position worked out from the button's index, not to the marker. Bringing
  // button 1 to the marker at 150 would need the panel at -50, a move the other way.
  EXPECT_LT(s.panel->anchoredPosition.x, -100) << "released: pulled toward -200";
}

TEST(ScrollSnap, TheLevelListStartsWithLevelOneCentredAndSnapsToTheNearestLevel) {
  Levels l;
  // Unlocks every level, so that the press on level 7 at the end is not stopped by a lock.
  l.prefs().setInt(k::LevelRequested, 29);
  l.openLevels();
  auto* snap = l.component<ScrollReactSnap>();
  ASSERT_EQ(snap->bttn.size(), 30u);
  EXPECT_EQ(snap->bttnDistance, static_cast<int>(kLevelButtonSpacing));
  EXPECT_EQ(snap->minButtonNum, 0);
  // 6.4 spacings is 0.4 from index 6 and 0.6 from index 7, so the list settles on index 6, which
  // is level 7.
  snap->panel->anchoredPosition.x = -6.4f * kLevelButtonSpacing;  // dragged near level 7
  l.e.runFrames(120);
  EXPECT_EQ(snap->minButtonNum, 6);
  EXPECT_NEAR(snap->panel->anchoredPosition.x, -6 * kLevelButtonSpacing, 0.01f);
  EXPECT_TRUE(l.press(7).clicked);
  EXPECT_EQ(l.prefs().getInt(k::CLevel), 7);
}

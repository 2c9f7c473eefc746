// The window's keys and mouse on the real scenes, fed as SDL events through the input
// feed (no window needed): Escape as the back key on every screen, P, the level list's
// scrolling, locked levels, the menu focus, and the look speed settings.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "app/input_script.hpp"
#include "app/menu_keys.hpp"
#include "app/pointer_pick.hpp"
#include "app/runtime.hpp"
#include "engine/prefs.hpp"
#include "frontend/window/input_feed.hpp"
#include "frontend/window/player_view.hpp"
#include "game/GameController.hpp"
#include "menus/KeyBindings.hpp"
#include "menus/ScrollReactSnap.hpp"
#include "shared/PrefsKeys.hpp"
#include "window_rig.hpp"

namespace frontend {
namespace {

struct Keys : WindowRig {
  int overlayBacks = 0;
  bool overlayUp = false;
  int fullscreenToggles = 0;

  Keys() {
    ctx.overlays.dialog = [this] {
      if (overlayUp) ++overlayBacks;
      return overlayUp;
    };
    ctx.toggleFullscreen = [this] { ++fullscreenToggles; };
  }
  void key(SDL_Keycode k, Uint16 mod = 0) {
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.keysym.sym = k;
    ev.key.keysym.mod = mod;
    feed.handle(ev, ctx);
    ev.type = SDL_KEYUP;
    feed.handle(ev, ctx);
    feed.endFrame(ctx);
    rt->step();
  }
  void wheel(int y) {
    SDL_Event ev{};
    ev.type = SDL_MOUSEWHEEL;
    ev.wheel.y = y;
    feed.handle(ev, ctx);
    rt->step();
  }
  ScrollReactSnap* list() { return e().findObjectOfType<ScrollReactSnap>(); }
  void toLevels() {
    stepsUntil([&] { return e().activeScene() == "MainMenu"; });
    steps(2);
    engine::clickAsPointer(*engine::buttonsNamed(e(), "PlayGame").at(0));
    stepsUntil([&] { return e().activeScene() == "levels"; });
    steps(2);
  }
  void toLevel(int n) {
    rt->prefs().setInt("CLevel", n);
    e().loadScene("1");
    stepsUntil([&] { return level() && level()->ISstart; });
  }
};

TEST(WindowKeys, EscapeIsTheBackKeyOnEveryScreen) {
  Keys k;
  k.toLevel(3);
  k.key(SDLK_ESCAPE);
  EXPECT_TRUE(k.level()->IsPause) << "Escape pauses a level in play";
  k.key(SDLK_ESCAPE);
  k.steps(40);  // the pause panel's resume gives the input back after half a second
  EXPECT_FALSE(k.level()->IsPause) << "and resumes it";
  EXPECT_GT(k.e().timeScale(), 0);
  // P pauses and, on the pause panel, resumes.
  k.key(SDLK_p);
  EXPECT_TRUE(k.level()->IsPause);
  k.key(SDLK_p);
  k.steps(40);
  EXPECT_FALSE(k.level()->IsPause);
  // An ad or dialog on top takes the key first.
  k.overlayUp = true;
  k.key(SDLK_ESCAPE);
  EXPECT_EQ(k.overlayBacks, 1);
  EXPECT_FALSE(k.level()->IsPause);
  k.overlayUp = false;

  // Settings: back to the menu; the menu itself quits.
  k.e().loadScene("MainMenu");
  k.steps(3);
  engine::clickAsPointer(*engine::buttonsNamed(k.e(), "Setting").at(0));
  ASSERT_TRUE(k.e().find("SettingUI"));
  k.key(SDLK_ESCAPE);
  EXPECT_EQ(k.e().find("SettingUI"), nullptr) << "Escape closes the settings";
  EXPECT_FALSE(k.e().quitRequested());
  k.key(SDLK_ESCAPE);
  EXPECT_TRUE(k.e().quitRequested()) << "on the main menu Escape quits";
}

// What the back and pause keys change on screen, frame by frame.
std::string screenOf(engine::Engine& e) {
  std::string s = e.activeScene();
  if (auto* gc = GameController::Instance.get(); gc && gc->IsPause) s += " paused";
  if (auto* o = e.find("SettingUI"); o && o->activeInHierarchy()) s += " settings";
  if (e.quitRequested()) s += " quit";
  return s;
}

TEST(WindowKeys, EscapeAndPRecordedInTheWindowReplayHeadlessToTheSameScreens) {
  // Clicks as the window feeds a script; keys as SDL events through the input feed.
  const auto clicks = app::parseScript(
      "{\"frame\":200,\"click\":\"Setting\"}\n{\"frame\":260,\"click\":\"PlayGame\"}\n"
      "{\"frame\":340,\"click\":\"PlayGame\"}\n{\"frame\":380,\"click\":\"LevelLoad 1\"}\n");
  ASSERT_TRUE(clicks.ok()) << clicks.error;
  const std::map<uint64_t, SDL_Keycode> keys = {{230, SDLK_ESCAPE}, {300, SDLK_ESCAPE}, {540, SDLK_ESCAPE},
                                                {580, SDLK_ESCAPE}, {640, SDLK_p},      {680, SDLK_p},
                                                {720, SDLK_ESCAPE}};
  const uint64_t last = 760;
  std::vector<std::string> window, headless;
  std::vector<app::ScriptAction> recorded = clicks.actions;
  {
    Keys k;
    size_t next = 0;
    while (k.e().frame() < last) {
      while (next < clicks.actions.size() && clicks.actions[next].frame <= k.e().frame() + 1)
        ASSERT_FALSE(app::performAction(k.e(), clicks.actions[next++]));
      if (auto it = keys.find(k.e().frame() + 1); it != keys.end()) {
        SDL_Event ev{};
        ev.type = SDL_KEYDOWN;
        ev.key.keysym.sym = it->second;
        k.feed.handle(ev, k.ctx);
        ev.type = SDL_KEYUP;
        k.feed.handle(ev, k.ctx);
      }
      k.feed.endFrame(k.ctx);
      k.rt->step();
      window.push_back(screenOf(k.e()));
    }
    for (auto& a : k.feed.takeRecorded()) recorded.push_back(a);
  }
  std::stable_sort(recorded.begin(), recorded.end(), [](auto& a, auto& b) { return a.frame < b.frame; });
  std::string lines;
  for (auto& a : recorded) lines += app::toScriptLine(a) + "\n";
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 11) << "four clicks, seven keys:\n" << lines;

  const auto dir = std::filesystem::temp_directory_path() / ("skyreach-keys-replay-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  {
    app::RunOptions o;
    o.dataDir = dir.string();
    app::Runtime rt(o);  // headless
    auto replayed = app::parseScript(lines);
    ASSERT_TRUE(replayed.ok()) << replayed.error;
    rt.start();
    size_t next = 0;
    while (rt.engine().frame() < last) {
      while (next < replayed.actions.size() && replayed.actions[next].frame <= rt.engine().frame() + 1)
        ASSERT_FALSE(app::performAction(rt.engine(), replayed.actions[next++], {nullptr, rt.simulatedNetwork()}));
      rt.step();
      headless.push_back(screenOf(rt.engine()));
    }
  }
  std::filesystem::remove_all(dir);
  ASSERT_EQ(window.size(), headless.size());
  for (size_t i = 0; i < window.size(); ++i) ASSERT_EQ(window[i], headless[i]) << "frame " << i + 1;
  // The session went where its keys sent it.
  EXPECT_EQ(window[229], "MainMenu") << "Escape closed the settings";
  EXPECT_EQ(window[541], "1 paused");
  EXPECT_EQ(window[641], "1 paused") << "P paused";
  EXPECT_EQ(window.back(), "1 paused");
}

TEST(WindowKeys, ARemappedKeyDoesItsActionUnderTheGamesNameAndItsOldKeyNothing) {
  Keys k;
  k.toLevel(3);
  k.ctx.playerInPlay = true;
  auto& p = k.rt->prefs();
  ASSERT_EQ(bindKey(p, BoundAction::SwitchGun, "G"), "");
  ASSERT_EQ(bindKey(p, BoundAction::Fire, "Left Ctrl"), "");
  ASSERT_EQ(bindKey(p, BoundAction::HoldBreath, "Mouse Middle"), "");
  ASSERT_EQ(bindKey(p, BoundAction::Pause, "K"), "");
  auto down = [&](SDL_Keycode key) {
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.keysym.sym = key;
    k.feed.handle(ev, k.ctx);
    k.e().input().beginFrame();
  };
  down(SDLK_g);
  EXPECT_TRUE(k.e().input().buttonDown("Q")) << "G switches guns: the game hears Q";
  down(SDLK_q);
  EXPECT_FALSE(k.e().input().buttonDown("Q")) << "Q itself no longer does";
  down(SDLK_LCTRL);
  EXPECT_TRUE(k.e().input().buttonDown("Fire"));
  // A mouse button, captured.
  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.button = SDL_BUTTON_LEFT;
  click.button.x = 640;
  click.button.y = 300;
  k.feed.handle(click, k.ctx);  // takes the mouse: no action
  ASSERT_TRUE(k.feed.captured());
  click.button.button = SDL_BUTTON_MIDDLE;
  k.feed.handle(click, k.ctx);
  k.e().input().beginFrame();
  EXPECT_TRUE(k.e().input().button("LeftShift")) << "the middle button holds the breath";
  click.button.button = SDL_BUTTON_LEFT;
  k.feed.handle(click, k.ctx);
  k.e().input().beginFrame();
  EXPECT_FALSE(k.e().input().buttonDown("Fire")) << "the left button is on nothing now";
  // The pause key on K: P is nothing, K pauses; recorded as the game's names.
  k.feed.takeRecorded();
  k.key(SDLK_p);
  EXPECT_FALSE(k.level()->IsPause);
  k.key(SDLK_k);
  EXPECT_TRUE(k.level()->IsPause);
  std::vector<std::string> lines;
  for (auto& a : k.feed.takeRecorded()) lines.push_back(app::toScriptLine(a));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("\"key\":\"P\""), std::string::npos) << lines[0];
}

TEST(WindowKeys, TheKeysPageTakesTheNextKeyOrButtonFromTheWindowAndFromAScript) {
  Keys k;
  k.stepsUntil([&] { return k.e().activeScene() == "MainMenu"; });
  k.steps(2);
  for (const char* b : {"Setting", "SettingsKeys", "Rebind Zoom"})
    ASSERT_TRUE(engine::clickAsPointer(*engine::buttonsNamed(k.e(), b).at(0)).clicked) << b;
  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.button = SDL_BUTTON_X1;
  k.feed.handle(press, k.ctx);
  EXPECT_EQ(boundKey(k.rt->prefs(), BoundAction::Zoom), "Mouse X1");
  ASSERT_TRUE(engine::clickAsPointer(*engine::buttonsNamed(k.e(), "Rebind Camera").at(0)).clicked);
  k.key(SDLK_ESCAPE);  // cancels: the settings stay open
  EXPECT_TRUE(k.e().find("SettingUI"));
  EXPECT_EQ(boundKey(k.rt->prefs(), BoundAction::Camera), "F");
  ASSERT_TRUE(engine::clickAsPointer(*engine::buttonsNamed(k.e(), "Rebind Camera").at(0)).clicked);
  app::ScriptAction a;
  a.kind = app::ScriptAction::Kind::Key;
  a.name = "C";
  EXPECT_FALSE(app::performAction(k.e(), a));
  EXPECT_EQ(boundKey(k.rt->prefs(), BoundAction::Camera), "C") << "a script's key binds as the window's does";
}

TEST(WindowKeys, TheViewIsAsWideAsTheFieldOfViewSettingAndTheScopeKeepsItsOwn) {
  Keys k;
  k.toLevel(3);
  EXPECT_FLOAT_EQ(readPlayerView(k.e()).fovY, 60) << "the default is the view as it was";
  k.rt->prefs().setInt(prefs_keys::FieldOfView, 85);
  EXPECT_FLOAT_EQ(readPlayerView(k.e()).fovY, 85);
  k.rt->prefs().setInt(prefs_keys::FieldOfView, 200);
  EXPECT_FLOAT_EQ(readPlayerView(k.e()).fovY, 90) << "clamped";
  k.e().input().tap("Zoom");
  k.steps(2);
  const PlayerView zoomed = readPlayerView(k.e());
  ASSERT_TRUE(zoomed.zoomed);
  EXPECT_LT(zoomed.fovY, 50) << "the scope's own field of view";
}

TEST(WindowKeys, EscapeLeavesTheLevelListForTheMainMenu) {
  Keys k;
  k.toLevels();
  k.key(SDLK_ESCAPE);
  k.stepsUntil([&] { return k.e().activeScene() == "MainMenu"; });
  EXPECT_FALSE(k.e().quitRequested());
}

TEST(WindowKeys, WheelArrowsAndPageKeysScrollTheLevelListWithinItsEnds) {
  Keys k;
  k.toLevels();
  ASSERT_TRUE(k.list());
  struct Step {
    std::function<void()> act;
    int nearest;  // the button at the centre after it
  };
  const Step steps[] = {
      {[&] { k.wheel(-1); }, 1},  // wheel toward you: on
      {[&] { k.key(SDLK_RIGHT); }, 2},
      {[&] { k.key(SDLK_PAGEDOWN); }, 7},
      {[&] { k.key(SDLK_LEFT); }, 6},
      {[&] { k.wheel(1); }, 5},
      {[&] { k.key(SDLK_PAGEUP); }, 0},
      {[&] { k.key(SDLK_UP); }, 0},  // at the first button: stays
      {[&] {
         for (int i = 0; i < 8; ++i) k.key(SDLK_PAGEDOWN);
       },
       29},
  };
  for (const Step& s : steps) {
    s.act();
    k.steps(30);  // the list settles where it was put
    EXPECT_EQ(k.list()->minButtonNum, s.nearest);
  }
}

TEST(WindowKeys, ALockedLevelIsPressedAsALockAndLoadsNothing) {
  Keys k;
  k.toLevels();
  // Level 2's lock sits over its button at the list's second place.
  k.key(SDLK_RIGHT);
  k.steps(30);
  auto* lock = k.e().find("Lock 2");
  ASSERT_TRUE(lock);
  const engine::Vec2 at = lock->getComponent<engine::Rect>()->screenCenter();
  EXPECT_EQ(app::lockedLevelAt(k.e(), at), 2);
  EXPECT_FALSE(app::pickAt(k.e(), at).button) << "the lock takes the press, not the level's button";
  // Level 1 has no lock.
  k.key(SDLK_LEFT);
  k.steps(30);
  auto* one = engine::buttonsNamed(k.e(), "LevelLoad 1").at(0);
  EXPECT_EQ(app::lockedLevelAt(k.e(), one->getComponent<engine::Rect>()->screenCenter()), 0);
}

TEST(WindowKeys, TabAndArrowsMoveTheFocusAndEnterPressesIt) {
  Keys k;
  k.stepsUntil([&] { return k.e().activeScene() == "MainMenu"; });
  k.steps(2);
  auto names = [&] {
    std::vector<std::string> out;
    for (auto* b : app::pressableButtons(k.e())) out.push_back(b->name());
    return out;
  };
  // Reading order: the play button, the daily challenge (greyed: not pressable), the bottom row.
  const std::vector<std::string> expected = {"PlayGame", "Setting", "MoreGames", "RateUs", "OnPrivacyPolicy"};
  EXPECT_EQ(names(), expected);
  k.key(SDLK_TAB);
  EXPECT_EQ(k.feed.focus().focused(k.e())->name(), "PlayGame");
  k.key(SDLK_TAB, KMOD_LSHIFT);
  EXPECT_EQ(k.feed.focus().focused(k.e())->name(), "OnPrivacyPolicy") << "Shift+Tab goes back, wrapping";
  k.key(SDLK_LEFT);
  k.key(SDLK_LEFT);
  k.key(SDLK_LEFT);
  EXPECT_EQ(k.feed.focus().focused(k.e())->name(), "Setting");
  k.key(SDLK_RETURN);
  EXPECT_TRUE(k.e().find("SettingUI")) << "Enter pressed the focused button";
  // Alt+Enter and F11 are full screen, not a press.
  k.key(SDLK_RETURN, KMOD_LALT);
  k.key(SDLK_F11);
  EXPECT_EQ(k.fullscreenToggles, 2);
}

TEST(WindowKeys, TheTutorialHidesWhilePausedAndItsWaitingButtonFreesTheMouseAndTakesSpace) {
  Keys k;
  k.toLevels();
  engine::clickAsPointer(*engine::buttonsNamed(k.e(), "LevelLoad 1").at(0));
  k.stepsUntil([&] { return k.level() && k.level()->ISstart; });
  // Paused in the swipe step, nothing of the tutorial is drawn over the pause panel; resumed, it all comes back.
  auto drawnInTutorial = [&] {
    int n = 0;
    std::function<void(engine::GameObject&)> walk = [&](engine::GameObject& o) {
      for (auto* c : o.children()) {
        if (!c->activeInHierarchy()) continue;
        auto* img = c->getComponent<engine::Image>();
        auto* txt = c->getComponent<engine::Text>();
        if ((img && img->isActiveAndEnabled()) || (txt && txt->isActiveAndEnabled() && !txt->text.empty())) ++n;
        walk(*c);
      }
    };
    walk(*k.e().find("Tutorial"));
    return n;
  };
  const int shown = drawnInTutorial();
  ASSERT_GT(shown, 0);
  k.key(SDLK_ESCAPE);
  ASSERT_TRUE(k.level()->IsPause);
  EXPECT_EQ(drawnInTutorial(), 0);
  k.key(SDLK_ESCAPE);
  k.steps(40);
  EXPECT_EQ(drawnInTutorial(), shown);
  // The swipe step, as the player looks around.
  for (engine::Vec2 look : {engine::Vec2{-35, 0}, {35, 0}, {0, 25}, {0, -25}}) {
    k.steps(10);
    app::setPlayerLook(k.e(), look);
  }
  k.stepsUntil([&] { return app::waitingStepButton(k.e()) != nullptr; }, 300);
  EXPECT_EQ(app::waitingStepButton(k.e())->name(), "StartZoomTutorial");
  // The shoot step shows its own words only: no caption of the swipe step stays above them.
  auto* caption = k.e().find("TutorialText");
  EXPECT_TRUE(!caption || caption->getComponent<engine::Text>()->text.empty());
  // A click on the view does not take the mouse while the button waits.
  k.ctx.playerInPlay = true;
  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.button = SDL_BUTTON_LEFT;
  click.button.x = 200;
  click.button.y = 200;
  k.feed.handle(click, k.ctx);
  EXPECT_FALSE(k.feed.captured());
  k.key(SDLK_SPACE);
  EXPECT_FALSE(k.e().find("NextTut2")) << "Space pressed Next";
  EXPECT_TRUE(k.e().find("NextTut3"));
}

TEST(WindowKeys, HoldToZoomZoomsOutWhenTheRightButtonIsLetGo) {
  for (int hold : {0, 1}) {
    SCOPED_TRACE(hold);
    Keys k;
    k.toLevel(3);
    k.rt->prefs().setInt(prefs_keys::HoldToZoom, hold);
    k.ctx.playerInPlay = true;
    SDL_Event ev{};
    ev.type = SDL_MOUSEBUTTONDOWN;
    ev.button.button = SDL_BUTTON_LEFT;
    ev.button.x = 640;
    ev.button.y = 300;
    k.feed.handle(ev, k.ctx);  // takes the mouse
    ASSERT_TRUE(k.feed.captured());
    int zooms = 0;
    auto countZooms = [&] {
      k.rt->step();
      if (k.e().input().buttonDown("Zoom")) ++zooms;
    };
    ev.button.button = SDL_BUTTON_RIGHT;
    k.feed.handle(ev, k.ctx);
    countZooms();
    k.ctx.zoomed = true;  // the kit zoomed in on that press
    ev.type = SDL_MOUSEBUTTONUP;
    k.feed.handle(ev, k.ctx);
    k.feed.endFrame(k.ctx);
    countZooms();  // the frame that sees the release
    k.rt->step();
    k.feed.endFrame(k.ctx);
    countZooms();
    EXPECT_EQ(zooms, hold ? 2 : 1) << "held: the release zooms out again; toggled: it stays";
  }
}

TEST(WindowKeys, LookSpeedFollowsTheSensitivityAndInvertSettings) {
  Keys k;
  k.toLevel(3);
  k.ctx.playerInPlay = true;
  struct Case {
    int sensitivity, zoomed, invert;
    bool scoped;
    engine::Vec2 look;  // degrees for a 10 x 10 pixel move
  };
  const Case cases[] = {
      {100, 100, 0, false, {1.2f, -1.2f}}, {200, 100, 0, false, {2.4f, -2.4f}},
      {200, 50, 0, true, {0.6f, -0.6f}},    // zoomed: the zoomed speed
      {100, 100, 1, false, {1.2f, 1.2f}},   // inverted: down looks up
      {5, 100, 0, false, {0.24f, -0.24f}},  // an edited value is held to the slider's range
  };
  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.button = SDL_BUTTON_LEFT;
  click.button.x = 640;
  click.button.y = 300;
  k.feed.handle(click, k.ctx);
  ASSERT_TRUE(k.feed.captured());
  for (const Case& c : cases) {
    k.rt->prefs().setInt(prefs_keys::MouseSensitivity, c.sensitivity);
    k.rt->prefs().setInt(prefs_keys::ZoomSensitivity, c.zoomed);
    k.rt->prefs().setInt(prefs_keys::InvertY, c.invert);
    k.ctx.zoomed = c.scoped;
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.xrel = 10;
    m.motion.yrel = 10;
    k.feed.handle(m, k.ctx);
    k.e().input().beginFrame();
    EXPECT_NEAR(k.e().input().lookDelta().x, c.look.x, 1e-4) << c.sensitivity;
    EXPECT_NEAR(k.e().input().lookDelta().y, c.look.y, 1e-4) << c.sensitivity;
  }
}

}  // namespace
}  // namespace frontend

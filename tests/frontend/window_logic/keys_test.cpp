// The window's keys and mouse on the real scenes, fed as SDL events through the input
// feed (no window needed): Escape as the back key on every screen, P, the level list's
// scrolling, locked levels, the menu focus, and the look speed settings.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>

#include "app/input_script.hpp"
#include "app/runtime.hpp"
#include "engine/prefs.hpp"
#include "frontend/window/input_feed.hpp"
#include "frontend/window/menu_keys.hpp"
#include "frontend/window/pointer_pick.hpp"
#include "game/GameController.hpp"
#include "shared/PrefsKeys.hpp"
#include "menus/ScrollReactSnap.hpp"
#include "window_rig.hpp"

namespace frontend {
namespace {

struct Keys : WindowRig {
    int overlayBacks = 0;
    bool overlayUp = false;
    int fullscreenToggles = 0;

    Keys() {
        ctx.overlayBack = [this] {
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
        {[&] { k.wheel(-1); }, 1},          // wheel toward you: on
        {[&] { k.key(SDLK_RIGHT); }, 2},
        {[&] { k.key(SDLK_PAGEDOWN); }, 7},
        {[&] { k.key(SDLK_LEFT); }, 6},
        {[&] { k.wheel(1); }, 5},
        {[&] { k.key(SDLK_PAGEUP); }, 0},
        {[&] { k.key(SDLK_UP); }, 0},       // at the first button: stays
        {[&] { for (int i = 0; i < 8; ++i) k.key(SDLK_PAGEDOWN); }, 29},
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
    EXPECT_EQ(lockedLevelAt(k.e(), at), 2);
    EXPECT_FALSE(pickAt(k.e(), at).button) << "the lock takes the press, not the level's button";
    // Level 1 has no lock.
    k.key(SDLK_LEFT);
    k.steps(30);
    auto* one = engine::buttonsNamed(k.e(), "LevelLoad 1").at(0);
    EXPECT_EQ(lockedLevelAt(k.e(), one->getComponent<engine::Rect>()->screenCenter()), 0);
}

TEST(WindowKeys, TabAndArrowsMoveTheFocusAndEnterPressesIt) {
    Keys k;
    k.stepsUntil([&] { return k.e().activeScene() == "MainMenu"; });
    k.steps(2);
    auto names = [&] {
        std::vector<std::string> out;
        for (auto* b : pressableButtons(k.e())) out.push_back(b->name());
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
    k.stepsUntil([&] { return waitingStepButton(k.e()) != nullptr; }, 300);
    EXPECT_EQ(waitingStepButton(k.e())->name(), "StartZoomTutorial");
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
        {100, 100, 0, false, {1.2f, -1.2f}},
        {200, 100, 0, false, {2.4f, -2.4f}},
        {200, 50, 0, true, {0.6f, -0.6f}},   // zoomed: the zoomed speed
        {100, 100, 1, false, {1.2f, 1.2f}},  // inverted: down looks up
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

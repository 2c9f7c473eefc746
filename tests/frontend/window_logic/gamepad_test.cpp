// The gamepad on the real scenes: SDL game-controller events (synthetic, and a virtual
// controller plugged in and out) through the gamepad mapping onto the input layer.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>

#include "app/runtime.hpp"
#include "engine/prefs.hpp"
#include "frontend/window/gamepad.hpp"
#include "game/GameController.hpp"
#include "menus/ScrollReactSnap.hpp"
#include "shared/PrefsKeys.hpp"
#include "window_rig.hpp"

namespace frontend {
namespace {

struct Pad : WindowRig {
  Gamepad pad;

  void until(const std::function<bool()>& done, int limit = 900) { stepsUntil(done, limit); }
  void toLevel(int n) {
    until([&] { return e().activeScene() == "MainMenu"; });
    rt->prefs().setInt("CLevel", n);
    e().loadScene("1");
    until([&] { return level() && level()->ISstart; });
    ctx.playerInPlay = true;
  }
  void axis(SDL_GameControllerAxis a, int16_t v) {
    SDL_Event ev{};
    ev.type = SDL_CONTROLLERAXISMOTION;
    ev.caxis.axis = static_cast<Uint8>(a);
    ev.caxis.value = v;
    pad.handle(ev, ctx, feed);
  }
  void button(SDL_GameControllerButton b, bool step = true) {  // step: run a frame after it
    SDL_Event ev{};
    ev.type = SDL_CONTROLLERBUTTONDOWN;
    ev.cbutton.button = static_cast<Uint8>(b);
    pad.handle(ev, ctx, feed);
    if (step) rt->step();
  }
  engine::Input& in() { return e().input(); }
};

TEST(Gamepad, SticksTriggersAndButtonsPlayALevel) {
  Pad p;
  p.toLevel(3);
  // Right stick: look, scaled by the look speed, past a dead zone.
  p.axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
  p.axis(SDL_CONTROLLER_AXIS_RIGHTY, 32767);
  p.pad.update(p.ctx, 0.5);
  p.in().beginFrame();
  EXPECT_NEAR(p.in().lookDelta().x, kStickDegreesPerSecond * 0.5f, 1e-3);
  EXPECT_NEAR(p.in().lookDelta().y, -kStickDegreesPerSecond * 0.5f, 1e-3) << "stick down looks down";
  // The pad has a look speed of its own; the mouse's does not move it.
  p.rt->prefs().setInt(prefs_keys::MouseSensitivity, 250);
  p.rt->prefs().setInt(prefs_keys::PadSensitivity, 50);
  p.rt->prefs().setInt(prefs_keys::InvertY, 1);
  p.pad.update(p.ctx, 0.5);
  p.in().beginFrame();
  EXPECT_NEAR(p.in().lookDelta().x, kStickDegreesPerSecond * 0.25f, 1e-3);
  EXPECT_NEAR(p.in().lookDelta().y, kStickDegreesPerSecond * 0.25f, 1e-3) << "inverted";
  p.axis(SDL_CONTROLLER_AXIS_RIGHTX, 4000);  // inside the dead zone
  p.axis(SDL_CONTROLLER_AXIS_RIGHTY, -3000);
  p.pad.update(p.ctx, 0.5);
  p.in().beginFrame();
  EXPECT_EQ(p.in().lookDelta().x, 0);
  EXPECT_EQ(p.in().lookDelta().y, 0);
  // Right trigger fires while pulled; left trigger zooms.
  p.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000);
  p.in().beginFrame();
  EXPECT_TRUE(p.in().buttonDown("Fire"));
  p.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 100);
  p.in().beginFrame();
  EXPECT_FALSE(p.in().button("Fire"));
  p.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
  p.in().beginFrame();
  EXPECT_TRUE(p.in().buttonDown("Zoom"));
  p.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
  // The left bumper holds the breath while held; Y switches guns, X the camera.
  p.button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false);
  p.in().beginFrame();
  EXPECT_TRUE(p.in().button("LeftShift"));
  SDL_Event up{};
  up.type = SDL_CONTROLLERBUTTONUP;
  up.cbutton.button = SDL_CONTROLLER_BUTTON_LEFTSHOULDER;
  p.pad.handle(up, p.ctx, p.feed);
  p.in().beginFrame();
  EXPECT_FALSE(p.in().button("LeftShift"));
  p.button(SDL_CONTROLLER_BUTTON_Y, false);
  p.button(SDL_CONTROLLER_BUTTON_X, false);
  p.in().beginFrame();
  EXPECT_TRUE(p.in().buttonDown("Q"));
  EXPECT_TRUE(p.in().buttonDown("F"));
  // Start pauses, B resumes (the back key), Start again pauses and resumes.
  p.button(SDL_CONTROLLER_BUTTON_START);
  EXPECT_TRUE(p.level()->IsPause);
  p.button(SDL_CONTROLLER_BUTTON_B);
  for (int i = 0; i < 40; ++i) p.rt->step();
  EXPECT_FALSE(p.level()->IsPause);
  p.button(SDL_CONTROLLER_BUTTON_START);
  EXPECT_TRUE(p.level()->IsPause);
  p.button(SDL_CONTROLLER_BUTTON_START);
  for (int i = 0; i < 40; ++i) p.rt->step();
  EXPECT_FALSE(p.level()->IsPause);
}

TEST(Gamepad, TheDpadAndAPressMenuButtons) {
  Pad p;
  p.until([&] { return p.e().activeScene() == "MainMenu"; });
  p.rt->step();
  p.button(SDL_CONTROLLER_BUTTON_A);  // no focus yet: the first button takes it
  ASSERT_TRUE(p.feed.focus().focused(p.e()));
  EXPECT_EQ(p.feed.focus().focused(p.e())->name(), "PlayGame");
  p.button(SDL_CONTROLLER_BUTTON_A);
  p.until([&] { return p.e().activeScene() == "levels"; });
  p.rt->step();
  auto* list = p.e().findObjectOfType<ScrollReactSnap>();
  p.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  for (int i = 0; i < 30; ++i) p.rt->step();
  EXPECT_EQ(list->minButtonNum, 1) << "the d-pad scrolls the level list";
  p.button(SDL_CONTROLLER_BUTTON_B);
  p.until([&] { return p.e().activeScene() == "MainMenu"; });
}

TEST(Gamepad, AControllerPluggedInIsOpenedAndOneUnpluggedLetsGoOfWhatItHeld) {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) GTEST_SKIP() << SDL_GetError();
  Pad p;
  p.toLevel(3);
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
  if (index < 0) GTEST_SKIP() << "no virtual controller: " << SDL_GetError();
  auto pump = [&] {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) p.pad.handle(ev, p.ctx, p.feed);
  };
  pump();
  EXPECT_EQ(p.pad.connected(), 1);
  p.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);  // fire held
  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
  pump();
  EXPECT_EQ(p.pad.connected(), 0);
  p.in().beginFrame();  // the pull's press
  p.in().beginFrame();
  EXPECT_FALSE(p.in().button("Fire")) << "unplugged with the trigger pulled: fire let go";
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// The window starts the controllers after its first frame: a pad plugged in before that
// is opened then, once, though SDL also announces it with an add event.
TEST(Gamepad, AControllerPluggedInBeforeTheStartIsOpenedOnce) {
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) GTEST_SKIP() << SDL_GetError();
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
  if (index < 0) GTEST_SKIP() << "no virtual controller: " << SDL_GetError();
  Pad p;
  p.toLevel(3);
  EXPECT_EQ(p.pad.connected(), 0) << "not started yet";
  ASSERT_TRUE(p.pad.start());
  EXPECT_EQ(p.pad.connected(), 1) << "the pad present at the start";
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) p.pad.handle(ev, p.ctx, p.feed);
  EXPECT_EQ(p.pad.connected(), 1) << "its add event opens nothing more";
  EXPECT_TRUE(p.pad.start()) << "a second start changes nothing";
  EXPECT_EQ(p.pad.connected(), 1);
  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
  while (SDL_PollEvent(&ev)) p.pad.handle(ev, p.ctx, p.feed);
  EXPECT_EQ(p.pad.connected(), 0);
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

}  // namespace
}  // namespace frontend

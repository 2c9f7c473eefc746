// The player's input controller: look angles from the input layer, gated by
// the level's play flag, and the gun actions it reads.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/action_camera.hpp"
#include "rig.hpp"

namespace {

using engine::Vec3;

TEST(PlayerInput, LookDeltasTurnTheCameraWithAnglesInDegrees) {
  FakeLevel level;
  Range r;
  struct Case {
    engine::Vec2 delta;
    float h, v;
    Vec3 forward;
  };
  // The rows build on each other, because one Range serves them all: each delta is added to the
  // angles the row before left. So -30 + 120 gives 90, 30 + 100 stops at 80, 80 - 200 stops at
  // -80, and 90 + 180 = 270 wraps to -90.
  const Case cases[] = {
      {{-30, 0}, -30, 0, {-0.5f, 0, 0.8660254f}},  // left is negative
      {{120, 0}, 90, 0, {1, 0, 0}},
      {{0, 30}, 90, 30, {0.8660254f, 0.5f, 0}},         // up is positive
      {{0, 100}, 90, 80, {0.1736482f, 0.9848078f, 0}},  // clamped at 80
      {{0, -200}, 90, -80, {0.1736482f, -0.9848078f, 0}},
      {{180, 0}, -90, -80, {-0.1736482f, -0.9848078f, 0}},  // wrapped into [-180, 180)
  };
  for (const Case& c : cases) {
    r.e.input().addLook(c.delta);
    r.e.step();
    EXPECT_FLOAT_EQ(r.input->horizontal(), c.h);
    EXPECT_FLOAT_EQ(r.input->vertical(), c.v);
    const Vec3 f = r.camera->transform().forward();
    EXPECT_NEAR(distance(f, c.forward), 0, 1e-4) << c.h << "," << c.v;
  }
  // No step follows, so the camera check passes only if setLook itself turns the camera.
  r.input->setLook(10, 95);
  EXPECT_FLOAT_EQ(r.input->vertical(), 80);
  EXPECT_NEAR(r.camera->transform().forward().y, std::sin(80 * engine::kDeg2Rad), 1e-4) << "applied at once";
}

// What each control does, and that none of it happens while the gate is closed
// or the controller is disabled.
TEST(PlayerInput, ReadsInputOnlyWhilePlayIsLiveAndWhileEnabled) {
  enum class Off { Gate, Component };
  for (Off off : {Off::Gate, Off::Component}) {
    FakeLevel level;
    Range r;
    kit::Health* dragon = r.dragon("dragon", 40);
    r.e.step();
    if (off == Off::Gate)
      level.live = false;
    else
      r.input->setEnabled(false);
    // These inputs must be dropped, not saved up: a kept look of 20 would show in the horizontal
    // angle checked at the end. LeftShift is pressed, not tapped, so it is still down when play
    // resumes.
    r.e.input().addLook({20, 10});
    r.e.input().tap("Fire");
    r.e.input().tap("Zoom");
    r.e.input().press("LeftShift");
    r.e.step();
    EXPECT_EQ(r.input->horizontal(), 0);
    EXPECT_EQ(r.input->vertical(), 0);
    EXPECT_EQ(dragon->hp, 100);
    EXPECT_FALSE(r.gun->zoomed());
    EXPECT_FALSE(r.gun->breathHeld());

    if (off == Off::Gate)
      level.live = true;
    else
      r.input->setEnabled(true);
    r.e.input().tap("Zoom");
    r.e.input().tap("Fire");
    r.e.input().addScroll(1);
    r.e.step();
    EXPECT_TRUE(r.gun->zoomed());
    EXPECT_EQ(r.gun->fieldOfView(), 15) << "one wheel step narrows the scope";
    EXPECT_EQ(dragon->hp, 90);
    EXPECT_TRUE(r.gun->breathHeld()) << "LeftShift is still held";
    r.e.input().release("LeftShift");
    r.e.input().addLook({10, 0});
    r.e.step();
    EXPECT_FALSE(r.gun->breathHeld());
    // The look scales with the field of view: 15 of the normal 60 degrees turns a delta of 10 into
    // 2.5.
    EXPECT_FLOAT_EQ(r.input->horizontal(), 10 * 15.0f / 60) << "zoomed look is slower";
  }
}

TEST(PlayerInput, ReloadsAndSwitchesWeaponsFromItsKeys) {
  FakeLevel level;
  Range r;
  auto* second = r.e.createObject("Gun2", r.camera)->addComponent<kit::Gun>();
  r.guns->guns.emplace_back(second);
  r.gun->magazine = 2;
  r.gun->FinishReload();
  r.e.step();
  ASSERT_TRUE(r.gun->fire());
  // Waits out the 0.9 s bolt time (54 frames) before asking for the reload.
  r.e.runFrames(54);
  r.e.input().tap("R");
  r.e.step();
  EXPECT_TRUE(r.gun->reloading());
  r.e.runFrames(90);
  EXPECT_EQ(r.gun->rounds(), 2);
  r.e.input().tap("Q");
  r.e.step();
  EXPECT_EQ(r.guns->currentGun(), second);
}

TEST(PlayerInput, WalksAlongTheLookHeading) {
  FakeLevel level;
  Range r;
  r.input->moveSpeed = 6;
  // The pitch of 20 is there to be ignored. At speed 6 for one second the player must cover the
  // full 6 along x; moving along the view itself would give only about 5.6 and lift the player by
  // about 2.
  r.input->setLook(90, 20);
  r.e.input().press("W");
  r.e.runFrames(60);
  EXPECT_NEAR(r.player->transform().position().x, 6, 1e-3);
  EXPECT_NEAR(r.player->transform().position().y, 1, 1e-6) << "the heading only: no climbing";
}

TEST(ActionCamera, ThePresetIndexPicksAPresetAndMinusOneAnyAtRandom) {
  engine::Engine e;
  auto* cam = e.createObject("ActionCamera")->addComponent<kit::ActionCamera>();
  // The fixed seed makes the random picks below the same on every run.
  std::mt19937 rng(3);
  ASSERT_EQ(cam->presetCount(), 3);
  for (int i = 0; i < cam->presetCount(); ++i) {
    cam->presetIndex = i;
    EXPECT_EQ(cam->pick(rng), &cam->presets[static_cast<size_t>(i)]);
  }
  cam->presetIndex = -1;
  std::set<const kit::ActionCameraPreset*> seen;
  // The set holds pointers into the preset list, so it is counted before clear() makes them
  // invalid.
  for (int i = 0; i < 100; ++i) seen.insert(cam->pick(rng));
  EXPECT_EQ(seen.size(), 3u);
  cam->presets.clear();
  // The index is still -1 here, so a random pick from an empty list must give null.
  EXPECT_EQ(cam->pick(rng), nullptr);
}

}  // namespace

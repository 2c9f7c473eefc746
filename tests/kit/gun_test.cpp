// The gun: bullets through the physics layer into hit handlers and health,
// the bolt step with spears counted through the level's hooks, the scope,
// and the gun leaving the scene when the level ends. Manual clock, 1/60 s.
#include <gtest/gtest.h>

#include <cmath>

#include "rig.hpp"

namespace {

using engine::Vec3;

TEST(Gun, TheBulletAppliesItsDamageToTheHealthOfWhatItHits) {
  struct Case {
    const char* what;
    Vec3 aim;   // point aimed at
    bool wall;  // a bare box in front of the dragon at z 20
    int hp;     // the dragon's hp after one shot of 10
    int headSounds, bodySounds;
  };
  const Case cases[] = {
      {"body", {0, 1, 40}, false, 90, 0, 1},
      {"head zone: three times, dead index 2", {0, 2.5f, 40}, false, 70, 1, 0},
      {"a wall in the way", {0, 1, 40}, true, 100, 0, 0},
      {"missing", {30, 1, 40}, false, 100, 0, 0},
  };
  for (const Case& c : cases) {
    FakeLevel level;
    Range r;
    kit::Health* dragon = r.dragon("dragon", 40);
    if (c.wall) {
      auto* wall = r.e.createObject("wall");
      wall->transform().localPosition = {0, 1, 20};
      wall->addComponentWith<engine::BoxCollider>([](engine::BoxCollider& b) { b.size = {10, 10, 1}; });
    }
    r.e.step();
    r.aimAt(c.aim);
    ASSERT_TRUE(r.gun->fire()) << c.what;
    EXPECT_EQ(dragon->hp, c.hp) << c.what;
    auto* head = dragon->gameObject().findChild("Head")->getComponent<HeadZone>();
    EXPECT_EQ(head->hitSounds(), c.headSounds) << c.what;
    EXPECT_EQ(dragon->getComponent<kit::HitHandler>()->hitSounds(), c.bodySounds) << c.what;
    EXPECT_EQ(r.gunAudio->oneShotCount(), 1u) << c.what << ": the shot is heard";
    if (c.hp != 100) {
      const Vec3 dir = (c.aim - r.camera->transform().position()).normalized();
      EXPECT_NEAR(distance(dragon->lastDirection(), dir * r.gun->hitForce), 0, 1e-2) << c.what;
      ASSERT_TRUE(r.gun->lastHit()) << c.what;
      EXPECT_EQ(r.gun->lastHit()->bullet.shooter.get(), r.player) << c.what;
    }
  }
}

TEST(Gun, AHeadShotKillsThroughTheDeathStepWithDeadIndex2) {
  FakeLevel level;
  Range r;
  kit::Health* dragon = r.dragon("dragon", 40, 30);
  r.e.step();
  r.aimAt({0, 2.5f, 40});
  ASSERT_TRUE(r.gun->fire());
  EXPECT_EQ(dragon->hp, 0);
  EXPECT_EQ(level.deaths, (std::vector<std::string>{"dragon:2"}));
}

TEST(Gun, FiresAtMostOncePerBoltTime) {
  FakeLevel level;
  Range r;
  r.e.step();
  ASSERT_TRUE(r.gun->fire());
  const uint64_t shotFrame = r.e.frame();
  int frames = 0;
  while (!r.gun->ready() && frames < 200) {
    EXPECT_FALSE(r.gun->fire());
    r.e.step();
    ++frames;
  }
  EXPECT_EQ(frames, 54) << "0.9 s at 60 frames a second, from frame " << shotFrame;
  EXPECT_TRUE(r.gun->fire());
  EXPECT_EQ(r.gun->shotsFired(), 2);
}

TEST(Gun, OnASpearLevelEachShotLowersTheCountByOneInTheBoltStep) {
  FakeLevel level;
  level.spearLevel = true;
  level.spearCount = 3;
  Range r(/*spearGun=*/true);
  r.e.step();
  for (int shot = 1; shot <= 3; ++shot) {
    ASSERT_TRUE(r.spear->activeSelf()) << "loaded before shot " << shot;
    ASSERT_TRUE(r.gun->fire()) << shot;
    EXPECT_FALSE(r.spear->activeSelf()) << "the spear flies";
    r.e.runFrames(53);
    EXPECT_EQ(level.spearCount, 4 - shot) << "not before the bolt step";
    r.e.step();
    EXPECT_EQ(level.spearCount, 3 - shot) << "the bolt step of shot " << shot;
  }
  EXPECT_FALSE(r.spear->activeSelf()) << "no spear left to show";
  EXPECT_FALSE(r.gun->fire()) << "no shot without a spear";
  EXPECT_FALSE(r.gun->fireOneShot());
  r.e.runFrames(120);
  EXPECT_EQ(level.spearCount, 0);
  EXPECT_EQ(r.gun->shotsFired(), 3);
}

TEST(Gun, SpearsAreUnlimitedOffSpearLevelsAndWithoutALevel) {
  for (bool withLevel : {true, false}) {
    std::unique_ptr<FakeLevel> level;
    if (withLevel) level = std::make_unique<FakeLevel>();  // a level without spears
    Range r(/*spearGun=*/true);
    r.e.step();
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE(r.gun->fire()) << withLevel << " shot " << i;
      r.e.runFrames(54);
      EXPECT_TRUE(r.spear->activeSelf());
    }
    if (level) {
      EXPECT_EQ(level->spearCount, 0) << "never counted";
    }
  }
}

TEST(Gun, ThePlayersShotWaitsForLivePlayButTheScriptedShotDoesNot) {
  FakeLevel level;
  level.live = false;
  Range r;
  kit::Health* dragon = r.dragon("dragon", 40);
  r.e.step();
  r.aimAt({0, 1, 40});
  EXPECT_FALSE(r.gun->fire());
  EXPECT_FALSE(r.gun->crosshairVisible());
  EXPECT_TRUE(r.guns->callOperation("fireOneShot")) << "by name, as the tutorial does";
  EXPECT_EQ(dragon->hp, 90);
  EXPECT_TRUE(r.gun->fireOneShot()) << "the bolt wait does not hold a scripted shot";
  EXPECT_EQ(dragon->hp, 80);
  level.live = true;
  EXPECT_TRUE(r.gun->crosshairVisible());
}

// The level may end in any step of a frame; the gun leaves zoom and hides in
// that frame if the end comes before its late update, else in the next.
class Ender : public engine::Behaviour<Ender> {
 public:
  FakeLevel* level = nullptr;
  uint64_t atFrame = 0;
  void update() override {
    if (engine().frame() == atFrame) level->ended = true;
  }
};

TEST(Gun, HidesItselfAndLeavesZoomInTheFirstFrameTheLevelHasEnded) {
  FakeLevel level;
  Range r;
  // Created after the gun, so its update runs after the gun's: only the
  // gun's late update can see the end in this frame.
  r.e.createObject("Level")->addComponentWith<Ender>([&](Ender& en) {
    en.level = &level;
    en.atFrame = 10;
  });
  r.e.step();
  r.gun->zoomIn();
  r.e.runFrames(8);
  ASSERT_TRUE(r.gun->gameObject().activeInHierarchy());
  r.e.step();  // frame 10: the level ends during the update step
  EXPECT_EQ(r.e.frame(), 10u);
  EXPECT_FALSE(r.gun->gameObject().activeSelf());
  EXPECT_FALSE(r.gun->zoomed());
  EXPECT_FALSE(r.gun->fire());
  r.gun->gameObject().setActive(true);  // shown again by a scene control: it stays shown
  r.e.runFrames(5);
  EXPECT_TRUE(r.gun->gameObject().activeSelf());
}

TEST(Gun, TheScopeZoomsScalesWithTheWheelAndSwaysLessWhileHoldingBreath) {
  FakeLevel level;
  Range r;
  r.e.step();
  EXPECT_EQ(r.gun->fieldOfView(), 60);
  r.gun->scaleZoom(1);
  EXPECT_EQ(r.gun->fieldOfView(), 60) << "the wheel acts only in the scope";
  r.gun->toggleZoom();
  EXPECT_EQ(r.gun->fieldOfView(), 20);
  r.gun->scaleZoom(2);
  EXPECT_EQ(r.gun->fieldOfView(), 10);
  r.gun->scaleZoom(10);
  EXPECT_EQ(r.gun->fieldOfView(), 5) << "clamped";
  r.gun->scaleZoom(-100);
  EXPECT_EQ(r.gun->fieldOfView(), 40) << "clamped";

  auto widestSway = [&](bool zoomed, bool held, int frames = 600) {
    zoomed ? r.gun->zoomIn() : r.gun->leaveZoom();
    if (held)
      r.e.input().press("LeftShift");  // the controller owns the breath
    else
      r.e.input().release("LeftShift");
    float widest = 0;
    for (int f = 0; f < frames; ++f) {
      r.e.step();
      const float cosine = engine::dot(r.gun->aimDirection(), r.camera->transform().forward());
      widest = std::max(widest, std::acos(std::min(1.0f, cosine)) * engine::kRad2Deg);
    }
    return widest;
  };
  EXPECT_EQ(widestSway(false, false), 0);
  const float free = widestSway(true, false);
  // Held for a little less than a breath lasts (60 steps a second).
  const int breathFrames = static_cast<int>(r.gun->breathSeconds * 60) - 30;
  const float held = widestSway(true, true, breathFrames);
  EXPECT_GT(free, 0.2f);
  EXPECT_LE(free, r.gun->swayDegrees + 1e-3f);
  EXPECT_LE(held, free * r.gun->breathSteadiness + 1e-3f);
  EXPECT_GT(r.gun->breath(), 0);
  EXPECT_LT(r.gun->breath(), 0.2f) << "the held breath drains";
  // Held on past its end: spent, the sway comes back until the breath is let go.
  widestSway(true, true, 60);
  EXPECT_EQ(r.gun->breath(), 0);
  EXPECT_FALSE(r.gun->steadied());
  EXPECT_GT(widestSway(true, true, 300), free * 0.5f) << "a spent breath steadies nothing";
  widestSway(true, false, static_cast<int>(r.gun->breathRecoverySeconds * 60) + 5);
  EXPECT_EQ(r.gun->breath(), 1) << "breathing refills it";
  widestSway(true, true, 2);
  EXPECT_TRUE(r.gun->steadied());
}

TEST(GunHandler, SwitchingShowsTheNextGunOnly) {
  FakeLevel level;
  Range r;
  auto* second = r.e.createObject("Gun2", r.camera)->addComponent<kit::Gun>();
  r.guns->guns = {r.gun, second};
  r.guns->current = 0;
  r.gun->zoomIn();
  r.guns->switchWeapon();
  EXPECT_EQ(r.guns->currentGun(), second);
  EXPECT_FALSE(r.gun->gameObject().activeSelf());
  EXPECT_FALSE(r.gun->zoomed());
  EXPECT_TRUE(second->gameObject().activeSelf());
  r.guns->switchWeapon();
  EXPECT_EQ(r.guns->currentGun(), r.gun);
}

}  // namespace

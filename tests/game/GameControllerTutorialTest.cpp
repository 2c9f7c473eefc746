// The level-1 tutorial, and one level played through the real scene and kit.
#include <cmath>

#include "GameSceneFixture.hpp"
#include "engine/nav_agent.hpp"
#include "engine/physics.hpp"
#include "engine/tween.hpp"
#include "game/SwipeMarks.hpp"
#include "game/monster.hpp"
#include "kit/gun.hpp"
#include "kit/gun_handler.hpp"
#include "kit/health.hpp"

namespace {
// Plays level 1's tutorial, and level 2 to its win, by setting look angles, clicking buttons and
// firing the gun, with frames stepped by hand. The tutorial runs in order: the swipe step ends
// after left, up and down (right may be left out), the shoot step brings in the level's dragons,
// StartZoomTutorial opens the zoom step, and EndTutorial fires a scripted shot and starts play 3 s
// later. Delays are checked as exact frame counts at 60 a second.
kit::PlayerInput& input(GameController& c) { return *c.Player->getComponent<kit::PlayerInput>(); }
}  // namespace

TEST_F(GameSceneTest, SwipeTutorialWaitsForLeftThenRightOrUpThenDown) {
  auto& c = play(1);
  EXPECT_EQ(e.prefs().getString(prefs_keys::isFirstTime), "false") << "from the start of the tutorial";
  EXPECT_TRUE(c.tutorialCheck);
  EXPECT_TRUE(shown(c.animatedHand));
  EXPECT_TRUE(shown(c.COntrols));
  EXPECT_FALSE(shown(c.fireBtn));
  EXPECT_FALSE(shown(c.pauseBtn));
  EXPECT_TRUE(shown(c.NextTut1));
  EXPECT_TRUE(shown(c.SwipeFinger));
  struct Look {
    // Look angles in degrees: negative h is left, positive v is up.
    float h, v;
    // right and down mean that this swipe is now awaited, not that it was made: left sets right,
    // up sets down. ended stands for tutorialCheck gone false.
    bool right, up, down, ended;
  };
  // Down and right first do nothing; after left, up arms the down test while right stays armed.
  const std::vector<Look> steps = {
      {0, -30, false, false, false, false}, {40, 0, false, false, false, false}, {-35, 0, true, false, false, false},
      {0, 25, true, false, true, false},    {0, -25, true, false, true, true},
  };
  for (const Look& s : steps) {
    SCOPED_TRACE(std::to_string(s.h) + "," + std::to_string(s.v));
    // setLook replaces both angles, so {40, 0} after {0, -30} is a pure look right, with nothing
    // left of the look down.
    input(c).setLook(s.h, s.v);
    e.step();
    EXPECT_EQ(c.aim->getBool("drag_right"), s.right);
    EXPECT_EQ(c.aim->getBool("drag_up"), s.up);
    EXPECT_EQ(c.aim->getBool("drag_down"), s.down);
    EXPECT_EQ(!c.tutorialCheck, s.ended);
  }
  EXPECT_TRUE(c.drag_Right) << "the right test stayed armed";
  EXPECT_FALSE(c.ISstart);
  EXPECT_FALSE(shown(c.animatedHand));
  EXPECT_FALSE(shown(c.COntrols));
  EXPECT_EQ(c.playerAimPosition->transform().localPosition, engine::Vec3::zero());
  // The shoot step: the level's three dragons come in, its panel and finger show.
  for (size_t i = 0; i < c.Enemies.size(); ++i) EXPECT_EQ(shown(c.Enemies[i]), i < 3) << i;
  EXPECT_TRUE(shown(c.shootimage));
  EXPECT_TRUE(shown(c.NextTut2));
  EXPECT_FALSE(shown(c.NextTut1));
  EXPECT_TRUE(shown(c.ShootFinger));
  EXPECT_FALSE(shown(c.SwipeFinger));
}

TEST_F(GameSceneTest, RightThenUpCompletesTheUpTestInOrder) {
  auto& c = play(1);
  // The third look keeps h at 35, so just the vertical angle changes. In the test above, up
  // straight after left leaves drag_up false; going right first is what makes the difference.
  for (auto [h, v] : {std::pair{-40.f, 0.f}, std::pair{35.f, 0.f}, std::pair{35.f, 30.f}}) {
    input(c).setLook(h, v);
    e.step();
  }
  EXPECT_TRUE(c.aim->getBool("drag_up"));
  EXPECT_TRUE(c.aim->getBool("drag_down"));
  EXPECT_TRUE(c.drag_Down);
}

TEST_F(GameSceneTest, ZoomStepTypesItsCaptionAndEndTutorialRunsItsTimeline) {
  auto& c = play(1);
  for (auto [h, v] : {std::pair{-40.f, 0.f}, std::pair{0.f, 30.f}, std::pair{0.f, -30.f}}) {
    input(c).setLook(h, v);
    e.step();
  }
  ASSERT_TRUE(shown(c.NextTut2));
  obj("StartZoomTutorial")->getComponent<engine::Button>()->click();
  EXPECT_TRUE(shown(c.zoomimage));
  EXPECT_FALSE(shown(c.shootimage));
  EXPECT_TRUE(shown(c.NextTut3));
  EXPECT_TRUE(shown(c.ZoomFinger));
  EXPECT_EQ(c.TutorialText->text, "Touch On The Zoom Button To Zoom");
  e.runFrames(6);
  EXPECT_EQ(c.TutorialText->text, "T") << "typed anew after 0.1 s";

  auto* dragon = e.findWithTag("EnemyTag");
  ASSERT_NE(dragon, nullptr);
  int shots = c.gun->currentGun()->shotsFired();
  obj("EndTutorial")->getComponent<engine::Button>()->click();
  EXPECT_EQ(c.gun->currentGun()->shotsFired(), shots + 1);
  {
    // The view turned onto the tutorial's dragon for its shot (the player last looked down).
    auto* cam = e.find("Camera");
    ASSERT_NE(cam, nullptr);
    const engine::Vec3 to = (dragon->transform().position() - cam->transform().position()).normalized();
    // Both vectors have length 1, so their dot product is the cosine of the angle between them:
    // above cos(1 degree), about 0.99985, means less than 1 degree off.
    EXPECT_GT(engine::dot(cam->transform().forward(), to), std::cos(1.0f * engine::kDeg2Rad));
  }
  EXPECT_TRUE(shown(c.TargetUI));
  EXPECT_EQ(dragon->getComponent<engine::Animation>()->currentClip(), "fly death 2");
  EXPECT_FALSE(shown(c.zoomimage));
  EXPECT_FALSE(shown(c.NextTut3));
  // Counted from the click: 59 frames without a tween, then the 60th starts it at 1 s; 119 more
  // make 179, and the 180th ends the 2 s fall at 3 s.
  e.runFrames(59);
  EXPECT_EQ(dragon->getComponent<engine::Tween>(), nullptr);
  e.step();  // 1 s: the fall starts
  EXPECT_NE(dragon->getComponent<engine::Tween>(), nullptr);
  e.runFrames(119);
  EXPECT_FALSE(c.ISstart);
  EXPECT_TRUE(dragon->activeSelf());
  e.step();  // 3 s: the fall lands, play starts
  EXPECT_FLOAT_EQ(dragon->transform().position().y, -10);
  EXPECT_FALSE(dragon->activeSelf());
  EXPECT_TRUE(c.ISstart);
  EXPECT_FALSE(shown(c.Tutorial));
  EXPECT_TRUE(shown(c.pauseBtn));
  // The extra frames give a late kill count or win the chance to show up before both are ruled
  // out.
  e.runFrames(10);
  EXPECT_EQ(e.prefs().getInt(prefs_keys::Enemies), 0) << "the tutorial dragon's death is no kill";
  EXPECT_FALSE(c.IsEnd);
}

TEST_F(GameSceneTest, LevelTwoIsWonByShootingEveryDragonThroughTheKit) {
  auto& c = play(2);
  ASSERT_EQ(c.EnemiesNum, 4);
  auto* camera = e.find("Camera");
  int shots = 0;
  while (e.prefs().getInt(prefs_keys::Enemies) < c.EnemiesNum && shots < 40) {
    // Takes the living dragon with the lowest index; a slot whose object is gone is passed over.
    kit::Health* target = nullptr;
    for (int i = 0; i < c.EnemiesNum && !target; ++i)
      if (auto* h = c.Enemies[static_cast<size_t>(i)] ? c.Enemies[static_cast<size_t>(i)]->getComponent<kit::Health>()
                                                      : nullptr)
        if (!h->isDead()) target = h;
    ASSERT_NE(target, nullptr);
    engine::Vec3 d = target->gameObject().getComponent<engine::BoxCollider>()->worldBounds().center() -
                     camera->transform().position();
    // Yaw is 0 along +z and grows toward +x; pitch is measured against the horizontal distance.
    // For d = (30, 40, 0) yaw is 90 and pitch is atan2(40, 30), about 53 degrees.
    float yaw = std::atan2(d.x, d.z) * engine::kRad2Deg;
    float pitch = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * engine::kRad2Deg;
    input(c).setLook(yaw, pitch);
    ASSERT_TRUE(c.gun->fire()) << "shot " << shots;
    ++shots;
    // Leaving before the wait keeps the frame count below exact: with the 55 frames run first, the
    // win panel would come after 66 more, not 121.
    if (e.prefs().getInt(prefs_keys::Enemies) == c.EnemiesNum) break;  // the death step counts at once
    e.runFrames(55);                                                   // the bolt step, 0.9 s
  }
  EXPECT_EQ(e.prefs().getInt(prefs_keys::Enemies), 4);
  EXPECT_LE(shots, 16);
  EXPECT_EQ(framesUntil([&] { return shown(c.GameCompleteUI); }, 200), 121);
  EXPECT_EQ(e.prefs().getInt(prefs_keys::LevelRequested), 2);
}

// The scripted shot is the tutorial's own: a level dragon standing right behind the
// tutorial's dragon on the shot's line (they are in the scene from the shoot step on)
// takes nothing from it, and no kill is counted.
TEST_F(GameSceneTest, TheTutorialShotCannotStrikeALevelDragonBehindItsDragon) {
  auto& c = play(1);
  for (auto [h, v] : {std::pair{-40.f, 0.f}, std::pair{0.f, 30.f}, std::pair{0.f, -30.f}}) {
    input(c).setLook(h, v);
    e.step();
  }
  obj("StartZoomTutorial")->getComponent<engine::Button>()->click();
  e.step();
  auto* tutorialDragon = e.findWithTag("EnemyTag");
  ASSERT_NE(tutorialDragon, nullptr);
  const engine::Vec3 eye = e.find("Camera")->transform().position();
  const engine::Vec3 line = (tutorialDragon->transform().position() - eye).normalized();
  // A level dragon stood still with its head on the line, 40 units past the tutorial's.
  engine::GameObject* behind = c.Enemies[0].get();
  ASSERT_TRUE(behind->activeInHierarchy()) << "the level's dragons are in at the shoot step";
  if (auto* m = behind->getComponent<monster>()) m->setEnabled(false);
  if (auto* a = behind->getComponent<engine::NavMeshAgent>()) a->setEnabled(false);
  const engine::Vec3 spot = tutorialDragon->transform().position() + line * 40.0f;
  behind->transform().setRotation(engine::Quat::euler(0, std::atan2(-line.x, -line.z) * engine::kRad2Deg, 0));
  // At the origin, with the turn already applied, the head's world centre equals its offset from
  // the root. Subtracting that offset puts the head itself on the spot: offset (0, 4, 3) and spot
  // (0, 20, 140) give a root at (0, 16, 137).
  behind->transform().setPosition({0, 0, 0});
  const engine::Vec3 headOffset =
      behind->findChild("Head")->getComponent<engine::BoxCollider>()->worldBounds().center();
  behind->transform().setPosition(spot - headOffset);
  e.step();
  auto* gun = c.gun->currentGun();
  // The start lies 20 of the 40 units short of the spot, with the tutorial's dragon behind it, so
  // the probe proves that a shot going on past that dragon would hit this head.
  const auto past = gun->wouldStrike(spot - line * 20.0f, line).strikes;  // from between the two
  ASSERT_FALSE(past.empty()) << "the level dragon stands on the line";
  EXPECT_TRUE(past.front().head);
  const int hp = behind->getComponent<kit::Health>()->hp;
  const int shots = gun->shotsFired();
  obj("EndTutorial")->getComponent<engine::Button>()->click();
  ASSERT_EQ(gun->shotsFired(), shots + 1);
  EXPECT_EQ(behind->getComponent<kit::Health>()->hp, hp) << "the shot went on past the tutorial's dragon";
  // 240 frames are 4 s, past the 3 s timeline, so a kill counted late would show too.
  e.runFrames(240);
  EXPECT_EQ(e.prefs().getInt(prefs_keys::Enemies), 0);
}

TEST_F(GameSceneTest, SwipeMarksFillAsEachLookIsDoneAndTheCaptionNamesTheDevice) {
  auto& c = play(1);
  auto colour = [&](const char* look) {
    return e.find(std::string("SwipeMark") + look)->getComponent<engine::Image>()->color;
  };
  auto keys = [&] { return e.find("NextTut1Keys")->getComponent<engine::Text>()->text; };
  using M = SwipeMarks;
  struct Look {
    float h, v;
    engine::Color left, right, up, down;
  };
  // The one the step waits for next is outlined; after left, up before right marks up done.
  const std::vector<Look> steps = {
      {0, 0, M::kNext, M::kToDo, M::kToDo, M::kToDo},
      {0, -30, M::kNext, M::kToDo, M::kToDo, M::kToDo},
      {-35, 0, M::kDone, M::kNext, M::kToDo, M::kToDo},
      {0, 25, M::kDone, M::kToDo, M::kDone, M::kNext},
  };
  // Left turns Right from kToDo to kNext; up then marks Up done, moves kNext to Down and puts
  // Right back to kToDo. Each row holds a single kNext.
  for (const Look& s : steps) {
    SCOPED_TRACE(std::to_string(s.h) + "," + std::to_string(s.v));
    input(c).setLook(s.h, s.v);
    e.step();
    EXPECT_EQ(colour("Left"), s.left);
    EXPECT_EQ(colour("Right"), s.right);
    EXPECT_EQ(colour("Up"), s.up);
    EXPECT_EQ(colour("Down"), s.down);
  }
  // The rows stop before the look down that would end the swipe step, so its caption is still
  // there to read.
  EXPECT_EQ(keys(), "Move the mouse");
  e.input().setDevice(engine::Input::Device::Gamepad);
  e.step();
  EXPECT_EQ(keys(), "Right stick");
  e.input().setDevice(engine::Input::Device::Touch);
  e.step();
  EXPECT_EQ(keys(), "") << "on a touch screen the step's own words say it";
}

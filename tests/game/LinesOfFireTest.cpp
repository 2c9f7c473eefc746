// Lines of fire in the real game scene, aimed through the input a mouse
// feeds (look deltas) and fired with the fire button, at dragons stood still
// by hand:
// - a spear flies on through every dragon on its line, so dragons lined up
//   from the vantage point fall together, and a spear level's dragons so
//   lined up fall within its spears (that its moving dragons do line up, and
//   that such a level is won as it is played, is SpearLinesTest's);
// - the head zone can be struck from every vantage point, whichever way the
//   dragon faces.
#include <cmath>
#include <numeric>

#include "GameSceneFixture.hpp"
#include "engine/nav_agent.hpp"
#include "engine/physics.hpp"
#include "engine/world.hpp"
#include "game/monster.hpp"
#include "game/waypointmove.hpp"
#include "kit/feedback.hpp"

namespace {

using engine::Vec3;

struct SpearLevel {
  int level;
  std::vector<int> groups;  // dragons per line, one spear each; they sum to the level's dragons
};

// The real game scene with dragons stood still by hand and a player who aims
// through the mouse's path.
class StillDragons : public GameSceneTest {
 protected:
  Vec3 eye() { return gc().Player->findChild("Camera")->transform().position(); }

  // Stands the dragon still with its head zone's centre at `head`, facing the
  // player turned by `turn` degrees (180: its back to the player).
  void standAt(engine::GameObject* dragon, Vec3 head, float turn = 0) {
    if (auto* m = dragon->getComponent<monster>()) m->setEnabled(false);
    if (auto* a = dragon->getComponent<engine::NavMeshAgent>()) a->setEnabled(false);
    if (auto* w = dragon->getComponent<waypointmove>()) w->setEnabled(false);
    const Vec3 toEye = eye() - head;
    dragon->transform().setRotation(engine::Quat::euler(0, std::atan2(toEye.x, toEye.z) * engine::kRad2Deg + turn, 0));
    dragon->transform().setPosition({0, 0, 0});
    const Vec3 offset = dragon->findChild("Head")->getComponent<engine::BoxCollider>()->worldBounds().center();
    dragon->transform().setPosition(head - offset);
  }

  // Turns the look onto `point` as the mouse does, and fires in the same frame.
  void aimAndFire(Vec3 point) {
    auto* input = e.findObjectOfType<kit::PlayerInput>();
    const Vec3 local = input->transform().rotation().inverse().rotate(point - eye());
    const float h = std::atan2(local.x, local.z) * engine::kRad2Deg;
    const float v = std::atan2(local.y, std::hypot(local.x, local.z)) * engine::kRad2Deg;
    e.input().addLook({std::fmod(h - input->horizontal() + 540.0f, 360.0f) - 180.0f, v - input->vertical()});
    e.input().tap("Fire");
    e.step();
  }
};

class SpearLevels : public StillDragons, public ::testing::WithParamInterface<SpearLevel> {};

TEST_P(SpearLevels, LinedUpDragonsFallTogetherAndTheLevelIsWonWithinItsSpears) {
  const SpearLevel& c = GetParam();
  auto& level = play(c.level);
  ASSERT_TRUE(level.IsSpear);
  const int spears = level.spearCount;
  ASSERT_EQ(static_cast<int>(c.groups.size()), spears) << "one line per spear";
  ASSERT_EQ(std::accumulate(c.groups.begin(), c.groups.end(), 0), level.EnemiesNum);
  ASSERT_LT(spears, level.EnemiesNum) << "fewer spears than dragons: only lines win it";

  // Line k: 12 degrees apart round the way to the plain's middle, rising 2
  // degrees so no hill is in the way; its dragons stand 150, 190 units out.
  const Vec3 from = eye();
  const Vec3 ahead = Vec3{-from.x, 0, -from.z}.normalized();
  std::vector<Vec3> aims;
  size_t next = 0;
  for (size_t k = 0; k < c.groups.size(); ++k) {
    const float yaw = (static_cast<float>(k) - (static_cast<float>(c.groups.size()) - 1) / 2) * 12.0f;
    const Vec3 dir = engine::Quat::euler(-2, yaw, 0).rotate(ahead).normalized();
    for (int n = 0; n < c.groups[k]; ++n)
      standAt(level.Enemies[next++].get(), from + dir * (150.0f + 40.0f * static_cast<float>(n)));
    aims.push_back(from + dir * 150.0f);
  }
  e.step();

  auto& journal = kit::Feedback::of(e);
  for (size_t k = 0; k < aims.size(); ++k) {
    auto* gun = level.gun->currentGun();
    ASSERT_GT(framesUntil([&] { return gun->ready(); }, 120), -1) << "line " << k;
    const uint64_t before = journal.lastSeq();
    aimAndFire(aims[k]);
    auto shots = journal.shotsSince(before);
    ASSERT_EQ(shots.size(), 1u) << "line " << k;
    EXPECT_TRUE(shots[0].spear);
    EXPECT_EQ(shots[0].kills, c.groups[k]) << "line " << k << ": every dragon on it falls";
    if (!level.IsEnd) e.step();
  }
  EXPECT_GT(framesUntil([&] { return level.isGameOverCalled; }, 5 * 60), 0);
  EXPECT_TRUE(shown(level.GameCompleteUI)) << "won with the last spear";
  EXPECT_FALSE(shown(level.GameOverUI));
  EXPECT_EQ(level.EnemiesDied, level.EnemiesNum);
}

INSTANTIATE_TEST_SUITE_P(Levels, SpearLevels,
                         ::testing::Values(SpearLevel{6, {2, 2, 1, 1, 1}}, SpearLevel{17, {2, 1, 1}},
                                           SpearLevel{18, {2, 2, 1}}, SpearLevel{23, {2, 2, 1}},
                                           SpearLevel{27, {2, 2, 2, 1}}, SpearLevel{28, {2, 2, 2, 1}}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });

// The head zone can be struck from every vantage point, whichever way the
// dragon faces: a ground dragon on the plain (on the terrain, 260 units out
// toward the middle) and a flyer 100 units above it.
struct Vantage {
  int level;
  int position;
};
class HeadZone : public StillDragons, public ::testing::WithParamInterface<Vantage> {};

TEST_P(HeadZone, IsStruckFromTheVantagePointWhicheverWayTheDragonFaces) {
  const Vantage& c = GetParam();
  auto& level = play(c.level);
  ASSERT_EQ(level.positionnum, c.position);
  const Vec3 from = eye();
  const Vec3 ahead = Vec3{-from.x, 0, -from.z}.normalized();
  const Vec3 spot = from + ahead * 260.0f;
  auto* world = engine::World::find(e);
  ASSERT_TRUE(world);
  const float ground = world->groundHeight(spot.x, spot.z);
  engine::GameObject* walker = nullptr;
  engine::GameObject* flyer = nullptr;
  for (int i = 0; i < level.EnemiesNum; ++i) {
    auto* d = level.Enemies[static_cast<size_t>(i)].get();
    if (d->getComponent<monster>() && !walker) walker = d;
    if (d->getComponent<waypointmove>() && !flyer) flyer = d;
  }
  for (int i = 0; i < 8; ++i) {  // the rest out of the way: behind the player
    auto* d = level.Enemies[static_cast<size_t>(i)].get();
    if (d != walker && d != flyer)
      standAt(d, from - ahead * 50.0f + Vec3{0, 200.0f + 20.0f * static_cast<float>(i), 0});
  }
  ASSERT_TRUE(walker);
  auto& journal = kit::Feedback::of(e);
  struct Kind {
    const char* what;
    engine::GameObject* dragon;
    float above;  // head height over the ground
  };
  std::vector<Kind> kinds{{"ground dragon", walker, 4.5f}};
  if (flyer) kinds.push_back({"flying dragon", flyer, 100.0f});
  for (const Kind& k : kinds)
    for (float turn : {0.0f, 90.0f, 180.0f, 270.0f}) {
      const Vec3 head{spot.x, ground + k.above, spot.z};
      standAt(k.dragon, head, turn);
      k.dragon->getComponent<kit::Health>()->hp = 1000;  // stays up for every heading
      e.step();
      auto* gun = level.gun->currentGun();
      ASSERT_GT(framesUntil([&] { return gun->ready(); }, 120), -1);
      const uint64_t before = journal.lastSeq();
      aimAndFire(head);
      auto shots = journal.shotsSince(before);
      ASSERT_EQ(shots.size(), 1u);
      EXPECT_TRUE(shots[0].head) << k.what << " turned " << turn << " from vantage point " << c.position
                                 << ": the shot stopped at " << engine::distance(from, shots[0].to) << " units";
    }
}

INSTANTIATE_TEST_SUITE_P(VantagePoints, HeadZone,
                         ::testing::Values(Vantage{8, 0}, Vantage{2, 1}, Vantage{3, 2}, Vantage{4, 3}, Vantage{5, 4},
                                           Vantage{20, 5}),
                         [](const auto& info) { return "Point" + std::to_string(info.param.position); });

}  // namespace

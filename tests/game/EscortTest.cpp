// Level 18's escorts in the real game scene, its chasers walking as in play:
// each free flyer keeps on the line from the eye through its chaser's head once
// the chaser is within reach, flies clear of the ground, and one whose chaser
// falls alone goes over to the chaser nobody keeps.
#include "engine/world.hpp"
#include "game/LevelTable.hpp"
#include "game/Escort.hpp"
#include "game/scene/Flights.hpp"
#include "spear_lines_probe.hpp"

namespace {

using engine::Vec3;

class Escorts : public SpearLinesProbe {
 protected:
  Escort* escortOf(int enemy) { return gc().Enemies[static_cast<size_t>(enemy)]->getComponent<Escort>(); }
  float groundAt(Vec3 p) {
    auto* world = gc().Terrains[static_cast<size_t>(gc().CurrentLand)]->getComponent<engine::World>();
    return world->terrain->heightAt(p.x, p.z);
  }
  // Dragons a spear along the line from the eye through `enemy`'s head fells.
  int killsThroughHead(int enemy) {
    return killsAlong((headOf(*gc().Enemies[static_cast<size_t>(enemy)]) - eye()).normalized());
  }
};

TEST_F(Escorts, LevelEighteensFreeFlyersEachKeepBesideOneChaser) {
  const LevelRow& row = *levelRow(18);
  const auto plan = flights::escortsFor(row);
  ASSERT_EQ(plan.size(), 2u);
  EXPECT_EQ(plan[0].escort, 3);
  EXPECT_EQ(plan[0].chaser, 0);
  EXPECT_EQ(plan[1].escort, 4);
  EXPECT_EQ(plan[1].chaser, 1);
  EXPECT_TRUE(flights::flightsFor(row, {0, 50, 400}, [](float, float) { return 0.0f; }).empty());
  // Where the flyers pair among themselves, none escorts.
  for (int level : {6, 17, 23, 27, 28}) EXPECT_TRUE(flights::escortsFor(*levelRow(level)).empty()) << level;
}

TEST_F(Escorts, OnTheChasersLineWithinReachOffItFartherAndClearOfTheGround) {
  for (uint32_t seed : {1u, 2u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    setDragonRandomSeed(seed);
    play(18);
    int inReach = 0, lined = 0, outOfReach = 0, offLine = 0;
    for (int f = 0; f < 90 * 60 && !gc().IsEnd; ++f) {
      e.step();
      for (int enemy : {3, 4}) {
        Escort* x = escortOf(enemy);
        ASSERT_NE(x, nullptr);
        ASSERT_NE(x->chaser(), nullptr);
        auto& flyer = *gc().Enemies[static_cast<size_t>(enemy)];
        ASSERT_GE(flyer.transform().position().y, groundAt(flyer.transform().position()) + Escort::kClearance - 1e-3f);
        if (f % 6) continue;
        const float d = engine::distance(headOf(*x->chaser()), eye());
        // A moment's catch-up after crossing the reach either way is not counted.
        if (d < x->reach - 10 && d > 60) {
          ++inReach;
          lined += killsThroughHead(enemy) >= 2;
        } else if (d > x->reach + 30) {
          ++outOfReach;
          offLine += killsThroughHead(enemy) == 1;
        }
      }
    }
    EXPECT_GT(inReach, 100);
    EXPECT_GE(lined, inReach * 9 / 10) << lined << " of " << inReach;
    EXPECT_GT(outOfReach, 100);
    EXPECT_EQ(offLine, outOfReach);
  }
}

TEST_F(Escorts, OneWhoseChaserFallsAloneGoesOverToTheChaserNobodyKeeps) {
  setDragonRandomSeed(1);
  play(18);
  for (int f = 0; f < 60; ++f) e.step();
  Escort* x = escortOf(3);
  ASSERT_EQ(x->chaser(), gc().Enemies[0].get());
  gc().Enemies[0]->getComponent<kit::Health>()->applyDamage(1000, {0, 0, 1}, 0);
  e.step();
  EXPECT_EQ(x->chaser(), gc().Enemies[2].get());
  EXPECT_EQ(escortOf(4)->chaser(), gc().Enemies[1].get());
  // Once within reach, on the new chaser's line after its flight over.
  for (int f = 0; f < 150 * 60 && !gc().IsEnd; ++f) {
    e.step();
    const float d = engine::distance(headOf(*gc().Enemies[2]), eye());
    if (d < x->reach - 20 && d > 60) {
      for (int g = 0; g < 5 * 60; ++g) e.step();
      EXPECT_GE(killsThroughHead(3), 2);
      return;
    }
  }
  ADD_FAILURE() << "the lone chaser never came within reach";
}

}  // namespace

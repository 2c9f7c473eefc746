// Navigation agents in a scene: a World built from a small terrain, agents
// that walk to destinations in the physics step and stop when disabled.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/nav_agent.hpp"
#include "engine/world.hpp"

namespace engine {
namespace {

// 200 × 200 units rising gently to the east (y = 0.05 x + 10), so that
// "y at the terrain height" is not the same as y = 0.
std::shared_ptr<const Terrain> slope() {
  // 50 cells a side need 51 × 51 corner heights. Column 0 lies at x = -100 with height 5, column
  // 50 at x = 100 with height 15; rows do not change the height.
  std::vector<float> h;
  for (int r = 0; r <= 50; ++r)
    for (int c = 0; c <= 50; ++c) h.push_back(0.05f * (c * 4.0f - 100) + 10);
  return std::make_shared<const Terrain>(*Terrain::fromHeights(50, 50, 4.0f, std::move(h)));
}

// Records where its object stands in its update hook.
class Watcher : public Behaviour<Watcher> {
 public:
  Vec3 seen;
  void update() override { seen = transform().position(); }
};

struct Scene {
  Engine e;
  World* world = nullptr;
  Scene() {
    // The terrain is set before endBatch runs the World's hooks, so they already see it.
    e.beginBatch();
    world = e.createObject("World")->addComponentWith<World>([](World& w) { w.terrain = slope(); });
    e.endBatch();
  }
  // Callers pass y = 0, below the ground everywhere on this slope (5 to 15); the agent has to
  // bring itself up to the terrain.
  NavMeshAgent* dragon(Vec3 at, float speed = 10) {
    auto* o = e.createObject("dragon");
    o->transform().localPosition = at;
    return o->addComponentWith<NavMeshAgent>([&](NavMeshAgent& a) { a.speed = speed; });
  }
};

TEST(NavMeshAgent, AgentsReachTheirDestinationsStandingOnTheTerrain) {
  Scene s;
  ASSERT_TRUE(s.world->navMesh());
  struct Leg {
    Vec3 from, to;
  };
  // One agent climbs east and the other walks down west, so both signs of the slope are covered.
  const Leg legs[] = {{{-60, 0, -60}, {60, 0, 50}}, {{50, 0, -70}, {-40, 0, 30}}};
  std::vector<NavMeshAgent*> agents;
  for (const Leg& l : legs) agents.push_back(s.dragon(l.from));
  s.e.step();
  for (size_t i = 0; i < agents.size(); ++i) {
    EXPECT_EQ(agents[i]->remainingDistance(), 0.0f) << "no destination yet";
    ASSERT_TRUE(agents[i]->setDestination(legs[i].to));
    // Accepting a destination only files the request: the path is still pending when
    // setDestination returns.
    EXPECT_TRUE(agents[i]->pathPending());
  }
  std::vector<int> arrivedAt(agents.size(), -1);
  // 40 s of frames. The longer leg is about 163 units, some 16 s at speed 10, which leaves time
  // for detours and slowing down.
  for (int f = 1; f <= 60 * 40; ++f) {
    s.e.step();
    for (size_t i = 0; i < agents.size(); ++i) {
      const Vec3 p = agents[i]->transform().position();
      ASSERT_NEAR(p.y, s.world->terrain->heightAt(p.x, p.z), 1e-3) << "on the ground, frame " << f;
      // Keeps the first frame of arrival only; the loop goes on so the ground check also covers
      // agents that stand still.
      if (arrivedAt[i] < 0 && agents[i]->hasArrived()) arrivedAt[i] = f;
    }
  }
  for (size_t i = 0; i < agents.size(); ++i) {
    ASSERT_GE(arrivedAt[i], 0) << "agent " << i;
    const Vec3 p = agents[i]->transform().position();
    EXPECT_LE(std::hypot(p.x - legs[i].to.x, p.z - legs[i].to.z), agents[i]->stoppingDistance + 0.5f);
    EXPECT_LE(agents[i]->remainingDistance(), agents[i]->stoppingDistance);
    EXPECT_FALSE(agents[i]->pathPending());
    // At 10 units a second the straight distance is the least time it can take.
    const float straight = std::hypot(legs[i].to.x - legs[i].from.x, legs[i].to.z - legs[i].from.z);
    // For the first leg, with no stopping distance, this is 162.8 / 10 * 60, about 977 frames,
    // less one for rounding.
    EXPECT_GE(arrivedAt[i], (straight - agents[i]->stoppingDistance) / 10 * 60 - 1) << "agent " << i;
  }
}

TEST(NavMeshAgent, MovesInThePhysicsStepBeforeUpdateHooks) {
  Scene s;
  NavMeshAgent* a = s.dragon({0, 0, 0});
  auto* w = a->gameObject().addComponent<Watcher>();
  s.e.step();
  ASSERT_TRUE(a->setDestination({80, 0, 0}));
  s.e.runFrames(30);
  // Compared exactly: if agents moved after the update hooks, the recorded position would lag one
  // frame behind.
  EXPECT_EQ(w->seen, a->transform().position()) << "update sees this frame's position";
  EXPECT_GT(a->transform().position().x, 1);
}

TEST(NavMeshAgent, ADisabledAgentStopsWhereItStands) {
  Scene s;
  NavMeshAgent* a = s.dragon({-80, 0, 0});
  s.e.step();
  ASSERT_TRUE(a->setDestination({80, 0, 0}));
  s.e.runFrames(60);
  ASSERT_GT(a->velocity().length(), 1);

  a->setEnabled(false);
  // Read right after disabling, with no step between, so even one more frame of movement would
  // show.
  const Vec3 stopped = a->transform().position();
  s.e.runFrames(120);
  EXPECT_EQ(a->transform().position(), stopped);
  EXPECT_EQ(a->remainingDistance(), 0.0f) << "its destination is forgotten";
  EXPECT_FALSE(a->pathPending());
  {
    ScopedLogCapture capture;
    // A disabled agent refuses the destination with false and a log line.
    EXPECT_FALSE(a->setDestination({80, 0, 0}));
    EXPECT_TRUE(capture->containsSubstring("disabled agent"));
  }
  a->setEnabled(true);
  // Enabling does not resume the old walk, since the destination was dropped; it has to be given
  // again.
  ASSERT_TRUE(a->setDestination({80, 0, 0}));
  s.e.runFrames(60);
  EXPECT_GT(a->transform().position().x, stopped.x + 5);

  a->gameObject().setActive(false);  // the object going inactive stops it too
  const Vec3 hidden = a->transform().position();
  s.e.runFrames(60);
  EXPECT_EQ(a->transform().position(), hidden);
}

TEST(NavMeshAgent, SamplePositionFindsTheNearestMeshPointWithinTheDistance) {
  Scene s;
  struct Case {
    Vec3 point;
    float maxDistance;
    bool found;
  };
  // The ground at x = 10 is at 10.5, so the first point is 189.5 units above it: within 1000, not
  // within 100. The point at x = 500 is some 400 units from the edge at x = 100, beyond 300.
  const Case cases[] = {
      {{10, 200, 10}, 1000, true},  // far above: found straight below
      {{10, 200, 10}, 100, false},  // ... but not within 100 units
      {{500, 0, 0}, 1000, true},    // off the terrain: the nearest edge
      {{500, 0, 0}, 300, false},
  };
  for (const Case& c : cases) {
    auto p = samplePosition(s.e, c.point, c.maxDistance);
    ASSERT_EQ(p.has_value(), c.found) << c.point.x << "," << c.point.y << " within " << c.maxDistance;
    if (!p) continue;
    EXPECT_LE(distance(*p, c.point), c.maxDistance);
    EXPECT_NEAR(p->y, s.world->terrain->heightAt(p->x, p->z), 1e-3);
  }
  // The point found keeps x and z. The closest point in space on this slope would lie near x =
  // 19.5, so straight below is preferred.
  auto below = samplePosition(s.e, {10, 200, 10}, 1000);
  EXPECT_NEAR(below->x, 10, 0.5f);
  EXPECT_NEAR(below->z, 10, 0.5f);

  Engine bare;  // no World in the scene
  EXPECT_FALSE(samplePosition(bare, {0, 0, 0}, 1000));
}

TEST(NavMeshAgent, AgentsOfAGoneWorldStandStill) {
  Scene s;
  NavMeshAgent* a = s.dragon({0, 0, 0});
  s.e.step();
  ASSERT_TRUE(a->setDestination({80, 0, 0}));
  s.e.destroy(&s.world->gameObject());
  s.e.step();
  // Read after the step that removes the World, because the agent may still move during that
  // frame.
  const Vec3 p = a->transform().position();
  s.e.runFrames(30);
  EXPECT_EQ(a->transform().position(), p);
  EXPECT_FALSE(a->onNavMesh());
  // With no mesh left the agent reports no distance to go, the same as one without a destination.
  EXPECT_EQ(a->remainingDistance(), 0.0f);
}

}  // namespace
}  // namespace engine

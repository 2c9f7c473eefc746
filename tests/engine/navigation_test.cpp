// Navigation: the mesh built from a terrain, its queries, and crowd agents.
// Two meshes are shared by the suites: a flat test field with a steep-sided
// mesa (an island nothing can reach) and the generated grassland.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <thread>

#include "engine/log.hpp"
#include "engine/nav_crowd.hpp"
#include "engine/navmesh.hpp"
#include "engine/terrain.hpp"

namespace engine {
namespace {

// Length of one frame in seconds. run() turns a duration into whole frames with it, so half a
// second is 30 updates.
constexpr float kStep = 1.0f / 60;
// The y here is the height of the flat top, not the middle of the mesa's volume: mesaField()
// raises its samples to it, and tests place points on or just above it.
constexpr NavPoint kMesaCentre{40, 20, 40};
constexpr float kMesaHalf = 15;  // the top spans 40 ± 15 on x and z

// 200 × 200 units, flat at 0, with a mesa 20 units tall whose sides rise
// within one 2-unit cell: far too steep to climb.
Terrain mesaField() {
  // One height per grid corner, so 100 × 100 cells need 101 × 101 = 10,201 samples, pushed row by
  // row along z with x running fastest. The loops' inclusive bounds matter: fromHeights gets the
  // cell counts separately.
  std::vector<float> h;
  for (int r = 0; r <= 100; ++r)
    for (int c = 0; c <= 100; ++c) {
      const float x = c * 2.0f - 100, z = r * 2.0f - 100;
      // Samples lie on even coordinates, so on each axis those from 26 to 54 are raised while 24
      // and 56 stay at 0. The wall therefore climbs all 20 units across a single cell.
      const bool top = std::abs(x - kMesaCentre.x) <= kMesaHalf && std::abs(z - kMesaCentre.z) <= kMesaHalf;
      h.push_back(top ? kMesaCentre.y : 0.0f);
    }
  return *Terrain::fromHeights(100, 100, 2.0f, std::move(h));
}

// Half the mesa's height separates the top from the plain. The extra unit sideways still catches
// points that lie slightly past the edge, so a leak onto the island is not missed through
// rounding.
bool onMesaTop(NavPoint p) {
  return p.y > 10 && std::abs(p.x - kMesaCentre.x) <= kMesaHalf + 1 && std::abs(p.z - kMesaCentre.z) <= kMesaHalf + 1;
}

// The suites below are aliases of this one class, and googletest runs the static set-up and
// tear-down once for each suite name. The two meshes are therefore built once per suite and then
// used by all its tests, so a test must not leave them changed.
class Meshes : public ::testing::Test {
 protected:
  // release() hands ownership from the smart pointer to the static members, which
  // TearDownTestSuite deletes. A failed build leaves a null pointer here, and only the first mesh
  // test checks for that explicitly.
  static void SetUpTestSuite() {
    field_ = NavMesh::build(mesaField()).release();
    land_ = NavMesh::build(Terrain::generate(terrainDefForLand(0))).release();
  }
  static void TearDownTestSuite() {
    delete field_;
    delete land_;
  }
  static NavMesh* field_;
  static NavMesh* land_;
};
NavMesh* Meshes::field_ = nullptr;
NavMesh* Meshes::land_ = nullptr;

// ---- the mesh --------------------------------------------------------------

using NavMeshBuild = Meshes;

TEST_F(NavMeshBuild, EveryPolyIsFlaggedAndTheMesaTopIsAnIsland) {
  // Stops the test before a failed build is dereferenced in the loop.
  ASSERT_TRUE(field_ && land_);
  for (const NavMesh* mesh : {field_, land_}) {
    const NavMeshStats& s = mesh->stats();
    EXPECT_GT(s.polys, 0);
    EXPECT_EQ(s.unflaggedPolys, 0);
    EXPECT_GT(s.reachableArea, 0);
  }
  EXPECT_EQ(field_->stats().tiles, 4);  // 200 units in 128-unit tiles: 2 × 2
  EXPECT_GT(field_->stats().islandPolys, 0);
  // The field but the mesa is walkable, eroded by the agent radius (2 voxels)
  // along the field's rim and the mesa's 34-unit foot: 196² - 38², less a
  // little that outline simplification cuts off.
  const float expected = 196.0f * 196 - 38.0f * 38;
  // With expected = 38,416 - 1,444 = 36,972, the accepted area runs from about 35,123 to 37,342.
  // The room is wider below because simplifying the outlines takes area away.
  EXPECT_GT(field_->stats().reachableArea, expected * 0.95f);
  EXPECT_LT(field_->stats().reachableArea, expected * 1.01f);
  // The land: most of the 1000 × 1000 units are the reachable plain.
  EXPECT_GT(land_->stats().reachableArea, 0.5f * 1000 * 1000);
}

TEST_F(NavMeshBuild, RefusesNonsenseSettingsWithAMessage) {
  // The capture has to exist before the build, or the message would be logged without being seen.
  ScopedLogCapture capture;
  NavMeshDef def;
  def.cellSize = 0;
  EXPECT_EQ(NavMesh::build(mesaField(), def), nullptr);
  EXPECT_TRUE(capture->containsSubstring("cellSize"));
}

// Both meshes come from mesaField(), which yields the same heights on each call, so the thread
// setting is the only intended difference. Counts must match exactly, while the area may differ by
// a few units in the last float digit.
TEST_F(NavMeshBuild, IsTheSameWhateverTheThreadCount) {
  NavMeshDef one;
  one.maxThreads = 1;
  const auto single = NavMesh::build(mesaField(), one);
  ASSERT_TRUE(single);
  EXPECT_EQ(single->stats().threads, 1);
  EXPECT_EQ(single->stats().polys, field_->stats().polys);
  EXPECT_EQ(single->stats().islandPolys, field_->stats().islandPolys);
  EXPECT_FLOAT_EQ(single->stats().reachableArea, field_->stats().reachableArea);
}

// ---- findNearest -----------------------------------------------------------

using FindNearest = Meshes;

TEST_F(FindNearest, ReturnsTheNearestReachablePointWithinATrueDistance) {
  struct Case {
    NavPoint from;
    float maxDistance;
    bool found;
    float distance;
    const char* what;
  };
  const Case cases[] = {
      {{0, 5, 0}, 10, true, 5, "straight above the plain"},
      {{0, 50, 0}, 10, false, 0, "the plain is 50 below: out of reach"},
      {{0, 0, 150}, 100, true, 52, "beside the field: its edge, eroded by the agent radius"},
      {{160, 0, 160}, 100, true, 88, "off the corner, within 100"},
      {{172, 0, 172}, 100, false, 0, "off the corner at 104.6: inside Detour's box, outside the sphere"},
      {{10000, 0, 10000}, 1000, false, 0, "nothing anywhere near: Detour answers success with no poly"},
  };
  for (const Case& c : cases) {
    const auto p = field_->findNearest(c.from, c.maxDistance);
    ASSERT_EQ(p.has_value(), c.found) << c.what;
    if (!p) continue;
    EXPECT_NEAR(distance(c.from, *p), c.distance, 2.0f) << c.what;
    EXPECT_LE(distance(c.from, *p), c.maxDistance) << c.what;
    EXPECT_NEAR(p->y, 0, 0.5f) << c.what;
  }
}

TEST_F(FindNearest, NeverAnswersWithTheIsland) {
  // One unit above the top, so a search that ignored reachability would pick the island at once.
  // The nearest plain is about 21 down and 19 sideways, roughly 28 away, which a radius of 60
  // covers.
  const NavPoint aboveTop{kMesaCentre.x, kMesaCentre.y + 1, kMesaCentre.z};
  const auto p = field_->findNearest(aboveTop, 60);
  ASSERT_TRUE(p);
  EXPECT_FALSE(onMesaTop(*p)) << p->x << " " << p->y << " " << p->z;
  EXPECT_NEAR(p->y, 0, 0.5f);
}

// ---- sampling --------------------------------------------------------------

using Sampling = Meshes;

TEST_F(Sampling, RandomPointsCoverTheReachableMeshAndNeverTheIsland) {
  std::mt19937 rng(42);
  int nearMesa = 0;
  for (int i = 0; i < 3000; ++i) {
    // The generator is passed in by the caller and advances with each draw, so seed 42 fixes the
    // whole series of 3,000 points.
    const auto p = field_->randomPoint(rng);
    ASSERT_TRUE(p);
    ASSERT_FALSE(onMesaTop(*p)) << p->x << " " << p->y << " " << p->z;
    ASSERT_NEAR(p->y, 0, 0.5f);
    ASSERT_LE(std::abs(p->x), 100);
    ASSERT_LE(std::abs(p->z), 100);
    // Counts samples in a 60 × 60 window centred on the mesa. The assertion above has already
    // ruled out the top, so what is counted lies on the plain around it.
    if (std::abs(p->x - kMesaCentre.x) < 30 && std::abs(p->z - kMesaCentre.z) < 30) ++nearMesa;
    // Each sample lies on the mesh itself.
    const auto back = field_->findNearest(*p, 1);
    // Looking the sample up again within one unit must give back almost the same point. A sample
    // floating over the mesh or lying outside it would come back moved or not at all.
    ASSERT_TRUE(back);
    ASSERT_LT(distance(*back, *p), 0.05f);
  }
  // Uniform by area: the ring of plain around the mesa (60² - 34²) is ~6 % of the field.
  EXPECT_GT(nearMesa, 3000 * 0.03);
  // About 180 of the 3,000 samples are expected in the ring. The limits of 90 and 300 leave room
  // for chance while still catching a clear bias towards or away from the mesa.
  EXPECT_LT(nearMesa, 3000 * 0.10);
}

TEST_F(Sampling, IsDeterministicForASeed) {
  std::mt19937 a(7), b(7), c(8);
  for (int i = 0; i < 50; ++i) {
    // Each call draws from its own generator, so the two series stay in step however many random
    // numbers one sample consumes.
    const auto pa = land_->sampleAround({0, 0, 0}, 1000, a), pb = land_->sampleAround({0, 0, 0}, 1000, b);
    ASSERT_TRUE(pa && pb);
    ASSERT_EQ(*pa, *pb);
  }
  // By now a has made fifty samples while c is fresh, so this compares two different generator
  // states, not just two seeds.
  EXPECT_NE(*land_->randomPoint(a), *land_->randomPoint(c));
}

TEST_F(Sampling, AroundAPointStaysWithinTheRadiusOfTheSpherePoint) {
  std::mt19937 rng(3);
  for (int i = 0; i < 300; ++i) {
    const NavPoint from{0, 5, 0};
    const auto p = land_->sampleAround(from, 1000, rng);
    ASSERT_TRUE(p);  // the plain is always within 1000 of a point within 1000 of its middle
    // The point drawn in the sphere is up to 1000 from the origin, and the mesh point answering it
    // up to 1000 further, which gives 2000. The land itself limits x and z to 500 either way.
    ASSERT_LE(distance(from, *p), 2000);
    ASSERT_LE(std::abs(p->x), 500);
    ASSERT_LE(std::abs(p->z), 500);
  }
}

// ---- crowd agents ----------------------------------------------------------

using Crowd = Meshes;

// Rounds instead of truncating: a quotient such as 59.9999 from float division would otherwise
// lose a frame.
void run(NavCrowd& crowd, float seconds) {
  for (int i = 0, n = static_cast<int>(std::lround(seconds / kStep)); i < n; ++i) crowd.update(kStep);
}

TEST_F(Crowd, AgentsReachSampledDestinationsReportingPendingAndDistanceTruthfully) {
  NavCrowd crowd(*land_);
  std::mt19937 rng(11);
  NavAgentParams params;
  params.speed = 16;
  params.stoppingDistance = 2;
  std::vector<NavAgentId> agents;
  for (int i = 0; i < 3; ++i) agents.push_back(crowd.addAgent(*land_->randomPoint(rng), params));
  for (const NavAgentId id : agents) {
    ASSERT_NE(id, kNoNavAgent);
    EXPECT_FALSE(crowd.pathPending(id));
    EXPECT_EQ(crowd.remainingDistance(id), kNavNoDistance) << "no destination yet";
    EXPECT_FALSE(crowd.hasArrived(id));
  }

  for (int leg = 0; leg < 2; ++leg) {
    std::vector<NavPoint> goals;
    for (const NavAgentId id : agents) {
      // The dragon's pick; one within reach of the agent already is drawn again.
      std::optional<NavPoint> goal;
      while (!goal || distance(*goal, crowd.meshPosition(id)) < 10)
        goal = land_->sampleAround(crowd.position(id), 1000, rng);
      ASSERT_TRUE(crowd.setDestination(id, *goal));
      goals.push_back(*goal);
      EXPECT_TRUE(crowd.pathPending(id)) << "right after the request";
      EXPECT_EQ(crowd.remainingDistance(id), kNavNoDistance) << "unknown while pending";
      EXPECT_FALSE(crowd.hasArrived(id));
    }
    std::vector<float> lastRemaining(agents.size(), kNavNoDistance);
    std::vector<bool> arrived(agents.size(), false);
    for (int second = 0; second < 200 && std::find(arrived.begin(), arrived.end(), false) != arrived.end(); ++second) {
      run(crowd, 1.0f);
      for (size_t i = 0; i < agents.size(); ++i) {
        if (arrived[i]) continue;
        const NavAgentId id = agents[i];
        ASSERT_FALSE(crowd.pathPending(id)) << "a search over one land takes far less than a second";
        const float remaining = crowd.remainingDistance(id);
        ASSERT_TRUE(std::isfinite(remaining));
        ASSERT_LE(remaining, distance(crowd.meshPosition(id), goals[i]) * 3 + 1) << "a sane path length";
        ASSERT_GE(remaining + 0.01f, distanceXZ(crowd.meshPosition(id), goals[i]))
            << "never shorter than the crow flies";
        if (crowd.hasArrived(id)) {
          arrived[i] = true;
          EXPECT_LE(remaining, crowd.stoppingDistance(id));
          EXPECT_LE(distanceXZ(crowd.position(id), goals[i]), crowd.stoppingDistance(id) + 0.5f);
        } else {
          EXPECT_LT(remaining, lastRemaining[i]) << "agent " << i << " leg " << leg << " second " << second;
        }
        lastRemaining[i] = remaining;
      }
    }
    for (size_t i = 0; i < agents.size(); ++i) EXPECT_TRUE(arrived[i]) << "agent " << i << " leg " << leg;
    // An arrived agent halts within its stopping distance and stays arrived.
    run(crowd, 2.0f);
    for (size_t i = 0; i < agents.size(); ++i) {
      EXPECT_TRUE(crowd.hasArrived(agents[i]));
      EXPECT_LT(length(crowd.velocity(agents[i])), 0.5f);
    }
  }
}

// Hundreds asking for far destinations in the same update all walk complete
// paths from the next one: none is left waiting on a stub path for its turn.
TEST_F(Crowd, ManyDestinationsAskedAtOnceAreAllPlannedInTheNextUpdate) {
  NavCrowdDef def;
  def.maxAgents = 300;
  NavCrowd crowd(*land_, def);
  std::mt19937 rng(5);
  std::vector<std::pair<NavAgentId, NavPoint>> walks;
  while (walks.size() < 300) {
    const NavAgentId id = crowd.addAgent(*land_->randomPoint(rng));
    ASSERT_NE(id, kNoNavAgent);
    std::optional<NavPoint> goal;
    while (!goal || distance(*goal, crowd.meshPosition(id)) < 200) goal = land_->randomPoint(rng);
    ASSERT_TRUE(crowd.setDestination(id, *goal));
    walks.emplace_back(id, *goal);
  }
  crowd.update(kStep);
  int pending = 0, complete = 0;
  for (const auto& [id, goal] : walks) {
    pending += crowd.pathPending(id) ? 1 : 0;
    const float remaining = crowd.remainingDistance(id);
    // A complete path is at least the straight line long; a stub ends far short of the goal.
    complete += std::isfinite(remaining) && remaining + 0.01f >= distanceXZ(crowd.meshPosition(id), goal) ? 1 : 0;
  }
  EXPECT_EQ(pending, 0);
  EXPECT_EQ(complete, 300);
}

// Engines on threads share one mesh (the process keeps one per land): two crowds
// planning on it side by side must not share search state (ThreadSanitizer watches
// this suite), and each still gets its own complete paths.
TEST_F(Crowd, CrowdsOnOneMeshPlanOnThreadsSideBySide) {
  auto walk = [&](unsigned seed, int* complete) {
    NavCrowdDef def;
    def.maxAgents = 40;
    NavCrowd crowd(*land_, def);
    std::mt19937 rng(seed);
    std::vector<std::pair<NavAgentId, NavPoint>> walks;
    while (walks.size() < 40) {
      const NavAgentId id = crowd.addAgent(*land_->randomPoint(rng));
      std::optional<NavPoint> goal;
      while (!goal || distance(*goal, crowd.meshPosition(id)) < 200) goal = land_->randomPoint(rng);
      if (id != kNoNavAgent && crowd.setDestination(id, *goal)) walks.emplace_back(id, *goal);
    }
    crowd.update(kStep);
    for (const auto& [id, goal] : walks) {
      const float remaining = crowd.remainingDistance(id);
      *complete += std::isfinite(remaining) && remaining + 0.01f >= distanceXZ(crowd.meshPosition(id), goal) ? 1 : 0;
    }
  };
  int a = 0, b = 0;
  std::thread first(walk, 21u, &a), second(walk, 22u, &b);
  first.join();
  second.join();
  EXPECT_EQ(a, 40);
  EXPECT_EQ(b, 40);
}

// remainingWithin skips the path walk while the straight line is longer than
// the distance asked about; its answers must be those of remainingDistance,
// frame by frame along a walk (asked before the walk is cached, and after).
TEST_F(Crowd, RemainingWithinAnswersAsTheWalkedDistanceDoes) {
  NavCrowd crowd(*land_);
  std::mt19937 rng(5);
  NavAgentParams params;
  params.speed = 16;
  const NavAgentId id = crowd.addAgent(*land_->randomPoint(rng), params);
  ASSERT_NE(id, kNoNavAgent);
  EXPECT_FALSE(crowd.remainingWithin(id, 1e6f)) << "no destination: infinitely far";
  std::optional<NavPoint> goal;
  while (!goal || distance(*goal, crowd.meshPosition(id)) < 60)
    goal = land_->sampleAround(crowd.position(id), 1000, rng);
  ASSERT_TRUE(crowd.setDestination(id, *goal));
  const float asked[] = {0, 0.5f, 2, 8, 30, 120, 1000, kNavNoDistance};
  int near = 0, far = 0;
  for (int frame = 0; frame < 60 * 30 && !crowd.hasArrived(id); ++frame) {
    crowd.update(1.0f / 60);
    std::vector<bool> within;
    for (float d : asked) within.push_back(crowd.remainingWithin(id, d));
    const float remaining = crowd.remainingDistance(id);
    for (size_t k = 0; k < std::size(asked); ++k) {
      ASSERT_EQ(within[k], remaining <= asked[k])
          << "frame " << frame << ", within " << asked[k] << " of " << remaining;
      ASSERT_EQ(crowd.remainingWithin(id, asked[k]), remaining <= asked[k]) << "cached, frame " << frame;
      (within[k] ? near : far) += 1;
    }
  }
  EXPECT_TRUE(crowd.hasArrived(id));
  EXPECT_TRUE(crowd.remainingWithin(id, crowd.stoppingDistance(id)));
  EXPECT_GT(near, 100);
  EXPECT_GT(far, 100);
}

// Forty agents on a ring cross to the opposite side through its middle, with
// the full avoidance pattern and with the coarse one a big crowd gets: every
// one arrives, and pairs pressed closer than one radius stay rare (the jam in
// the middle squeezes some: 300-400 of 1.9 million; without avoidance 4,900).
TEST_F(Crowd, AgentsCrossingACrowdKeepApartAtEitherAvoidanceQuality) {
  struct Case {
    const char* name;
    int fineAvoidanceAgents;
  };
  for (const Case c : {Case{"fine", 64}, Case{"coarse", 8}}) {
    SCOPED_TRACE(c.name);
    NavCrowdDef def;
    def.maxAgents = 40;
    def.fineAvoidanceAgents = c.fineAvoidanceAgents;
    NavCrowd crowd(*land_, def);
    NavAgentParams params;
    params.speed = 8;
    params.stoppingDistance = 1;
    const NavPoint centre = *land_->findNearest({0, 0, 0}, 50);
    std::vector<NavAgentId> agents;
    for (int i = 0; i < 40; ++i) {
      const float a = static_cast<float>(i) * 6.2831853f / 40;
      const NavAgentId id =
          crowd.addAgent({centre.x + 25 * std::cos(a), centre.y, centre.z + 25 * std::sin(a)}, params);
      ASSERT_NE(id, kNoNavAgent);
      agents.push_back(id);
    }
    for (size_t i = 0; i < agents.size(); ++i)
      ASSERT_TRUE(crowd.setDestination(agents[i], crowd.meshPosition(agents[(i + 20) % 40])));
    int pressed = 0;  // pair-frames closer than one radius
    for (int frame = 0; frame < 60 * 40; ++frame) {
      crowd.update(kStep);
      for (size_t i = 0; i < agents.size(); ++i)
        for (size_t j = i + 1; j < agents.size(); ++j)
          pressed += distanceXZ(crowd.meshPosition(agents[i]), crowd.meshPosition(agents[j])) < params.radius ? 1 : 0;
    }
    int arrived = 0;
    for (const NavAgentId id : agents) arrived += crowd.hasArrived(id) ? 1 : 0;
    EXPECT_EQ(arrived, 40);
    EXPECT_LT(pressed, 800) << "pair-frames closer than one radius (about 5,000 without avoidance)";
  }
}

// Agents with nobody in reach are stepped by the crowd itself. Whatever
// brings a neighbour into reach or changes the destination must hand them
// back in time: two walking head-on along one line pass each other, one walks
// past another standing in its way, and one turned round mid-walk (while
// alone) is re-planned and arrives at its new destination.
TEST_F(Crowd, AgentsAloneAreStillRePlannedAndStillKeepClearOfOthers) {
  const NavPoint centre = *land_->findNearest({0, 0, 0}, 50);
  const auto at = [&](float dx, float dz) { return *land_->findNearest({centre.x + dx, centre.y, centre.z + dz}, 10); };
  struct Case {
    const char* name;
    NavPoint aFrom, aTo, bFrom;
    std::optional<NavPoint> bTo;  // none: b stands
  };
  for (const Case& c : {Case{"head-on", at(-40, 0), at(40, 0), at(40, 0.5f), at(-40, 0.5f)},
                        Case{"past one standing", at(-40, 0), at(40, 0), at(0, 0.5f), std::nullopt}}) {
    SCOPED_TRACE(c.name);
    NavCrowd crowd(*land_);
    NavAgentParams params;
    params.stoppingDistance = 1;
    const NavAgentId a = crowd.addAgent(c.aFrom, params), b = crowd.addAgent(c.bFrom, params);
    ASSERT_TRUE(crowd.setDestination(a, c.aTo));
    if (c.bTo) {
      ASSERT_TRUE(crowd.setDestination(b, *c.bTo));
    }
    float closest = kNavNoDistance;
    for (int frame = 0; frame < 60 * 20; ++frame) {
      crowd.update(kStep);
      closest = std::min(closest, distanceXZ(crowd.meshPosition(a), crowd.meshPosition(b)));
    }
    EXPECT_GT(crowd.stepsAlone(a), 60) << "a walked alone at first";
    EXPECT_TRUE(crowd.hasArrived(a));
    if (c.bTo) {
      EXPECT_TRUE(crowd.hasArrived(b));
    }
    EXPECT_GT(closest, params.radius * 1.5f) << "never pressed into the other";
  }
  NavCrowd crowd(*land_);
  const NavAgentId a = crowd.addAgent(at(-40, 0));
  ASSERT_TRUE(crowd.setDestination(a, at(40, 0)));
  for (int frame = 0; frame < 120; ++frame) crowd.update(kStep);
  const int alone = crowd.stepsAlone(a);
  EXPECT_GT(alone, 60);
  ASSERT_TRUE(crowd.setDestination(a, at(-60, 20)));
  for (int frame = 0; frame < 60 * 15 && !crowd.hasArrived(a); ++frame) crowd.update(kStep);
  EXPECT_TRUE(crowd.hasArrived(a));
  EXPECT_LT(distanceXZ(crowd.meshPosition(a), at(-60, 20)), 2.5f);
  EXPECT_GT(crowd.stepsAlone(a), alone) << "alone again on the new path";

  // Neighbours are looked up every few updates, but one that joins (added, or
  // enabled again) right beside an agent walking alone is seen in the next one.
  for (const bool reenable : {false, true}) {
    SCOPED_TRACE(reenable ? "enabled again" : "added");
    NavCrowd walk(*land_);
    const NavAgentId w = walk.addAgent(at(-40, 0));
    ASSERT_TRUE(walk.setDestination(w, at(40, 0)));
    NavAgentId other = kNoNavAgent;
    if (reenable) {
      other = walk.addAgent(at(30, 30));
      walk.setEnabled(other, false);
    }
    for (int frame = 0; frame < 90; ++frame) walk.update(kStep);
    const int before = walk.stepsAlone(w);
    ASSERT_GT(before, 30);
    const NavPoint ahead = at(walk.meshPosition(w).x - centre.x + 3, walk.meshPosition(w).z - centre.z);
    if (reenable) {
      walk.removeAgent(other);
      other = walk.addAgent(ahead);
      walk.setEnabled(other, false);
      for (int frame = 0; frame < 3; ++frame) walk.update(kStep);
      const int parked = walk.stepsAlone(w);
      walk.setEnabled(other, true);
      for (int frame = 0; frame < 3; ++frame) walk.update(kStep);
      EXPECT_EQ(walk.stepsAlone(w), parked);
    } else {
      other = walk.addAgent(ahead);
      ASSERT_NE(other, kNoNavAgent);
      for (int frame = 0; frame < 3; ++frame) walk.update(kStep);
      EXPECT_EQ(walk.stepsAlone(w), before);
    }
  }
}

TEST_F(Crowd, PositionStandsOnTheTerrainAndOffMeshAgentsAreSnappedFirst) {
  NavCrowd crowd(*land_);
  ScopedLogCapture capture;
  struct Case {
    NavPoint at;
    bool added;
    const char* what;
  };
  const Case cases[] = {
      {{10, land_->terrain().heightAt(10, 20), 20}, true, "on the plain"},
      {{-30, land_->terrain().heightAt(-30, 5) + 20, 5}, true, "20 units in the air"},
      {{10000, 0, 10000}, false, "far off the land"},
  };
  for (const Case& c : cases) {
    const NavAgentId id = crowd.addAgent(c.at);
    ASSERT_EQ(id != kNoNavAgent, c.added) << c.what;
    if (!c.added) continue;
    const NavPoint p = crowd.position(id);
    EXPECT_NEAR(p.x, c.at.x, 0.5f) << c.what;
    EXPECT_NEAR(p.z, c.at.z, 0.5f) << c.what;
    EXPECT_FLOAT_EQ(p.y, land_->terrain().heightAt(p.x, p.z)) << c.what;
    EXPECT_NEAR(crowd.meshPosition(id).y, p.y, 1.0f) << c.what;
    // A snapped agent is a live one: it walks.
    ASSERT_TRUE(crowd.setDestination(id, {p.x + 20, p.y, p.z}));
    run(crowd, 1.0f);
    EXPECT_GT(distanceXZ(crowd.position(id), p), 3) << c.what;
  }
  EXPECT_TRUE(capture->containsSubstring("no reachable navigation mesh"));
}

TEST_F(Crowd, DestinationsOffTheReachableMeshAreRefused) {
  NavCrowd crowd(*field_);
  const NavAgentId id = crowd.addAgent({-50, 0, -50});
  ASSERT_NE(id, kNoNavAgent);
  struct Case {
    NavPoint target;
    bool accepted;
    const char* what;
  };
  const Case cases[] = {
      {{kMesaCentre.x, kMesaCentre.y, kMesaCentre.z}, false, "the mesa top (an island)"},
      {{500, 0, 500}, false, "beyond the field"},
      {{-60, 0, -40}, true, "on the plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(crowd.setDestination(id, c.target), c.accepted) << c.what;
}

TEST_F(Crowd, AChasingAgentClosesOnAMovingTarget) {
  NavCrowd crowd(*land_);
  NavAgentParams params;
  params.speed = 10;
  params.stoppingDistance = 3;
  const NavAgentId id = crowd.addAgent({-200, 0, 0}, params);
  ASSERT_NE(id, kNoNavAgent);
  // The target walks at 4 units per second across the plain, on the mesh.
  const auto targetAt = [&](float t) { return *land_->findNearest({0 + 4 * t, 0, -100 + 2 * t}, 50); };
  const float start = distanceXZ(crowd.position(id), targetAt(0));
  float previous = start;
  int frames = 0;
  // After 40 seconds the target is near (160, -20), about 361 units from the agent's start. At
  // speed 10 the agent can cover 400, so it has time to catch up but little to waste.
  for (int second = 1; second <= 40; ++second) {
    for (int f = 0; f < 60; ++f, ++frames) {
      ASSERT_TRUE(crowd.setDestination(id, targetAt(frames * kStep)));  // every frame, as the game does
      crowd.update(kStep);
    }
    const float now = distanceXZ(crowd.position(id), targetAt(frames * kStep));
    // Compared every five seconds, and only while the gap was last over 10. Close in, the agent
    // stops and starts around its stopping distance, so the gap need not shrink there.
    if (second % 5 == 0 && previous > 10) {
      EXPECT_LT(now, previous) << "second " << second;
      previous = now;
    }
  }
  EXPECT_LT(distanceXZ(crowd.position(id), targetAt(frames * kStep)), params.stoppingDistance + 3) << start;
  // Throttled: a few requests per second, not one per frame.
  EXPECT_LE(crowd.pathRequests(id), 40 * 4 + 2);
  // Too few requests would mean the agent kept walking towards a place the target had long left.
  EXPECT_GE(crowd.pathRequests(id), 20);
}

TEST_F(Crowd, SettingTheSameOrANearbyDestinationEveryFrameDoesNotRestartTheSearch) {
  struct Case {
    float stepPerFrame;
    int maxRequests;
    const char* what;
  };
  const Case cases[] = {
      {0.0f, 1, "the same point every frame"},
      {0.01f, 1, "creeping less than a unit in a second"},
      {0.5f, 6, "running 30 units per second: at most every 0.25 s"},
  };
  for (const Case& c : cases) {
    NavCrowd crowd(*field_);
    const NavAgentId id = crowd.addAgent({-80, 0, -80});
    for (int f = 0; f < 60; ++f) {
      ASSERT_TRUE(crowd.setDestination(id, {-20 + c.stepPerFrame * f, 0, -60}));
      crowd.update(kStep);
    }
    EXPECT_GE(crowd.pathRequests(id), 1) << c.what;
    EXPECT_LE(crowd.pathRequests(id), c.maxRequests) << c.what;
    // The latest destination is never lost: it is requested once the throttle allows.
    run(crowd, 0.5f);
    EXPECT_FALSE(crowd.pathPending(id)) << c.what;
    EXPECT_NEAR(crowd.destination(id)->x, -20 + c.stepPerFrame * 59, 1.01f) << c.what;
  }
}

TEST_F(Crowd, ADisabledAgentStandsStillUntilEnabledAgain) {
  NavCrowd crowd(*field_);
  const NavAgentId id = crowd.addAgent({-60, 0, -60});
  const NavAgentId passer = crowd.addAgent({-60, 0, -85});
  ASSERT_TRUE(crowd.setDestination(id, {-60, 0, 60}));
  run(crowd, 2.0f);
  // Makes sure the agent is really walking, or standing still after disabling would prove nothing.
  ASSERT_GT(length(crowd.velocity(id)), 1);

  crowd.setEnabled(id, false);
  EXPECT_FALSE(crowd.enabled(id));
  const NavPoint stopped = crowd.position(id);
  // Another agent walks straight through the spot: a disabled agent is not pushed aside.
  ASSERT_TRUE(crowd.setDestination(passer, {stopped.x, 0, stopped.z + 20}));
  for (int f = 0; f < 300; ++f) {
    crowd.update(kStep);
    // Exact equality on purpose: even a tiny push from the passer would show over the 300 frames.
    ASSERT_EQ(crowd.position(id), stopped) << "frame " << f;
    ASSERT_EQ(crowd.velocity(id), NavPoint{});
  }
  // Disabling also drops the walk: the agent has no search, no arrival and no distance, just like
  // one that never had a destination.
  EXPECT_FALSE(crowd.pathPending(id));
  EXPECT_FALSE(crowd.hasArrived(id));
  EXPECT_EQ(crowd.remainingDistance(id), kNavNoDistance);
  {
    ScopedLogCapture capture;
    EXPECT_FALSE(crowd.setDestination(id, {-60, 0, 60}));
    EXPECT_TRUE(capture->containsSubstring("disabled"));
  }

  crowd.setEnabled(id, true);
  EXPECT_EQ(crowd.position(id), stopped);
  // The destination is set anew after enabling, as the request made while disabled was refused.
  ASSERT_TRUE(crowd.setDestination(id, {-60, 0, 60}));
  run(crowd, 2.0f);
  EXPECT_GT(distanceXZ(crowd.position(id), stopped), 5);
}

TEST_F(Crowd, RemovedAndUnknownAgentsAreHarmless) {
  NavCrowd crowd(*field_);
  const NavAgentId id = crowd.addAgent({0, 0, 0});
  crowd.removeAgent(id);
  ScopedLogCapture capture;
  // Covers a removed id, a negative one and one past the end; an index check alone would miss the
  // first.
  for (const NavAgentId bad : {id, NavAgentId{-1}, NavAgentId{999}}) {
    EXPECT_FALSE(crowd.valid(bad));
    EXPECT_FALSE(crowd.setDestination(bad, {10, 0, 10}));
    EXPECT_EQ(crowd.remainingDistance(bad), kNavNoDistance);
    EXPECT_FALSE(crowd.pathPending(bad));
  }
  // The exact count shows that the query calls on the same id do not repeat this message.
  EXPECT_EQ(capture->count("NavCrowd::setDestination: agent 999 does not exist; use an id returned by addAgent"), 1u);
  crowd.update(kStep);
  // Ids are recycled, so an old id kept after removeAgent may later name a different agent.
  // Holders must drop it when they remove the agent.
  EXPECT_EQ(crowd.addAgent({0, 0, 0}), id) << "the slot is reused";
}

TEST_F(Crowd, SameCallsGiveTheSameMotion) {
  const auto simulate = [&] {
    NavCrowd crowd(*land_);
    std::mt19937 rng(5);
    std::vector<NavAgentId> ids;
    for (int i = 0; i < 8; ++i) ids.push_back(crowd.addAgent(*land_->randomPoint(rng)));
    std::vector<NavPoint> trace;
    for (int f = 0; f < 600; ++f) {
      for (const NavAgentId id : ids)
        if (f % 120 == 0 || crowd.hasArrived(id))
          crowd.setDestination(id, *land_->sampleAround(crowd.position(id), 300, rng));
      crowd.update(kStep);
    }
    for (const NavAgentId id : ids) trace.push_back(crowd.position(id));
    return trace;
  };
  EXPECT_EQ(simulate(), simulate());
}

}  // namespace
}  // namespace engine

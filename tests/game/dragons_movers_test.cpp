// The path mover, the spinner, and the dragons the factory builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "dragons_fixture.hpp"
#include "engine/animation.hpp"
#include "engine/tween.hpp"
#include "game/AttackDetector.hpp"
#include "game/Enemy.hpp"
#include "game/Hit_Head.hpp"
#include "game/rotate.hpp"
#include "game/waypointmove.hpp"
#include "kit/hit_handler.hpp"

namespace dragons_test {
namespace {

using engine::Vec3;

// ---- waypointmove --------------------------------------------------------------

const std::vector<Vec3> kThree{{0, 100, 0}, {100, 120, 50}, {200, 100, 0}};

// The mover's rate is a fraction of a lap a second, so at 0.2 a lap lasts 1 / 0.2 = 5 s, and
// framesPerLap must equal 5 / step: 300 at 1/60, 320 at 1/64, 150 at 1/30. Keep it even, because
// the test looks at frame framesPerLap / 2 for the halfway point.
struct LapCase {
  const char* name;
  double step;       // seconds per frame
  int framesPerLap;  // 5 s at the default rate
};

class PathMover : public ::testing::TestWithParam<LapCase> {};

// Steps through three laps and logs two things: the frames that end with currentPathPercent at 0,
// and the position after the first frame of each lap. The comparison with 0 is exact, so a mover
// that carried a remainder over the wrap would leave the list of wraps empty.
TEST_P(PathMover, ThreeWaypointsAtTheDefaultRateStartALapFromTheFirstEveryFiveSeconds) {
  const LapCase& c = GetParam();
  engine::Engine e(std::make_unique<engine::ManualClock>(c.step));
  engine::GameObject* o = e.createObject("flyer");
  auto* mover = o->addComponentWith<waypointmove>([](waypointmove& w) { w.waypointArray = kThree; });
  EXPECT_FLOAT_EQ(mover->percentsPerSecond, 0.2f);
  std::vector<uint64_t> wraps;
  std::vector<Vec3> lapStarts;
  // The fourth lap start is recorded in frame 3n + 1, so stopping at 3n would find only three. At
  // 60 frames a second the starts fall in frames 1, 301, 601 and 901.
  for (int f = 0; f < 3 * c.framesPerLap + 2; ++f) {
    // Must be read before the step, since the step moves the mover off 0. The percentage is also 0
    // before any frame has run; the frame check leaves that out, and the test for frame 1 below
    // records the first lap start instead.
    const bool wasWrapped = mover->currentPathPercent == 0 && e.frame() > 0;
    e.step();
    if (wasWrapped || e.frame() == 1) lapStarts.push_back(o->transform().position());
    if (mover->currentPathPercent == 0) wraps.push_back(e.frame());
    if (e.frame() == static_cast<uint64_t>(c.framesPerLap / 2)) {
      // Halfway along three points is the middle one.
      EXPECT_LT(distance(o->transform().position(), kThree[1]), 1.0f);
    }
  }
  const uint64_t n = static_cast<uint64_t>(c.framesPerLap);
  EXPECT_EQ(wraps, (std::vector<uint64_t>{n, 2 * n, 3 * n}));
  // The frame after each wrap flies the lap again from the first point.
  ASSERT_EQ(lapStarts.size(), 4u);
  // One frame into the lap: within a frame's flight (the route is about 240 units long).
  const float oneFrame = 240.0f / static_cast<float>(c.framesPerLap);
  for (const Vec3& p : lapStarts) {
    EXPECT_LT(distance(p, kThree[0]), oneFrame);
    EXPECT_LT(distance(p, lapStarts[0]), 1e-3f);
  }
}

INSTANTIATE_TEST_SUITE_P(Clocks, PathMover,
                         ::testing::Values(LapCase{"At60", 1.0 / 60, 300}, LapCase{"At64", 1.0 / 64, 320},
                                           LapCase{"At30", 1.0 / 30, 150}),
                         [](const auto& info) { return std::string(info.param.name); });

// Thirty frames at 1/60 s bring the flyer a tenth of the way round before the pause, so a mover
// that reset itself to the start would fail too. Both comparisons are exact: a paused frame may
// not add even a rounding error.
TEST(PathMoverTime, StandsStillWhileTheGameIsPaused) {
  engine::Engine e;
  engine::GameObject* o = e.createObject("flyer");
  auto* mover = o->addComponentWith<waypointmove>([](waypointmove& w) { w.waypointArray = kThree; });
  e.runFrames(30);
  const Vec3 p = o->transform().position();
  const float f = mover->currentPathPercent;
  e.setTimeScale(0);
  e.runFrames(30);
  EXPECT_EQ(mover->currentPathPercent, f);
  EXPECT_EQ(o->transform().position(), p);
}

// ---- rotate --------------------------------------------------------------------

struct SpinCase {
  const char* name;
  int frames;  // at 64 frames a second
  float timeScale;
  float degrees;
};

class Spinner : public ::testing::TestWithParam<SpinCase> {};

TEST_P(Spinner, TurnsAboutItsOwnZAtAHundredDegreesASecond) {
  const SpinCase& c = GetParam();
  engine::Engine e(std::make_unique<engine::ManualClock>(kStep));
  engine::GameObject* o = e.createObject("coin");
  // Tipped over first: its own Z is the world's X, so a turn about the
  // world's Z would be caught.
  const engine::Quat tipped = engine::Quat::angleAxis(90, Vec3::up());
  o->transform().localRotation = tipped;
  o->addComponent<rotate>();
  e.setTimeScale(c.timeScale);
  e.runFrames(c.frames);
  // Multiplying the spin on the right applies it in the object's own axes; on the left it would
  // turn about the world's Z. The up vector is compared because tipping about up leaves it alone,
  // so the spin is all that moves it.
  const engine::Quat expected = tipped * engine::Quat::angleAxis(c.degrees, Vec3::forward());
  const Vec3 up = o->transform().up(), want = expected.rotate(Vec3::up());
  EXPECT_NEAR(up.x, want.x, 1e-4f);
  EXPECT_NEAR(up.y, want.y, 1e-4f);
  EXPECT_NEAR(up.z, want.z, 1e-4f);
  const Vec3 fwd = o->transform().forward();
  EXPECT_NEAR(fwd.x, 1, 1e-4f) << "the spin axis stays put";
}

INSTANTIATE_TEST_SUITE_P(Speeds, Spinner,
                         ::testing::Values(SpinCase{"OneSecond", 64, 1, 100}, SpinCase{"HalfSecond", 32, 1, 50},
                                           SpinCase{"SlowMotion", 64, 0.5f, 50}, SpinCase{"Paused", 64, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the factory -----------------------------------------------------------------

class Factory : public DragonScene {};

// Sets values in the definition and finds each one again on the component that uses it. The checks
// up to the step hold as soon as the factory returns, while the attack zone's links are checked
// after one frame has run.
TEST_F(Factory, AGroundDragonHasEveryPartItsBehaviourLooksFor) {
  engine::GameObject* d = ground([](auto& def) {
    def.position = {10, 0, 20};
    def.hp = 120;
    def.speed = 11;
    def.stoppingDistance = 3;
    def.IsAttacking = true;
  });
  EXPECT_EQ(d->tag, "Enemy");
  EXPECT_EQ(d->transform().position(), (Vec3{10, 0, 20}));
  auto* look = d->getComponent<engine::Renderable>();
  ASSERT_TRUE(look);
  EXPECT_EQ(look->mesh, "dragon");
  auto* anim = d->getComponent<engine::Animation>();
  ASSERT_TRUE(anim);
  for (const char* clip : {"fly", "fly breath fire", "fly death"}) EXPECT_TRUE(anim->hasClip(clip)) << clip;
  EXPECT_EQ(anim->currentClip(), "fly");
  EXPECT_EQ(d->getComponent<kit::Health>()->hp, 120);
  EXPECT_TRUE(d->getComponent<engine::Rigidbody>()->isKinematic);
  ASSERT_TRUE(d->getComponent<engine::BoxCollider>());
  EXPECT_FALSE(d->getComponent<engine::BoxCollider>()->isTrigger);
  ASSERT_TRUE(d->getComponent<kit::HitHandler>());
  EXPECT_EQ(d->getComponent<kit::HitHandler>()->deadIndex, 0);
  auto* agent = d->getComponent<engine::NavMeshAgent>();
  ASSERT_TRUE(agent);
  EXPECT_FLOAT_EQ(agent->speed, 11);
  EXPECT_FLOAT_EQ(agent->stoppingDistance, 3);
  auto* m = d->getComponent<monster>();
  ASSERT_TRUE(m);
  EXPECT_TRUE(m->IsAttacking);
  // Asserted first, because two missing clips would compare equal in the next check.
  ASSERT_TRUE(m->AttackClip);
  EXPECT_EQ(d->getComponent<engine::AudioSource>()->clip, m->AttackClip);

  engine::GameObject* head = d->findChild("Head");
  ASSERT_TRUE(head);
  EXPECT_TRUE(head->getComponent<engine::BoxCollider>());
  ASSERT_TRUE(head->getComponent<Hit_Head>());
  EXPECT_EQ(head->getComponent<Hit_Head>()->root(), d);
  engine::GameObject* flame = d->findChild("Flame");
  ASSERT_TRUE(flame);
  EXPECT_TRUE(flame->getComponent<engine::ParticleSystem>());
  EXPECT_EQ(flame->getComponent<engine::Renderable>()->mesh, "flame");
  engine::GameObject* zone = d->findChild("AttackZone");
  ASSERT_TRUE(zone);
  EXPECT_TRUE(zone->getComponent<engine::BoxCollider>()->isTrigger);
  EXPECT_TRUE(zone->getComponent<AttackDetector>());
  EXPECT_FALSE(d->getComponent<Enemy>());

  engine_.step();
  auto* detector = zone->getComponent<AttackDetector>();
  EXPECT_EQ(detector->AiScript.get(), m);
  EXPECT_EQ(detector->MainScript.get(), d->getComponent<kit::Health>());
  EXPECT_EQ(detector->Anim.get(), anim);
}

// Checks that the flyer stands on its route's first point before any frame runs, and that it
// carries Enemy and waypointmove but neither monster nor a navigation agent, which would be a
// second source of movement.
TEST_F(Factory, AFlyingDragonFliesItsRouteWithEnemyAndWaypointMove) {
  const auto route = skyRoute(2, 10);
  engine::GameObject* d = flying([&](auto& def) {
    def.waypoints = route;
    def.percentsPerSecond = 0.05f;
    def.IsFire = true;
  });
  EXPECT_EQ(d->tag, "Enemy");
  EXPECT_EQ(d->transform().position(), route.front());
  auto* en = d->getComponent<Enemy>();
  ASSERT_TRUE(en);
  EXPECT_EQ(en->FlyAnim, "fly");
  EXPECT_EQ(en->AttackAnim, "fly breath fire");
  EXPECT_TRUE(en->IsFire);
  auto* path = d->getComponent<waypointmove>();
  ASSERT_TRUE(path);
  EXPECT_EQ(path->waypointArray, route);
  EXPECT_FLOAT_EQ(path->percentsPerSecond, 0.05f);
  EXPECT_FALSE(d->getComponent<monster>());
  EXPECT_FALSE(d->getComponent<engine::NavMeshAgent>());
  EXPECT_TRUE(d->findChild("Head")->getComponent<Hit_Head>());
  EXPECT_TRUE(d->findChild("Flame")->getComponent<engine::ParticleSystem>());
  EXPECT_TRUE(d->getComponent<engine::Rigidbody>()->isKinematic);
  // The two kinds read apart in the window.
  engine::GameObject* g = ground();
  auto* a = d->getComponent<engine::Renderable>();
  auto* b = g->getComponent<engine::Renderable>();
  EXPECT_FALSE(a->r == b->r && a->g == b->g && a->b == b->b);
  // A flyer moves along its route from the first frame.
  engine_.runFrames(64);
  EXPECT_GT(distance(d->transform().position(), route.front()), 5.0f);
}

// The second argument raises the whole route: with 20 the heights must lie between 80 and 160. The
// index repeats after five, so route 5 is route 0 again.
TEST(SkyRoutes, LoopOverThePlainWithinRiflesReachOfTheRim) {
  for (int i = 0; i < 5; ++i) {
    const auto route = skyRoute(i, 20);
    ASSERT_GE(route.size(), 4u);
    EXPECT_EQ(route.front(), route.back()) << "closed, so the lap wraps smoothly";
    for (const Vec3& p : route) {
      EXPECT_GE(p.y, 20 + 60) << "route " << i;
      EXPECT_LE(p.y, 20 + 140) << "route " << i;
      // Over the plain (the middle 700 units of a 1000-unit land) ...
      EXPECT_LT(std::hypot(p.x, p.z), 350) << "route " << i;
      // ... within 500 units of the nearest vantage point on the rim and
      // 800 of the farthest.
      float nearest = 1e9f, farthest = 0;
      // Heights are left out, so these are distances over the ground. A point within 350 units of
      // the middle is at most 350 + 450 = 800 from the far rim point, and the nearest one is
      // farthest away at the centre, at 450.
      for (Vec3 rim : {Vec3{450, 0, 0}, Vec3{-450, 0, 0}, Vec3{0, 0, 450}, Vec3{0, 0, -450}}) {
        const float d = distance({p.x, 0, p.z}, rim);
        nearest = std::min(nearest, d);
        farthest = std::max(farthest, d);
      }
      EXPECT_LT(nearest, 500) << "route " << i;
      EXPECT_LT(farthest, 800) << "route " << i;
    }
  }
  EXPECT_NE(skyRoute(0), skyRoute(1));
  EXPECT_EQ(skyRoute(5), skyRoute(0));
}

// ---- facing their way ---------------------------------------------------------------

float headingOf(engine::GameObject* o) {
  const Vec3 f = o->transform().rotation().rotate(Vec3::forward());
  return std::atan2(f.x, f.z) * engine::kRad2Deg;
}
// The smaller angle between two headings, from 0 to 180, across the jump at ±180: for 170 and
// -170, 340 + 540 = 880 leaves 160, less 180 is -20, so 20. Adding 540 keeps the fmod argument
// from going negative for headings between -180 and 180.
float angleBetween(float a, float b) { return std::fabs(std::fmod(a - b + 540.0f, 360.0f) - 180.0f); }

// Where the head zone's box sits, seen from the body: ahead along the way.
Vec3 headOffset(engine::GameObject* dragon) {
  auto* head = dragon->findChild("Head");
  return head->getComponent<engine::BoxCollider>()->worldBounds().center() - dragon->transform().position();
}

// Follows the heading frame by frame through a half turn. At 90 degrees a second that needs about
// 2 s, so the 4 s loop leaves time to settle on the walk, and no frame may turn more than 90 / 64
// = 1.41 degrees.
TEST_F(Factory, AGroundDragonTurnsTowardItsWalkAtItsTurnRateAndItsHeadLeads) {
  makeField();
  // Walking along +x from a start facing -x: a half turn to make.
  engine::GameObject* d = ground([](auto& def) {
    def.position = {-60, 0, 0};
    def.turnRate = 90;
  });
  d->transform().setRotation(engine::Quat::euler(0, -90, 0));
  engine_.step();
  auto* nav = d->getComponent<engine::NavMeshAgent>();
  // Comes after the first step, so the dragon's own set-up has run, and before setDestination, so
  // no wander pick can replace the test's target.
  d->getComponent<monster>()->setEnabled(false);  // no wandering: the test gives the walk
  ASSERT_TRUE(nav->setDestination({80, 0, 0}));
  float before = headingOf(d);
  float most = 0;
  for (int i = 0; i < 4 * kFramesPerSecond; ++i) {
    engine_.step();
    const float now = headingOf(d);
    most = std::max(most, angleBetween(now, before));
    before = now;
  }
  EXPECT_LE(most, 90.0f / kFramesPerSecond + 0.01f) << "never faster than its turn rate";
  const Vec3 v = nav->velocity();
  ASSERT_GT(std::hypot(v.x, v.z), 1.0f) << "still walking";
  EXPECT_LT(angleBetween(headingOf(d), std::atan2(v.x, v.z) * engine::kRad2Deg), 5.0f) << "faces its walk";
  const Vec3 head = headOffset(d);
  // Only the ground plane counts. A head box left where it started would still lie towards -x
  // while the walk goes towards +x, and the product would be negative.
  EXPECT_GT(head.x * v.x + head.z * v.z, 0) << "the head zone turned with the body: ahead of it";
}

// Compares the nose with the movement made in the same frame, not with the route's points. A dot
// product above 0.999 allows about 2.5 degrees of error, and the 5 s cover a quarter of the lap,
// so the dragon is checked through changes of direction.
TEST_F(Factory, AFlyingDragonFacesAlongItsRouteAndItsHeadLeads) {
  engine::GameObject* d = flying([](auto& def) { def.percentsPerSecond = 0.05f; });
  // One frame runs before the comparison begins, so the direction the dragon was built with is not
  // measured.
  engine_.step();
  for (int i = 0; i < 5 * kFramesPerSecond; ++i) {
    const Vec3 before = d->transform().position();
    engine_.step();
    const Vec3 motion = d->transform().position() - before;
    const Vec3 forward = d->transform().rotation().rotate(Vec3::forward());
    ASSERT_GT(dot(forward, motion.normalized()), 0.999f) << "frame " << i << ": nose along the way";
    ASSERT_GT(dot(headOffset(d), motion), 0) << "frame " << i;
  }
}

}  // namespace
}  // namespace dragons_test

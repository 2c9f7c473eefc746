// Hitting and killing dragons: body and head zones, the kill counter, and
// the game's part of the death step with the kit's (fall, clip, destroy).
#include <gtest/gtest.h>

#include <string>

#include "dragons_fixture.hpp"
#include "engine/animation.hpp"
#include "game/Hit_Head.hpp"
#include "game/waypointmove.hpp"
#include "kit/bullet.hpp"
#include "kit/hit_handler.hpp"

namespace dragons_test {
namespace {

using engine::Vec3;

// Bullets are handed straight to kit::deliverHit, with no gun, ray or flight time. Damage and
// death take effect inside the call, so the tests check hit points, kills and clips right after a
// shot without stepping the engine.
class Hits : public DragonScene {
 protected:
  void SetUp() override {
    DragonScene::SetUp();
    // kills() reads -1 while the key is missing, so starting from 0 lets the tests expect exact
    // totals.
    engine_.prefs().setInt(prefs_keys::Enemies, 0);  // as the level's set-up does
  }
  // A bullet into the collider on `zone` ("Head" or the body itself).
  static void shoot(engine::GameObject* zone, int damage, Vec3 direction = {0, 0, 1}, float force = 100) {
    kit::BulletHit hit;
    // The collider is looked up on `zone` itself, not on its children. Passing the dragon
    // therefore strikes the body, and passing its "Head" child strikes the head zone.
    hit.collider = zone->getComponent<engine::BoxCollider>();
    hit.point = zone->transform().position();
    hit.bullet.damage = damage;
    hit.bullet.direction = direction;
    hit.bullet.hitForce = force;
    kit::deliverHit(hit);
  }
  static engine::GameObject* head(engine::GameObject* d) { return d->findChild("Head"); }
};

// ---- zones -------------------------------------------------------------------

struct ZoneCase {
  const char* name;
  bool head;
  int damage;
  // Hit points expected to go after the zone's multiplier: 10 into the head costs 30, 10 into the
  // body costs 10.
  int hpLost;
};

class HitZones : public Hits, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(HitZones, TheHeadTriplesTheBulletsDamageTheBodyTakesItAsItIs) {
  const ZoneCase& c = GetParam();
  useDeathOnlyHooks();
  // With 1000 hit points even the hardest case, 40 × 3 = 120, leaves the dragon alive, so the loss
  // is measured apart from any death. The default of 100 would not survive it.
  engine::GameObject* d = ground([](auto& def) { def.hp = 1000; });
  engine_.step();
  shoot(c.head ? head(d) : d, c.damage, {0, 0, 1}, 250);
  auto* health = d->getComponent<kit::Health>();
  EXPECT_EQ(health->hp, 1000 - c.hpLost);
  EXPECT_EQ(health->lastDirection(), (Vec3{0, 0, 250})) << "direction × hit force";
}

INSTANTIATE_TEST_SUITE_P(Damage, HitZones,
                         ::testing::Values(ZoneCase{"Head10", true, 10, 30}, ZoneCase{"Head40", true, 40, 120},
                                           ZoneCase{"Body10", false, 10, 10}, ZoneCase{"Body40", false, 40, 40}),
                         [](const auto& info) { return std::string(info.param.name); });

// The expected shots follow from 100 hit points. Body 40 goes 60, 20, -20: three shots. Head 40
// takes 120 at once: one shot. Head 10 takes 30 each, 70, 40, 10, -20: four shots. The dead index
// is that of the killing hit's zone, 0 for the body and 2 for the head.
struct KillCase {
  const char* name;
  bool head;
  int damage;
  int shotsToKill;
  int deadIndex;
};

class ShotsToKill : public Hits, public ::testing::WithParamInterface<KillCase> {};

TEST_P(ShotsToKill, BodyAndHeadShotsFeelDifferentAndTheHeadKillsWithDeadIndexTwo) {
  const KillCase& c = GetParam();
  useDeathOnlyHooks();
  engine::GameObject* d = ground();  // hp 100
  engine_.step();
  auto* health = d->getComponent<kit::Health>();
  int shots = 0;
  // The cap of 50, well above the 10 shots of the longest case, turns a dragon that never dies
  // into a failed count instead of an endless loop.
  while (!health->died() && shots < 50) {
    shoot(c.head ? head(d) : d, c.damage);
    ++shots;
  }
  EXPECT_EQ(shots, c.shotsToKill);
  EXPECT_EQ(health->lastDeadIndex(), c.deadIndex);
}

INSTANTIATE_TEST_SUITE_P(Rifles, ShotsToKill,
                         ::testing::Values(KillCase{"Body40", false, 40, 3, 0}, KillCase{"Head40", true, 40, 1, 2},
                                           KillCase{"Body10", false, 10, 10, 0}, KillCase{"Head10", true, 10, 4, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// The statue has no kit::Health on either object, so the zone has to record the sound and the hit
// point by itself.
TEST_F(Hits, AHeadWithoutABodyHealthStillPlaysItsHitSound) {
  engine_.beginBatch();
  engine::GameObject* statue = engine_.createObject("Statue");
  engine::GameObject* h = engine_.createObject("Head", statue);
  h->addComponent<engine::BoxCollider>();
  auto* zone = h->addComponent<Hit_Head>();
  engine_.endBatch();
  kit::BulletHit hit;
  hit.collider = h->getComponent<engine::BoxCollider>();
  hit.point = {1, 2, 3};
  kit::deliverHit(hit);
  EXPECT_EQ(zone->hitSounds(), 1);
  EXPECT_EQ(zone->lastHitPoint(), (Vec3{1, 2, 3}));
}

// Real rays are used here because shoot() names its collider and so can't tell which zone a bullet
// would meet first.
TEST_F(Hits, ARifleAimedAtTheHeadStrikesTheHeadZoneNotTheBody) {
  engine::GameObject* d = ground([](auto& def) { def.position = {0, 0, 0}; });
  engine_.step();
  // From a vantage point ahead of the dragon, level with its head and its body.
  const Vec3 headCentre = head(d)->transform().position();
  auto toHead = engine::raycast(engine_, headCentre + Vec3{0, 0, 300}, {0, 0, -1});
  ASSERT_TRUE(toHead.has_value());
  EXPECT_EQ(&toHead->collider->gameObject(), head(d));
  // This ray comes from the opposite side, along +z at height 3, and the first collider it meets
  // has to belong to the dragon's root object.
  auto toBody = engine::raycast(engine_, Vec3{0, 3, -300}, {0, 0, 1});
  ASSERT_TRUE(toBody.has_value());
  EXPECT_EQ(&toBody->collider->gameObject(), d);
  // The attack zone is a trigger: bullets pass through it.
  auto side = engine::raycast(engine_, Vec3{7.5f, 3, -300}, {0, 0, 1});
  // At 7.5 units to the side the ray clears both the head and body boxes, so no hit at all may
  // come back.
  EXPECT_FALSE(side.has_value());
}

// ---- the kill counter and the death step -----------------------------------------

struct CountCase {
  const char* name;
  bool realLevelHooks;  // the level controller's own, or the dragons' part alone
};

class KillCount : public Hits, public ::testing::WithParamInterface<CountCase> {};

TEST_P(KillCount, AKillIsCountedExactlyOnce) {
  // The swap has to happen before the first kill. Otherwise the hooks left by the fixture's set-up
  // stay in force, which is what the "LevelController" case wants.
  if (!GetParam().realLevelHooks) useDeathOnlyHooks();
  engine::GameObject* a = ground();
  engine::GameObject* b = flying([](auto& def) { def.useRoute = false; });
  engine_.step();
  shoot(head(a), 40);
  EXPECT_EQ(kills(), 1);
  shoot(head(a), 40);                                                // into the corpse
  a->getComponent<kit::Health>()->applyDamage(10000, {1, 1, 1}, 0);  // the scene's kill-all
  a->getComponent<kit::Health>()->die(0);                            // told twice
  EXPECT_EQ(kills(), 1);
  // Three body hits add up to 120 damage, and the count may rise by one only, whichever of them
  // kills.
  for (int i = 0; i < 3; ++i) shoot(b, 40);
  EXPECT_EQ(kills(), 2);
  // 4 s is 256 frames, past the 192-frame removal delay, so a second count made on removal would
  // show up here.
  engine_.runFrames(64 * 4);  // both gone; nothing counts again
  EXPECT_EQ(kills(), 2);
}

INSTANTIATE_TEST_SUITE_P(Hooks, KillCount,
                         ::testing::Values(CountCase{"DragonsPart", false}, CountCase{"LevelController", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Hits, AGroundDragonsDeathStopsItFreesItsBodyAndRemovesItThreeSecondsLater) {
  useDeathOnlyHooks();
  makeField();
  engine::GameObject* d = ground([](auto& def) {
    def.position = {0, 0, 0};
    def.IsAttacking = true;
  });
  engine_.step();
  // Confirms the dragon was walking before the shot, so the stopped state checked below is the
  // work of its death.
  ASSERT_EQ(d->getComponent<monster>()->State, "Walk");
  // Lit by hand, or the check that the flame is hidden could pass without the death step doing
  // anything.
  flameOf(d)->gameObject().setActive(true);  // caught mid-burst
  shoot(head(d), 40);
  const uint64_t death = engine_.frame();
  // The reference turns false once the dragon is destroyed, whereas `d` must not be used after
  // that point.
  engine::Ref<engine::GameObject> body = d;
  auto* m = d->getComponent<monster>();
  EXPECT_FALSE(flameShown(d));
  EXPECT_FALSE(m->enabled());
  EXPECT_FALSE(d->getComponent<engine::NavMeshAgent>()->enabled());
  auto* rb = d->getComponent<engine::Rigidbody>();
  EXPECT_FALSE(rb->isKinematic);
  EXPECT_TRUE(rb->useGravity);
  EXPECT_EQ(clipOf(d), "fly death");
  // 3 s = 192 frames after the frame it died in.
  while (engine_.frame() < death + 191) engine_.step();
  // Still there 191 frames after death and gone on the 192nd, which pins the delay to the exact
  // frame.
  EXPECT_TRUE(body);
  engine_.step();
  EXPECT_FALSE(body);
}

TEST_F(Hits, AFlyingDragonLeavesItsRouteAndFallsWhenKilled) {
  useDeathOnlyHooks();
  engine::GameObject* d = flying();  // on skyRoute(0), 80-100 units up
  engine_.runFrames(10);
  shoot(d, 100);
  EXPECT_FALSE(d->getComponent<waypointmove>()->enabled());
  // Read after the killing shot, so the drop measured is the fall alone. Half of 9.8 × 1² gives
  // about 4.9 units, and asking for only 3 leaves room for the physics stepping.
  const float y = d->transform().position().y;
  engine_.runFrames(64);
  EXPECT_LT(d->transform().position().y, y - 3) << "one second of gravity drops it about 4.9 units";
  EXPECT_EQ(clipOf(d), "fly death");
}

}  // namespace
}  // namespace dragons_test

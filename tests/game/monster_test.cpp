// The ground dragon (monster): set-up, the four states and their same-frame
// chaining, the fire burst, the hit on the player through its attack zone,
// a dead dragon, and the wander pick that finds no mesh.
#include <gtest/gtest.h>

#include <string>

#include "dragons_fixture.hpp"
#include "engine/log.hpp"
#include "game/AttackDetector.hpp"
#include "game/CollisionLayers.hpp"
#include "kit/feedback.hpp"

namespace dragons_test {
namespace {

using engine::Vec3;

class Monster : public DragonScene {
 protected:
  monster* ai(engine::GameObject* d) { return d->getComponent<monster>(); }

  // Steps until the dragon leaves "Walk"; the frame it left in, or 0.
  uint64_t walkUntilArrival(engine::GameObject* d, int maxFrames = 64 * 60) {
    for (int i = 0; i < maxFrames; ++i) {
      engine_.step();
      if (ai(d)->State != "Walk") return engine_.frame();
    }
    return 0;
  }
};

// ---- set-up ------------------------------------------------------------------

TEST_F(Monster, SetUpFindsItsPartsHidesTheFlameAndWalksInTheFirstFrame) {
  makeField();
  engine::GameObject* d = ground([](auto& def) { def.position = {0, 0, 0}; });
  flameOf(d)->play();  // whatever the scene left on
  engine_.step();
  monster* m = ai(d);
  EXPECT_TRUE(m->IsAlive);
  EXPECT_EQ(m->Player.get(), player_);
  EXPECT_EQ(m->Nav.get(), d->getComponent<engine::NavMeshAgent>());
  EXPECT_EQ(m->Anim.get(), d->getComponent<engine::Animation>());
  EXPECT_EQ(m->ASource.get(), d->getComponent<engine::AudioSource>());
  EXPECT_EQ(m->Flame.get(), flameOf(d));
  EXPECT_FALSE(flameShown(d));
  EXPECT_FALSE(flamePlaying(d));
  // "Idle" picked a point and handed it over in the same first frame.
  EXPECT_EQ(m->State, "Walk");
  ASSERT_TRUE(m->Nav->destination().has_value());
}

TEST_F(Monster, ADragonSetAttackingBeforeItsFirstFrameStartsInChase) {
  makeField();
  engine::GameObject* d = ground([](auto& def) { def.position = {0, 0, 0}; });
  ai(d)->SetAttackinhg();  // as the level's start of play does for its first dragons
  engine_.step();
  EXPECT_EQ(ai(d)->State, "Chase");
  // Homing in from the first frame: the destination is the "AR" object, not a wander point.
  auto dest = ai(d)->Nav->destination();
  ASSERT_TRUE(dest.has_value());
  EXPECT_NEAR(dest->x, 60, 0.5f);
  EXPECT_NEAR(dest->z, 60, 0.5f);
}

// ---- the state step ----------------------------------------------------------

struct ArrivalCase {
  const char* name;
  bool isAttacking;
  bool chasesPlayer;           // set while walking, as a level would
  const char* stateOnArrival;  // at the end of the arrival frame
  bool burstInArrivalFrame;
};

class MonsterArrival : public Monster, public ::testing::WithParamInterface<ArrivalCase> {};

TEST_P(MonsterArrival, TheArrivalFrameAlreadyRunsTheNextState) {
  const ArrivalCase& c = GetParam();
  makeField();
  engine::GameObject* d = ground([&](auto& def) {
    def.position = {0, 0, 0};
    def.speed = 60;
    def.IsAttacking = c.isAttacking;
  });
  engine_.step();
  ASSERT_EQ(ai(d)->State, "Walk");
  if (c.chasesPlayer) ai(d)->SetAttackinhg();
  const uint64_t arrival = walkUntilArrival(d);
  ASSERT_NE(arrival, 0u) << "the dragon never arrived";
  monster* m = ai(d);
  EXPECT_EQ(m->State, c.stateOnArrival);
  EXPECT_EQ(m->Isattack, c.burstInArrivalFrame);
  EXPECT_EQ(flameShown(d), c.burstInArrivalFrame);
  if (c.burstInArrivalFrame) {
    EXPECT_FLOAT_EQ(m->wait, 2.0f - static_cast<float>(kStep));  // lowered in the frame it was set
    EXPECT_EQ(clipOf(d), "fly breath fire");
  }
  if (std::string(c.stateOnArrival) == "Chase") {
    auto dest = m->Nav->destination();
    ASSERT_TRUE(dest.has_value());
    EXPECT_NEAR(dest->x, 60, 0.5f);
    EXPECT_NEAR(dest->z, 60, 0.5f);
  }
  if (std::string(c.stateOnArrival) == "Idle") {
    engine_.step();  // "Idle" hands the next point over at once
    EXPECT_EQ(m->State, "Walk");
  }
}

INSTANTIATE_TEST_SUITE_P(States, MonsterArrival,
                         ::testing::Values(ArrivalCase{"WandererPicksAgainNextFrame", false, false, "Idle", false},
                                           ArrivalCase{"FireBreatherBurstsAtOnce", true, false, "Search", true},
                                           ArrivalCase{"ChaserHomesInAtOnce", false, true, "Chase", false},
                                           ArrivalCase{"ChaseWinsOverSearch", true, true, "Chase", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BurstCase {
  const char* name;
  bool soundEffectsOn;
  uint64_t attackSounds;
};

class MonsterBurst : public Monster, public ::testing::WithParamInterface<BurstCase> {};

TEST_P(MonsterBurst, SearchBreathesFireForTwoSecondsThenWalksOn) {
  const BurstCase& c = GetParam();
  makeField();
  engine::GameObject* d = ground([](auto& def) {
    def.position = {0, 0, 0};
    def.speed = 60;
    def.IsAttacking = true;
  });
  // The level disables every effect source when sound effects are off.
  d->getComponent<engine::AudioSource>()->setEnabled(c.soundEffectsOn);
  const uint64_t arrival = walkUntilArrival(d);
  ASSERT_NE(arrival, 0u);
  ASSERT_EQ(ai(d)->State, "Search");
  // 2 s are 128 frames, the arrival frame counted: the last is arrival + 127.
  engine_.runFrames(126);
  EXPECT_EQ(ai(d)->State, "Search") << "frame " << engine_.frame();
  EXPECT_TRUE(flameShown(d));
  EXPECT_TRUE(flamePlaying(d));
  engine_.step();
  EXPECT_EQ(engine_.frame(), arrival + 127);
  EXPECT_EQ(ai(d)->State, "Idle");
  EXPECT_FALSE(ai(d)->Isattack);
  EXPECT_FALSE(flameShown(d));
  EXPECT_FALSE(flamePlaying(d));
  EXPECT_EQ(clipOf(d), "fly");
  // One burst, one sound at most: never once a frame.
  EXPECT_EQ(d->getComponent<engine::AudioSource>()->oneShotCount(), c.attackSounds);
  engine_.step();
  EXPECT_EQ(ai(d)->State, "Walk");
}

INSTANTIATE_TEST_SUITE_P(Sound, MonsterBurst,
                         ::testing::Values(BurstCase{"EffectsOn", true, 1}, BurstCase{"EffectsOff", false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the wander pick that finds no mesh ---------------------------------------

TEST_F(Monster, NoMeshPointNearThePickKeepsTheDragonIdleAndItTriesAgainNextFrame) {
  engine::ScopedLogCapture quiet;  // the agent says every frame that it stands off the mesh
  makeField();
  // 5000 units out, no pick within 1000 units comes within 1000 of the field.
  engine::GameObject* d = ground([](auto& def) {
    def.position = {5000, 0, 5000};
    def.IsAttacking = true;
  });
  engine_.runFrames(30);
  monster* m = ai(d);
  EXPECT_EQ(m->State, "Idle");
  EXPECT_FALSE(m->Nav->destination().has_value());
  // A walk handed nothing would "arrive" at once and burst into fire.
  EXPECT_FALSE(m->Isattack);
  EXPECT_FALSE(flameShown(d));
  // Back over the field, the very next frame picks a point and walks.
  m->Nav->warp({0, 0, 0});
  engine_.step();
  EXPECT_EQ(m->State, "Walk");
  EXPECT_TRUE(m->Nav->destination().has_value());
}

TEST_F(Monster, WithoutAnyNavigationMeshTheDragonStaysIdle) {
  engine::GameObject* d = ground([](auto& def) {
    def.position = {0, 0, 0};
    def.IsAttacking = true;
  });
  engine_.runFrames(10);
  EXPECT_EQ(ai(d)->State, "Idle");
  EXPECT_FALSE(ai(d)->Isattack);
}

// ---- the hit on the player -----------------------------------------------------

class MonsterHit : public Monster {
 protected:
  // A dragon standing still (no mesh: it stays "Idle") and the region that
  // marks where dragons reach the player, out of reach of its attack zone.
  void SetUp() override {
    Monster::SetUp();
    dragon_ = ground([](auto& def) { def.position = {0, 0, 0}; });
    engine_.beginBatch();
    region_ = engine_.createObject("AttackRegion");
    region_->transform().localPosition = kAway;
    region_->addComponentWith<engine::BoxCollider>([](engine::BoxCollider& b) {
      b.isTrigger = true;
      b.size = {2, 2, 2};
      collision_layers::makePlayerRegion(b);  // as the game scene's region
    });
    engine_.endBatch();
    engine_.step();
  }
  // One new contact: the region moves into the zone for a frame and out again.
  void touch() {
    region_->transform().localPosition = {0, 2, 0};
    engine_.step();
    region_->transform().localPosition = kAway;
    engine_.step();
  }
  static constexpr Vec3 kAway{0, 2, 300};
  engine::GameObject* dragon_ = nullptr;
  engine::GameObject* region_ = nullptr;
};

TEST_F(MonsterHit, AContactHurtsThePlayerOnceShowsBloodFor02SecondsAndRestsTwoSeconds) {
  region_->transform().localPosition = {0, 2, 0};
  engine_.step();
  const uint64_t hitFrame = engine_.frame();
  monster* m = ai(dragon_);
  EXPECT_TRUE(blood_->activeSelf());
  EXPECT_FLOAT_EQ(health_->fillAmount(), 0.94f);
  EXPECT_EQ(hitSource_->oneShotCount(), 1u);
  EXPECT_EQ(hitSource_->oneShots().back().clip, level_->HitClip);
  EXPECT_TRUE(m->Isattack);
  EXPECT_TRUE(flameShown(dragon_));
  EXPECT_TRUE(flamePlaying(dragon_));
  EXPECT_EQ(clipOf(dragon_), "fly breath fire");
  // The journal the window draws the damage cue from: one harm, from the dragon.
  auto harms = kit::Feedback::of(engine_).damageSince(0);
  ASSERT_EQ(harms.size(), 1u);
  EXPECT_NEAR(distance(harms[0].source, dragon_->transform().position()), 0, 1e-4);
  EXPECT_EQ(harms[0].amount, 6);

  // The blood goes 0.2 s later: 12.8 frames, so in the 13th.
  engine_.runFrames(12);
  EXPECT_TRUE(blood_->activeSelf());
  engine_.step();
  EXPECT_FALSE(blood_->activeSelf());

  // Touching again within the 2 s does nothing.
  region_->transform().localPosition = kAway;
  engine_.step();
  touch();
  EXPECT_FLOAT_EQ(health_->fillAmount(), 0.94f);
  EXPECT_EQ(hitSource_->oneShotCount(), 1u);

  // STopAttack 2 s (128 frames) after the hit ends the burst and sends the dragon idle.
  while (engine_.frame() < hitFrame + 127) engine_.step();
  EXPECT_TRUE(m->Isattack);
  engine_.step();
  EXPECT_FALSE(m->Isattack);
  EXPECT_EQ(m->State, "Idle");
  EXPECT_FALSE(flameShown(dragon_));
  EXPECT_EQ(clipOf(dragon_), "fly");

  touch();
  EXPECT_FLOAT_EQ(health_->fillAmount(), 0.88f);
  EXPECT_EQ(hitSource_->oneShotCount(), 2u);
  EXPECT_EQ(kit::Feedback::of(engine_).damageSince(0).size(), 2u) << "a refused contact is no harm";
}

TEST_F(MonsterHit, WithSoundEffectsOffTheHitSoundIsStillRequested) {
  // Effects off silence the dragon's own source; the player's hit sound is the level's.
  dragon_->getComponent<engine::AudioSource>()->setEnabled(false);
  touch();
  EXPECT_EQ(hitSource_->oneShotCount(), 1u);
}

struct ContactCase {
  const char* name;
  const char* objectName;
  bool levelHasAttackers;
  bool hurts;
};

class MonsterContact : public MonsterHit, public ::testing::WithParamInterface<ContactCase> {};

TEST_P(MonsterContact, OnlyTheAttackRegionInALevelWithAttackersIsHurt) {
  const ContactCase& c = GetParam();
  region_->name = c.objectName;
  level_->HasAttackingEnemies = c.levelHasAttackers;
  touch();
  EXPECT_EQ(blood_->activeSelf() || health_->fillAmount() < 1, c.hurts);
  EXPECT_EQ(ai(dragon_)->Isattack, c.hurts);
}

INSTANTIATE_TEST_SUITE_P(Zone, MonsterContact,
                         ::testing::Values(ContactCase{"AttackRegionWithAttackers", "AttackRegion", true, true},
                                           ContactCase{"AttackRegionWithoutAttackers", "AttackRegion", false, false},
                                           ContactCase{"OtherObject", "Rock", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MonsterHit, TheZoneRestsTwoSecondsAfterItsStopAttackEvent) {
  auto* zone = dragon_->findChild("AttackZone");
  auto* box = zone->getComponent<engine::BoxCollider>();
  auto* detector = zone->getComponent<AttackDetector>();
  flameOf(dragon_)->gameObject().setActive(true);
  ASSERT_TRUE(detector->callOperation("STopAttack"));
  EXPECT_FALSE(box->enabled());
  EXPECT_FALSE(flameShown(dragon_));
  EXPECT_EQ(clipOf(dragon_), "fly");
  engine_.runFrames(127);
  EXPECT_FALSE(box->enabled());
  engine_.step();
  EXPECT_TRUE(box->enabled());
}

// ---- a dead dragon -------------------------------------------------------------

struct DeadCase {
  const char* name;
  const char* operation;
};

class DeadMonster : public MonsterHit, public ::testing::WithParamInterface<DeadCase> {};

TEST_P(DeadMonster, NeitherHitsNorChangesItsFlameEvenWhileEnabled) {
  // Mid-burst, flame up; then its hit points run out without the death step.
  touch();
  ASSERT_TRUE(flameShown(dragon_));
  dragon_->getComponent<kit::Health>()->hp = 0;
  ai(dragon_)->Isattack = false;  // nothing left to block a second hit
  const float bar = health_->fillAmount();
  const uint64_t hits = hitSource_->oneShotCount();
  const uint64_t plays = dragon_->getComponent<engine::Animation>()->playCount();
  ASSERT_TRUE(ai(dragon_)->callOperation(GetParam().operation));
  engine_.runFrames(200);  // the scheduled STopAttack and Resetblood come and go
  EXPECT_TRUE(flameShown(dragon_));
  EXPECT_TRUE(flamePlaying(dragon_));
  EXPECT_EQ(dragon_->getComponent<engine::Animation>()->playCount(), plays);
  EXPECT_FLOAT_EQ(health_->fillAmount(), bar);
  EXPECT_EQ(hitSource_->oneShotCount(), hits);
  EXPECT_FALSE(blood_->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Operations, DeadMonster,
                         ::testing::Values(DeadCase{"CheckSight", "CheckSight"}, DeadCase{"SetWalk", "SetWalk"},
                                           DeadCase{"STopAttack", "STopAttack"}, DeadCase{"Attack", "Attack"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dragons_test

// The flying dragon (Enemy): 5 s flying and 2.5 s attacking spells chosen by
// the seeded coin, the flame with IsFire, the cycle ending once dead, and a
// dragon set IsAttacking that never changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dragons_fixture.hpp"
#include "game/Enemy.hpp"

namespace dragons_test {
namespace {

// One spell as seen from outside: the frame its clip was played (counted from
// the recording's start), which clip, and whether the flame was burning.
struct Spell {
  uint64_t frame;
  std::string clip;
  bool flame;
  bool operator==(const Spell&) const = default;
};

class Flying : public DragonScene {
 protected:
  // Every clip play from the first frame on, over `frames` frames.
  std::vector<Spell> record(engine::GameObject* d, int frames) {
    std::vector<Spell> spells;
    auto* anim = d->getComponent<engine::Animation>();
    uint64_t plays = anim->playCount();
    const uint64_t from = engine_.frame();
    for (int i = 0; i < frames && !d->isDestroyed(); ++i) {
      engine_.step();
      if (anim->playCount() != plays) {
        plays = anim->playCount();
        spells.push_back({engine_.frame() - from, anim->currentClip(), flamePlaying(d)});
      }
    }
    return spells;
  }
};

TEST_F(Flying, FliesInFiveSecondSpellsAndAttacksForTwoAndAHalf) {
  engine::GameObject* d = flying([](auto& def) {
    def.useRoute = false;
    def.IsFire = true;
  });
  const auto spells = record(d, 64 * 60);
  ASSERT_GE(spells.size(), 9u);
  EXPECT_EQ(spells.front().frame, 1u);  // the first spell starts with the dragon
  int fly = 0, attack = 0;
  for (size_t i = 0; i < spells.size(); ++i) {
    const Spell& s = spells[i];
    const bool attacking = s.clip == "fly breath fire";
    ASSERT_TRUE(attacking || s.clip == "fly") << s.clip;
    (attacking ? attack : fly)++;
    EXPECT_EQ(s.flame, attacking) << "spell " << i;  // breathes fire in attack spells only
    if (i + 1 < spells.size()) {
      const uint64_t length = spells[i + 1].frame - s.frame;
      EXPECT_EQ(length, attacking ? 160u : 320u) << "spell " << i << " " << s.clip;
      if (attacking) {
        EXPECT_EQ(spells[i + 1].clip, "fly") << "an attack is always followed by flight";
      }
    }
  }
  EXPECT_GT(fly, 0);
  EXPECT_GT(attack, 0);
}

TEST_F(Flying, TheSameSeedFliesTheSameSpells) {
  auto run = [&](uint32_t seed) {
    setDragonRandomSeed(seed);
    engine::GameObject* d = flying([](auto& def) { def.useRoute = false; });
    auto spells = record(d, 64 * 60);
    engine_.destroy(d);
    engine_.step();
    return spells;
  };
  const auto first = run(11);
  const auto again = run(11);
  EXPECT_EQ(first, again);
  EXPECT_NE(first, run(12345));
}

TEST_F(Flying, WithoutIsFireTheFlameStaysOut) {
  engine::GameObject* d = flying([](auto& def) {
    def.useRoute = false;
    def.IsFire = false;
  });
  flameOf(d)->play();
  const auto spells = record(d, 64 * 30);
  ASSERT_FALSE(spells.empty());
  for (const Spell& s : spells) EXPECT_FALSE(s.flame);
}

struct KilledCase {
  const char* name;
  const char* killedIn;  // the clip of the spell the dragon dies in
};

class FlyingKilled : public Flying, public ::testing::WithParamInterface<KilledCase> {};

TEST_P(FlyingKilled, ADeadDragonsCycleStopsAtItsNextCall) {
  engine::GameObject* d = flying([](auto& def) {
    def.useRoute = false;
    def.IsFire = true;
  });
  auto* anim = d->getComponent<engine::Animation>();
  // Fly until the wanted spell is under way (the factory's "fly" before the first frame does not count).
  engine_.step();
  for (int i = 0; i < 64 * 120 && anim->currentClip() != GetParam().killedIn; ++i) engine_.step();
  ASSERT_EQ(anim->currentClip(), GetParam().killedIn);
  engine_.runFrames(10);
  const bool flame = flamePlaying(d);
  d->getComponent<kit::Health>()->hp = 0;  // out of hit points, no death step
  const uint64_t plays = anim->playCount();
  engine_.runFrames(64 * 20);
  EXPECT_EQ(anim->playCount(), plays);
  EXPECT_EQ(anim->currentClip(), GetParam().killedIn) << "keeps its last clip";
  EXPECT_EQ(flamePlaying(d), flame);
  EXPECT_EQ(engine_.pendingInvokes(), 0u) << "nothing left scheduled";
}

INSTANTIATE_TEST_SUITE_P(Spells, FlyingKilled,
                         ::testing::Values(KilledCase{"Attacking", "fly breath fire"}, KilledCase{"Flying", "fly"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct StillCase {
  const char* name;
  bool isFire;
  bool flameAtStart;
};

class FlyingIsAttacking : public Flying, public ::testing::WithParamInterface<StillCase> {};

TEST_P(FlyingIsAttacking, NeverChangesItsClipOrFlameAfterSetUp) {
  const StillCase& c = GetParam();
  engine::GameObject* d = flying([&](auto& def) {
    def.useRoute = false;
    def.IsFire = c.isFire;
    def.IsAttacking = true;
  });
  if (c.flameAtStart) flameOf(d)->play();
  engine_.step();
  const bool flame = flamePlaying(d);
  EXPECT_EQ(flame, c.flameAtStart && c.isFire) << "set-up puts the flame out only without IsFire";
  auto* anim = d->getComponent<engine::Animation>();
  const uint64_t plays = anim->playCount();
  const std::string clip = anim->currentClip();
  engine_.runFrames(64 * 30);
  EXPECT_EQ(anim->playCount(), plays);
  EXPECT_EQ(anim->currentClip(), clip);
  EXPECT_EQ(flamePlaying(d), flame);
  EXPECT_FALSE(d->getComponent<Enemy>()->isInvoking("Move"));
  EXPECT_FALSE(d->getComponent<Enemy>()->isInvoking("StopMe"));
}

INSTANTIATE_TEST_SUITE_P(Flags, FlyingIsAttacking,
                         ::testing::Values(StillCase{"FireFlameOn", true, true}, StillCase{"FireFlameOff", true, false},
                                           StillCase{"NoFireFlameOn", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dragons_test

// Attacking dragons reach the player from every vantage point the attack
// levels use: each one hurts the player within a stated time of play.
#include <cmath>
#include <map>

#include "GameSceneFixture.hpp"
#include "game/monster.hpp"
#include "kit/feedback.hpp"

namespace {

struct AttackLevel {
  int level;
  int position;  // the vantage point, for the failure message
};

class Attackers : public GameSceneTest, public ::testing::WithParamInterface<AttackLevel> {};

TEST_P(Attackers, EveryAttackerHurtsThePlayerWithinTheStatedTime) {
  // Measured: the last attacker's first hit comes 29-66 s into play (8 units/s
  // from the plain up to the rim, round the hills).
  constexpr int kSeconds = 90;
  const AttackLevel& c = GetParam();
  auto& level = play(c.level);
  ASSERT_TRUE(level.HasAttackingEnemies);
  std::vector<engine::GameObject*> attackers;
  for (int i = 0; i < level.AttackingEnemies; ++i) attackers.push_back(level.Enemies[static_cast<size_t>(i)].get());
  std::map<engine::GameObject*, int> firstHarm;  // frame of play
  uint64_t seen = 0;
  const engine::Vec3 player = e.findWithTag("AR")->transform().position();
  std::map<engine::GameObject*, float> closest;
  for (int frame = 1; frame <= kSeconds * 60 && firstHarm.size() < attackers.size(); ++frame) {
    e.step();
    for (auto* a : attackers)
      if (a && a->activeInHierarchy()) {
        const engine::Vec3 p = a->transform().position();
        float d = std::hypot(p.x - player.x, p.z - player.z);
        if (!closest.count(a) || d < closest[a]) closest[a] = d;
      }
    for (const auto& harm : kit::Feedback::of(e).damageSince(seen)) {
      seen = harm.seq;
      for (auto* a : attackers)
        if (a && engine::distance(a->transform().position(), harm.source) < 0.5f) firstHarm.emplace(a, frame);
    }
  }
  for (auto* a : attackers) {
    ASSERT_TRUE(a);
    EXPECT_TRUE(firstHarm.count(a)) << "level " << c.level << " (vantage point " << c.position << "): " << a->name
                                    << " came no closer than " << closest[a] << " units in " << kSeconds << " s";
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, Attackers,
                         ::testing::Values(AttackLevel{5, 4}, AttackLevel{8, 0}, AttackLevel{18, 3}, AttackLevel{20, 5},
                                           AttackLevel{21, 0}, AttackLevel{24, 2}, AttackLevel{25, 3}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });

}  // namespace

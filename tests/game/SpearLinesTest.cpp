// The spear levels that fly pairs (fewer spears than dragons, or as many, where
// the pair is a spare line), played with their dragons moving as in play: lines
// that fell two come every few seconds, the lines a level needs are open together
// for a good while after the first seconds (on level 18, whose second line once
// came only from two chasers in a file, they were open together only in its first
// few seconds), and a player who knows where every dragon is wins each of them
// within its spears.
//
// The figures behind them (lines a minute over ten seeds, the aimer's wins):
//   build/tests/game_tests --gtest_filter='*SpearLinesTable*' --gtest_also_run_disabled_tests
// (SPEAR_PROBE_LEVEL=18: that level only).
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numeric>

#include "game/LevelTable.hpp"
#include "game/scene/Flights.hpp"
#include "spear_lines_probe.hpp"

namespace {

struct SpearLevel {
  int level;
  int lines;  // two-kill lines the level needs: dragons - spears
};
// 7, 26 and 30 have as many spears as dragons: their one pair is a spare line.
const SpearLevel kLevels[] = {{6, 2}, {7, 0}, {17, 1}, {18, 2}, {23, 2}, {26, 0}, {27, 3}, {28, 3}, {30, 0}};

class SpearLines : public SpearLinesProbe, public ::testing::WithParamInterface<SpearLevel> {};

TEST_P(SpearLines, LinesThatFellTwoComeEveryFewSecondsAndAllTheLevelNeedsOpenTogether) {
  const SpearLevel& c = GetParam();
  for (uint32_t seed : {1u, 2u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const Lines lines = measureLines(c.level, seed, 120);
    ASSERT_TRUE(gc().IsSpear);
    EXPECT_EQ(gc().EnemiesNum - gc().spearCount, c.lines);
    // Lines that come and go (pairs on their rings); an escort's line opens once and
    // stays open while its chaser is within reach.
    if (flights::escortsFor(*levelRow(c.level)).empty()) {
      EXPECT_GE(lines.perMinute(), 2.0) << lines.count << " lines in " << lines.seconds << " s";
    }
    // Level 18's chasers walk some 30 s before the first is within an escort's reach.
    EXPECT_LE(lines.longestWait, 45) << "s without a line";
    EXPECT_GE(lines.allOpenSeconds, 20) << "s of " << lines.seconds << " s";
  }
}

TEST_P(SpearLines, APlayerWhoKnowsWhereTheDragonsAreWinsWithinTheSpears) {
  const SpearLevel& c = GetParam();
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const AimerRun run = instantAimer(c.level, seed);
    EXPECT_TRUE(run.won) << run.spearsThrown << " spears thrown in " << run.seconds << " s, kills " << [&] {
      std::string s;
      for (int k : run.killsPerSpear) s += std::to_string(k) + " ";
      return s;
    }();
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, SpearLines, ::testing::ValuesIn(kLevels),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });

// Which levels fly pairs, and how many: the lines a level short of spears needs
// (all its free flyers paired), one spare pair where spears and dragons are as
// many and the pair leaves other dragons (not 22: two dragons), none where
// spears are over or escorts give the lines (18).
TEST(Flights, TheLevelsThatFlyPairsAndHowMany) {
  const std::map<int, int> kPairs = {{6, 3}, {7, 1}, {17, 2}, {23, 2}, {26, 1}, {27, 3}, {28, 3}, {30, 1}};
  const auto flat = [](float, float) { return 0.0f; };
  for (const LevelRow& row : kLevelTable) {
    SCOPED_TRACE(testing::Message() << "level " << row.level);
    const auto pairs = flights::flightsFor(row, {0, 50, 400}, flat);
    const auto it = kPairs.find(row.level);
    ASSERT_EQ(static_cast<int>(pairs.size()), it == kPairs.end() ? 0 : it->second);
    for (const auto& f : pairs) {
      EXPECT_GE(f.leader, row.attackingEnemies.value_or(0)) << "chasers stay on the ground";
      EXPECT_LT(f.follower, row.enemiesNum);
    }
    // The spare pair is the last two dragons, with no third in its file.
    if (row.spearCount == row.enemiesNum && !pairs.empty()) {
      EXPECT_EQ(pairs[0].leader, row.enemiesNum - 2);
      EXPECT_EQ(pairs[0].third, -1);
    }
  }
}

// The table: per level, lines a minute over seeds 1-10 (two minutes each), the seeds
// with none, and the aimer's wins with their times.
class SpearLinesTable : public SpearLinesProbe {};
TEST_F(SpearLinesTable, DISABLED_PerLevelOverTenSeeds) {
  std::printf(
      "level  lines/min (mean, min-max)  seeds without a line  all lines open (share of time, mean, min)  "
      "longest wait s (max)  aimer wins  aimer seconds (mean)\n");
  const char* only = std::getenv("SPEAR_PROBE_LEVEL");
  for (const SpearLevel& c : kLevels) {
    if (only && std::atoi(only) != c.level) continue;
    double sum = 0, lo = 1e9, hi = 0, won = 0, secs = 0, share = 0, shareLo = 1, wait = 0;
    int none = 0;
    for (uint32_t seed = 1; seed <= 10; ++seed) {
      const Lines l = measureLines(c.level, seed, 120);
      sum += l.perMinute();
      lo = std::min(lo, l.perMinute());
      hi = std::max(hi, l.perMinute());
      none += l.count == 0;
      share += l.allOpenShare();
      shareLo = std::min(shareLo, l.allOpenShare());
      wait = std::max(wait, l.longestWait);
      const AimerRun r = instantAimer(c.level, seed);
      if (std::getenv("SPEAR_PROBE_TRACE")) {
        std::printf("  level %d seed %u: %s in %.1f s, kills per spear:", c.level, seed, r.won ? "won" : "lost",
                    r.seconds);
        for (int k : r.killsPerSpear) std::printf(" %d", k);
        std::printf("; %.2f lines/min, all open %.0f %%\n", l.perMinute(), 100 * l.allOpenShare());
      }
      if (r.won) {
        ++won;
        secs += r.seconds;
      }
    }
    std::printf(
        "%-6d %5.2f (%.2f-%.2f)             %2d                    %3.0f %% (%3.0f %%)                      "
        "%5.1f                 %2.0f/10       %.1f\n",
        c.level, sum / 10, lo, hi, none, 100 * share / 10, 100 * shareLo, wait, won, won > 0 ? secs / won : 0.0);
    std::fflush(stdout);
  }
}

}  // namespace

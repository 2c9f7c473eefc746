// The playtest's results: stored and read back, summed per level over the seeds, and
// shown as a table, CSV and an HTML page whose curve and table carry both runs when
// compared.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "app/playtest/report.hpp"
#include "app/playtest/results.hpp"

namespace app::playtest {
namespace {

// Checks storing, summing, merging and rendering of playtest results against small runs whose
// totals can be worked out by hand. The helpers won and lost build single tries, sample arranges
// them into a run, and each test takes its own copy, so changes made in one don't reach another.
// Expected strings and numbers follow directly from the values in these helpers, so changing one
// here means recalculating the tests below. Tries are filled by position, which ties the helpers
// to the field order of Try.
Try won(double s, int shots, int hits, int heads) { return {"won", s, 4, shots, hits, heads, 20}; }
Try lost(const char* why) { return {why, 150, 2, 9, 3, 1, 40}; }

// Two levels over three seeds: level 2 always at the first try; level 18 once at the
// first, once at the third, once never.
Playtest sample(const std::string& label) {
  Playtest p;
  p.label = label;
  // Ordered by seed, then level. Tests rely on entry 0 being level 2 with seed 1 when they alter
  // it.
  p.levels = {
      {2, 1, "plain", {won(20, 5, 5, 4)}},
      {18, 1, "spears 5", {won(40, 6, 8, 6)}},
      {2, 2, "plain", {won(30, 6, 5, 3)}},
      {18, 2, "spears 5", {lost("lost (spears)"), lost("lost (spears)"), won(60, 7, 8, 5)}},
      {2, 3, "plain", {won(25, 4, 4, 4)}},
      {18, 3, "spears 5", {lost("lost (spears)"), lost("lost (time)"), lost("lost (spears)")}},
  };
  return p;
}

TEST(PlaytestResults, JsonRoundTripAndBadInput) {
  const Playtest p = sample("run A");
  std::string why;
  auto back = fromJson(toJson(p), &why);
  ASSERT_TRUE(back) << why;
  // Compared as JSON text, so the check covers what toJson writes.
  EXPECT_EQ(toJson(*back), toJson(p));
  EXPECT_FALSE(fromJson(nlohmann::json::parse(R"({"kind":"other"})"), &why));
  EXPECT_NE(why.find("not a playtest"), std::string::npos);
  auto broken = toJson(p);
  broken["levels"][0].erase("tries");
  EXPECT_FALSE(fromJson(broken, &why));
  // A fresh copy, so that the level number is the only thing wrong and the refusal can't come from
  // the missing tries.
  broken = toJson(p);
  broken["levels"][0]["level"] = 31;
  EXPECT_FALSE(fromJson(broken, &why));
}

TEST(PlaytestResults, SummaryPerLevel) {
  const auto rows = summarise(sample(""));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].level, 2);
  EXPECT_EQ(rows[0].wonFirst, 3);
  // (20 + 30 + 25) / 3 = 25.
  EXPECT_NEAR(rows[0].meanWinSeconds, 25, 1e-9);
  const LevelSummary& hard = rows[1];
  EXPECT_EQ(hard.seeds, 3);
  EXPECT_EQ(hard.wonFirst, 1);
  // Seeds 1 and 2 won at some try; seed 3 lost all three and is left out of both means below.
  EXPECT_EQ(hard.wonWithin, 2);
  EXPECT_NEAR(hard.meanTries, 2.0, 1e-9);      // 1 and 3
  EXPECT_NEAR(hard.meanWinSeconds, 50, 1e-9);  // 40 and 60
  EXPECT_EQ(hard.losses.at("lost (spears)"), 4);
  EXPECT_EQ(hard.losses.at("lost (time)"), 1);
  const std::string table = formatTable(rows, 3);
  EXPECT_NE(table.find("4x lost (spears), 1x lost (time)"), std::string::npos) << table;

  std::ostringstream csv;
  writeCsv(sample(""), csv);
  const std::string text = csv.str();
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "level,seed,rule,won_first,tries_to_win,tries,win_seconds,shots,hits,head_hits,losses");
  // Shots, hits and head hits are summed over all tries, lost ones included: 9+9+7 = 25, 3+3+8 =
  // 14 and 1+1+5 = 7. The seconds are those of the winning try alone.
  EXPECT_NE(text.find("18,2,\"spears 5\",0,3,3,60.0,25,14,7,\"lost (spears);lost (spears)\""), std::string::npos)
      << text;
  // A seed that never won has -1 for both its tries to win and its win seconds.
  EXPECT_NE(text.find("18,3,\"spears 5\",0,-1,3,-1.0"), std::string::npos) << text;
}

// Runs of different levels played apart read as one run; overlapping or unlike runs do not.
TEST(PlaytestResults, MergeJoinsRunsOfOtherLevels) {
  Playtest a = sample("A"), b;
  b.label = "B";
  // Seed 2 stands before seed 1 on purpose of the order check below: merge must sort by seed, then
  // level, not just append.
  b.levels = {{7, 2, "time 160s, spears 8", {won(70, 9, 8, 8)}}, {7, 1, "time 160s, spears 8", {lost("lost (time)")}}};
  a.contrast = {{0, 10, 5, 100, 9}, {150, 4, 2, 40, 4}};
  b.contrast = {{150, 6, 3, 30, 5}};
  std::string why;
  auto m = merge({a, b}, &why);
  ASSERT_TRUE(m) << why;
  EXPECT_EQ(m->label, "A + B");
  std::vector<std::pair<int, int>> order;  // (seed, level)
  for (const LevelResult& l : m->levels) order.emplace_back(l.seed, l.level);
  EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{1, 2}, {1, 7}, {1, 18}, {2, 2}, {2, 7}, {2, 18}, {3, 2}, {3, 18}}));
  ASSERT_EQ(m->contrast.size(), 2u);
  // The rows starting with 150 are joined, 4 + 6 samples and 4 + 5 noticed, while the row starting
  // with 0 is carried over alone.
  EXPECT_EQ(m->contrast[1].samples, 10);
  EXPECT_EQ(m->contrast[1].noticed, 9);
  EXPECT_EQ(summarise(*m).size(), 3u);

  EXPECT_FALSE(merge({a, a}, &why));
  EXPECT_NE(why.find("level 2 seed 1 is in two runs"), std::string::npos) << why;
  // Only b's width changes; its levels still don't overlap a's, so the window size is what gets
  // the merge refused.
  b.width = 1024;
  EXPECT_FALSE(merge({a, b}, &why));
  EXPECT_NE(why.find("window size"), std::string::npos) << why;
  EXPECT_FALSE(merge({}, &why));
}

size_t count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

TEST(PlaytestReport, PageHoldsTheCurveAndTheTable) {
  const Playtest after = sample("after <x>");
  const std::string one = htmlReport(after, nullptr);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(one.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_EQ(count(one, "<svg id=\"curve\""), 1u);
  EXPECT_EQ(count(one, "class=\"rate\""), 1u);
  EXPECT_EQ(count(one, "class=\"time\""), 1u);
  EXPECT_EQ(count(one, "<tr class="), 2u) << "one row a level";
  EXPECT_NE(one.find("after &lt;x&gt;"), std::string::npos) << "labels are escaped";
  EXPECT_EQ(one.find("<script"), std::string::npos);
  // Level 18, won at the first try by one seed of three.
  EXPECT_NE(one.find("<td class=\"first\">1/3</td>"), std::string::npos);

  Playtest before = sample("before");
  // Level 2 with seed 1 now loses once before winning, so the two runs differ in that level's
  // first-try count.
  before.levels[0].tries = {lost("lost (time)"), won(90, 9, 5, 2)};
  const std::string two = htmlReport(after, &before);
  EXPECT_EQ(count(two, "class=\"rate\""), 2u);
  EXPECT_EQ(count(two, "data-run=\"before\""), 2u);
  EXPECT_EQ(count(two, "data-run=\"after\""), 2u);
  EXPECT_NE(two.find("<th>1st try before</th><th>1st try after</th>"), std::string::npos);
  // Level 2: 2 of 3 at the first try before, 3 of 3 after.
  EXPECT_NE(two.find("<td>2/3</td><td class=\"first\">3/3</td>"), std::string::npos) << two;
  // The curve's points lie inside the chart.
  std::regex point("cy=\"([0-9.]+)\"");
  // The iterator refers to both the page text and the regex, so both are named variables that
  // outlive the loop.
  for (auto it = std::sregex_iterator(two.begin(), two.end(), point); it != std::sregex_iterator(); ++it) {
    const double y = std::stod((*it)[1]);
    EXPECT_GE(y, 20);
    EXPECT_LE(y, 280);
  }
}

}  // namespace
}  // namespace app::playtest

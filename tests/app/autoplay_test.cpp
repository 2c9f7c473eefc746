// The bot through the real scenes, from a fresh data folder.
#include <set>

#include "app/data_commands.hpp"
#include "app_fixture.hpp"
#include "engine/data_dir.hpp"
#include "engine/prefs.hpp"

namespace {

int intAfter(const std::string& row, int column) {
  std::istringstream in(row);
  std::string word;
  std::vector<std::string> words;
  while (in >> word) words.push_back(word);
  return std::stoi(words[words.size() - static_cast<size_t>(column)]);
}

TEST_F(AppRun, AutoplayOfAllThirtyLevelsPlaysEachAndLeavesProgressCoinsAndEvents) {
  std::string out;
  ASSERT_EQ(autoplay(1, 30, out), 0) << out << errors;
  auto rows = rowsOf(out);
  std::set<int> levels;
  int won = 0;
  for (auto& r : rows) {
    levels.insert(std::stoi(r));
    if (r.find(" won ") != std::string::npos) ++won;
  }
  EXPECT_EQ(levels.size(), 30u) << out;
  EXPECT_NE(out.find("summary: 30/30 levels played"), std::string::npos) << out;

  auto prefs = engine::Prefs::open(engine::prefsFilePath(dir));
  EXPECT_EQ(prefs->getInt("LevelRequested"), 29);  // 30 after the last level, capped as the list opened
  EXPECT_EQ(prefs->getInt("Reward_Coins"), 50 * won);
  EXPECT_EQ(intAfter(rows.back(), 2), 50 * won);  // the coins column of the last row

  // A "LEVEL_START" for every level, each carrying its own number.
  std::set<std::string> started;
  for (auto& e : events())
    if (e.service == "firebase" && e.name == "LEVEL")
      for (auto& p : e.parameters)
        if (p.name == "LEVEL_START") started.insert(std::get<std::string>(p.value));
  EXPECT_EQ(started.size(), 30u);
  EXPECT_TRUE(started.count("1") && started.count("30"));

  // The command line's dump shows what the run wrote.
  std::ostringstream dump, dumpErr;
  ASSERT_EQ(app::prefsDump(dir, dump, dumpErr), 0) << dumpErr.str();
  for (const char* key :
       {"\"CLevel\"", "\"LevelRequested\"", "\"Level\"", "\"Reward_Coins\"", "\"RateDialog\": 1",
        "\"isFirstTime\": \"false\"", "\"Music\": 1", "\"player_name\": \"You\"", "\"Enemies\"", "\"tROASBANNER\""})
    EXPECT_NE(dump.str().find(key), std::string::npos) << key << "\n" << dump.str();
}

TEST_F(AppRun, TheSameSeedGivesTheSameRowsAndEvents) {
  std::string first, second;
  ASSERT_EQ(autoplay(4, 8, first, 7), 0) << errors;
  auto firstEvents = events();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ASSERT_EQ(autoplay(4, 8, second, 7), 0) << errors;
  EXPECT_EQ(rowsOf(first), rowsOf(second));
  auto secondEvents = events();
  ASSERT_EQ(firstEvents.size(), secondEvents.size());
  for (size_t i = 0; i < firstEvents.size(); ++i) EXPECT_EQ(firstEvents[i].name, secondEvents[i].name) << i;
}

// The levels with fewer spears than dragons, played by the bot through the
// menus with their dragons moving as in play: each is won at the first try,
// within its spears (a loss, for spears or time, fails).
struct ShortOfSpears {
  int level;
  int seed;
};

class BotShortOfSpears : public AppRun, public ::testing::WithParamInterface<ShortOfSpears> {};

TEST_P(BotShortOfSpears, WinsAtTheFirstTryWithinItsSpears) {
  std::string out;
  ASSERT_EQ(autoplay(GetParam().level, GetParam().level, out, GetParam().seed), 0) << errors;
  auto rows = rowsOf(out);
  ASSERT_FALSE(rows.empty()) << out;
  const std::string& first = rows.front();
  EXPECT_NE(first.find(" won "), std::string::npos) << out;
  EXPECT_EQ(rows.size(), 1u) << "no second try\n" << out;
}

INSTANTIATE_TEST_SUITE_P(SpearLevels, BotShortOfSpears,
                         ::testing::Values(ShortOfSpears{6, 2}, ShortOfSpears{17, 2}, ShortOfSpears{18, 5},
                                           ShortOfSpears{23, 1}, ShortOfSpears{27, 1}, ShortOfSpears{28, 4}),
                         [](const auto& info) {
                           return "level" + std::to_string(info.param.level) + "_seed" +
                                  std::to_string(info.param.seed);
                         });

TEST_F(AppRun, ARangePastTheUnlockedLevelsIsUnlockedFromTheListFirst) {
  std::string out;
  ASSERT_EQ(autoplay(6, 6, out), 0) << errors;
  auto rows = rowsOf(out);
  ASSERT_FALSE(rows.empty());
  for (auto& r : rows) EXPECT_EQ(std::stoi(r), 6) << out;
}

TEST(LevelRange, ParsesRangesAndRefusesTheRest) {
  struct Case {
    const char* text;
    bool ok;
    int a, b;
  };
  for (auto c : {Case{"1-30", true, 1, 30}, Case{"7", true, 7, 7}, Case{"3-5", true, 3, 5}, Case{"0-3", false, 0, 0},
                 Case{"5-4", false, 0, 0}, Case{"1-31", false, 0, 0}, Case{"a-b", false, 0, 0}, Case{"2-", false, 0, 0},
                 Case{"1-3x", false, 0, 0}}) {
    auto r = app::parseLevelRange(c.text);
    EXPECT_EQ(r.has_value(), c.ok) << c.text;
    if (r && c.ok) {
      EXPECT_EQ(std::pair(r->firstLevel, r->lastLevel), std::pair(c.a, c.b)) << c.text;
    }
  }
}

}  // namespace

// Where the game looks for its assets, in which order, and what it says when none has them.
#include "app/assets_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

class AssetsLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/skyreach-assets-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    fs::create_directories(root / "prefix" / "bin");
    exe = (root / "prefix" / "bin" / "skyreach").string();
    // An empty file stands in for the binary: the tests pass its path to the lookup and never run
    // it.
    std::ofstream(exe) << "";
  }
  void TearDown() override { fs::remove_all(root); }

  // A folder that holds the assets (the marker file the lookup checks).
  fs::path assetsAt(const fs::path& dir) {
    // Creating the parents as well lets a test name a deep folder in one call, and returning it
    // lets the test create and name the folder in one expression.
    fs::create_directories(dir / "ads");
    std::ofstream(dir / "ads" / "ad_config.json") << "{}";
    return dir;
  }
  app::EnvLookup envOf(std::map<std::string, std::string> vars) {
    // The lambda holds its own copy of the map, so it stays valid after envOf returns. A name
    // missing from the map gives nullopt, as an unset variable would, whatever the machine's real
    // environment holds.
    return [vars](const char* name) -> std::optional<std::string> {
      auto it = vars.find(name);
      if (it == vars.end()) return std::nullopt;
      return it->second;
    };
  }

  fs::path root;
  std::string exe;
};

TEST_F(AssetsLookup, TakesTheFirstPlaceOfTheSearchOrderThatHoldsTheAssets) {
  const fs::path installed = root / "prefix" / "share" / "skyreach" / "assets";
  const fs::path home = root / "home" / "skyreach" / "assets";
  const fs::path sys1 = root / "sys1" / "skyreach" / "assets", sys2 = root / "sys2" / "skyreach" / "assets";
  // The relative entry sits between the two absolute ones on purpose: in the last case only sys2
  // exists, so the lookup has to get past both sys1 and the relative entry to find it.
  auto env = envOf({{"XDG_DATA_HOME", (root / "home").string()},
                    {"XDG_DATA_DIRS", (root / "sys1").string() + ":relative/ignored:" + (root / "sys2").string()}});
  struct Case {
    const char* what;
    std::vector<fs::path> present;
    fs::path expected;
  } cases[] = {
      {"installed beside the binary wins over XDG", {installed, home, sys2}, installed},
      {"then XDG_DATA_HOME", {home, sys1}, home},
      {"then XDG_DATA_DIRS in order", {sys1, sys2}, sys1},
      {"a later XDG_DATA_DIRS entry", {sys2}, sys2},
  };
  for (const auto& c : cases) {
    fs::remove_all(root / "prefix" / "share");
    for (const auto* d : {"home", "sys1", "sys2"}) fs::remove_all(root / d);
    for (const auto& p : c.present) assetsAt(p);
    auto r = app::findAssetsDir(std::nullopt, exe, env);
    ASSERT_TRUE(r.ok()) << c.what << ": " << r.error;
    EXPECT_EQ(r.path, c.expected.lexically_normal().string()) << c.what;
  }
}

TEST_F(AssetsLookup, FindsTheBuildTreesAssetsAboveTheExecutable) {
  // build/src/app/skyreach with build/CMakeCache.txt and build/share/skyreach/assets
  fs::create_directories(root / "build" / "src" / "app");
  std::ofstream(root / "build" / "CMakeCache.txt") << "";
  assetsAt(root / "build" / "share" / "skyreach" / "assets");
  // The executable's path is never created here, only its parent folder. The assets are not beside
  // it but under build, two folders above the one that holds it, and the empty environment offers
  // no XDG place to search first.
  auto r = app::findAssetsDir(std::nullopt, (root / "build" / "src" / "app" / "skyreach").string(), envOf({}));
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.path, (root / "build" / "share" / "skyreach" / "assets").string());
}

TEST_F(AssetsLookup, TheOverrideIsTakenAloneAndAWrongOneIsAnError) {
  // Assets are put in the installed place first, so both halves of the test show the override at
  // work: a good one wins over them, and a bad one fails although they could have been found.
  assetsAt(root / "prefix" / "share" / "skyreach" / "assets");
  const fs::path mine = assetsAt(root / "mine");
  auto r = app::findAssetsDir(mine.string(), exe, envOf({}));
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.path, mine.string());

  // A folder without the assets does not fall back to the installed ones.
  fs::create_directories(root / "empty");
  r = app::findAssetsDir((root / "empty").string(), exe, envOf({}));
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(r.path.empty());
  // The message has to name both the folder that was refused and the option that chose it.
  EXPECT_NE(r.error.find((root / "empty").string()), std::string::npos) << r.error;
  EXPECT_NE(r.error.find("--assets"), std::string::npos) << r.error;
}

TEST_F(AssetsLookup, NoneFoundNamesEveryPlaceTried) {
  // With only HOME set, the XDG defaults apply: .local/share under HOME in place of XDG_DATA_HOME,
  // then /usr/local/share and /usr/share in place of XDG_DATA_DIRS.
  auto r = app::findAssetsDir(std::nullopt, exe, envOf({{"HOME", (root / "h").string()}}));
  ASSERT_FALSE(r.ok());
  const std::vector<std::string> expected = {
      (root / "prefix" / "share" / "skyreach" / "assets").string(),
      (root / "h" / ".local" / "share" / "skyreach" / "assets").string(),
      "/usr/local/share/skyreach/assets",
      "/usr/share/skyreach/assets",
  };
  // Comparing whole vectors checks the order of the search as well as its places.
  EXPECT_EQ(r.tried, expected);
  for (const auto& place : expected) EXPECT_NE(r.error.find(place), std::string::npos) << r.error;
  EXPECT_NE(r.error.find("--assets DIR"), std::string::npos);
}

}  // namespace

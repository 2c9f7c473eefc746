// The executable as a player's machine sees it: no display, the bot's data folder,
// quit signals in headless runs, and what goes to stdout, stderr and the log file.
// Each run gets an environment of its own (HOME, TMPDIR and the cache in a scratch
// folder, no display), so nothing here can reach the real saves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "engine/data_dir.hpp"
#include "engine/prefs.hpp"
#include "process.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class Machine : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/skyreach-machine-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root = tmpl;
    for (const char* d : {"home", "tmp"}) fs::create_directories(root + "/" + d);
    env = {"HOME=" + root + "/home", "PATH=/usr/bin:/bin", "TMPDIR=" + root + "/tmp",
           "XDG_CACHE_HOME=" + root + "/cache", "SDL_AUDIODRIVER=dummy"};
  }
  void TearDown() override { fs::remove_all(root); }

  int run(const std::vector<std::string>& args, const std::string& name) {
    return proc::run(args, root + "/" + name, 120s, &env);
  }
  std::string out(const std::string& name) const { return proc::Child::slurp(root + "/" + name + ".out"); }
  std::string err(const std::string& name) const { return proc::Child::slurp(root + "/" + name + ".err"); }
  std::string playerData() const { return root + "/home/.local/share/skyreach"; }
  bool tmpIsEmpty() const { return fs::is_empty(root + "/tmp"); }

  std::string root;
  std::vector<std::string> env;
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The coins column of the last row the bot printed, -1 when it printed none.
int lastRowCoins(const std::string& out) {
  std::istringstream in(out);
  int coins = -1;
  for (std::string line; std::getline(in, line);) {
    std::istringstream row(line);
    std::vector<std::string> cells;
    for (std::string c; row >> c;) cells.push_back(c);
    // "level rule... outcome... kills seconds spears coins ads": coins second from the end.
    if (cells.size() >= 8 && std::isdigit(static_cast<unsigned char>(cells[0][0])))
      coins = std::stoi(cells[cells.size() - 2]);
  }
  return coins;
}

}  // namespace

TEST_F(Machine, WithNoDisplayTheWindowIsRefusedAndTheSavesAreLeftAlone) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
  };
  const std::string script = root + "/s.jsonl";
  std::ofstream(script) << "{\"frame\":5,\"press\":\"Pause\"}\n";
  const Case cases[] = {
      {"the plain command", {}},
      {"a window size", {"--window-size", "800x600"}},
      {"a screenshot of a script", {"--screenshot", root + "/x.png", "--script", script}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run(c.args, "plain"), 1);
    // A build without the window says that instead of the missing display.
    EXPECT_TRUE(contains(err("plain"), "skyreach: cannot open a window: no display") ||
                contains(err("plain"), "skyreach: cannot open a window: this build has no window"))
        << err("plain");
    EXPECT_TRUE(contains(err("plain"), "skyreach --headless --autoplay")) << "names the way to play without one";
    EXPECT_EQ(out("plain"), "");
    EXPECT_FALSE(fs::exists(root + "/home/.local")) << "nothing made in the player's data folder";
  }
  // Told what to do instead: the bot plays headless (in a throwaway folder).
  EXPECT_EQ(run({"--autoplay", "--levels", "1"}, "told"), 0) << err("told");
  EXPECT_TRUE(contains(err("told"), "; running headless")) << err("told");
  EXPECT_TRUE(contains(out("told"), "summary: 1/1 levels played"));
  EXPECT_FALSE(fs::exists(playerData()));
}

TEST_F(Machine, TheBotPlaysInAThrowawayFolderUnlessADataFolderIsNamedOrThePlayersIsAskedFor) {
  // Unnamed: a fresh folder under TMPDIR, said on stderr, gone afterwards.
  ASSERT_EQ(run({"--headless", "--autoplay", "--levels", "1"}, "away"), 0) << err("away");
  std::smatch m;
  const std::string said = err("away");
  ASSERT_TRUE(std::regex_search(said, m, std::regex("throwaway data folder, (\\S+),"))) << said;
  EXPECT_EQ(fs::path(m[1].str()).parent_path(), fs::path(root + "/tmp"));
  EXPECT_TRUE(tmpIsEmpty()) << "the throwaway folder is removed at the end";
  EXPECT_FALSE(fs::exists(playerData()));
  EXPECT_EQ(err("away").find("skyreach: the bot plays"), 0u) << "a notice, on stderr: " << said;
  EXPECT_FALSE(contains(out("away"), "throwaway")) << "stdout holds the rows only";

  // Named or asked for: the progress stays there. The first run's assets come without
  // the shipped navigation meshes, so it builds them and keeps them in the cache.
  const fs::path shipped = fs::canonical(proc::skyreachPath()).parent_path() / "../../share/skyreach/assets";
  fs::create_directories(root + "/bare");
  fs::create_directory_symlink(fs::canonical(shipped), root + "/bare/assets");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string folder;
  };
  const Case kept[] = {
      {"--data-dir", {"--data-dir", root + "/mine", "--assets", root + "/bare/assets"}, root + "/mine"},
      {"--use-player-data", {"--use-player-data"}, playerData()},
  };
  // Meshes a former version kept among the saves go; anything else there stays.
  fs::create_directories(root + "/mine/cache");
  std::ofstream(root + "/mine/cache/navmesh-00000000000000aa.bin") << "old mesh";
  std::ofstream(root + "/mine/cache/notes.txt") << "the player's own";
  for (auto& c : kept) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"--headless", "--autoplay", "--levels", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ASSERT_EQ(run(args, "kept"), 0) << err("kept");
    EXPECT_FALSE(contains(err("kept"), "throwaway"));
    auto prefs = engine::Prefs::openReadOnly(engine::prefsFilePath(c.folder));
    EXPECT_EQ(prefs->getInt("Reward_Coins"), lastRowCoins(out("kept"))) << out("kept");
    EXPECT_GE(prefs->getInt("Reward_Coins"), 50);
    // Navigation meshes live in the cache folder, never among the saves.
    EXPECT_FALSE(fs::exists(c.folder + "/cache/navmesh-00000000000000aa.bin"));
    if (c.folder == root + "/mine") {
      EXPECT_TRUE(fs::exists(c.folder + "/cache/notes.txt"));
    } else {
      EXPECT_FALSE(fs::exists(c.folder + "/cache"));
    }
  }
  bool mesh = false;
  for (auto& f : fs::directory_iterator(root + "/cache/skyreach"))
    mesh = mesh || f.path().filename().string().rfind("navmesh-", 0) == 0;
  EXPECT_TRUE(mesh) << "no navigation mesh under $XDG_CACHE_HOME/skyreach";
}

TEST_F(Machine, AHeadlessBotStoppedBySigtermSigintOrSighupSavesSaysSoAndExits128PlusTheSignal) {
  struct Run {
    int sig;
    const char* name;
    std::string dir;
    proc::Child child;
  };
  std::vector<Run> runs;
  for (auto [sig, name] : {std::pair{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}}) {
    const std::string dir = root + "/" + name;
    runs.push_back(
        {sig, name, dir,
         proc::start({"--headless", "--autoplay", "--levels", "1-30", "--data-dir", dir}, dir + "-run", &env)});
    ASSERT_GT(runs.back().child.pid, 0);
  }
  // Stopped once it has played a level or two: its rows say what it won.
  for (auto& r : runs) {
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (lastRowCoins(r.child.out()) < 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(20ms);
    ::kill(r.child.pid, r.sig);
  }
  for (auto& r : runs) {
    SCOPED_TRACE(r.name);
    auto status = proc::waitFor(r.child, 30s);
    if (!status) proc::killNow(r.child);
    ASSERT_TRUE(status) << "still running";
    ASSERT_TRUE(WIFEXITED(*status)) << "died of signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 128 + r.sig);
    const std::string said = r.child.err();
    EXPECT_TRUE(contains(said, std::string("skyreach: stopped by ") + r.name + " after saving")) << said;
    EXPECT_FALSE(contains(said, "frame budget")) << said;
    auto prefs = engine::Prefs::openReadOnly(engine::prefsFilePath(r.dir));
    const int printed = lastRowCoins(r.child.out());
    EXPECT_GE(printed, 50);
    EXPECT_GE(prefs->getInt("Reward_Coins"), printed) << "what the rows showed was saved";
  }
}

TEST_F(Machine, NoticesGoToStderrTheLogFollowsTheVerbosityAndDashIsStandardOutput) {
  const std::vector<std::string> bot = {"--headless", "--autoplay", "--levels", "1"};
  auto with = [&](std::vector<std::string> front) {
    front.insert(front.end(), bot.begin(), bot.end());
    return front;
  };
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool notice, info;
  };
  const Case cases[] = {
      {"default: notices, no info lines", with({}), true, false},
      {"-q: neither", with({"-q"}), false, false},
      {"-v: both", with({"-v"}), true, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(run(c.args, "v"), 0) << err("v");
    EXPECT_EQ(contains(err("v"), "skyreach: the bot plays in a throwaway"), c.notice) << err("v");
    EXPECT_EQ(contains(err("v"), "[info] "), c.info) << err("v");
    EXPECT_FALSE(contains(out("v"), "[info]") || contains(out("v"), "skyreach:")) << out("v");
  }
  // The log file takes every line, notices too, whatever the verbosity; "-" is stdout.
  ASSERT_EQ(run(with({"-q", "--log-file", root + "/game.log"}), "file"), 0) << err("file");
  const std::string log = proc::Child::slurp(root + "/game.log");
  EXPECT_TRUE(contains(log, "[info] notice: the bot plays in a throwaway")) << log;
  EXPECT_TRUE(contains(log, "[info] Initialization complete.")) << log;
  EXPECT_EQ(err("file"), "");
  ASSERT_EQ(run(with({"--log-file", "-"}), "dash"), 0) << err("dash");
  EXPECT_TRUE(contains(out("dash"), "[info] Initialization complete.")) << out("dash");
  EXPECT_EQ(run(with({"--log-file", root + "/no/such/folder/x.log"}), "bad"), 1);
  EXPECT_TRUE(contains(err("bad"), "cannot open the log file " + root + "/no/such/folder/x.log")) << err("bad");

  // simulate-ads --csv -: the lines on stdout (and no table after them), no file named "-".
  const fs::path dash = fs::current_path() / "-";
  const bool dashBefore = fs::exists(dash);
  ASSERT_EQ(run({"simulate-ads", "--sessions", "3", "--minutes", "1", "--csv", "-"}, "csv"), 0) << err("csv");
  std::istringstream csv(out("csv"));
  std::string header;
  std::getline(csv, header);
  EXPECT_TRUE(contains(header, "seed,minutes,")) << out("csv");
  int lines = 0;
  for (std::string l; std::getline(csv, l);) {
    if (l.empty()) continue;
    ++lines;
    EXPECT_TRUE(contains(l, ",")) << "not a CSV line (a table after the file?): " << l;
  }
  EXPECT_GE(lines, 3) << "a line or more per session";
  if (!dashBefore) {
    EXPECT_FALSE(fs::exists(dash));
  }
}

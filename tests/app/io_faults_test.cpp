// A whole level through the real run with the disk failing. Power cuts: at
// a random write or sync of the store or of the other files the power goes
// for both (what was not synced dropped, or a random part of it kept).
// Failing calls: each I/O call
// of the run (the store's, through the SQLite layer, then the event log's
// and the whole-file writers', through the file layer) fails in turn, one
// per run. After every run nothing saved before it is lost, nothing is
// moved aside, the store opens cleanly, the event log reads whole and its
// wins are never ahead of the coins.
//   SKYREACH_POWER_TRIALS=N   runs to try, spread over the calls (brief by
//                             default; scripts/power_loss.sh tries every call)
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>

#include "app/headless.hpp"
#include "app/runtime.hpp"
#include "engine/data_dir.hpp"
#include "engine/fault_vfs.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "platform/event_log.hpp"
#include "platform/fault_files.hpp"
#include "support/scratch_dir.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int kCoinsBefore = 700;
constexpr int kLevel = 2;

int trialsWanted(int brief) {
  const char* v = std::getenv("SKYREACH_POWER_TRIALS");
  return v && std::atoi(v) > 0 ? std::atoi(v) : brief;
}

void savedBefore(const std::string& dir) {
  auto prefs = engine::Prefs::open(engine::prefsFilePath(dir));
  prefs->setInt("Reward_Coins", kCoinsBefore);
  prefs->setInt("LevelRequested", kLevel);
  ASSERT_TRUE(prefs->flush());
}

void runLevel(const std::string& dir) {
  engine::ScopedLogCapture quiet;
  app::RunOptions o;
  o.dataDir = dir;
  o.seed = 3;
  app::Runtime rt(o);
  std::ostringstream out, err;
  if (rt.ok()) app::runAutoplay(rt, {kLevel + 1, kLevel + 1}, out, err);
}

struct Calls {
  int store = 0, files = 0;
};

// One level through the menus; `failAt` > 0 fails that call of the run.
Calls playOneLevel(const std::string& dir, int failAt, Calls total) {
  testing_vfs::FaultyDisk disk;
  testing_files::FaultyFiles files(dir);
  disk.calls = 0;
  if (failAt > 0 && failAt <= total.store)
    disk.failCall = failAt;
  else if (failAt > total.store)
    files.failCall = failAt - total.store;
  runLevel(dir);
  return {disk.ioCalls(), files.calls.load()};
}

// What must hold after any run; empty when it does.
std::string problemsIn(const std::string& dir, size_t tornLinesAllowed = 0) {
  std::string what;
  auto prefs = engine::Prefs::openReadOnly(engine::prefsFilePath(dir));
  if (!prefs->openMessage().empty()) what += "the store does not open cleanly: " + prefs->openMessage() + "; ";
  std::error_code ec;
  for (auto& e : fs::directory_iterator(dir, ec))
    if (e.path().filename().string().find(".corrupt") != std::string::npos)
      what += "moved aside: " + e.path().string() + "; ";
  const auto read = platform::EventLog::readFile(platform::EventLog::pathIn(dir));
  if (read.badLines > tornLinesAllowed) what += std::to_string(read.badLines) + " unreadable event line(s); ";
  int wins = 0;
  for (auto& e : read.events)
    for (auto& p : e.parameters) wins += e.service == "firebase" && e.name == "LEVEL" && p.name == "LEVEL_WIN";
  const int coins = prefs->getInt("Reward_Coins");
  if (coins < kCoinsBefore + 50 * wins)
    what += "coins " + std::to_string(coins) + " behind " + std::to_string(wins) + " logged win(s); ";
  if (prefs->getInt("LevelRequested") < kLevel) what += "progress saved before the run lost; ";
  return what;
}

}  // namespace

TEST(LevelIoFaults, EachIoCallOfALevelFailingInTurnLosesNothingSavedAndLogAndCoinsAgree) {
  Calls total;
  {
    test_support::ScratchDir dir;
    savedBefore(dir.path().string());
    total = playOneLevel(dir.path().string(), 0, {});
    ASSERT_EQ(problemsIn(dir.path().string()), "");
    const auto read = platform::EventLog::readFile(platform::EventLog::pathIn(dir.path()));
    ASSERT_FALSE(read.events.empty());
  }
  ASSERT_GT(total.store, 20);
  ASSERT_GT(total.files, 5);
  const int all = total.store + total.files;
  const int runs = std::min(all, trialsWanted(12));
  int failures = 0;
  std::string first;
  for (int i = 0; i < runs && failures < 5; ++i) {
    // Spread over both layers' calls, the last one of each included.
    const int n = runs == all ? i + 1 : 1 + static_cast<int>(static_cast<long>(i) * (all - 1) / (runs - 1));
    test_support::ScratchDir dir;
    savedBefore(dir.path().string());
    playOneLevel(dir.path().string(), n, total);
    const std::string what = problemsIn(dir.path().string());
    if (!what.empty()) {
      ++failures;
      first += "call " + std::to_string(n) + ": " + what + "\n";
    }
  }
  std::printf("level I/O faults: %d runs, each with one of %d calls failing (%d store, %d files), %d failures\n", runs,
              all, total.store, total.files, failures);
  EXPECT_EQ(failures, 0) << first;
}

TEST(LevelPowerLoss, ACutAnywhereInALevelLeavesTheLogNeverAheadOfTheCoins) {
  // The writes and syncs of a level, per layer: the moments a cut can fall.
  int storeMoments = 0, fileMoments = 0;
  {
    test_support::ScratchDir dir;
    savedBefore(dir.path().string());
    testing_vfs::FaultyDisk disk;
    testing_files::FaultyFiles files(dir.path().string());
    disk.powerCutAfter = files.powerCutAfter = 1 << 30;
    runLevel(dir.path().string());
    storeMoments = (1 << 30) - disk.powerCutAfter;
    fileMoments = (1 << 30) - files.powerCutAfter;
  }
  ASSERT_GT(storeMoments, 3);
  ASSERT_GT(fileMoments, 3);
  const int trials = trialsWanted(30);
  std::mt19937 rng(329);
  int cuts = 0, failures = 0;
  std::string first;
  for (int trial = 0; trial < trials && failures < 5; ++trial) {
    test_support::ScratchDir dir;
    savedBefore(dir.path().string());
    const bool inStore = rng() & 1, keep = rng() & 1;
    const int at = 1 + static_cast<int>(rng() % (inStore ? storeMoments : fileMoments));
    const unsigned seed = rng();
    // The level runs in a child: at the cut both disks are left as the
    // power left them and the child ends there and then.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      testing_vfs::FaultyDisk disk;
      testing_files::FaultyFiles files(dir.path().string());
      std::mt19937 childRng(seed);
      const auto cutBoth = [&] {
        disk.cut = true;
        files.cut = true;
        disk.restoreAfterPowerCut(childRng, keep);
        files.restoreAfterPowerCut(childRng, keep);
        ::_exit(42);
      };
      disk.onPowerCut = cutBoth;
      files.onPowerCut = cutBoth;
      disk.powerCutAfter = inStore ? at : 1 << 30;  // > 0 also keeps the store's files in view
      if (!inStore) files.powerCutAfter = at;
      runLevel(dir.path().string());
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 42)) << status;
    cuts += WEXITSTATUS(status) == 42;
    engine::ScopedLogCapture quiet;
    const std::string what = problemsIn(dir.path().string(), 1);
    if (!what.empty()) {
      ++failures;
      first += "trial " + std::to_string(trial) + " (cut at " + std::to_string(at) +
               (inStore ? " of the store" : " of the files") + (keep ? ", keeping some" : "") + "): " + what + "\n";
    }
  }
  std::printf(
      "level power cuts: %d trials over %d writes and syncs of the store and %d of the files, %d cut, %d failures\n",
      trials, storeMoments, fileMoments, cuts, failures);
  EXPECT_EQ(failures, 0) << first;
  EXPECT_GT(cuts, trials / 2);
}

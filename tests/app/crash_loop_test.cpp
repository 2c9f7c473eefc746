// Crash loop: the headless bot is killed (SIGKILL) at random moments, over
// and over, on the same data folder. After every kill the store must open
// cleanly, nothing may have been moved aside, and the saved progress may
// never be behind what the event log says was won: coins at least 50 per
// logged win, "LevelRequested" at least the highest level won (capped at 29
// as the level list caps it).
//
// Bounded for CI (about 50 trials, kills within 700 ms, at most
// SKYREACH_CRASH_SECONDS, default 20); scripts/crash_loop.sh runs 1,000.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>

#include "engine/data_dir.hpp"
#include "engine/prefs.hpp"
#include "platform/event_log.hpp"
#include "process.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Runs the executable as a child on a data folder, ends it after a random delay, then reads that
// folder from this process, trial after trial. Both ways a trial can end, proc::waitFor returning
// a status and proc::killNow, reap the child, so it is gone before the store and log are read.
// Problems gather as text and are judged after the loop, so one bad trial doesn't hide later ones.
// Settings come from the environment; an unset or empty variable gives the fallback, while text
// that is no number reads as 0.
long envNumber(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

struct Logged {
  int wins = 0;
  int highestWon = 0;
  size_t badLines = 0;
};

Logged winsIn(const std::string& dir) {
  Logged l;
  auto read = platform::EventLog::readFile(platform::EventLog::pathIn(dir));
  l.badLines = read.badLines;
  for (auto& e : read.events) {
    if (e.service != "firebase" || e.name != "LEVEL") continue;
    for (auto& p : e.parameters)
      if (p.name == "LEVEL_WIN") {
        // Each win counts, repeats of a level included, because coins are owed per win; highestWon
        // keeps only the maximum.
        ++l.wins;
        if (auto* level = std::get_if<std::string>(&p.value))
          l.highestWon = std::max(l.highestWon, std::atoi(level->c_str()));
      }
  }
  return l;
}

}  // namespace

TEST(CrashLoop, AKillAtAnyMomentLeavesAStoreThatOpensAndProgressNeverBehindTheEventLog) {
  const long trials = envNumber("SKYREACH_CRASH_TRIALS", 50);
  const long budgetSeconds = envNumber("SKYREACH_CRASH_SECONDS", 20);  // 0: no limit
  const long maxKillMs = envNumber("SKYREACH_CRASH_MAX_MS", 700);
  // The seed is printed at the end. Setting it again repeats the levels and delays drawn, though
  // not the exact instruction a kill lands on.
  const auto seed = static_cast<uint64_t>(envNumber("SKYREACH_CRASH_SEED", static_cast<long>(std::random_device{}())));
  std::mt19937_64 rng(seed);
  char tmpl[] = "/tmp/skyreach-crash-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string root = tmpl;

  const auto began = std::chrono::steady_clock::now();
  long done = 0, killed = 0, finished = 0, failures = 0;
  std::map<std::string, int> winsPerFolder;
  long smallestCoinMargin = -1;
  std::string firstFailures;
  for (long trial = 0; trial < trials; ++trial) {
    // Checked between trials only, so a trial already begun may run past the budget.
    if (budgetSeconds > 0 && std::chrono::steady_clock::now() - began > std::chrono::seconds(budgetSeconds)) break;
    // Ten restarts share a folder, as one player's machine would.
    const std::string dir = root + "/player" + std::to_string(trial / 10);
    const int from = std::uniform_int_distribution<int>(1, 30)(rng);
    // SKYREACH_CRASH_MAX_MS must be at least 20, as the distribution needs its bounds in order.
    const auto killAfter = std::chrono::milliseconds(std::uniform_int_distribution<long>(20, maxKillMs)(rng));
    auto child = proc::start({"--headless", "--autoplay", "--levels", std::to_string(from) + "-30", "--seed",
                              std::to_string(trial + 1), "--data-dir", dir},
                             root + "/run");
    ASSERT_GT(child.pid, 0);
    auto status = proc::waitFor(child, killAfter);
    std::string what;
    if (status) {
      ++finished;
      if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) what += "the run failed by itself: " + child.err();
    } else {
      proc::killNow(child);
      ++killed;
    }
    ++done;

    auto prefs = engine::Prefs::openReadOnly(engine::prefsFilePath(dir));
    if (!prefs->openMessage().empty()) what += "the store does not open cleanly: " + prefs->openMessage() + "; ";
    std::error_code ec;
    // The error code matters: an early kill can come before the folder exists, and the loop is
    // then empty instead of throwing.
    for (auto& name : fs::directory_iterator(dir, ec))
      if (name.path().filename().string().find(".corrupt") != std::string::npos)
        what += "moved aside: " + name.path().string() + "; ";
    const Logged log = winsIn(dir);
    const int coins = prefs->getInt("Reward_Coins");
    const int reached = prefs->getInt("LevelRequested");
    // Coins may be ahead of the log but not behind: 3 logged wins need at least 150.
    if (coins < 50 * log.wins)
      what += "coins " + std::to_string(coins) + " behind " + std::to_string(log.wins) + " logged wins; ";
    if (reached < std::min(log.highestWon, 29))
      what += "LevelRequested " + std::to_string(reached) + " behind the logged win of level " +
              std::to_string(log.highestWon) + "; ";
    if (log.wins > 0) {
      long margin = coins - 50L * log.wins;
      smallestCoinMargin = smallestCoinMargin < 0 ? margin : std::min(smallestCoinMargin, margin);
    }
    // Assigned, not added, since the log already holds the folder's earlier trials: 2 wins, then
    // 5, means 5 in total.
    winsPerFolder[dir] = log.wins;
    if (!what.empty()) {
      ++failures;
      if (failures <= 5)
        firstFailures += "trial " + std::to_string(trial) + " (levels " + std::to_string(from) + "-30, killed after " +
                         std::to_string(killAfter.count()) + " ms): " + what + "\n";
    }
  }
  long winsSeen = 0;
  for (auto& [folder, wins] : winsPerFolder) winsSeen += wins;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::cout << "crash loop: seed " << seed << ", " << done << " trials in " << seconds << " s, " << killed
            << " killed, " << finished << " ended by themselves, " << winsSeen << " wins logged, " << failures
            << " failures, smallest coin margin " << smallestCoinMargin << "\n";
  EXPECT_EQ(failures, 0) << firstFailures;
  // Normally 10 trials must have run; with SKYREACH_CRASH_TRIALS=3, all 3.
  EXPECT_GE(done, std::min(trials, 10L)) << "too few trials in the time given";
  // Reached after failed EXPECTs too, so only their messages remain; a failed ASSERT returns
  // earlier and leaves the folders.
  fs::remove_all(root);
}

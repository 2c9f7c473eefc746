// Saved preferences through power cuts and failing I/O calls, on a disk
// that drops what was not synced (fault_vfs): after every cut nothing that
// a flush had made durable is lost, the store opens without being moved
// aside, its keys agree with each other (one commit is whole or absent),
// and the last good copy opens too.
//   SKYREACH_POWER_TRIALS=N   power cuts to try (a brief run by default; scripts/power_loss.sh runs many)
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>

#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "fault_vfs.hpp"
#include "prefs_support.hpp"

using engine::Prefs;
using namespace prefs_support;

namespace {

constexpr int kRounds = 12;  // flushes of one session: levels won, say

int trialsWanted(int brief) {
  const char* v = std::getenv("SKYREACH_POWER_TRIALS");
  return v && std::atoi(v) > 0 ? std::atoi(v) : brief;
}

// One session as the game saves: progress, coins and the name move together.
void saveRound(Prefs& prefs, int gen) {
  prefs.setInt("gen", gen);
  prefs.setInt("Reward_Coins", 50 * gen);
  prefs.setInt("LevelRequested", gen);
  prefs.setString("player_name", "player " + std::to_string(gen));
}

// The generation a store holds, or -1 when its keys disagree (a torn commit).
int generationOf(const Prefs& prefs) {
  const int gen = prefs.getInt("gen", -2);
  const bool agree = prefs.getInt("Reward_Coins") == 50 * gen && prefs.getInt("LevelRequested") == gen &&
                     prefs.getString("player_name") == "player " + std::to_string(gen);
  return agree ? gen : -1;
}

// A store at generation 0 with its last good copy, written before any fault.
void startingStore(const std::string& path) {
  auto prefs = Prefs::open(path);
  saveRound(*prefs, 0);
  ASSERT_TRUE(prefs->flush());
  ASSERT_TRUE(prefs->saveLastGood());
}

// A session of kRounds flushes (and a last good copy now and then); returns
// the last generation whose flush succeeded.
int session(const std::string& path) {
  int durable = 0;
  auto prefs = Prefs::open(path);
  for (int gen = 1; gen <= kRounds; ++gen) {
    saveRound(*prefs, gen);
    if (prefs->flush()) durable = gen;
    if (gen % 5 == 0) prefs->saveLastGood();
  }
  return durable;
}

}  // namespace

TEST(PrefsPowerLoss, ACutAtAnyWriteOrSyncLosesNothingFlushedAndTheStoreOpens) {
  const int trials = trialsWanted(60);
  std::mt19937 rng(2027);
  int cut = 0, keptSome = 0, failures = 0;
  for (int trial = 0; trial < trials && failures < 5; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    TempDir dir;
    const std::string path = dir.file("prefs.sqlite3");
    const int cutAfter = 1 + static_cast<int>(rng() % 60);
    const bool keep = rng() & 1;
    const unsigned seed = rng();
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The session runs in a child: at the cut its disk is left as the power
    // left it and the child ends there and then.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      testing_vfs::FaultyDisk disk;
      engine::ScopedLogCapture quiet;
      startingStore(path);
      std::mt19937 childRng(seed);
      disk.onPowerCut = [&] {
        disk.restoreAfterPowerCut(childRng, keep);
        ::_exit(42);
      };
      disk.powerCutAfter = cutAfter;
      auto prefs = Prefs::open(path);
      for (int gen = 1; gen <= kRounds; ++gen) {
        saveRound(*prefs, gen);
        if (prefs->flush()) {
          const unsigned char g = static_cast<unsigned char>(gen);
          if (::write(fds[1], &g, 1) != 1) ::_exit(3);  // this generation is durable: the flush returned
        }
        if (gen % 5 == 0) prefs->saveLastGood();
      }
      prefs.reset();
      ::_exit(0);
    }
    ::close(fds[1]);
    int durable = 0;
    for (unsigned char g; ::read(fds[0], &g, 1) == 1;) durable = g;
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 42)) << status;
    cut += WEXITSTATUS(status) == 42;
    keptSome += keep && WEXITSTATUS(status) == 42;

    engine::ScopedLogCapture quiet;
    auto prefs = Prefs::open(path);
    const int gen = generationOf(*prefs);
    EXPECT_EQ(prefs->openMessage(), "");
    EXPECT_GE(gen, durable) << "a flushed session lost";
    EXPECT_LE(gen, kRounds);
    auto copy = Prefs::openReadOnly(Prefs::lastGoodPath(path));
    EXPECT_FALSE(copy->readFailed()) << copy->openMessage();
    EXPECT_GE(generationOf(*copy), 0) << "the last good copy is whole";
    failures += ::testing::Test::HasFailure();
  }
  RecordProperty("trials", trials);
  RecordProperty("cuts", cut);
  std::printf("power cuts: %d trials, %d cut mid-session (%d keeping a random part of the unsynced writes)\n", trials,
              cut, keptSome);
  EXPECT_GT(cut, trials / 2) << "most trials cut the power inside the session";
}

TEST(PrefsIoFaults, EachIoCallOfASessionFailingInTurnLosesNothingSavedAndMovesNothingAside) {
  int calls = 0;
  {
    TempDir dir;
    const std::string path = dir.file("prefs.sqlite3");
    testing_vfs::FaultyDisk disk;
    startingStore(path);
    disk.calls = 0;
    session(path);
    calls = disk.ioCalls();
  }
  ASSERT_GT(calls, 50);
  const int step = std::max(1, calls / trialsWanted(calls));
  int tried = 0, refusedSomewhere = 0;
  for (int n = 1; n <= calls; n += step) {
    SCOPED_TRACE("I/O call " + std::to_string(n) + " of " + std::to_string(calls));
    TempDir dir;
    const std::string path = dir.file("prefs.sqlite3");
    int durable = 0;
    {
      testing_vfs::FaultyDisk disk;
      startingStore(path);
      disk.calls = 0;
      disk.failCall = n;
      engine::ScopedLogCapture quiet;
      durable = session(path);
      refusedSomewhere += disk.writesRefused() > 0;
      for (auto& line : quiet->texts()) EXPECT_EQ(line.find("moved aside"), std::string::npos) << line;
    }
    ++tried;
    auto prefs = Prefs::open(path);
    EXPECT_EQ(prefs->openMessage(), "");
    const int gen = generationOf(*prefs);
    EXPECT_GE(gen, durable);
    EXPECT_LE(gen, kRounds);
    if (::testing::Test::HasFailure()) break;
  }
  std::printf("I/O faults: %d sessions, each with one of %d calls failing (%d reached the failing call)\n", tried,
              calls, refusedSomewhere);
  EXPECT_EQ(refusedSomewhere, tried);
}

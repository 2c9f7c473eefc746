// Whole-file replacements and the event log through power cuts on a disk
// that drops what was not synced (fault_files), and through each of their
// I/O calls failing in turn: a replaced file holds the old text or the new
// one, whole; the event log keeps every event synced before the cut, in
// order, with at most a torn last line per file skipped, and takes new
// events after it.
//   SKYREACH_POWER_TRIALS=N   power cuts to try (brief by default; scripts/power_loss.sh runs many)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include "engine/log.hpp"
#include "fault_files.hpp"
#include "platform/event_log.hpp"
#include "platform/file_io.hpp"
#include "temp_dir.hpp"

using platform::EventLog;

namespace {

int trialsWanted(int brief) {
  const char* v = std::getenv("SKYREACH_POWER_TRIALS");
  return v && std::atoi(v) > 0 ? std::atoi(v) : brief;
}

std::string textOf(int gen) {
  return "{\"gen\":" + std::to_string(gen) + ",\"pad\":\"" + std::string(300 + gen, 'x') + "\"}\n";
}

constexpr int kEvents = 40;
constexpr int kSyncEvery = 6;
constexpr size_t kLogBytes = 3500;  // one rotation within a session (two would drop the first file)

// The event numbers the log holds, in the order read.
std::vector<int64_t> numbersIn(const EventLog::ReadResult& read) {
  std::vector<int64_t> n;
  for (auto& e : read.events)
    if (!e.parameters.empty())
      if (auto* v = std::get_if<int64_t>(&e.parameters[0].value)) n.push_back(*v);
  return n;
}

// Appends kEvents events, syncing every kSyncEvery; returns how many a sync
// made durable while the disk still had power.
int logSession(const std::filesystem::path& file, const testing_files::FaultyFiles& disk) {
  EventLog log(file, kLogBytes);
  int synced = 0;
  for (int i = 0; i < kEvents; ++i) {
    log.append("engine", "tick", {{"n", int64_t{i}}, {"pad", std::string(40, 'p')}});
    if ((i + 1) % kSyncEvery == 0 && log.sync() && !disk.powerIsCut()) synced = i + 1;
  }
  return synced;
}

}  // namespace

TEST(FilePowerLoss, AReplacedFileIsTheOldOrTheNewWholeAndNothingSyncedIsLost) {
  const int trials = trialsWanted(200);
  std::mt19937 rng(29);
  int cuts = 0, leftovers = 0;
  for (int trial = 0; trial < trials && !::testing::Test::HasFailure(); ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    platform_test::TempDir dir;
    const auto file = dir / "notification.json";
    std::ofstream(file) << textOf(0);  // on the disk before the session: durable
    int durable = 0;
    {
      testing_files::FaultyFiles disk(dir.path().string());
      disk.powerCutAfter = 1 + static_cast<int>(rng() % 40);
      for (int gen = 1; gen <= 6; ++gen)
        if (platform::replaceFileAtomically(file, textOf(gen)) && !disk.powerIsCut()) durable = gen;
      cuts += disk.powerIsCut();
      disk.restoreAfterPowerCut(rng, rng() & 1);
    }
    // What the cut left half done is swept at the next start, and only that.
    size_t entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) entries += e.path() != file;
    leftovers += entries > 0;
    platform::removeAbandonedTempFiles(dir.path());
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
      EXPECT_EQ(e.path(), file) << "left after the sweep";
    auto text = platform::readTextFile(file);
    ASSERT_TRUE(text) << "the file is gone";
    int gen = -1;
    for (int g = 0; g <= 6; ++g)
      if (*text == textOf(g)) gen = g;
    EXPECT_NE(gen, -1) << "neither the old text nor a new one, whole: " << text->substr(0, 40);
    EXPECT_GE(gen, durable) << "a replacement that returned was lost";
  }
  std::printf("replacements: %d trials, %d cut mid-session, %d leaving a temporary file\n", trials, cuts, leftovers);
  EXPECT_GT(cuts, trials / 2);
  EXPECT_GT(leftovers, 0) << "no trial left a temporary file: the sweep was never tried";
}

TEST(FilePowerLoss, TheEventLogKeepsEverySyncedEventAndSkipsAtMostATornLastLine) {
  const int trials = trialsWanted(200);
  std::mt19937 rng(2029);
  int cuts = 0, torn = 0, calls = 0;
  for (int trial = 0; trial < trials && !::testing::Test::HasFailure(); ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    platform_test::TempDir dir;
    const auto file = EventLog::pathIn(dir.path());
    int synced = 0;
    {
      testing_files::FaultyFiles disk(dir.path().string());
      disk.powerCutAfter = 1 + static_cast<int>(rng() % 60);

      engine::ScopedLogCapture quiet;
      synced = logSession(file, disk);
      calls = disk.calls;
      cuts += disk.powerIsCut();
      disk.restoreAfterPowerCut(rng, rng() & 1);
    }
    auto read = EventLog::readFile(file);
    auto numbers = numbersIn(read);

    torn += read.badLines > 0;
    EXPECT_LE(read.badLines, 2u) << "more than a torn last line in each of the two files";
    for (size_t i = 1; i < numbers.size(); ++i) EXPECT_LT(numbers[i - 1], numbers[i]) << "out of order or twice";
    for (int n = 0; n < synced; ++n)
      EXPECT_TRUE(std::find(numbers.begin(), numbers.end(), n) != numbers.end()) << "synced event " << n << " lost";
    {  // the next run appends after whatever the cut left
      EventLog log(file, kLogBytes);
      log.append("engine", "tick", {{"n", int64_t{1000}}});
    }
    read = EventLog::readFile(file);
    numbers = numbersIn(read);
    EXPECT_LE(read.badLines, 2u);
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(numbers.back(), 1000) << "the first event after the cut is read back";
  }
  std::printf("event log: %d trials of %d calls, %d cut, %d with a torn line\n", trials, calls, cuts, torn);
}

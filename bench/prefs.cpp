// Saved preferences: 1,000 integer writes and one flush, against the same
// 1,000 rows upserted through a raw SQLite transaction (prepared statement,
// WAL, synchronous=FULL, same table) in the same process.
// Goal: ours/raw at most 1.5 (the "ratio" counter of BM_PrefsVsRaw).
// The command line's readers on a store of 10,000 and 100,000 keys:
// `prefs get` against what the sqlite3 shell does for one key (open, one
// keyed SELECT, close), goal ratio at most 2 (BM_PrefsGetVsShell); `prefs
// dump` linear in the keys (BM_PrefsDump's complexity row).
// A win's save as the game makes it (two keys, a flush, three events), with
// and without the event log synced after the commit (BM_WinSave/1 and /0):
// the price of a log that is never ahead of the coins after a power cut.
// Files go to $SKYREACH_BENCH_DIR or the system temporary folder; point it at
// a disk-backed folder to include real fsync costs.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/data_commands.hpp"
#include "engine/data_dir.hpp"
#include "engine/prefs.hpp"
#include "platform/event_log.hpp"

#include <map>
#include <memory>
#include <ostream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr int kRows = 1000;

class BenchDir {
 public:
  BenchDir() {
    const char* base = std::getenv("SKYREACH_BENCH_DIR");
    std::string tmpl = ((base && *base) ? fs::path(base) : fs::temp_directory_path()) / "bench-prefs-XXXXXX";
    if (!::mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl;
  }
  ~BenchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string file(const char* name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

const std::vector<std::string>& keys() {
  static const std::vector<std::string> k = [] {
    std::vector<std::string> out;
    for (int i = 0; i < kRows; ++i) out.push_back("key" + std::to_string(i));
    return out;
  }();
  return k;
}

// The store under test: every round writes new values to the same keys.
struct Ours {
  explicit Ours(const std::string& path) : prefs(engine::Prefs::open(path)) {}
  void round(int32_t value) {
    for (const auto& key : keys()) prefs->setInt(key, value);
    if (!prefs->flush()) std::abort();
  }
  std::unique_ptr<engine::Prefs> prefs;
};

// The floor: what SQLite itself needs for the same commit.
struct Raw {
  explicit Raw(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK)
      std::abort();
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
    exec(
        "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value ANY NOT NULL CHECK (typeof(value) = 'text' OR "
        "(typeof(value) = 'integer' AND value BETWEEN -2147483648 AND 2147483647))) STRICT, WITHOUT ROWID");
    if (sqlite3_prepare_v3(db,
                           "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
                           "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                           -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr) != SQLITE_OK)
      std::abort();
  }
  ~Raw() {
    sqlite3_finalize(upsert);
    sqlite3_close_v2(db);
  }
  void exec(const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
  }
  void round(int32_t value) {
    exec("BEGIN IMMEDIATE");
    for (const auto& key : keys()) {
      sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      sqlite3_bind_int(upsert, 2, value);
      if (sqlite3_step(upsert) != SQLITE_DONE) std::abort();
      sqlite3_reset(upsert);
    }
    exec("COMMIT");
  }
  sqlite3* db = nullptr;
  sqlite3_stmt* upsert = nullptr;
};

void BM_Prefs1000WritesAndFlush(benchmark::State& state) {
  BenchDir dir;
  Ours ours(dir.file("prefs.sqlite3"));
  int32_t value = 0;
  for (auto _ : state) ours.round(++value);
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_Prefs1000WritesAndFlush)->Unit(benchmark::kMicrosecond);

void BM_RawSqlite1000Upserts(benchmark::State& state) {
  BenchDir dir;
  Raw raw(dir.file("raw.sqlite3"));
  int32_t value = 0;
  for (auto _ : state) raw.round(++value);
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_RawSqlite1000Upserts)->Unit(benchmark::kMicrosecond);

// Both, alternated in each iteration so drifts in disk speed hit both alike.
void BM_PrefsVsRaw(benchmark::State& state) {
  BenchDir dir;
  Ours ours(dir.file("prefs.sqlite3"));
  Raw raw(dir.file("raw.sqlite3"));
  using Clock = std::chrono::steady_clock;
  Clock::duration oursTime{}, rawTime{};
  int32_t value = 0;
  for (auto _ : state) {
    ++value;
    auto t0 = Clock::now();
    ours.round(value);
    auto t1 = Clock::now();
    raw.round(value);
    auto t2 = Clock::now();
    oursTime += t1 - t0;
    rawTime += t2 - t1;
  }
  auto us = [&](Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count() / static_cast<double>(state.iterations());
  };
  state.counters["ours_us"] = us(oursTime);
  state.counters["raw_us"] = us(rawTime);
  state.counters["ratio"] = us(oursTime) / us(rawTime);
}
BENCHMARK(BM_PrefsVsRaw)->Unit(benchmark::kMicrosecond);

// A data folder holding `n` integer keys, made once per size for the process.
const std::string& storeOf(int n) {
  static std::map<int, std::pair<std::unique_ptr<BenchDir>, std::string>> made;
  auto& entry = made[n];
  if (!entry.first) {
    entry.first = std::make_unique<BenchDir>();
    entry.second = entry.first->file("");
    auto prefs = engine::Prefs::open(engine::prefsFilePath(entry.second));
    for (int i = 0; i < n; ++i) prefs->setInt("key" + std::to_string(i), i);
    if (!prefs->flush()) std::abort();
  }
  return entry.second;
}

// What `sqlite3 FILE "SELECT value FROM prefs WHERE key = ..."` does.
int32_t shellGet(const std::string& file, const std::string& key) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) std::abort();
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &st, nullptr) != SQLITE_OK) std::abort();
  sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  int32_t v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
  sqlite3_finalize(st);
  sqlite3_close_v2(db);
  return v;
}

void BM_PrefsGetVsShell(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string& dir = storeOf(n);
  const std::string key = "key" + std::to_string(n / 2);
  using Clock = std::chrono::steady_clock;
  Clock::duration oursTime{}, shellTime{};
  for (auto _ : state) {
    std::ostringstream out, err;
    auto t0 = Clock::now();
    if (app::prefsGet(dir, key, out, err) != 0) std::abort();
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(shellGet(engine::prefsFilePath(dir), key));
    auto t2 = Clock::now();
    oursTime += t1 - t0;
    shellTime += t2 - t1;
  }
  auto us = [&](Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count() / static_cast<double>(state.iterations());
  };
  state.counters["ours_us"] = us(oursTime);
  state.counters["shell_us"] = us(shellTime);
  state.counters["ratio"] = us(oursTime) / us(shellTime);
}
BENCHMARK(BM_PrefsGetVsShell)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Output thrown away: the cost is reading and writing the rows.
struct NullBuffer : std::streambuf {
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void BM_PrefsDump(benchmark::State& state) {
  const std::string& dir = storeOf(static_cast<int>(state.range(0)));
  NullBuffer sink;
  std::ostream out(&sink);
  std::ostringstream err;
  for (auto _ : state)
    if (app::prefsDump(dir, out, err) != 0) std::abort();
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PrefsDump)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

namespace {

void BM_WinSave(benchmark::State& state) {
  BenchDir dir;
  auto prefs = engine::Prefs::open(dir.file("prefs.sqlite3"));
  auto log = std::make_shared<platform::EventLog>(dir.file("events.jsonl"));
  if (state.range(0)) prefs->setAfterCommit([log] { log->sync(); });
  int32_t coins = 0;
  for (auto _ : state) {
    prefs->setInt("Reward_Coins", coins += 50);
    prefs->setInt("LevelRequested", coins % 30);
    if (!prefs->flush()) std::abort();
    log->append("firebase", "LEVEL", {{"LEVEL_END", std::string("3")}});
    log->append("firebase", "LEVEL", {{"LEVEL_WIN", std::string("3")}});
    log->append("engine", "ad_shown", {{"format", std::string("interstitial")}});
  }
}
BENCHMARK(BM_WinSave)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

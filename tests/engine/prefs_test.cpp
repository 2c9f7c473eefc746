// Saved preferences: defaults, persistence across reopen and process kill,
// type discipline, recovery from bad files, and what a flush writes.
#include "engine/prefs.hpp"
#include "engine/data_dir_file.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <locale>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include "engine/log.hpp"
#include "engine/thread.hpp"
#include "prefs_support.hpp"
#include "shared/PrefsKeys.hpp"

namespace fs = std::filesystem;
using engine::Prefs;

namespace {

using prefs_support::namesIn;
using prefs_support::readBytes;
using prefs_support::TempDir;
using prefs_support::writeBytes;

// Names in `dir` that start with `prefix`, sorted.
std::vector<std::string> namesStartingWith(const fs::path& dir, const std::string& prefix) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    // rfind with start 0 can match only at position 0, so this is a starts-with test that doesn't
    // scan the rest of the name. An empty prefix matches each name, which the read-only tests use
    // to list a whole folder.
    if (name.rfind(prefix, 0) == 0) out.push_back(name);
  }
  // The directory iterator gives names in no fixed order. Callers index the result, and sorting
  // puts a name before the same name with something added: "x" is [0] and "x-wal" is [1].
  std::sort(out.begin(), out.end());
  return out;
}

// Runs raw SQL on a file, outside the store (to build or inspect files).
void rawExec(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  // sqlite3_open creates the file when it is missing, which lets the bad-file cases build a
  // database from nothing. A failed ASSERT leaves only this function; the calling test runs on
  // with the failure recorded.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
  // The message is copied before its buffer is freed. err stays null when the SQL succeeds, and
  // sqlite3_free accepts null.
  std::string msg = err ? err : "";
  sqlite3_free(err);
  // Closing comes before the check on rc, so a failing statement doesn't leave the connection
  // open. When this is the last connection, closing also folds a write-ahead log back into the
  // main file, so callers can compare that file's bytes afterwards.
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << msg;
}

// Forks; the child runs `body`, which ends by killing itself with SIGKILL
// while its store is still open (it never returns into the test framework).
// Returns once the child is dead.
template <class Body>
void runChildThenSigkill(Body body) {
  // The child works on its own copy of the parent's memory. Nothing it sets can be seen by the
  // parent, so what a test learns about the child's store has to come from the file on disk.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    body();
    _exit(99);  // the body returned instead of dying: the parent's check fails
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // A body that leaves through _exit(3) gives the raw status 768 (3 << 8) and fails here, while
  // SIGKILL gives WTERMSIG 9. A failed step inside the child therefore can't pass for the planned
  // kill.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child did not die by SIGKILL: " << status;
}

}  // namespace

// Nothing is written to this store, so each value read below is the default handed in by the call.
// hasKey is checked first to show that no stored row is behind the answers.
TEST(PrefsKeys, AFreshStoreReadsEveryDefaultFromTheKeyTable) {
  TempDir dir;
  auto prefs = Prefs::open(dir.file("prefs.sqlite3"));
  ASSERT_EQ(prefs->openMessage(), "");
  namespace k = prefs_keys;

  for (auto& fixed : k::kFixedKeys) EXPECT_FALSE(prefs->hasKey(fixed.key)) << fixed.key;
  // "CLevel" missing: the level set-up plays level 0, the analytics report 1.
  EXPECT_EQ(prefs->getInt(k::CLevel, k::kCLevelDefaultForLevelSetup), 0);
  EXPECT_EQ(prefs->getInt(k::CLevel, k::kCLevelDefaultForAnalytics), 1);
  EXPECT_EQ(prefs->getInt(k::CLevel), 0);  // no default named: 0
  EXPECT_EQ(prefs->getInt(k::Music, k::kMusicDefault), 0);
  EXPECT_EQ(prefs->getInt(k::Fx, k::kFxDefault), 0);
  EXPECT_EQ(prefs->getString(k::player_name, k::kPlayerNameDefault), "You");
  EXPECT_EQ(prefs->getInt(k::SHOULD_DISPLAY_ADS, k::kShouldDisplayAdsDefault), 1);
  EXPECT_EQ(prefs->getInt(k::LevelRequested, k::kLevelRequestedDefault), 0);
  EXPECT_EQ(prefs->getInt(k::Reward_Coins, k::kReward_CoinsDefault), 0);

  // Revenue keys: "tROAS" immediately followed by each of the seven ad strings.
  const char* expected[] = {"tROASBANNER",       "tROASNATIVE",   "tROASSTATIC",
                            "tROASINTERSTITIAL", "tROASREWARDED", "tROASREWARDED_INTERSTITIAL",
                            "tROASAPP_OPEN"};
  // This has to stop the test when it fails, because the loop below indexes expected[] by the size
  // of the key table and would run past its end if the table were longer.
  ASSERT_EQ(k::kAdStrings.size(), std::size(expected));
  for (size_t i = 0; i < k::kAdStrings.size(); ++i) {
    EXPECT_EQ(k::revenueKey(k::kAdStrings[i]), expected[i]);
    EXPECT_EQ(prefs->getString(k::revenueKey(k::kAdStrings[i]), k::kRevenueDefault), "0");
  }
  // The two parts are joined with no separator between them. The joined text is the stored key, so
  // another spelling would no longer find marks saved earlier.
  EXPECT_EQ(k::clickMarkKey("com.maker.game", "PlayBtn"), "com.maker.gamePlayBtn");
  EXPECT_EQ(prefs->getInt(k::clickMarkKey("com.maker.game", "PlayBtn"), k::kClickMarkDefault), 0);
}

TEST(Prefs, ValuesRoundTripAcrossReopen) {
  TempDir dir;
  const std::string path = dir.file("prefs.sqlite3");
  // The map has the same type as the one all() gives back, so after the reopen a single comparison
  // covers keys, values and the type of each value. It would also show an extra key or a missing
  // one.
  std::map<std::string, Prefs::Value, std::less<>> written = {
      {"CLevel", int32_t{7}},
      {"min", INT32_MIN},
      {"max", INT32_MAX},
      {"zero", int32_t{0}},
      {"neg", int32_t{-1}},
      {"player_name", std::string("Ana")},
      {"empty", std::string()},
      {"utf8", std::string("Drachenjäger 龍")},
      {"digits", std::string("42")},  // a text that looks like a number stays a text
  };
  {
    auto prefs = Prefs::open(path);
    for (auto& [key, value] : written) {
      if (auto* i = std::get_if<int32_t>(&value))
        prefs->setInt(key, *i);
      else
        prefs->setString(key, std::get<std::string>(value));
    }
    EXPECT_EQ(prefs->getInt("CLevel"), 7);  // visible before any flush
    // Nine keys went into an empty store, so nine changes are pending. "zero" and "empty" count
    // too: writing 0 or an empty text to a key that isn't there is a change, although a read with
    // the plain default would look the same.
    EXPECT_EQ(prefs->pendingChanges(), written.size());
    ASSERT_TRUE(prefs->flush());
    EXPECT_EQ(prefs->pendingChanges(), 0u);
  }
  // The first store was destroyed at the end of the block above, so what is read here comes from
  // the file and not from its memory.
  auto reopened = Prefs::open(path);
  EXPECT_EQ(reopened->openMessage(), "");
  EXPECT_EQ(reopened->all(), written);
  EXPECT_EQ(reopened->getString("digits", "x"), "42");
  EXPECT_EQ(reopened->pendingChanges(), 0u);
}

TEST(Prefs, DeletesAndClearAllAreDurableAfterFlush) {
  TempDir dir;
  const std::string path = dir.file("prefs.sqlite3");
  {
    auto prefs = Prefs::open(path);
    prefs->setString("PlayDate", "1/2/2024 10:00:00 AM");
    prefs->setString("NextDate", "x");
    prefs->setInt("Reward_Coins", 150);
    ASSERT_TRUE(prefs->flush());
    prefs->deleteKey("PlayDate");
    prefs->deleteKey("NextDate");
    prefs->deleteKey("never-there");  // no effect, nothing to write
    EXPECT_FALSE(prefs->hasKey("PlayDate"));
    // The two keys that were in the file count as pending deletions. Deleting a key that isn't
    // there adds nothing, otherwise this would be 3.
    EXPECT_EQ(prefs->pendingChanges(), 2u);
    ASSERT_TRUE(prefs->flush());
  }
  {
    auto prefs = Prefs::open(path);
    EXPECT_FALSE(prefs->hasKey("PlayDate"));
    EXPECT_FALSE(prefs->hasKey("NextDate"));
    EXPECT_EQ(prefs->getInt("Reward_Coins"), 150);
    // The reset shows in memory at once, before a flush. The flush below then has two things to
    // carry to the file: the removal of Reward_Coins and the new Music row.
    prefs->clearAll();
    prefs->setInt("Music", 1);  // written after the reset: survives it
    EXPECT_EQ(prefs->all().size(), 1u);
    ASSERT_TRUE(prefs->flush());
  }
  auto prefs = Prefs::open(path);
  std::map<std::string, Prefs::Value, std::less<>> expected = {{"Music", int32_t{1}}};
  EXPECT_EQ(prefs->all(), expected);
}

TEST(Prefs, ReadingAKeyWithTheOtherTypeReturnsTheDefaultAndWarnsOnce) {
  struct Case {
    const char* name;
    bool storeInt;
  };
  for (Case c : {Case{"int read as text", true}, Case{"text read as int", false}}) {
    SCOPED_TRACE(c.name);
    Prefs prefs;
    if (c.storeInt)
      prefs.setInt("Music", 1);
    else
      prefs.setString("player_name", "Ana");

    // The capture starts after the value is stored, so the single line expected below can only
    // come from the read with the wrong type.
    engine::ScopedLogCapture capture;
    if (c.storeInt) {
      EXPECT_EQ(prefs.getString("Music", "dflt"), "dflt");
    } else {
      EXPECT_EQ(prefs.getInt("player_name", 5), 5);
    }
    auto lines = capture->lines();
    // An ASSERT rather than an EXPECT, because lines[0] is used next and would not exist if no
    // warning had been logged.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, engine::LogLevel::Warning);
    EXPECT_NE(lines[0].text.find(c.storeInt ? "\"Music\"" : "\"player_name\""), std::string::npos) << lines[0].text;
    // The stored value is untouched by the bad read.
    if (c.storeInt) {
      EXPECT_EQ(prefs.getInt("Music"), 1);
    } else
      EXPECT_EQ(prefs.getString("player_name"), "Ana");
  }
}

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// glibc's setlocale keeps a small allocation for LOCPATH that LeakSanitizer
// reports; it is glibc's, not ours.
struct LeakCheckPause {
  // The disable and enable calls must come in pairs, and allocations made between them are not
  // reported as leaks. Tying them to a scope keeps the pair whole on each early return of tryUse.
  LeakCheckPause() { __lsan_disable(); }
  ~LeakCheckPause() { __lsan_enable(); }
};
#else
// An empty type, so that the same declaration compiles without the sanitizer. The [[maybe_unused]]
// where it is declared silences the warning about a variable that does nothing.
struct LeakCheckPause {};
#endif

namespace {
// Switches the C and C++ locales to one with a comma decimal separator and
// dot thousands grouping, building de_DE with localedef into a private
// folder when the system has none installed. Restores "C" when done.
class CommaLocale {
 public:
  // Installed locales are tried first, and the first one that works ends the search. If none does
  // and none can be built, name_ stays empty, active() is false and the test skips itself instead
  // of failing.
  CommaLocale() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8", "de_DE"})
      if (tryUse(name)) return;
    // Both the locale's source file and the localedef tool are needed for the build, so both are
    // looked for first. std::system returns 0 here only when the shell found the command.
    if (fs::exists("/usr/share/i18n/locales/de_DE") && std::system("command -v localedef >/dev/null 2>&1") == 0) {
      std::string cmd = "localedef -i de_DE -f UTF-8 '" + dir_.file("de_DE.UTF-8") + "' >/dev/null 2>&1";
      if (std::system(cmd.c_str()) == 0) {
        ::setenv("LOCPATH", dir_.path().c_str(), 1);
        // Set before tryUse, so the destructor removes LOCPATH even when the freshly built locale
        // can't be loaded.
        usedLocpath_ = true;
        if (tryUse("de_DE.UTF-8")) return;
      }
    }
  }
  // The destructor's body runs before the members are destroyed, so the process has left the
  // private locale by the time dir_ deletes the folder that holds it.
  ~CommaLocale() {
    [[maybe_unused]] LeakCheckPause pause;
    std::setlocale(LC_ALL, "C");
    std::locale::global(std::locale::classic());
    if (usedLocpath_) ::unsetenv("LOCPATH");
  }
  bool active() const { return !name_.empty(); }
  const std::string& name() const { return name_; }

 private:
  bool tryUse(const char* name) {
    [[maybe_unused]] LeakCheckPause pause;
    // setlocale returns null for a locale that isn't installed and leaves the current one in
    // place, so there is nothing to undo on this path.
    if (!std::setlocale(LC_ALL, name)) return false;
    // The name alone proves nothing, so the separator in effect is checked. A locale without a
    // comma is dropped again by going back to "C", and the next candidate starts from there.
    if (std::localeconv()->decimal_point[0] != ',') {
      std::setlocale(LC_ALL, "C");
      return false;
    }
    try {
      // std::locale throws when the C++ library can't build the named locale. That is tolerated:
      // the C locale is already switched, and that is the one the test checks through snprintf.
      std::locale::global(std::locale(name));
    } catch (...) {}
    name_ = name;
    return true;
  }
  TempDir dir_;
  bool usedLocpath_ = false;
  std::string name_;
};
}  // namespace

TEST(Prefs, IntegerKeysAreUntouchedByACommaDecimalLocale) {
  TempDir dir;
  const std::string path = dir.file("prefs.sqlite3");
  // Created before the store is opened and alive until the test ends, so writing, flushing,
  // reopening and reading all happen under the comma locale.
  CommaLocale locale;
  if (!locale.active()) GTEST_SKIP() << "no comma-decimal locale available";
  {
    char buf[32];
    // snprintf follows the C locale, so 1.5 must print as "1,5". Without this check the test could
    // pass under the "C" locale and prove nothing.
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    ASSERT_STREQ(buf, "1,5") << "locale " << locale.name() << " is not in effect";
  }
  // Large values are the ones a locale could change: with de_DE grouping 1234567 prints as
  // 1.234.567 and -1000 as -1.000. Text like that would not read back as the same integer.
  const std::pair<const char*, int32_t> values[] = {
      {"Reward_Coins", 1234567}, {"min", INT32_MIN}, {"max", INT32_MAX}, {"neg", -1000}, {"Music", 1}};
  {
    auto prefs = Prefs::open(path);
    ASSERT_EQ(prefs->openMessage(), "");
    for (auto& [key, value] : values) prefs->setInt(key, value);
    prefs->setString("tROASBANNER", "0,0042");  // culture-formatted text stays as written
    ASSERT_TRUE(prefs->flush());
  }
  auto prefs = Prefs::open(path);
  // -7 is not among the stored values, so a key that was lost shows up as -7 and can't be mistaken
  // for a correct answer.
  for (auto& [key, value] : values) EXPECT_EQ(prefs->getInt(key, -7), value) << key;
  EXPECT_EQ(prefs->getString("tROASBANNER"), "0,0042");
}

TEST(PrefsDurability, AFlushedWriteSurvivesSigkillRightAfterTheFlush) {
  TempDir dir;
  const std::string path = dir.file("prefs.sqlite3");
  runChildThenSigkill([&] {
    auto prefs = Prefs::open(path);
    prefs->setInt("LevelRequested", 7);
    prefs->setString("player_name", "Ana");
    // A failed flush leaves by _exit, which the parent sees as a normal exit and reports. Going on
    // to the kill would hide the cause behind a missing value.
    if (!prefs->flush()) _exit(3);
    raise(SIGKILL);  // no destructor, no close: as a crash
  });
  // SIGKILL ends the process but not the system, so data already handed to the kernel survives it.
  // This shows that the flush left a commit which can be recovered without a close; whether the
  // data was synced is a matter for the power-cut tests.
  auto prefs = Prefs::open(path);
  EXPECT_EQ(prefs->openMessage(), "");
  EXPECT_EQ(prefs->getInt("LevelRequested"), 7);
  EXPECT_EQ(prefs->getString("player_name"), "Ana");
}

TEST(PrefsDurability, AnUnflushedWriteIsLostWithoutHarmingTheFile) {
  TempDir dir;
  const std::string path = dir.file("prefs.sqlite3");
  runChildThenSigkill([&] {
    auto prefs = Prefs::open(path);
    prefs->setInt("A", 1);
    if (!prefs->flush()) _exit(3);
    // From here on the changes live only in the child's memory. The file still holds A = 1 and no
    // B, which is what the parent must find after the kill.
    prefs->setInt("A", 2);
    prefs->setInt("B", 1);
    raise(SIGKILL);  // no destructor, no close: as a crash
  });
  auto prefs = Prefs::open(path);
  EXPECT_EQ(prefs->openMessage(), "");  // integrity check passed
  EXPECT_EQ(prefs->getInt("A"), 1);
  EXPECT_FALSE(prefs->hasKey("B"));
  EXPECT_TRUE(namesStartingWith(dir.path(), "prefs.sqlite3.corrupt").empty());
}

TEST(PrefsDurability, AKillDuringFlushesLeavesTheLastCommitWhole) {
  // Every flush writes the same generation number to all keys; a kill at any
  // point must leave one generation, never a mix.
  constexpr int kKeys = 40, kFlushesBeforeKill = 15;
  // Each round has a fresh file and a fresh child. The moment of the kill isn't controlled, so
  // repeating it gives it more than one chance to land at a different point of a flush.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    TempDir dir;
    const std::string path = dir.file("prefs.sqlite3");
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(pipeFds[0]);
      auto prefs = Prefs::open(path);
      // The loop has no end of its own. The child leaves it through the parent's kill, or through
      // _exit when a flush or the pipe fails.
      for (int32_t gen = 1;; ++gen) {
        for (int k = 0; k < kKeys; ++k) prefs->setInt("key" + std::to_string(k), gen);
        if (!prefs->flush()) _exit(3);
        // The byte is sent only after flush has returned true, so the number of bytes the parent
        // has read is a lower bound for the generation in the file.
        char one = 1;
        if (write(pipeFds[1], &one, 1) != 1) _exit(4);
      }
    }
    // The parent has to give up its own write end. If the child dies early, read then returns 0
    // and the ASSERT fails; with the end still open, read would wait forever.
    close(pipeFds[1]);
    char buf;
    // Blocks until 15 flushes are known to be complete. The child doesn't wait for the parent, so
    // by the time of the kill it may be anywhere in a later generation.
    for (int i = 0; i < kFlushesBeforeKill; ++i) ASSERT_EQ(read(pipeFds[0], &buf, 1), 1);
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    close(pipeFds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;

    auto prefs = Prefs::open(path);
    ASSERT_EQ(prefs->openMessage(), "");
    ASSERT_EQ(prefs->all().size(), static_cast<size_t>(kKeys));
    int32_t gen = prefs->getInt("key0");
    // At least 15, but not exactly 15: the child may have committed further generations before the
    // signal arrived. Which one is found doesn't matter, as long as all 40 keys agree on it.
    EXPECT_GE(gen, kFlushesBeforeKill);
    for (int k = 1; k < kKeys; ++k) EXPECT_EQ(prefs->getInt("key" + std::to_string(k)), gen) << k;
  }
}

// Every kind of file proven not to be our store (the recovery tests' table).
struct BadFileCase {
  const char* name;
  std::function<void(const std::string& path)> make;
  std::string reason;  // part of the message; "a|b" accepts either
};

// Writes 300 values of 500 bytes, about 150,000 bytes in all, so the file spans well over the 12
// pages that the damage cases need. The store is destroyed on return, before the callers read the
// file's bytes.
void ourStoreWithData(const std::string& path) {
  auto prefs = Prefs::open(path);
  for (int i = 0; i < 300; ++i) prefs->setString("key" + std::to_string(i), std::string(500, 'a' + i % 26));
  ASSERT_TRUE(prefs->flush());
}

// Each maker builds its file at a path where nothing exists yet. The reason text has to appear in
// the open message, so a file turned away for some other cause still fails the test.
std::vector<BadFileCase> badFileCases() {
  return {
      {"random bytes",
       [](const std::string& path) {
         // The fixed seed gives the same bytes in each run, so a failure can be repeated.
         std::mt19937 rng(42);
         std::string bytes(8192, '\0');
         for (auto& b : bytes) b = static_cast<char>(rng());
         writeBytes(path, bytes);
       },
       "is not a SQLite database"},
      {"truncated database",
       [](const std::string& path) {
         ourStoreWithData(path);
         std::string bytes = readBytes(path);
         ASSERT_GT(bytes.size(), 40000u);
         // The first half keeps SQLite's header, so the file is still recognised as a database.
         // The damage shows only when pages that no longer exist are needed, hence a different
         // reason from the one for random bytes.
         writeBytes(path, bytes.substr(0, bytes.size() / 2));
       },
       "fails its integrity check|is corrupt"},
      {"damaged page inside a database",
       [](const std::string& path) {
         ourStoreWithData(path);
         std::string bytes = readBytes(path);
         ASSERT_GT(bytes.size(), 12 * 4096u);
         // Overwrites offsets 40968 to 40999, inside the eleventh 4096-byte page; the size check
         // above keeps this within the file. A leaf page has its 8-byte header first and cell
         // pointers after it, and a pointer of 0x7f7f (32639) lies beyond a 4096-byte page.
         for (size_t i = 10 * 4096 + 8; i < 10 * 4096 + 40; ++i) bytes[i] = '\x7f';
         writeBytes(path, bytes);
       },
       "fails its integrity check|is corrupt"},
      {"database with a foreign table", [](const std::string& path) { rawExec(path, "CREATE TABLE scores (x);"); },
       "user_version 0, not marked as a Skyreach store, tables: scores"},
      {"a table named prefs with other columns",
       [](const std::string& path) {
         // This table carries the application id, so the message must not say "not marked". What
         // gives it away is the shape of the table: the name and the version fit, but the columns
         // don't.
         rawExec(path, "CREATE TABLE prefs (k TEXT, v TEXT); PRAGMA user_version=1; PRAGMA application_id=1397446994;");
       },
       "user_version 1, tables: prefs)"},
      {"a schema version no build made, unmarked",
       [](const std::string& path) { rawExec(path, "CREATE TABLE prefs (k TEXT, v TEXT); PRAGMA user_version=2;"); },
       "user_version 2, not marked as a Skyreach store"},
      {"a folder in its place", [](const std::string& path) { fs::create_directories(path + "/inside"); },
       "is not a regular file"},
  };
}

TEST(PrefsRecovery, ABadFileIsMovedAsideAndTheStoreStartsEmpty) {
  const auto cases = badFileCases();
  // Eight digits, a dash and six digits, with nothing after them. Each case has its own folder and
  // moves one file aside, so a name with an added suffix would be wrong here.
  const std::regex asideName(R"(prefs\.sqlite3\.corrupt-\d{8}-\d{6})");
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file("prefs.sqlite3");
    c.make(path);
    // Read before the store is opened, since opening moves the file. For the folder case there are
    // no bytes to compare, and its inner folder is checked instead.
    const std::string original = fs::is_regular_file(path) ? readBytes(path) : "";

    engine::ScopedLogCapture capture;
    auto prefs = Prefs::open(path);
    bool reasonFound = false;
    // Walks through the alternatives in reason. For "fails its integrity check|is corrupt" the
    // first pass has from 0 and bar 25, the second from 26 and bar 36, and then from is 37 and the
    // loop ends. A reason without a bar takes one pass.
    for (size_t from = 0, bar; from <= c.reason.size(); from = bar + 1) {
      bar = std::min(c.reason.find('|', from), c.reason.size());
      reasonFound |= prefs->openMessage().find(c.reason.substr(from, bar - from)) != std::string::npos;
    }
    EXPECT_TRUE(reasonFound) << prefs->openMessage();
    EXPECT_NE(prefs->openMessage().find("moved aside"), std::string::npos) << prefs->openMessage();
    EXPECT_EQ(prefs->openMessage().find('\n'), std::string::npos) << "one line";
    EXPECT_TRUE(capture->contains(prefs->openMessage()));
    EXPECT_TRUE(prefs->all().empty());

    auto aside = namesStartingWith(dir.path(), "prefs.sqlite3.corrupt-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(std::regex_match(aside[0], asideName)) << aside[0];
    if (fs::is_regular_file(dir.file(aside[0]))) {
      EXPECT_EQ(readBytes(dir.file(aside[0])), original);
    } else
      EXPECT_TRUE(fs::is_directory(dir.file(aside[0]) + "/inside"));

    // The new file at the original path is a working store.
    prefs->setInt("Music", 1);
    ASSERT_TRUE(prefs->flush());
    // The store is closed before the reopen, so the value read next comes from the new file. The
    // empty message shows that recovery happened once and isn't repeated at the next start.
    prefs.reset();
    auto again = Prefs::open(path);
    EXPECT_EQ(again->openMessage(), "");
    EXPECT_EQ(again->getInt("Music"), 1);
  }
}

// Progress saved in one session, kept as the last good copy at its end.
const std::map<std::string, Prefs::Value, std::less<>> kProgress = {
    {"LevelRequested", int32_t{17}}, {"Reward_Coins", int32_t{850}}, {"player_name", std::string("Ада")}};

// Ends with a flush, so nothing is left pending. That matters to callers that go on to
// saveLastGood, which refuses while a change is pending.
void saveProgress(Prefs& prefs) {
  for (auto& [key, value] : kProgress) {
    if (auto* i = std::get_if<int32_t>(&value))
      prefs.setInt(key, *i);
    else
      prefs.setString(key, std::get<std::string>(value));
  }
  ASSERT_TRUE(prefs.flush());
}

TEST(PrefsLastGood, ABadStoreIsMovedAsideAndTheGameStartsFromTheLastGoodCopy) {
  for (auto& c : badFileCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file("prefs.sqlite3");
    {
      auto prefs = Prefs::open(path);
      saveProgress(*prefs);
      ASSERT_TRUE(prefs->saveLastGood());
    }
    ASSERT_TRUE(fs::is_regular_file(Prefs::lastGoodPath(path)));
    {
      std::error_code ec;
      fs::remove(path, ec);  // each kind makes its bad file from scratch
    }
    c.make(path);
    engine::ScopedLogCapture capture;
    auto prefs = Prefs::open(path);
    const std::string& msg = prefs->openMessage();
    EXPECT_NE(msg.find("moved aside"), std::string::npos) << msg;
    EXPECT_NE(msg.find("starting from the last good copy " + Prefs::lastGoodPath(path)), std::string::npos) << msg;
    EXPECT_EQ(msg.find('\n'), std::string::npos) << "one line";
    EXPECT_TRUE(capture->contains(msg));
    // Some of the bad files are damaged stores full of "key0", "key1" and so on. Finding exactly
    // the saved progress shows that the data came from the copy and that nothing was salvaged from
    // the damaged file and mixed in.
    EXPECT_EQ(prefs->all(), kProgress);
    EXPECT_TRUE(prefs->saving());
    EXPECT_EQ(namesStartingWith(dir.path(), "prefs.sqlite3.corrupt-").size(), 1u);

    // The restored store is the game's store again.
    prefs->setInt("Music", 1);
    // Saving to the restored store must reach the original path. The reopen below finds both
    // LevelRequested from the copy and Music from this flush, with no message.
    ASSERT_TRUE(prefs->flush());
    prefs.reset();
    auto again = Prefs::open(path);
    EXPECT_EQ(again->openMessage(), "");
    EXPECT_EQ(again->getInt("LevelRequested"), 17);
    EXPECT_EQ(again->getInt("Music"), 1);
  }
}

TEST(PrefsLastGood, OnlyASessionThatSavedCleanlyReplacesTheCopyAndABadCopyMeansDefaults) {
  TempDir dir;
  const std::string path = dir.file("prefs.sqlite3");
  const std::string lastGood = Prefs::lastGoodPath(path);
  {
    auto prefs = Prefs::open(path);
    saveProgress(*prefs);
    // Now the file holds 850 coins and memory holds 900. A copy taken at this point would record a
    // state the player had already left, so it must be refused and no file may appear.
    prefs->setInt("Reward_Coins", 900);
    EXPECT_FALSE(prefs->saveLastGood()) << "a change still pending: not a clean end";
    EXPECT_FALSE(fs::exists(lastGood));
    ASSERT_TRUE(prefs->flush());
    EXPECT_TRUE(prefs->saveLastGood());
  }
  // The copy is put in place through a temporary file whose name contains this infix. None may be
  // left in the folder after a successful save.
  for (auto& name : namesIn(dir.path())) EXPECT_EQ(name.find(engine::kReplacementTempInfix), std::string::npos) << name;
  {
    auto copy = Prefs::openReadOnly(lastGood);
    EXPECT_EQ(copy->getInt("Reward_Coins"), 900);
  }
  // A memory-only store and a store that is not saving keep nothing.
  EXPECT_FALSE(Prefs().saveLastGood());

  // The copy itself damaged: the bad store is still moved aside, the game
  // starts from defaults and says why; the damaged copy is left for a person.
  writeBytes(lastGood, std::string(4096, 'x'));
  // No store is open at this point, so both files can be overwritten directly. The different fill
  // bytes let the last check tell the untouched copy from the bad store.
  writeBytes(path, std::string(4096, 'y'));
  auto prefs = Prefs::open(path);
  EXPECT_NE(prefs->openMessage().find("the last good copy " + lastGood + " cannot be used"), std::string::npos)
      << prefs->openMessage();
  EXPECT_NE(prefs->openMessage().find("starting from defaults"), std::string::npos);
  EXPECT_TRUE(prefs->all().empty());
  EXPECT_EQ(readBytes(lastGood), std::string(4096, 'x'));
}

// Marked as ours but made by a newer build: an older build must not lose it.
TEST(PrefsNewer, AStoreFromANewerVersionIsReadLeftAsItIsAndNeverWritten) {
  struct Case {
    const char* name;
    const char* sql;
    bool valuesRead;
  };
  // Each statement is run on a store that Prefs made, so the file keeps its mark. This separates
  // these cases from the unmarked user_version 2 in badFileCases, which is moved aside. The table
  // beside ours shows that a file can count as newer without a higher version number.
  const Case cases[] = {
      {"a higher user_version", "PRAGMA user_version=2;", true},
      {"a table beside ours", "CREATE TABLE achievements (id TEXT PRIMARY KEY, at INTEGER);", true},
      {"a newer shape of the table", "ALTER TABLE prefs ADD COLUMN changed INTEGER; PRAGMA user_version=3;", true},
      {"the table gone in a newer layout",
       "CREATE TABLE settings (k TEXT, v ANY); DROP TABLE prefs; PRAGMA user_version=4;", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file("prefs.sqlite3");
    {
      auto prefs = Prefs::open(path);
      saveProgress(*prefs);
    }
    rawExec(path, c.sql);
    // Taken after rawExec has closed its connection and before the store opens the file, so any
    // difference found at the end was caused by opening, using or closing it.
    const std::string before = readBytes(path);
    const auto namesBefore = namesIn(dir.path());

    engine::ScopedLogCapture capture;
    {
      auto prefs = Prefs::open(path);
      const std::string& msg = prefs->openMessage();
      EXPECT_NE(msg.find("was made by a newer version of Skyreach"), std::string::npos) << msg;
      EXPECT_NE(msg.find("nothing will be saved"), std::string::npos) << msg;
      EXPECT_EQ(msg.find("moved aside"), std::string::npos) << msg;
      EXPECT_EQ(msg.find('\n'), std::string::npos);
      EXPECT_EQ(capture->count(msg), 1u) << "said once";
      if (c.valuesRead) {
        EXPECT_EQ(prefs->all(), kProgress);
      } else
        EXPECT_TRUE(prefs->all().empty());
      EXPECT_FALSE(prefs->saving());
      // Not saving and not readable are separate states. A newer store is refused for writing, but
      // it doesn't count as a failed read, even in the case where no values could be taken from
      // it.
      EXPECT_FALSE(prefs->readFailed());
      // The changes are accepted in memory; it is the flush that must refuse them. Setting the
      // coins to 0 and deleting the name would do visible harm if they reached the file.
      prefs->setInt("Reward_Coins", 0);
      prefs->deleteKey("player_name");
      EXPECT_FALSE(prefs->flush());
      EXPECT_FALSE(prefs->saveLastGood());
      auto reader = Prefs::openReadOnly(path);
      EXPECT_FALSE(reader->readFailed());
      if (c.valuesRead) {
        EXPECT_EQ(reader->all(), kProgress);
      }
      EXPECT_NE(reader->openMessage().find("newer version"), std::string::npos);
    }
    // Checked after the block has closed both stores, because closing a database can write to it
    // as well.
    EXPECT_EQ(readBytes(path), before) << "not a byte changed";
    EXPECT_EQ(namesIn(dir.path()), namesBefore) << "nothing moved aside or left beside it";
  }
}

TEST(PrefsRecovery, TheWriteAheadLogOfABadFileGoesAsideWithIt) {
  // A foreign program killed in the middle of its work leaves its last
  // commits in "-wal" beside the file. Once the file is moved aside, that
  // log must go with it: SQLite would replay it into the new, empty file.
  TempDir dir;
  const std::string path = dir.file("prefs.sqlite3");
  // The child ends without closing its connection. A normal close would have folded the log into
  // the main file and deleted it, and there would be nothing left to test.
  runChildThenSigkill([&] {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) _exit(3);
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE scores (x); INSERT INTO scores VALUES (1);", nullptr,
                     nullptr, nullptr) != SQLITE_OK)
      _exit(4);
    raise(SIGKILL);
  });
  ASSERT_TRUE(fs::exists(path + "-wal"));
  const std::string wal = readBytes(path + "-wal");

  {
    auto prefs = Prefs::open(path);
    // The table was created after the switch to WAL, so its definition was still in the log when
    // the child died. Naming "scores" in the message means the log was read along with the file.
    EXPECT_NE(prefs->openMessage().find("tables: scores); moved aside"), std::string::npos) << prefs->openMessage();
    EXPECT_TRUE(prefs->all().empty());
    auto aside = namesStartingWith(dir.path(), "prefs.sqlite3.corrupt-");
    ASSERT_EQ(aside.size(), 2u);  // the file and its log, side by side
    // The shared stem keeps the pair usable: SQLite looks for a database's log under the file's
    // own name plus "-wal".
    EXPECT_EQ(aside[1], aside[0] + "-wal");
    EXPECT_EQ(readBytes(dir.file(aside[1])), wal);
    prefs->setInt("Music", 1);
    ASSERT_TRUE(prefs->flush());
  }
  auto prefs = Prefs::open(path);
  // This second open is where an old log left at the original path would do its harm. An empty
  // message and a single key show that the new file has only its own data.
  EXPECT_EQ(prefs->openMessage(), "");
  std::map<std::string, Prefs::Value, std::less<>> expected = {{"Music", int32_t{1}}};
  EXPECT_EQ(prefs->all(), expected);
}

TEST(PrefsRecovery, AStoreWhoseFileCannotBeCreatedRunsFromDefaultsWithoutSaving) {
  TempDir dir;
  writeBytes(dir.file("plain-file"), "x");
  const std::string path = dir.file("plain-file/prefs.sqlite3");  // below a file: never creatable
  engine::ScopedLogCapture capture;
  auto prefs = Prefs::open(path);
  EXPECT_NE(prefs->openMessage().find("cannot be opened"), std::string::npos) << prefs->openMessage();
  EXPECT_NE(prefs->openMessage().find("changes will not be saved"), std::string::npos) << prefs->openMessage();
  EXPECT_TRUE(capture->contains(prefs->openMessage()));
  // Without a file the store works from memory: the value can be set and read for this run, and
  // only the flush reports that it wasn't kept.
  prefs->setInt("Music", 1);
  EXPECT_EQ(prefs->getInt("Music"), 1);  // still usable for this run
  EXPECT_FALSE(prefs->flush());
  EXPECT_EQ(readBytes(dir.file("plain-file")), "x");
}

TEST(PrefsRecovery, MovingAsideNeverOverwritesAnEarlierCopy) {
  TempDir dir;
  const std::string path = dir.file("prefs.sqlite3");
  for (const char* bytes : {"first bad file, not a database at all", "second bad file, also not a database"}) {
    writeBytes(path, std::string(bytes) + std::string(4096, 'x'));
    auto prefs = Prefs::open(path);
    ASSERT_NE(prefs->openMessage(), "");
  }
  auto aside = namesStartingWith(dir.path(), "prefs.sqlite3.corrupt-");
  ASSERT_EQ(aside.size(), 2u);
  std::set<std::string> contents;
  // Five characters are enough to tell the two files apart, "first" and "secon". Collecting them
  // in a set makes the check independent of which copy sorts first, and a lost copy would leave
  // just one entry.
  for (auto& name : aside) contents.insert(readBytes(dir.file(name)).substr(0, 5));
  EXPECT_EQ(contents, (std::set<std::string>{"first", "secon"}));
  // Same second: the second copy carries a suffix.
  if (aside[0].size() != aside[1].size()) {
    EXPECT_TRUE(aside[1].ends_with("-2")) << aside[1];
  }
}

TEST(Prefs, AwkwardKeysAndValuesRoundTripAsData) {
  TempDir dir;
  const std::string path = dir.file("prefs.sqlite3");
  std::string big(10 * 1024, '\0');
  // Repeats a seven-character pattern of letters, both kinds of quote, a semicolon and a line
  // break over 10,240 bytes, so the long text is also awkward to quote.
  for (size_t i = 0; i < big.size(); ++i) big[i] = "abc'\";\n"[i % 7];
  // The NUL case gives its lengths, 10 and 3, because a string built from the bare literal would
  // end at the NUL and be just "nul" and "a". The SQL-like entries would alter the table if they
  // were ever pasted into a statement.
  const std::pair<std::string, std::string> cases[] = {
      {"it's", "don't"},
      {"say \"hi\"", "\"quoted\""},
      {"k; DROP TABLE prefs; --", "v'); DELETE FROM prefs; --"},
      {"semi;colon;", ";;;"},
      {std::string("nul\0inside", 10), std::string("a\0b", 3)},
      {"big", big},
      {big, "value of a 10 kB key"},
  };
  {
    auto prefs = Prefs::open(path);
    for (auto& [key, value] : cases) prefs->setString(key, value);
    prefs->setInt("x'); --", 5);
    ASSERT_TRUE(prefs->flush());
  }
  auto prefs = Prefs::open(path);
  EXPECT_EQ(prefs->openMessage(), "");
  // Seven pairs and one integer make eight keys. A key cut at its NUL or at some length limit
  // might still be stored, so the values are checked under their full keys as well.
  EXPECT_EQ(prefs->all().size(), std::size(cases) + 1);
  for (auto& [key, value] : cases) EXPECT_EQ(prefs->getString(key, "missing"), value) << key.substr(0, 20);
  EXPECT_EQ(prefs->getInt("x'); --"), 5);
}

TEST(Prefs, AFlushWritesOnlyTheKeysChangedSinceTheLastOne) {
  TempDir dir;
  const std::string path = dir.file("prefs.sqlite3");
  auto prefs = Prefs::open(path);
  prefs->setInt("A", 1);
  prefs->setInt("B", 1);
  prefs->setString("C", "c");
  ASSERT_TRUE(prefs->flush());

  prefs->setInt("A", 1);  // same value: not a change
  EXPECT_EQ(prefs->pendingChanges(), 0u);
  prefs->setInt("A", 2);
  prefs->setInt("A", 3);  // one key, however often written
  prefs->deleteKey("C");
  // A and C are pending. The two writes to A count once and B hasn't been touched, so the count
  // follows keys and not calls.
  EXPECT_EQ(prefs->pendingChanges(), 2u);

  // Someone changes B in the file behind the store's back: a flush that
  // rewrote the whole table would put B back to 1.
  rawExec(path, "UPDATE prefs SET value = 99 WHERE key = 'B';");
  ASSERT_TRUE(prefs->flush());
  EXPECT_EQ(prefs->pendingChanges(), 0u);
  prefs.reset();

  auto reopened = Prefs::open(path);
  EXPECT_EQ(reopened->getInt("A"), 3);
  // 99 is the value written from outside. It survives only because the flush left the unchanged B
  // alone, although the store still had 1 for it in memory.
  EXPECT_EQ(reopened->getInt("B"), 99);
  EXPECT_FALSE(reopened->hasKey("C"));
}

TEST(Prefs, AFailedFlushKeepsItsChangesPendingForTheNext) {
  TempDir dir;
  const std::string path = dir.file("prefs.sqlite3");
  auto prefs = Prefs::open(path);
  prefs->setInt("LevelRequested", 4);

  // Another connection holds the write lock past the store's busy timeout.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  // The lock is held by this open transaction until the ROLLBACK below. The flush in between waits
  // out its timeout and then gives up, so this part of the test takes as long as that timeout.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  {
    engine::ScopedLogCapture capture;
    EXPECT_FALSE(prefs->flush());
    EXPECT_TRUE(capture->containsSubstring("could not save 1 change(s)"));
  }
  // The failed flush must not clear its list of changes. The next flush succeeds with no new
  // setInt, so the 4 read at the end can only come from the change kept here.
  EXPECT_EQ(prefs->pendingChanges(), 1u);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);

  EXPECT_TRUE(prefs->flush());
  prefs.reset();
  EXPECT_EQ(Prefs::open(path)->getInt("LevelRequested"), 4);
}

TEST(Prefs, AStoreWithoutAFileWorksInMemory) {
  Prefs prefs;
  prefs.setInt("Fx", 1);
  prefs.setString("player_name", "Bo");
  // With no file there is nothing to write, yet the flush counts as a success and clears the
  // pending changes. This differs from a store whose file couldn't be opened, where flush returns
  // false.
  EXPECT_TRUE(prefs.flush());
  EXPECT_EQ(prefs.pendingChanges(), 0u);
  EXPECT_EQ(prefs.getInt("Fx"), 1);
  EXPECT_EQ(prefs.getString("player_name"), "Bo");
}

TEST(PrefsDeathTest, AWriteFromAnotherThreadAborts) {
  // In this style the death test runs the test program anew in a child process instead of only
  // forking, which suits a statement that starts threads. The main thread is then marked in that
  // child and not in the process running the other tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Prefs prefs;
  // The main thread is marked before the worker starts, so the worker's write comes from a thread
  // known to be a different one. The abort happens in the child, and its error output must contain
  // the text given last.
  EXPECT_DEATH(
      {
        engine::markMainThread();
        std::thread worker([&] { prefs.setInt("Enemies", 1); });
        worker.join();
      },
      "main-thread only");
}

namespace {
// Counts the rows of the prefs table in the file, outside the store.
int rawRowCount(const std::string& path) {
  sqlite3* db = nullptr;
  // -1 stays in place when the file can't be opened or the query fails, so a failure can't be
  // taken for an empty table.
  int n = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
    sqlite3_exec(
        db, "SELECT count(*) FROM prefs",
        [](void* out, int, char** cols, char**) {
          *static_cast<int*>(out) = std::atoi(cols[0]);
          // Returning 0 lets sqlite3_exec carry on; any other value would make it stop with an
          // error. The count arrives as text, such as "5", and is never NULL, so atoi has
          // something to read.
          return 0;
        },
        &n, nullptr);
  sqlite3_close(db);
  return n;
}
}  // namespace

TEST(PrefsRows, ARowOfAnotherTypeIsSkippedWithAWarningNamingItAndTheRestIsKept) {
  TempDir dir;
  const std::string path = dir.file("prefs.sqlite3");
  {
    auto prefs = Prefs::open(path);
    prefs->setInt("Reward_Coins", 300);
    prefs->setString("PlayDate", "1/2/2024 10:00:00 AM");
    ASSERT_TRUE(prefs->flush());
  }
  // What another tool, deaf to the table's checks, might leave behind.
  rawExec(path,
          "PRAGMA ignore_check_constraints=1;"
          "INSERT INTO prefs VALUES ('player_name', 1.5), ('CLevel', 99999999999), ('Music', x'00ff');");
  engine::ScopedLogCapture capture;
  auto prefs = Prefs::open(path);
  // Odd rows lead to warnings, not to an open message. The file itself is sound, so it isn't moved
  // aside and saving stays on.
  EXPECT_EQ(prefs->openMessage(), "");
  EXPECT_TRUE(prefs->saving());
  std::map<std::string, Prefs::Value, std::less<>> kept = {{"Reward_Coins", int32_t{300}},
                                                           {"PlayDate", std::string("1/2/2024 10:00:00 AM")}};
  EXPECT_EQ(prefs->all(), kept);
  // One warning for each inserted row: a real number, an integer far above the 32-bit limit of
  // 2147483647, and a blob. The loop below searches all the warnings, so their order doesn't
  // matter.
  ASSERT_EQ(prefs->warnings().size(), 3u);
  for (const char* part : {"\"player_name\" holds a real number",
                           "\"CLevel\" holds an integer outside the 32-bit range", "\"Music\" holds a blob"}) {
    bool named = false;
    for (auto& w : prefs->warnings()) named |= w.find(part) != std::string::npos;
    EXPECT_TRUE(named) << part << "\n" << ::testing::PrintToString(prefs->warnings());
    EXPECT_TRUE(capture->containsSubstring(part)) << part;
  }
  EXPECT_TRUE(namesStartingWith(dir.path(), "prefs.sqlite3.corrupt").empty());
  // Two rows from the store and three from outside make five. Skipping a row on load leaves it in
  // the file, and as it isn't a change, no flush removes it by itself.
  EXPECT_EQ(rawRowCount(path), 5) << "the skipped rows stay in the file";

  // Writing a skipped key replaces its row.
  prefs->setString("player_name", "Ana");
  ASSERT_TRUE(prefs->flush());
  prefs.reset();
  auto again = Prefs::open(path);
  EXPECT_EQ(again->getString("player_name"), "Ana");
  // Down from three to two: the row for player_name now holds text, while the rows for CLevel and
  // Music are still as the other tool left them.
  EXPECT_EQ(again->warnings().size(), 2u);
}

TEST(PrefsText, TextIsStoredAsValidUtf8WhateverBytesComeIn) {
  TempDir dir;
  const std::string path = dir.file("prefs.sqlite3");
  const std::string replacement = "\xEF\xBF\xBD";  // U+FFFD
  struct Case {
    const char* name;
    std::string written, stored;
  };
  // A sequence that is cut short becomes one replacement character, not one for each byte: the
  // three bytes of the half emoji turn into a single U+FFFD. Complete characters before the cut
  // are kept.
  const Case cases[] = {
      {"a lone 0xff", "\xff", replacement},
      {"half an emoji", "Ada \xF0\x9F\x90", "Ada " + replacement},
      {"a cut Cyrillic letter", "\xD0\x90\xD0", "\xD0\x90" + replacement},
      {"valid text stays as it is", "Drachenjäger 龍 🐉", "Drachenjäger 龍 🐉"},
  };
  {
    auto prefs = Prefs::open(path);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      engine::ScopedLogCapture capture;
      prefs->setString(c.name, c.written);
      // The text is mended as it is set, so the value in memory already equals what a later
      // session will read from the file.
      EXPECT_EQ(prefs->getString(c.name), c.stored);
      // Compares two yes-or-no answers, so it checks both directions: mended text must give a
      // warning, and text that was valid must give none.
      EXPECT_EQ(capture->containsSubstring("is not valid UTF-8"), c.written != c.stored);
    }
    ASSERT_TRUE(prefs->flush());
  }
  // Bytes put in the file by someone else are mended on reading, with a warning.
  rawExec(path, "INSERT INTO prefs VALUES ('raw', CAST(x'41ff42' AS TEXT));");
  auto prefs = Prefs::open(path);
  EXPECT_EQ(prefs->openMessage(), "");
  for (const Case& c : cases) EXPECT_EQ(prefs->getString(c.name), c.stored) << c.name;
  EXPECT_EQ(prefs->getString("raw"), "A" + replacement + "B");
  // The values written through setString were mended before they were stored, so they load without
  // complaint. Only the row inserted by raw SQL still has a bad byte: 41 ff 42 reads as "A",
  // U+FFFD, "B".
  ASSERT_EQ(prefs->warnings().size(), 1u);
  EXPECT_NE(prefs->warnings()[0].find("\"raw\""), std::string::npos) << prefs->warnings()[0];
}

TEST(PrefsReadOnly, OpeningReadOnlyReadsAndChangesNothing) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;  // builds the folder's content
    bool readFailed;
    std::map<std::string, Prefs::Value, std::less<>> values;
    const char* message;  // part of openMessage()
  };
  auto store = [](const std::string& path) {
    auto prefs = Prefs::open(path);
    prefs->setInt("LevelRequested", 9);
    ASSERT_TRUE(prefs->flush());
  };
  std::vector<Case> cases = {
      {"no file yet", [](const std::string&) {}, false, {}, ""},
      {"a store", store, false, {{"LevelRequested", int32_t{9}}}, ""},
      {"an empty file", [](const std::string& path) { writeBytes(path, ""); }, false, {}, ""},
      {"not a database",
       [](const std::string& path) { writeBytes(path, std::string(4096, 'x')); },
       true,
       {},
       "is not a SQLite database (file is not a database); the game will move it aside when it next starts"},
      {"a foreign schema",
       [](const std::string& path) { rawExec(path, "CREATE TABLE scores (x);"); },
       true,
       {},
       "tables: scores); the game will move it aside"},
      {"a folder in its place",
       [](const std::string& path) { fs::create_directory(path); },
       true,
       {},
       "is not a regular file"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file("prefs.sqlite3");
    c.make(path);
    // Maps each name in the folder to its bytes, with a fixed word for a folder. Comparing two
    // such maps catches a file that was created, removed, renamed or changed, including logs left
    // beside the store.
    auto contents = [&] {
      std::map<std::string, std::string> out;
      for (auto& name : namesStartingWith(dir.path(), ""))
        out[name] = fs::is_regular_file(dir.file(name)) ? readBytes(dir.file(name)) : "(folder)";
      return out;
    };
    const auto before = contents();

    auto prefs = Prefs::openReadOnly(path);
    EXPECT_EQ(prefs->readFailed(), c.readFailed) << prefs->openMessage();
    // An empty expected message matches any text, because find returns 0 for it. For the first
    // three cases this line therefore checks nothing, and readFailed and all() carry the test.
    EXPECT_NE(prefs->openMessage().find(c.message), std::string::npos) << prefs->openMessage();
    EXPECT_EQ(prefs->all(), c.values);
    EXPECT_FALSE(prefs->saving());
    prefs->setInt("CLevel", 3);
    EXPECT_FALSE(prefs->flush());
    // The reader is closed before the folder is compared, so whatever closing might write or
    // delete is included.
    prefs.reset();

    EXPECT_EQ(contents(), before) << "no file created, moved or changed";
  }
  // Nothing is created on the way either.
  TempDir dir;
  auto prefs = Prefs::openReadOnly(dir.file("a/b/prefs.sqlite3"));
  // A missing folder is treated like a missing file: a game that hasn't saved yet, not a failed
  // read.
  EXPECT_FALSE(prefs->readFailed());
  EXPECT_FALSE(fs::exists(dir.file("a")));
}

TEST(PrefsReadOnly, AReaderBesideARunningGameSeesWhatTheGameLastSaved) {
  TempDir dir;
  const std::string path = dir.file("prefs.sqlite3");
  auto game = Prefs::open(path);  // stays open: its commits sit in the write-ahead log
  game->setInt("Reward_Coins", 50);
  ASSERT_TRUE(game->flush());
  game->setInt("Reward_Coins", 100);
  ASSERT_TRUE(game->flush());
  game->setInt("Reward_Coins", 150);  // not yet flushed
  // Shows that the game's commits have gone into the log beside the file. A reader that looked
  // only at the main file could miss them.
  ASSERT_GT(fs::file_size(path + "-wal"), 0u);

  auto reader = Prefs::openReadOnly(path);
  EXPECT_EQ(reader->openMessage(), "");
  // Neither 50, the older commit, nor 150, which exists only in the game's memory. The reader sees
  // the latest flushed state.
  EXPECT_EQ(reader->getInt("Reward_Coins"), 100);
  reader.reset();
  // The 150 is still pending, so this flush has something to write. It would fail if the reader
  // had left a lock behind or taken the log away when it closed.
  EXPECT_TRUE(game->flush()) << "the reader left the game's store working";
}

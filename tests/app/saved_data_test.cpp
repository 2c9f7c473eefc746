// The saved data from the command line and from the game's own run: typed
// `prefs set`, read-only `prefs dump`/`get` that never abort, the data
// folder held by one run, the name field's limit, a win saved at once.
#include <sched.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>

#include <csignal>
#include <nlohmann/json.hpp>

#include "app/data_commands.hpp"
#include "app_fixture.hpp"
#include "engine/data_dir.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "engine/prefs_support.hpp"
#include "game/GameController.hpp"

namespace fs = std::filesystem;

namespace {

// Runs SQL straight on the store file, past the checks of prefsSet, so that a test can plant bytes
// or a schema of its choice. The error text is copied and the connection closed before the result
// is asserted, since a failed ASSERT returns at once. That return leaves just this helper; the
// calling test goes on.
void rawExec(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* msg = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg);
  std::string text = msg ? msg : "";
  sqlite3_free(msg);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << text;
}

// Opens the store file anew, so the answer is what is on disk and not what a Runtime still alive
// in the test has pending in memory. The value keeps its stored type: a text "123" does not equal
// the integer 123. A missing key gives nullopt.
std::optional<engine::Prefs::Value> storedValue(const std::string& dir, const std::string& key) {
  auto prefs = engine::Prefs::openReadOnly(engine::prefsFilePath(dir));
  auto it = prefs->all().find(key);
  if (it == prefs->all().end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> asideFiles(const std::string& dir) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().find(".corrupt") != std::string::npos) out.push_back(e.path().string());
  return out;
}

}  // namespace

TEST_F(AppRun, PrefsSetTakesTheKeyTablesTypeAndRefusesWhatDoesNotFit) {
  using V = engine::Prefs::Value;
  // An empty kind means no type flag, so the key table decides, and a key outside the table is
  // then refused. Status 2 goes with a nullopt in stored: a refusal must leave nothing behind.
  struct Case {
    const char* key;
    std::string value;
    const char* kind;
    int status;
    std::optional<V> stored;
  };
  // The integer rows probe both ends of the 32-bit range: 2147483648 is one above the largest
  // value and is refused, while -2147483648 is the smallest and is stored.
  const Case cases[] = {
      {"player_name", "123", "", 0, V(std::string("123"))},  // a text key stays a text
      {"Music", "1", "", 0, V(int32_t{1})},
      {"Music", "abc", "", 2, std::nullopt},           // an integer key refuses words
      {"CLevel", "99999999999", "", 2, std::nullopt},  // out of the 32-bit range
      {"CLevel", "2147483648", "", 2, std::nullopt},
      {"CLevel", "-2147483648", "", 0, V(INT32_MIN)},
      {"CLevel", "7", "int", 0, V(int32_t{7})},
      {"player_name", "Ada", "int", 2, std::nullopt},  // the table's type wins over a wrong flag
      {"Fx", "1", "text", 2, std::nullopt},
      {"tROASREWARDED", "0,25", "", 0, V(std::string("0,25"))},  // revenue keys are texts
      {"PlayDate", "", "", 0, V(std::string())},                 // an empty text is a text
      {"player_name", "Ada\xff", "", 2, std::nullopt},           // not UTF-8
      {"", "5", "int", 2, std::nullopt},                         // no key
      {"com.maker.gamePlayBtn", "1", "", 2, std::nullopt},       // outside the table: say which type
      {"com.maker.gamePlayBtn", "1", "int", 0, V(int32_t{1})},
      {"note", "1", "text", 0, V(std::string("1"))},
      {"MouseSensitivity", "150", "", 0, V(int32_t{150})},  // the window's settings are integers
      {"Fullscreen", "yes", "text", 2, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = '" + c.value + "' " + c.kind);
    // The row's index, taken from the distance between c and the start of the array, names a
    // folder of its own; c must stay a reference for that. In a shared folder, the 1 stored for
    // Music by the second row would break the third row's nullopt check.
    const std::string folder = dir + "/" + std::to_string(&c - cases);
    fs::create_directories(folder);
    std::ostringstream err;
    EXPECT_EQ(app::prefsSet(folder, c.key, c.value, c.kind, err), c.status) << err.str();
    if (c.status != 0) {
      EXPECT_FALSE(err.str().empty()) << "a refusal says why";
    }
    EXPECT_EQ(storedValue(folder, c.key), c.stored);
  }
}

TEST_F(AppRun, PrefsDumpAndGetNeverAbortOnBytesThatAreNotUtf8) {
  {
    std::ostringstream err;
    ASSERT_EQ(app::prefsSet(dir, "Reward_Coins", "150", "", err), 0) << err.str();
  }
  // Written by another tool, or by an older version that cut names mid-character.
  rawExec(engine::prefsFilePath(dir),
          "INSERT INTO prefs VALUES ('player_name', CAST(x'd0b0d0' AS TEXT)), (CAST(x'6bff' AS TEXT), 'v');");
  // Repair applies to keys too: the bytes 6b ff come out as k and U+FFFD. The warning goes to err
  // so that out stays parseable JSON.
  std::ostringstream out, err;
  ASSERT_EQ(app::prefsDump(dir, out, err), 0) << err.str();
  auto parsed = nlohmann::json::parse(out.str(), nullptr, false);
  ASSERT_TRUE(parsed.is_object()) << out.str();
  EXPECT_EQ(parsed["Reward_Coins"], 150);
  EXPECT_EQ(parsed["player_name"], "\xD0\xB0\xEF\xBF\xBD");  // "а" and U+FFFD for the cut letter
  EXPECT_EQ(parsed["k\xEF\xBF\xBD"], "v");
  EXPECT_NE(err.str().find("\"player_name\" holds a text that is not valid UTF-8"), std::string::npos) << err.str();

  std::ostringstream got, gotErr;
  ASSERT_EQ(app::prefsGet(dir, "player_name", got, gotErr), 0) << gotErr.str();
  EXPECT_EQ(got.str(), "\xD0\xB0\xEF\xBF\xBD\n");
}

TEST_F(AppRun, ReadOnlyCommandsReportAStoreTheyCannotReadAndLeaveItWhereItIs) {
  const std::string path = engine::prefsFilePath(dir);
  { std::ofstream(path) << std::string(4096, 'x'); }
  std::ostringstream out, err;
  EXPECT_EQ(app::prefsDump(dir, out, err), 1);
  EXPECT_EQ(out.str(), "") << "no empty object for a store that could not be read";
  EXPECT_NE(err.str().find("is not a SQLite database"), std::string::npos) << err.str();
  std::ostringstream got, gotErr;
  EXPECT_EQ(app::prefsGet(dir, "CLevel", got, gotErr), 1);
  EXPECT_NE(gotErr.str().find("is not a SQLite database"), std::string::npos) << gotErr.str();
  // A missing key also gives status 1, so the text has to tell the two apart: an unreadable store
  // must not be passed off as one that lacks the key.
  EXPECT_EQ(gotErr.str().find("no saved preference"), std::string::npos) << gotErr.str();
  EXPECT_TRUE(asideFiles(dir).empty());
  EXPECT_EQ(fs::file_size(path), 4096u);
}

TEST_F(AppRun, ARunHoldsItsDataFolderAndTheCommandsWorkBesideIt) {
  std::ostringstream err0;
  ASSERT_EQ(app::prefsSet(dir, "CLevel", "4", "", err0), 0);
  EXPECT_EQ(err0.str(), "") << "no game running: no warning";

  app::Runtime game(options());
  ASSERT_TRUE(game.ok()) << game.error();
  // Both Runtimes live in one process, so the lock must refuse a second holder even there, and the
  // pid in the message is the test's own. The status 2 is the one the executable exits with when
  // refused.
  app::Runtime second(options());
  EXPECT_FALSE(second.ok());
  EXPECT_EQ(second.failureStatus(), 2);
  EXPECT_NE(second.error().find("is in use by process " + std::to_string(::getpid())), std::string::npos)
      << second.error();

  std::ostringstream out, err;
  ASSERT_EQ(app::prefsDump(dir, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("\"CLevel\": 4"), std::string::npos) << out.str();

  std::ostringstream setErr;
  ASSERT_EQ(app::prefsSet(dir, "CLevel", "9", "", setErr), 0) << setErr.str();
  EXPECT_EQ(setErr.str(), "a game is running on " + dir + " (process " + std::to_string(::getpid()) +
                              "): it may overwrite 'CLevel' when it next saves\n");
  EXPECT_EQ(storedValue(dir, "CLevel"), engine::Prefs::Value(int32_t{9}));
}

// A replacement cut short (a crash, a power cut) leaves its temporary file; the next
// run, holding the folder, removes ours and leaves the rest.
TEST_F(AppRun, AtStartTheRunRemovesTemporaryFilesOfUnfinishedReplacements) {
  fs::create_directories(fs::path(dir) / "Resources");
  // The marker .skyreach-tmp- decides, not the random tail: theirs ends in the same Q1w2E3 as the
  // first of ours and must survive. One file lies in Resources, so the sweep has to look below the
  // top folder too.
  const fs::path ours[] = {fs::path(dir) / "notification.json.skyreach-tmp-Q1w2E3",
                           fs::path(dir) / "Resources" / "CrossPromotionSequence.json.skyreach-tmp-a1B2c3"};
  const fs::path theirs = fs::path(dir) / "mine.txt.tmp-Q1w2E3";
  for (const auto& f : ours) std::ofstream(f) << "{\"half\":";
  std::ofstream(theirs) << "not the game's";
  {
    app::Runtime game(options());
    ASSERT_TRUE(game.ok()) << game.error();
    for (const auto& f : ours) EXPECT_FALSE(fs::exists(f)) << f;
    EXPECT_TRUE(fs::exists(theirs));
    // A second run refused the folder touches nothing in it.
    std::ofstream(ours[0]) << "{\"half\":";
    // The lock has to come before the sweep, because a temporary file in a held folder may belong
    // to a replacement the running game is in the middle of.
    app::Runtime second(options());
    EXPECT_FALSE(second.ok());
    EXPECT_TRUE(fs::exists(ours[0])) << "swept by a run that does not hold the folder";
  }
}

TEST_F(AppRun, TheNameFieldKeepsSixteenCharactersWhateverTheirBytes) {
  struct Case {
    const char* name;
    std::string typed, stored;
  };
  // The limit counts code points: the Cyrillic result is 15 two-byte letters and a space, 31
  // bytes, and the sixteen dragons take 64. Control characters are dropped singly, so of an escape
  // sequence the printable part [31m stays.
  const Case cases[] = {
      {"Cyrillic", "Ярослава Драконоборец", "Ярослава Драконо"},
      {"emoji", "🐉🐉🐉🐉🐉🐉🐉🐉🐉🐉🐉🐉🐉🐉🐉🐉🐉🐉", "🐉🐉🐉🐉🐉🐉🐉🐉🐉🐉🐉🐉🐉🐉🐉🐉"},
      {"mixed", "Ada 龍 Lovelace the 2nd", "Ada 龍 Lovelace t"},
      {"short", "Ана", "Ана"},
      {"control characters refused", "Ada\x1b[31m\x07\xc2\x85Red\x7f", "Ada[31mRed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string err;
    nlohmann::json line = {{"frame", 240}, {"text", {"NameInput", c.typed}}};
    ASSERT_EQ(script(line.dump() + "\n", err), 0) << err;
    EXPECT_EQ(storedValue(dir, "player_name"), engine::Prefs::Value(c.stored));
  }
}

TEST_F(AppRun, NoControlCharacterReachesTheTerminalAndTheNameRefusesThem) {
  {
    std::ostringstream err;
    EXPECT_EQ(app::prefsSet(dir, "player_name", "Ada\x1b]0;owned\x07", "", err), 2);
    EXPECT_NE(err.str().find("control characters"), std::string::npos) << err.str();
    // The length is given because a plain C string would end at the zero byte and arrive as A,
    // which has no control character to refuse.
    EXPECT_EQ(app::prefsSet(dir, "player_name", std::string("A\0B", 3), "", err), 2);
    EXPECT_EQ(app::prefsSet(dir, "player_name", "Drachenjäger 龍", "", err), 0) << err.str();
  }
  // Written by another tool: a terminal escape, a bell, a C1 NEL and DEL.
  const std::string raw = "x\x1b[2Jy\x07\xc2\x85z\x7f";
  rawExec(engine::prefsFilePath(dir), "INSERT INTO prefs VALUES ('note', CAST(x'781b5b324a7907c2857a7f' AS TEXT));");
  std::ostringstream got, gotErr;
  ASSERT_EQ(app::prefsGet(dir, "note", got, gotErr), 0) << gotErr.str();
  EXPECT_EQ(got.str(), "x\\u001b[2Jy\\u0007\\u0085z\\u007f\n");
  std::ostringstream out, err;
  ASSERT_EQ(app::prefsDump(dir, out, err), 0) << err.str();
  const std::string dump = out.str();
  for (size_t i = 0; i < dump.size(); ++i) {
    const auto c = static_cast<unsigned char>(dump[i]);
    EXPECT_TRUE(c >= 0x20 || c == '\n') << "raw control byte at " << i;
    EXPECT_NE(c, 0x7f);
    // U+0080 to U+009F are encoded as c2 followed by 80 to 9f, so both bytes pass the test against
    // 0x20. The pair has to be looked at together: c2 85 would fail here, c2 a0 would not.
    if (c == 0xc2 && i + 1 < dump.size()) {
      EXPECT_GT(static_cast<unsigned char>(dump[i + 1]), 0x9f);
    }
  }
  auto parsed = nlohmann::json::parse(dump, nullptr, false);
  ASSERT_TRUE(parsed.is_object()) << dump;
  EXPECT_EQ(parsed["note"], raw) << "escaped, not changed";
  EXPECT_EQ(parsed["player_name"], "Drachenjäger 龍");
}

TEST_F(AppRun, ANewerVersionsStoreIsLeftAsItWasAfterARun) {
  const std::string path = engine::prefsFilePath(dir);
  {
    std::ostringstream err;
    ASSERT_EQ(app::prefsSet(dir, "Reward_Coins", "4200", "", err), 0) << err.str();
    ASSERT_EQ(app::prefsSet(dir, "LevelRequested", "21", "", err), 0) << err.str();
  }
  rawExec(path, "CREATE TABLE achievements (id TEXT PRIMARY KEY); PRAGMA user_version=2;");
  std::ifstream in(path, std::ios::binary);
  const std::string before((std::istreambuf_iterator<char>(in)), {});
  std::string out;
  // The game must still run to its end on a store it may not save to; whatever the two levels earn
  // is dropped, so the coins stay at 4200.
  ASSERT_EQ(autoplay(1, 2, out), 0) << errors;
  std::ifstream again(path, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), before) << "not a byte changed";
  EXPECT_TRUE(asideFiles(dir).empty());
  EXPECT_FALSE(fs::exists(engine::Prefs::lastGoodPath(path))) << "a store not saved to is no last good copy";
  EXPECT_EQ(storedValue(dir, "Reward_Coins"), engine::Prefs::Value(int32_t{4200}));
}

TEST_F(AppRun, AStoreFoundBadAtStartIsReplacedByTheLastGoodCopyOfTheLastCleanRun) {
  const std::string path = engine::prefsFilePath(dir);
  std::string out;
  // A run that ends cleanly leaves the last good copy that the second half starts from. Coins and
  // level are noted now, since the store itself is about to be overwritten.
  ASSERT_EQ(autoplay(1, 3, out), 0) << errors;
  ASSERT_TRUE(fs::exists(engine::Prefs::lastGoodPath(path)));
  const auto coins = storedValue(dir, "Reward_Coins");
  const auto level = storedValue(dir, "LevelRequested");
  ASSERT_TRUE(coins && level);
  { std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(8192, '\xee'); }
  // Set up before the Runtime, because the message is logged while the Runtime opens the store.
  engine::ScopedLogCapture capture;
  {
    app::Runtime rt(options());
    ASSERT_TRUE(rt.ok()) << rt.error();
    EXPECT_EQ(rt.prefs().getInt("Reward_Coins"), std::get<int32_t>(*coins));
    EXPECT_EQ(rt.prefs().getInt("LevelRequested"), std::get<int32_t>(*level));
    EXPECT_TRUE(rt.prefs().saving());
    EXPECT_NE(rt.prefs().openMessage().find("starting from the last good copy"), std::string::npos)
        << rt.prefs().openMessage();
  }
  EXPECT_TRUE(capture->containsSubstring("starting from the last good copy"));
  EXPECT_EQ(asideFiles(dir).size(), 1u);
  EXPECT_EQ(storedValue(dir, "Reward_Coins"), coins);
}

TEST_F(AppRun, AReadOnlyFolderMountOrLockPlaysWithoutSavingAndStillKeepsASecondGameOut) {
  using namespace prefs_support;
  struct Case {
    const char* name;
    bool asNobody;  // root writes anywhere: mode cases run as "nobody"
    bool mountRo;   // a read-only bind mount over the folder
    bool lockOnly;  // only the lock file is unwritable: the store still saves
  };
  const Case cases[] = {
      {"a read-only folder", true, false, false},
      {"a read-only mount", false, true, false},
      {"an unwritable lock file", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
      std::ostringstream err;
      ASSERT_EQ(app::prefsSet(dir, "Reward_Coins", "700", "", err), 0) << err.str();
    }
    const std::string path = engine::prefsFilePath(dir);
    { std::ofstream(engine::lockFilePath(dir)) << "1\n"; }
    // The folder and the store change owner so that the child can write them; the lock file keeps
    // its owner and loses its write bits.
    if (c.lockOnly) {
      ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
      ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
      fs::permissions(engine::lockFilePath(dir),
                      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    } else if (c.asNobody) {
      fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    }
    // Taken after the lock file and the modes are in place, so that neither counts as a change
    // made by the run.
    const std::string before = readBytes(path);
    const auto namesBefore = namesIn(dir);

    // The body runs in a child because a change of user or mounts would otherwise stay with the
    // test process. It answers with text: empty when the checks held, starting with kSkip when the
    // machine cannot stage the case, else the failures.
    const std::string report = inChild(
        [&]() -> std::string {
          if (c.mountRo) {
            // Order matters: a mount namespace of its own, then private propagation so nothing
            // leaks out to the system, then the bind, then the remount. The last two are separate
            // calls because Linux ignores MS_RDONLY on the first bind.
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                ::mount(nullptr, dir.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
              return std::string(kSkip) + "no read-only bind mount here";
          }
          if (c.asNobody && ::access(dir.c_str(), X_OK) != 0)
            return std::string(kSkip) + "the folder cannot be reached";
          Checks check;
          engine::ScopedLogCapture capture;
          {
            app::Runtime rt(options());
            check.expect(rt.ok(), "the game starts: " + rt.error());
            if (!rt.ok()) return check.failures();
            check.expect(rt.prefs().getInt("Reward_Coins") == 700, "the saved coins are played with");
            check.expect(rt.prefs().saving() == c.lockOnly, "saving only where the store can be written");
            auto second = engine::DataDirLock::acquire(dir);
            check.expect(!second.held() && second.inUse(), "a second game is refused: " + second.error());
            rt.start();
            rt.stepFrames(240);
            rt.prefs().setInt("Reward_Coins", 750);
          }
          // Counted after the Runtime has closed, so a second warning on the way out would show.
          size_t said = 0;
          for (auto& line : capture->texts()) said += line.find("will not be saved") != std::string::npos;
          check.expect(said == (c.lockOnly ? 0u : 1u),
                       "said once that nothing will be saved (" + std::to_string(said) + " times)");
          return check.failures();
        },
        c.asNobody);
    if (report.rfind(kSkip, 0) == 0) {
      std::cout << c.name << ": " << report << "\n";
      continue;
    }
    EXPECT_EQ(report, "");
    // Gives the owner write access back before the store is opened again and the next case removes
    // the folder.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    if (c.lockOnly) {
      EXPECT_EQ(storedValue(dir, "Reward_Coins"), engine::Prefs::Value(int32_t{750}));
    } else {
      EXPECT_EQ(readBytes(path), before) << "nothing written";
      EXPECT_EQ(namesIn(dir), namesBefore) << "nothing created";
    }
  }
}

TEST_F(AppRun, AWinIsOnDiskAtTheFrameTheLevelIsWon) {
  app::Runtime rt(options());
  ASSERT_TRUE(rt.ok()) << rt.error();
  rt.prefs().setInt("CLevel", 3);
  rt.start();
  rt.engine().loadScene("1");
  auto& e = rt.engine();
  GameController* gc = nullptr;
  // Instance is read again after each step, since the controller appears some frames after the
  // scene load. The cap of 600 frames turns a level that does not start into a failed assertion,
  // not an endless loop.
  for (int i = 0; i < 600 && !(gc && gc->EnemiesNum > 0); ++i) {
    rt.step();
    gc = GameController::Instance.get();
  }
  ASSERT_TRUE(gc && gc->EnemiesNum > 0) << "level 3 was not set up";
  const int coinsBefore = e.prefs().getInt("Reward_Coins");
  // Every dragon dead, as their death steps count them: the loop sees it and the win follows.
  e.prefs().setInt("Enemies", gc->EnemiesNum);
  bool won = false;
  for (int i = 0; i < 600 && !won; ++i) {
    rt.step();
    gc = GameController::Instance.get();
    // A win needs both the flag and the active complete panel, and the loop stops at the first
    // frame that has them, which leaves later frames no chance to do the saving.
    won = gc && gc->isGameOverCalled && gc->GameCompleteUI.get() && gc->GameCompleteUI->activeSelf();
  }
  ASSERT_TRUE(won) << "level 3 was not won by frame " << e.frame();
  EXPECT_EQ(e.prefs().getInt("Reward_Coins"), coinsBefore + 50);
  // What a crash right now would leave:
  EXPECT_EQ(storedValue(dir, "Reward_Coins"), engine::Prefs::Value(int32_t{coinsBefore + 50}));
  EXPECT_EQ(storedValue(dir, "LevelRequested"), engine::Prefs::Value(int32_t{3}));
}

TEST_F(AppRun, AQuitSignalEndsTheRunAsANormalQuitDoes) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    auto o = options();
    o.dataDir = dir + "/" + std::to_string(sig);
    app::Runtime rt(o);
    ASSERT_TRUE(rt.ok()) << rt.error();
    rt.start();
    rt.stepFrames(3);
    rt.prefs().setString("player_name", "Ana");  // as the header does; no flush of its own
    // Shows that the name is still unsaved; without this, the zero further down would prove
    // nothing.
    ASSERT_GT(rt.prefs().pendingChanges(), 0u);
    // raise returns after the handler has run in this thread. A handler must be in place by now,
    // as the default action of these signals would end the test process; the step that follows
    // turns the signal into a flush and a quit.
    std::raise(sig);
    rt.step();
    EXPECT_TRUE(rt.engine().quitRequested());
    EXPECT_EQ(rt.quitSignal(), sig);
    EXPECT_EQ(rt.prefs().pendingChanges(), 0u) << "flushed";
    EXPECT_EQ(storedValue(*o.dataDir, "player_name"), engine::Prefs::Value(std::string("Ana")));
  }
}

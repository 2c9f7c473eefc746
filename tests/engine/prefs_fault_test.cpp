// Saved preferences on a machine that gets in the way: files it may not
// read or write, a disk that is full, two processes starting at once. In
// every case the store file stays as it was (nothing moved aside, nothing
// overwritten) and the run goes on, saying once that it cannot save.
#include <gtest/gtest.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>

#include <map>
#include <set>

#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "fault_vfs.hpp"
#include "prefs_support.hpp"

using engine::Prefs;
using namespace prefs_support;

namespace {

// Later tests compare prefs->all() with this map as a whole, so key set, value type and text must
// all come back exactly; the non-ASCII name makes the text check cover multi-byte characters too.
const std::map<std::string, Prefs::Value, std::less<>> kSaved = {
    {"LevelRequested", int32_t{12}}, {"Reward_Coins", int32_t{600}}, {"player_name", std::string("Ада")}};

// The local prefs is destroyed on return, so callers take their byte and name snapshots of a
// closed store. An ASSERT here ends only this helper: the calling test is marked failed but runs
// on.
void saveStore(const std::string& path) {
  auto prefs = Prefs::open(path);
  ASSERT_EQ(prefs->openMessage(), "");
  for (auto& [key, value] : kSaved) {
    // Only two kinds of value are handled. Anything in kSaved that is not an int32_t must be a
    // string, or std::get throws, so a new kind needs its own branch here.
    if (auto* i = std::get_if<int32_t>(&value))
      prefs->setInt(key, *i);
    else
      prefs->setString(key, std::get<std::string>(value));
  }
  ASSERT_TRUE(prefs->flush());
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Counts entries whose name contains ".corrupt" anywhere; each match adds true, which is 1. Other
// new files in the folder do not count.
size_t asideCount(const fs::path& dir) {
  size_t n = 0;
  for (auto& name : namesIn(dir)) n += name.find(".corrupt") != std::string::npos;
  return n;
}

}  // namespace

// Each case saves a store, records its bytes and the folder's names, narrows the modes and opens
// the store in a child process. The child hands its failures back as text, empty when there are
// none, and the parent then compares file and folder with the records.
TEST(PrefsUntouched, AFileThatCannotBeReadOrWrittenIsLeftAsItIsAndTheRunGoesOnWithoutSaving) {
  struct Case {
    const char* name;
    fs::perms fileMode, folderMode;
    bool valuesRead;    // the saved values are still used for the run
    const char* cause;  // part of the one message
  };
  const fs::perms all = fs::perms::all, rx = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  // The first two cases keep the folder writable on purpose: renaming a file needs write
  // permission on its folder, not on the file, so moving the store aside would succeed there and
  // show up in the names. The third case also forbids creating files beside the store.
  const Case cases[] = {
      {"a file no one may read (mode 000)", fs::perms::none, all, false, "cannot be opened: permission denied"},
      {"a read-only file in a writable folder", readOnly, all, true, "cannot be written"},
      {"a read-only folder", readOnly, rx, true, "cannot be written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file("prefs.sqlite3");
    saveStore(path);
    // Both records are taken before the modes change, since a file with mode 000 could not be read
    // afterwards by an ordinary user.
    const std::string before = readBytes(path);
    const auto namesBefore = namesIn(dir.path());
    fs::permissions(path, c.fileMode);
    fs::permissions(dir.path(), c.folderMode);

    // As root every mode is readable and writable: check as "nobody".
    std::string report = inChild(
        [&] {
          // Without search permission on the folder every open would fail for a reason the case is
          // not about. The kSkip prefix lets the parent tell this from a failed check.
          if (::access(dir.path().c_str(), X_OK) != 0)
            return std::string(kSkip) + "the test folder cannot be reached as nobody (TMPDIR closed?)";
          Checks check;
          engine::ScopedLogCapture capture;
          auto prefs = Prefs::open(path);
          const std::string& msg = prefs->openMessage();
          check.expect(has(msg, c.cause), "message names the cause: " + msg);
          check.expect(has(msg, "left untouched") && has(msg, "changes will not be saved"),
                       "message says the file is kept and nothing is saved: " + msg);
          check.expect(!prefs->saving(), "saving() is false");
          check.expect(capture->count(msg) == 1, "the message is logged once");
          if (c.valuesRead) {
            check.expect(prefs->all() == kSaved, "the saved values are used");
            check.expect(!prefs->readFailed(), "readFailed() is false");
          } else {
            check.expect(prefs->all().empty(), "defaults");
            check.expect(prefs->readFailed(), "readFailed() is true");
          }
          prefs->setInt("LevelRequested", 13);
          check.expect(prefs->getInt("LevelRequested") == 13, "the run still works in memory");
          // The second flush() runs only if the first returned false, so the check passes only
          // when both calls failed.
          check.expect(!prefs->flush() && !prefs->flush(), "flush() reports failure");
          // The one line is the message logged by open; the two flushes above must add none.
          check.expect(capture->lines().size() == 1, "nothing more is logged by the failing flushes");
          return check.failures();
        },
        /*dropRoot=*/true);
    // rfind with position 0 matches only at the start, so this is a prefix test. GTEST_SKIP
    // returns from the whole test, leaving out the remaining cases too.
    if (report.rfind(kSkip, 0) == 0) GTEST_SKIP() << report;
    EXPECT_EQ(report, "");

    // Permissions are added to the current mode rather than replacing it. The owner needs them
    // back to list and change the folder, and to read the file that had mode 000.
    fs::permissions(dir.path(), fs::perms::owner_all, fs::perm_options::add);
    fs::permissions(path, fs::perms::owner_read, fs::perm_options::add);
    EXPECT_EQ(namesIn(dir.path()), namesBefore) << "nothing moved aside, nothing created";
    EXPECT_EQ(readBytes(path), before);
  }
}

// One simulated disk serves the whole test and is switched between full and roomy. The parts cover
// a disk that fills during a session, a close while it is full, and repeated starts on a full
// disk.
TEST(PrefsFullDisk, AFullDiskNeverMovesTheStoreAsideAndSavesOnceThereIsRoomAgain) {
  engine::ScopedLogCapture capture;
  TempDir dir;
  const std::string path = dir.file("prefs.sqlite3");
  saveStore(path);
  const std::string before = readBytes(path);
  testing_vfs::FaultyDisk disk;

  {  // The disk fills up while the game runs: flushes fail, then work again.
    auto prefs = Prefs::open(path);
    ASSERT_EQ(prefs->openMessage(), "");
    EXPECT_EQ(prefs->all(), kSaved);
    disk.fill();
    prefs->setInt("Reward_Coins", 650);
    // Clearing here limits the count below to what the two failing flushes log.
    capture->clear();
    EXPECT_FALSE(prefs->flush());
    EXPECT_FALSE(prefs->flush());
    EXPECT_EQ(capture->lines().size(), 1u) << "said once";
    EXPECT_TRUE(capture->containsSubstring("could not save 1 change(s)")) << ::testing::PrintToString(capture->texts());
    // A failed flush keeps its change pending, and two failures do not count it twice. That is why
    // the flush after makeRoom() can still write 650 without another setInt.
    EXPECT_EQ(prefs->pendingChanges(), 1u);
    // Shows that the flushes failed because the simulated disk turned writes away, not for some
    // unrelated reason.
    EXPECT_GT(disk.writesRefused(), 0);
    disk.makeRoom();
    EXPECT_TRUE(prefs->flush());
  }
  // A newly opened object has to take 650 from the store, not from the earlier session's memory.
  EXPECT_EQ(Prefs::open(path)->getInt("Reward_Coins"), 650);

  {  // Closed while the disk is still full: the changes dropped are the failed flush's, not a forgotten one.
    auto prefs = Prefs::open(path);
    disk.fill();
    prefs->setInt("Reward_Coins", 700);
    EXPECT_FALSE(prefs->flush());
    EXPECT_FALSE(prefs->saveLastGood()) << "a session that could not save leaves no last good copy";
    capture->clear();
    // Destroying the object is what logs the dropped change, so it must happen before makeRoom()
    // and after the clear, which removes the failed flush's own line.
    prefs.reset();
    EXPECT_TRUE(capture->containsSubstring("1 unsaved change(s) dropped at close"))
        << ::testing::PrintToString(capture->texts());
    EXPECT_TRUE(capture->containsSubstring("(the last flush failed)"));
    EXPECT_FALSE(capture->containsSubstring("flush() was not called"));
    disk.makeRoom();
  }

  struct Case {
    const char* name;
    bool newStore;  // the first start, no file yet
    bool shmFails;  // the WAL's shared-memory index cannot be created
    const char* cause;
  };
  const Case cases[] = {
      {"a full disk at the very first start", true, false, "cannot be written: the disk is full"},
      {"no room for the shared-memory index", false, true, "the disk is full"},
      {"no room for a single write", false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir run;
    const std::string file = run.file("prefs.sqlite3");
    disk.makeRoom();
    if (!c.newStore) saveStore(file);
    const std::string bytes = c.newStore ? std::string() : readBytes(file);
    disk.fill();
    // Assigned in every case, false included, so that the second case's true does not carry over
    // into the starts of the third.
    disk.shmFails = c.shmFails;
    // Each pass destroys its prefs before the next open, so a start meets whatever the failed one
    // before it left on disk.
    for (int start = 0; start < 3; ++start) {  // every further run finds the same
      auto prefs = Prefs::open(file);
      EXPECT_TRUE(has(prefs->openMessage(), c.cause)) << prefs->openMessage();
      if (!c.newStore) {
        EXPECT_EQ(prefs->all(), kSaved);
      }
      prefs->setInt("CLevel", 5);
      EXPECT_FALSE(prefs->flush());
    }
    EXPECT_EQ(asideCount(run.path()), 0u) << ::testing::PrintToString(namesIn(run.path()));
    if (!c.newStore) {
      EXPECT_EQ(readBytes(file), bytes);
    }
    disk.makeRoom();
    auto prefs = Prefs::open(file);
    EXPECT_EQ(prefs->openMessage(), "");
    // Three runs each set CLevel and failed to flush it. Finding the key now would mean that one
    // of them had written part of its change after all.
    EXPECT_FALSE(prefs->hasKey("CLevel")) << "nothing of the failed runs was written";
    prefs->setInt("CLevel", 5);
    EXPECT_TRUE(prefs->flush());
  }
}

namespace {
// A private mount namespace with a small tmpfs at `where` (the child's
// mounts vanish with it). Needs root or unprivileged user namespaces.
std::string mountSmallTmpfs(const std::string& where, const char* size) {
  if (::unshare(CLONE_NEWNS) != 0) {
    // The ids must be read before the new user namespace is entered: until the maps are written,
    // the process would see only the overflow ids there.
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return std::string(kSkip) + "no mount namespace here";
    auto put = [](const char* file, const std::string& text) { writeBytes(file, text); };
    // The kernel refuses a gid_map written by an unprivileged process until setgroups is denied,
    // so this must come before the gid_map line.
    put("/proc/self/setgroups", "deny");
    // The fields are the id inside, the id outside and the length: for uid 1000 the text is "0
    // 1000 1", making that one user root within the namespace.
    put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
    put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
  }
  // Must precede the tmpfs mount. Under shared propagation the new mount could also appear in the
  // parent's namespace.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string(kSkip) + "cannot make the mounts private";
  std::string opts = std::string("size=") + size;
  if (::mount("tmpfs", where.c_str(), "tmpfs", 0, opts.c_str()) != 0)
    return std::string(kSkip) + "cannot mount a tmpfs";
  // An empty string means the tmpfs is mounted; every other return starts with kSkip, and the
  // caller passes it on as its report.
  return {};
}

// Fills the file system holding `dir` until a write fails for lack of space.
bool fillUp(const std::string& file) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  std::string block(4096, 'x');
  // A short write returns a positive count and the loop goes on; only an error or a zero result
  // ends it.
  while (::write(fd, block.data(), block.size()) > 0) {}
  // Read straight after the failing write, because the calls below may change errno.
  bool full = errno == ENOSPC;
  for (size_t n = 512; n > 0; n /= 2)  // the last partial blocks too
    while (::write(fd, block.data(), n) > 0) {}
  ::close(fd);
  return full;
}
}  // namespace

TEST(PrefsFullDisk, ARealFullFileSystemLeavesTheStoreAsItIs) {
  TempDir dir;
  const std::string mnt = dir.file("mnt");
  fs::create_directories(mnt);
  // The work runs in a child because unshare and mount change the calling process; the test
  // process keeps its own view of the file system.
  std::string report = inChild([&] {
    if (auto skip = mountSmallTmpfs(mnt, "512k"); !skip.empty()) return skip;
    Checks check;
    const std::string path = mnt + "/prefs.sqlite3";
    {
      // The block closes the store before its bytes are recorded, so the record is not taken in
      // the middle of a session.
      auto prefs = Prefs::open(path);
      for (int i = 0; i < 20; ++i) prefs->setInt("key" + std::to_string(i), i);
      check.expect(prefs->flush(), "the first save works");
    }
    const std::string before = readBytes(path);
    check.expect(fillUp(mnt + "/filler"), "the tmpfs fills up");
    for (int start = 0; start < 3; ++start) {
      auto prefs = Prefs::open(path);
      check.expect(prefs->getInt("key7") == 7, "the saved values are read: " + prefs->openMessage());
      prefs->setInt("key7", 70);
      // The 200 strings of 1000 bytes come to about 200,000 bytes, so the flush needs new space
      // and cannot succeed by overwriting what the file already holds.
      for (int i = 0; i < 200; ++i) prefs->setString("big" + std::to_string(i), std::string(1000, 'b'));
      check.expect(!prefs->flush(), "a flush on a full disk fails");
    }
    // A separate folder without a store makes these opens first starts, while the saved store
    // stays in place for the byte comparison.
    fs::create_directories(mnt + "/new");
    for (int start = 0; start < 3; ++start) {  // a first start on the full disk
      auto fresh = Prefs::open(mnt + "/new/prefs.sqlite3");
      fresh->setInt("Music", 1);
      check.expect(!fresh->flush(), "nothing can be saved on the full disk");
    }
    for (const char* sub : {"", "/new"})
      for (auto& name : namesIn(mnt + sub))
        check.expect(name.find(".corrupt") == std::string::npos, std::string("moved aside: ") + name);
    check.expect(readBytes(path) == before, "the store's bytes are unchanged");
    // fillUp has closed its descriptor, so removing the name gives the space back at once.
    fs::remove(mnt + "/filler");
    {
      auto prefs = Prefs::open(path);
      check.expect(prefs->openMessage().empty(), "opens cleanly once there is room: " + prefs->openMessage());
      check.expect(prefs->getInt("key7") == 7, "still the saved value");
      prefs->setInt("key7", 70);
      check.expect(prefs->flush(), "saves once there is room");
    }
    check.expect(Prefs::open(path)->getInt("key7") == 70, "the save after the full disk is durable");
    return check.failures();
  });
  if (report.rfind(kSkip, 0) == 0) GTEST_SKIP() << report;
  EXPECT_EQ(report, "");
}

// Two children wait on a pipe and then open the same missing store together, each saving its own
// key. Both must succeed, and the parent must find both keys afterwards.
TEST(PrefsTwoProcesses, TwoProcessesOpeningANewStoreAtOnceBothKeepIt) {
  constexpr int kRounds = 20;
  int failures = 0;
  // Which child gets ahead varies from run to run, so the race is repeated with a new folder each
  // round: 20 rounds, 40 children.
  for (int round = 0; round < kRounds; ++round) {
    TempDir dir;
    const std::string path = dir.file("prefs.sqlite3");
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    pid_t kids[2];
    for (int k = 0; k < 2; ++k) {
      kids[k] = ::fork();
      ASSERT_GE(kids[k], 0);
      if (kids[k] == 0) {
        ::close(go[1]);
        char byte;
        // Nothing is ever sent. The read returns 0 only when no write end is open any more, which
        // is why each child closes its own copy and the parent closes the last one after both
        // forks.
        if (::read(go[0], &byte, 1) != 0) _exit(5);  // released together when the pipe closes
        auto prefs = Prefs::open(path);
        if (!prefs->openMessage().empty()) _exit(3);
        prefs->setInt("child" + std::to_string(k), 1);
        // _exit runs no destructors, so the child cleans up neither its copy of dir nor prefs, and
        // only what flush() stored can reach the parent. The exit code names the step: 5 for the
        // pipe, 3 for the open, 4 for the flush.
        _exit(prefs->flush() ? 0 : 4);
      }
    }
    ::close(go[0]);
    ::close(go[1]);
    for (pid_t kid : kids) {
      int status = 0;
      ASSERT_EQ(::waitpid(kid, &status, 0), kid);
      // A child killed by a signal has no exit code, so it is counted as a failure through
      // WIFEXITED.
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
    }
    auto prefs = Prefs::open(path);
    EXPECT_EQ(prefs->openMessage(), "") << "round " << round;
    EXPECT_EQ(prefs->getInt("child0"), 1) << "round " << round;
    EXPECT_EQ(prefs->getInt("child1"), 1) << "round " << round;
    EXPECT_EQ(asideCount(dir.path()), 0u) << "round " << round;
  }
  EXPECT_EQ(failures, 0) << "children that found the other's new store bad, of " << 2 * kRounds;
}

// The lock is simulated within this process by the disk's lockedByOther flag, set only after the
// store has been saved and recorded.
TEST(PrefsUntouched, AStoreLockedByAnotherProcessIsReadButNeitherWrittenNorMovedAside) {
  TempDir dir;
  const std::string path = dir.file("prefs.sqlite3");
  saveStore(path);
  const std::string before = readBytes(path);
  const auto namesBefore = namesIn(dir.path());
  testing_vfs::FaultyDisk disk;
  disk.lockedByOther = true;
  {
    engine::ScopedLogCapture capture;
    auto prefs = Prefs::open(path);
    EXPECT_TRUE(has(prefs->openMessage(), "is locked by another process")) << prefs->openMessage();
    EXPECT_TRUE(has(prefs->openMessage(), "left untouched: its saved values are used")) << prefs->openMessage();
    EXPECT_EQ(capture->count(prefs->openMessage()), 1u);
    EXPECT_FALSE(prefs->saving());
    EXPECT_EQ(prefs->all(), kSaved);
    prefs->setInt("Reward_Coins", 650);
    EXPECT_FALSE(prefs->flush());
  }
  // Checked after the block has closed prefs; a count above zero shows that a write was attempted
  // and refused, so the unchanged bytes below are not due to nothing having been tried.
  EXPECT_GT(disk.writesRefused(), 0);
  EXPECT_EQ(namesIn(dir.path()), namesBefore);
  EXPECT_EQ(readBytes(path), before);
  disk.lockedByOther = false;
  auto prefs = Prefs::open(path);
  EXPECT_EQ(prefs->openMessage(), "");
  // Reward_Coins is back at 600: the 650 set during the locked session lived only in that
  // session's memory.
  EXPECT_EQ(prefs->all(), kSaved);
}

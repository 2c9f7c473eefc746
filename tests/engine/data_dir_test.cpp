// The data folder: which source wins, that it is created, and that a folder
// that cannot be made or written is a clear error.
#include "engine/data_dir.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "prefs_support.hpp"

namespace fs = std::filesystem;

namespace {

using prefs_support::TempDir;

// Sets (or, for nullptr, unsets) the variables the resolver reads, and puts
// the old values back afterwards.
class ScopedEnv {
 public:
  // The old value is copied into a string before the variable changes, because the pointer from
  // getenv may stop being valid after setenv or unsetenv.
  explicit ScopedEnv(const std::map<std::string, const char*>& vars) {
    for (auto& [name, value] : vars) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
      if (value)
        ::setenv(name.c_str(), value, 1);
      else
        ::unsetenv(name.c_str());
    }
  }
  ~ScopedEnv() {
    for (auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }

 private:
  // An empty optional means the variable was not set at all, which is kept apart from being set to
  // an empty string; the destructor unsets the first and restores the second.
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace

TEST(DataDir, TheFirstSourceGivenWinsAndTheFolderIsCreated) {
  TempDir tmp;
  // These strings must outlive the table, which holds pointers into them. Several paths have more
  // than one missing level, so the parents have to be created too.
  const std::string over = tmp / "over/a/b", sky = tmp / "sky/deep", xdg = tmp / "xdg", home = tmp / "home";
  struct Case {
    const char* name;
    std::optional<std::string> override;
    const char* skyreach;
    const char* xdgDataHome;
    const char* home;
    std::string expected;
  };
  // The command line folder and SKYREACH_DATA_DIR are used as given, while the XDG and HOME
  // sources get a subfolder appended. Some rows resolve to the same folder, so the later one finds
  // it already there and must still succeed and leave it empty.
  const Case cases[] = {
      {"command line beats everything", over, sky.c_str(), xdg.c_str(), home.c_str(), over},
      {"SKYREACH_DATA_DIR beats XDG and HOME", std::nullopt, sky.c_str(), xdg.c_str(), home.c_str(), sky},
      {"XDG_DATA_HOME/skyreach", std::nullopt, nullptr, xdg.c_str(), home.c_str(), xdg + "/skyreach"},
      {"empty SKYREACH_DATA_DIR counts as unset", std::nullopt, "", xdg.c_str(), home.c_str(), xdg + "/skyreach"},
      {"relative XDG_DATA_HOME is ignored", std::nullopt, nullptr, "rel/xdg", home.c_str(),
       home + "/.local/share/skyreach"},
      {"HOME/.local/share/skyreach", std::nullopt, nullptr, nullptr, home.c_str(), home + "/.local/share/skyreach"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each row, so the variables are back to their old values before the next row
    // sets its own.
    ScopedEnv env({{"SKYREACH_DATA_DIR", c.skyreach}, {"XDG_DATA_HOME", c.xdgDataHome}, {"HOME", c.home}});
    auto result = engine::resolveDataDir(c.override);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.path, c.expected);
    EXPECT_TRUE(fs::is_directory(c.expected));
    EXPECT_TRUE(fs::is_empty(c.expected)) << "the write probe must not be left behind";
    EXPECT_EQ(engine::prefsFilePath(result.path), c.expected + "/prefs.sqlite3");
  }
}

TEST(DataDir, AFolderThatCannotBeMadeOrWrittenIsAClearError) {
  TempDir tmp;
  { std::ofstream(tmp / "plain-file") << "x"; }
  const std::string readOnly = tmp / "read-only";
  fs::create_directory(readOnly);
  // Read and execute without write lets the folder be listed and entered, but nothing can be
  // created in it.
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);

  struct Case {
    const char* name;
    std::string dir;
    std::string error;
    bool needsPermissions;  // root ignores permission bits
  };
  // Whole messages are compared, including the system's reason at the end. A regular file in the
  // folder's place has its own wording, and an existing folder that refuses the write probe is
  // reported as a write failure, not as a creation failure.
  const Case cases[] = {
      {"below a regular file", tmp / "plain-file/data",
       "cannot create data folder " + (tmp / "plain-file/data") + ": Not a directory", false},
      {"a regular file in its place", tmp / "plain-file",
       "cannot create data folder " + (tmp / "plain-file") + ": it exists and is not a folder", false},
      {"below a read-only folder", readOnly + "/data",
       "cannot create data folder " + readOnly + "/data: Permission denied", true},
      {"a read-only folder", readOnly, "cannot write to data folder " + readOnly + ": Permission denied", true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsPermissions && ::geteuid() == 0) continue;  // covered by the rows above when root
    auto result = engine::resolveDataDir(c.dir);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error, c.error);
    // A failed result carries no path, so a caller that skips the check cannot go on with a
    // half-usable folder.
    EXPECT_EQ(result.path, "");
  }
}

TEST(DataDir, NoSourceAtAllIsAClearError) {
  ScopedEnv env({{"SKYREACH_DATA_DIR", nullptr}, {"XDG_DATA_HOME", nullptr}, {"HOME", nullptr}});
  auto result = engine::resolveDataDir(std::nullopt);
  EXPECT_FALSE(result.ok());
  EXPECT_NE(result.error.find("HOME is not set"), std::string::npos) << result.error;
  EXPECT_FALSE(engine::resolveDataDir(std::string()).ok());  // --data-dir ""
}

TEST(DataDir, LocatingTheFolderCreatesNothing) {
  TempDir tmp;
  // The temporary string behind the XDG value lives until the end of this declaration, which is
  // long enough because setenv copies it.
  ScopedEnv env({{"SKYREACH_DATA_DIR", nullptr}, {"XDG_DATA_HOME", (tmp / "xdg").c_str()}, {"HOME", nullptr}});
  auto result = engine::locateDataDir(std::nullopt);
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(result.path, tmp / "xdg/skyreach");
  // The parent is checked, not just the final folder, so a partly created path would be noticed as
  // well.
  EXPECT_FALSE(fs::exists(tmp / "xdg"));
  EXPECT_EQ(engine::locateDataDir(tmp / "a/b").path, tmp / "a/b");
  EXPECT_FALSE(fs::exists(tmp / "a"));
  // XDG_DATA_HOME is still set here, so this refusal shows that an empty folder given by the
  // caller does not fall through to the next source.
  EXPECT_FALSE(engine::locateDataDir(std::string()).ok());
}

TEST(DataDirLock, OneHolderAtATimeAndTheOthersLearnItsProcessId) {
  TempDir tmp;
  const std::string dir = tmp / "data";
  fs::create_directory(dir);
  EXPECT_EQ(engine::DataDirLock::holder(dir), std::nullopt);
  EXPECT_TRUE(fs::is_empty(dir)) << "asking creates nothing";
  {
    auto first = engine::DataDirLock::acquire(dir);
    ASSERT_TRUE(first.held()) << first.error();
    EXPECT_EQ(engine::DataDirLock::holder(dir), ::getpid());

    auto second = engine::DataDirLock::acquire(dir);  // a second opening conflicts even in one process
    EXPECT_FALSE(second.held());
    EXPECT_TRUE(second.inUse());
    // The full text is pinned because it tells the player which process to quit and which option
    // avoids the conflict.
    EXPECT_EQ(second.error(), "the data folder " + dir + " is in use by process " + std::to_string(::getpid()) +
                                  " (a game is running there); quit it, or give another folder with --data-dir");
    // Ownership moves with the object. The emptied first one stays alive until the block ends, and
    // the refusal below shows the lock is still held through the new owner.
    auto moved = std::move(first);
    EXPECT_TRUE(moved.held());
    EXPECT_FALSE(engine::DataDirLock::acquire(dir).held());
  }
  EXPECT_EQ(engine::DataDirLock::holder(dir), std::nullopt) << "released with its holder";
  EXPECT_TRUE(engine::DataDirLock::acquire(dir).held());
}

TEST(DataDirLock, AKilledHolderLeavesNoStaleLock) {
  TempDir tmp;
  const std::string dir = tmp / "data";
  fs::create_directory(dir);
  // The child reports over this pipe once it has tried to take the lock. Without it the parent
  // could ask for the holder before the child had got that far.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // From here on only the child runs. It leaves through _exit, so the exit handlers and buffered
    // output inherited from the test program are not run or written a second time.
    auto lock = engine::DataDirLock::acquire(dir);
    char ok = lock.held() ? 1 : 0;
    if (::write(ready[1], &ok, 1) != 1) _exit(3);
    ::pause();  // killed here
    _exit(0);
  }
  char ok = 0;
  // Blocks until the child has written its one byte: 1 if it holds the lock, 0 if not.
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(engine::DataDirLock::holder(dir), pid);
  auto refused = engine::DataDirLock::acquire(dir);
  EXPECT_TRUE(refused.inUse());
  EXPECT_NE(refused.error().find("in use by process " + std::to_string(pid)), std::string::npos) << refused.error();
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  // Checked only after waitpid, since kill merely sends the signal and the child could still
  // exist, lock included, for a moment afterwards.
  EXPECT_EQ(engine::DataDirLock::holder(dir), std::nullopt);
  EXPECT_TRUE(engine::DataDirLock::acquire(dir).held());
}

#pragma once
// The data folder: where the saved preferences (and other per-user files)
// live. Resolved once at start-up; a folder that cannot be created or
// written is reported there, with a message a person can act on.
#include <optional>
#include <string>
#include <utility>

namespace engine {

struct DataDirResult {
  std::string path;      // the folder, when ok()
  std::string error;     // one line naming the folder and the cause, when !ok()
  bool writable = true;  // false: a read-only folder or mount (or one that cannot be made): play without saving
  std::string note;      // why it is not writable, one line
  bool ok() const { return error.empty(); }
};

// The folder, first found of: `override` (the executable's --data-dir),
// $SKYREACH_DATA_DIR, $XDG_DATA_HOME/skyreach (absolute values only, as XDG
// asks), $HOME/.local/share/skyreach. Creates it with its parents and checks
// that a file can be created in it. Any thread; touches the file system.
// An environment variable's value; unset and empty read the same (none).
std::optional<std::string> nonEmptyEnv(const char* name);

DataDirResult resolveDataDir(std::optional<std::string> override);

// The same folder, found the same way, but neither created nor checked:
// for commands that only read (a missing folder simply holds nothing yet).
DataDirResult locateDataDir(std::optional<std::string> override);

// The saved preferences' file inside `dataDir`: "<dataDir>/prefs.sqlite3".
std::string prefsFilePath(const std::string& dataDir);

// One running game per data folder. The game, the bot and a script replay
// hold an exclusive lock on the folder itself (flock: it needs no write, so
// a read-only folder or mount is held too) and, where the folder can be
// written, on "<dataDir>/skyreach.lock", which names the holder's process
// id. The system releases both when the process ends, however it ends (a
// crash leaves no stale lock). The `prefs` and `events` commands do not
// take them; they may ask who holds the folder.
class DataDirLock {
 public:
  DataDirLock() = default;
  ~DataDirLock();  // releases the lock
  DataDirLock(DataDirLock&& other) noexcept;
  DataDirLock& operator=(DataDirLock&& other) noexcept;
  DataDirLock(const DataDirLock&) = delete;
  DataDirLock& operator=(const DataDirLock&) = delete;

  // Takes the lock, or says why not: inUse() when another process holds it.
  static DataDirLock acquire(const std::string& dataDir);
  // The process holding the lock on `dataDir` now (0 when its id could not
  // be read), or none when no one does. Takes nothing, creates nothing.
  static std::optional<long> holder(const std::string& dataDir);

  bool held() const { return dirFd_ >= 0; }
  bool inUse() const { return inUse_; }
  const std::string& error() const { return error_; }  // one line, when !held()

 private:
  int fd_ = -1;     // the lock file (-1 where it cannot be written)
  int dirFd_ = -1;  // the folder: the lock that needs no write
  bool inUse_ = false;
  std::string error_;
};

// "<dataDir>/skyreach.lock".
std::string lockFilePath(const std::string& dataDir);

}  // namespace engine

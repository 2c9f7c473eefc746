#include "engine/data_dir.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace engine {
namespace fs = std::filesystem;

namespace {

DataDirResult failure(std::string text) {
  DataDirResult r;
  r.error = std::move(text);
  return r;
}

DataDirResult at(std::string path) {
  DataDirResult r;
  r.path = std::move(path);
  return r;
}

// Creates the folder (with parents) and proves it writable by creating and
// removing a file in it: access(W_OK) answers for the real uid only and says
// nothing of read-only mounts.
bool isReadOnlyCause(int err) { return err == EACCES || err == EPERM || err == EROFS; }

DataDirResult readOnly(const std::string& dir, const std::string& why) {
  DataDirResult r = at(dir);
  r.writable = false;
  r.note = why;
  return r;
}

DataDirResult prepare(const std::string& dir) {
  std::error_code ec;
  auto notAFolder = [&] { return failure("cannot create data folder " + dir + ": it exists and is not a folder"); };
  if (fs::exists(dir, ec) && !fs::is_directory(dir, ec)) return notAFolder();
  fs::create_directories(dir, ec);
  if (ec && isReadOnlyCause(ec.value()))
    return readOnly(dir, "the data folder " + dir + " cannot be created: " + ec.message());
  if (ec) return failure("cannot create data folder " + dir + ": " + ec.message());
  if (!fs::is_directory(dir, ec)) return notAFolder();

  std::string probe = (fs::path(dir) / ".write-test-XXXXXX").string();
  int fd = ::mkstemp(probe.data());
  if (fd < 0 && isReadOnlyCause(errno))
    return readOnly(dir, "the data folder " + dir + " cannot be written: " + std::strerror(errno));
  if (fd < 0) return failure("cannot write to data folder " + dir + ": " + std::strerror(errno));
  ::close(fd);
  ::unlink(probe.c_str());
  return at(dir);
}

// The folder the sources name, first found wins; nothing touched.
DataDirResult locate(std::optional<std::string> override) {
  if (override) {
    if (override->empty()) return failure("the data folder given on the command line is empty");
    return at(*override);
  }
  if (auto dir = nonEmptyEnv("SKYREACH_DATA_DIR")) return at(*dir);
  // XDG: a relative XDG_DATA_HOME is invalid and must be ignored.
  if (auto xdg = nonEmptyEnv("XDG_DATA_HOME"); xdg && fs::path(*xdg).is_absolute())
    return at((fs::path(*xdg) / "skyreach").string());
  if (auto home = nonEmptyEnv("HOME")) return at((fs::path(*home) / ".local" / "share" / "skyreach").string());
  return failure("cannot find a data folder: HOME is not set (give one with --data-dir)");
}

// The whole file as a process id; 0 when it holds none (yet).
long pidIn(int fd) {
  char buf[32] = {};
  ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
  if (n <= 0) return 0;
  char* end = nullptr;
  long pid = std::strtol(buf, &end, 10);
  return end != buf && pid > 0 ? pid : 0;
}

// An OFD lock covers the whole file, belongs to the open file (not the
// process, so two openings in one process conflict too), and F_OFD_GETLK
// can ask about it without taking anything.
struct flock wholeFile(short type) {
  struct flock l {};
  l.l_type = type;
  l.l_whence = SEEK_SET;
  l.l_start = 0;
  l.l_len = 0;
  return l;
}

// The holder writes its id just after it takes the lock, so a run refused in
// that moment reads nothing yet, or the id of a holder that has since died: it
// waits a little for a living id.
long holderPid(int fd) {
  for (int tries = 0; tries < 50; ++tries) {
    const long pid = pidIn(fd);
    if (pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)) return pid;
    ::usleep(5000);
  }
  return 0;
}

std::string inUseMessage(const std::string& dir, long pid) {
  return "the data folder " + dir + " is in use by " +
         (pid > 0 ? "process " + std::to_string(pid) : std::string("another process")) +
         " (a game is running there); quit it, or give another folder with --data-dir";
}

}  // namespace

std::optional<std::string> nonEmptyEnv(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return std::nullopt;
  return std::string(v);
}

DataDirResult resolveDataDir(std::optional<std::string> override) {
  auto found = locate(std::move(override));
  return found.ok() ? prepare(found.path) : found;
}

DataDirResult locateDataDir(std::optional<std::string> override) { return locate(std::move(override)); }

std::string lockFilePath(const std::string& dataDir) { return (fs::path(dataDir) / "skyreach.lock").string(); }

DataDirLock::~DataDirLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the only descriptor releases the lock
  if (dirFd_ >= 0) ::close(dirFd_);
}

DataDirLock::DataDirLock(DataDirLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      dirFd_(std::exchange(other.dirFd_, -1)),
      inUse_(other.inUse_),
      error_(std::move(other.error_)) {}

DataDirLock& DataDirLock::operator=(DataDirLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    if (dirFd_ >= 0) ::close(dirFd_);
    fd_ = std::exchange(other.fd_, -1);
    dirFd_ = std::exchange(other.dirFd_, -1);
    inUse_ = other.inUse_;
    error_ = std::move(other.error_);
  }
  return *this;
}

DataDirLock DataDirLock::acquire(const std::string& dataDir) {
  DataDirLock lock;
  const std::string file = lockFilePath(dataDir);
  // The folder itself: a lock that needs no write (read-only folder or mount).
  const int dirFd = ::open(dataDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) {
    lock.error_ = "cannot lock the data folder " + dataDir + ": " + std::strerror(errno);
    return lock;
  }
  if (::flock(dirFd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(dirFd);
    if (err == EWOULDBLOCK) {
      lock.inUse_ = true;
      // The holder takes the folder's lock first and creates the lock file just
      // after: on a new folder it may not be there yet.
      int fd = -1;
      for (int tries = 0; tries < 50 && fd < 0; ++tries) {
        fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0 && errno != ENOENT) break;
        if (fd < 0) ::usleep(5000);
      }
      lock.error_ = inUseMessage(dataDir, fd >= 0 ? holderPid(fd) : 0);
      if (fd >= 0) ::close(fd);
    } else {
      lock.error_ = "cannot lock the data folder " + dataDir + ": " + std::strerror(err);
    }
    return lock;
  }
  // The lock file too, where it can be written: it names the holder, and it
  // is what earlier builds lock.
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    const int err = errno;
    if (err != EACCES && err != EPERM && err != EROFS) {
      lock.error_ = "cannot lock the data folder " + dataDir + ": " + file + ": " + std::strerror(err);
      ::close(dirFd);
      return lock;
    }
    // A read-only folder, mount or lock file: the folder's lock is enough,
    // unless an earlier build holds the file.
    const int ro = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct flock l = wholeFile(F_WRLCK);
    const bool heldByOther = ro >= 0 && ::fcntl(ro, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK;
    if (heldByOther) {
      lock.inUse_ = true;
      lock.error_ = inUseMessage(dataDir, holderPid(ro));
      ::close(ro);
      ::close(dirFd);
      return lock;
    }
    if (ro >= 0) ::close(ro);
    lock.dirFd_ = dirFd;
    return lock;
  }
  struct flock l = wholeFile(F_WRLCK);
  if (::fcntl(fd, F_OFD_SETLK, &l) != 0) {
    int err = errno;
    if (err == EAGAIN || err == EACCES) {
      lock.inUse_ = true;
      lock.error_ = inUseMessage(dataDir, holderPid(fd));
    } else {
      lock.error_ = "cannot lock the data folder " + dataDir + ": " + file + ": " + std::strerror(err);
    }
    ::close(fd);
    ::close(dirFd);
    return lock;
  }
  // Ours now: say who holds it, for the next one that asks.
  // Written over the old id, then cut to length: a reader never sees an empty file.
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size()) ||
      ::ftruncate(fd, static_cast<off_t>(pid.size())) != 0) {
    // The lock holds all the same; only the id in the message is lost.
  }
  lock.fd_ = fd;
  lock.dirFd_ = dirFd;
  return lock;
}

std::optional<long> DataDirLock::holder(const std::string& dataDir) {
  int fd = ::open(lockFilePath(dataDir).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;  // no game ever ran here (or it cannot be read)
  struct flock l = wholeFile(F_WRLCK);
  std::optional<long> pid;
  if (::fcntl(fd, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK) pid = pidIn(fd);
  ::close(fd);
  return pid;
}

std::string prefsFilePath(const std::string& dataDir) { return (fs::path(dataDir) / "prefs.sqlite3").string(); }

}  // namespace engine

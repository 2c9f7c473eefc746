/*
 * Models a disk that can refuse a call or lose power, for the files directly inside one folder,
 * while the real calls still do the work. Each file has a durable image and a list of pending
 * changes, and names are tracked the same way: a sync of the file or of the folder makes them
 * durable. One counter picks the call that fails, another the change at which power goes. From
 * then on writes, syncs, renames and removals report success and change nothing, until
 * restoreAfterPowerCut rebuilds the real files from what could have survived.
 */
#include "fault_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace testing_files {

namespace fs = std::filesystem;

namespace {

// Gives each file one key, so "d/./a" and "d/x/../a" meet in the maps. It works on the text alone,
// so the file need not exist.
std::string normal(const std::string& path) {
  std::error_code ec;
  return fs::absolute(path, ec).lexically_normal().string();
}

std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

constexpr int kGone = -2;  // a file made after the cut: nothing of it is kept

// For a truncation the offset is the new length. Otherwise the bytes overwrite in place: "xy" at
// offset 5 of "abc" gives 7 bytes, with zeros at 3 and 4.
void apply(std::string& image, long offset, const std::string& bytes, bool truncate) {
  if (truncate) {
    image.resize(static_cast<size_t>(offset));
    return;
  }
  const size_t end = static_cast<size_t>(offset) + bytes.size();
  if (image.size() < end) image.resize(end);  // a gap stays zero bytes, as a hole reads
  image.replace(static_cast<size_t>(offset), bytes.size(), bytes);
}

}  // namespace

FaultyFiles::FaultyFiles(std::string folder) : folder_(normal(folder)) { platform::FileCalls::install(this); }

void FaultyFiles::learn(const std::string& name) {
  // First sight of a file made before: what is on the disk now is durable.
  std::error_code ec;
  // A known file is left alone, since reading it again would pass unsynced bytes off as durable.
  if (live_.count(name) || !fs::is_regular_file(name, ec)) return;
  inodes_.push_back({contentOf(name), {}});
  live_[name] = durableNames_[name] = static_cast<int>(inodes_.size()) - 1;
}

FaultyFiles::~FaultyFiles() { platform::FileCalls::install(nullptr); }

// Covers the folder itself and its direct children. Anything deeper goes to the real calls.
bool FaultyFiles::ours(const std::string& path) const {
  const std::string p = normal(path);
  return p == folder_ || fs::path(p).parent_path().string() == folder_;
}

// Counts from 1, so failCall = 3 refuses the third call and no other, and 0 refuses none.
bool FaultyFiles::failsNow() {
  const int n = ++calls;
  if (failCall > 0 && n == failCall) {
    ++refused;
    errno = EIO;
    return true;
  }
  return false;
}

// Each question uses up one step, so an operation may ask only once. With powerCutAfter = 3 two
// changes pass and the third is already lost.
bool FaultyFiles::powerGone() {
  if (cut) return true;
  if (powerCutAfter <= 0) return false;
  if (--powerCutAfter == 0) {
    cut = true;
    if (onPowerCut) onPowerCut();
  }
  return cut;
}

// The new file starts with no durable content, and its name is only live until the folder is
// synced.
void FaultyFiles::bindNew(const std::string& name, int fd) {
  inodes_.push_back({});
  const int inode = static_cast<int>(inodes_.size()) - 1;
  live_[name] = inode;
  nameChanges_.push_back({"", name, inode});
  fds_[fd] = {inode};
}

int FaultyFiles::open(const char* path, int flags, mode_t mode) {
  if (!ours(path)) return FileCalls::open(path, flags, mode);
  std::lock_guard g(lock_);
  if (failsNow()) return -1;
  const std::string name = normal(path);
  // This must come before the real open, because O_TRUNC would wipe the old content before it was
  // recorded as durable.
  if (!(flags & O_DIRECTORY)) learn(name);
  const bool exists = live_.count(name) > 0;
  const bool changes = (flags & O_CREAT && !exists) || (flags & O_TRUNC);
  // The power is asked about only when the open would change something, so plain opens do not use
  // up the countdown.
  if (changes && powerGone()) flags &= ~(O_CREAT | O_TRUNC);  // the machine is off
  const int fd = FileCalls::open(path, flags, mode);
  if (fd < 0) return fd;
  if (flags & O_DIRECTORY) {
    // The -1 marks a folder, which tells fsync to settle names instead of content.
    fds_[fd] = {-1};
  } else if (!exists && (flags & O_CREAT)) {
    bindNew(name, fd);
  } else if (exists) {
    fds_[fd] = {live_[name]};
    if (flags & O_TRUNC) inodes_[live_[name]].pending.push_back({true, 0, {}});
  }
  return fd;
}

int FaultyFiles::makeTemp(char* nameTemplate, int flags) {
  if (!ours(nameTemplate)) return FileCalls::makeTemp(nameTemplate, flags);
  std::lock_guard g(lock_);
  if (failsNow()) return -1;
  const int fd = FileCalls::makeTemp(nameTemplate, flags);
  if (fd < 0) return fd;
  if (powerGone()) {  // the machine is off: the name never reached the disk
    ::unlink(nameTemplate);
    fds_[fd] = {kGone};
  } else {
    bindNew(normal(nameTemplate), fd);
  }
  return fd;
}

ssize_t FaultyFiles::write(int fd, const void* bytes, size_t size) {
  std::lock_guard g(lock_);
  auto it = fds_.find(fd);
  if (it == fds_.end()) return FileCalls::write(fd, bytes, size);
  if (failsNow()) return -1;
  if (powerGone()) return static_cast<ssize_t>(size);
  const ssize_t n = FileCalls::write(fd, bytes, size);
  if (n > 0 && it->second.inode >= 0) {
    // The position after the write, less the bytes written, is where they began. This also holds
    // for O_APPEND, where the kernel chooses the place.
    const long end = static_cast<long>(::lseek(fd, 0, SEEK_CUR));
    inodes_[it->second.inode].pending.push_back(
        {false, end - n, std::string(static_cast<const char*>(bytes), static_cast<size_t>(n))});
  }
  return n;
}

int FaultyFiles::fsync(int fd) {
  std::lock_guard g(lock_);
  auto it = fds_.find(fd);
  if (it == fds_.end()) return FileCalls::fsync(fd);
  if (failsNow()) return -1;
  if (powerGone()) return 0;
  if (it->second.inode < 0) {  // the folder: its names as they are now
    durableNames_ = live_;
    nameChanges_.clear();
  } else {
    Inode& node = inodes_[it->second.inode];
    // Pending changes are replayed in the order they were made, since later ones may overwrite or
    // cut earlier ones.
    for (auto& op : node.pending) apply(node.durable, op.offset, op.bytes, op.truncate);
    node.pending.clear();
  }
  return 0;  // durability is what this model keeps; the real disk's sync would only cost time
}

int FaultyFiles::fdatasync(int fd) {
  {
    // The inner scope releases the lock before fsync takes it again.
    std::lock_guard g(lock_);
    if (!fds_.count(fd)) return FileCalls::fdatasync(fd);
  }
  return fsync(fd);  // the data and the size: all this model keeps of a file
}

int FaultyFiles::ftruncate(int fd, off_t size) {
  std::lock_guard g(lock_);
  auto it = fds_.find(fd);
  if (it == fds_.end()) return FileCalls::ftruncate(fd, size);
  if (failsNow()) return -1;
  if (powerGone()) return 0;
  const int rc = FileCalls::ftruncate(fd, size);
  if (rc == 0 && it->second.inode >= 0)
    inodes_[it->second.inode].pending.push_back({true, static_cast<long>(size), {}});
  return rc;
}

int FaultyFiles::rename(const char* from, const char* to) {
  if (!ours(from) && !ours(to)) return FileCalls::rename(from, to);
  std::lock_guard g(lock_);
  if (failsNow()) return -1;
  if (powerGone()) return 0;
  const std::string a = normal(from), b = normal(to);
  // Both names are learned before the move, so the replaced file's old content can return if the
  // rename never becomes durable.
  learn(a);
  learn(b);
  const int rc = FileCalls::rename(from, to);
  if (rc == 0 && live_.count(a)) {
    const int inode = live_[a];
    live_.erase(a);
    live_[b] = inode;
    nameChanges_.push_back({a, b, inode});
  }
  return rc;
}

int FaultyFiles::unlink(const char* path) {
  if (!ours(path)) return FileCalls::unlink(path);
  std::lock_guard g(lock_);
  if (failsNow()) return -1;
  if (powerGone()) return 0;
  const std::string name = normal(path);
  learn(name);
  const int rc = FileCalls::unlink(path);
  if (rc == 0 && live_.count(name)) {
    nameChanges_.push_back({name, "", live_[name]});
    live_.erase(name);
  }
  return rc;
}

int FaultyFiles::close(int fd) {
  std::lock_guard g(lock_);
  auto it = fds_.find(fd);
  if (it == fds_.end()) return FileCalls::close(fd);
  // The entry goes first, even if the close then fails, because the system may hand out the same
  // number for another file.
  fds_.erase(it);
  if (failsNow()) {
    FileCalls::close(fd);  // the descriptor is gone either way, as close(2) leaves it
    errno = EIO;
    return -1;
  }
  return FileCalls::close(fd);
}

void FaultyFiles::restoreAfterPowerCut(std::mt19937& rng, bool keepSome) {
  std::lock_guard g(lock_);
  std::map<std::string, int> names = durableNames_;
  if (keepSome) {
    // Name changes survive as an unbroken run from the oldest: of three, the first 0, 1, 2 or 3
    // are kept.
    const size_t kept = nameChanges_.empty() ? 0 : rng() % (nameChanges_.size() + 1);
    for (size_t i = 0; i < kept; ++i) {
      const NameChange& c = nameChanges_[i];
      if (!c.from.empty()) names.erase(c.from);
      if (!c.to.empty()) names[c.to] = c.inode;
    }
  }
  // Only the files this disk saw: the others are some other layer's.
  std::error_code ec;
  for (auto* seen : {&live_, &durableNames_})
    for (auto& [name, inode] : *seen)
      if (!names.count(name)) fs::remove(name, ec);
  for (auto& [name, inode] : names) {
    Inode& node = inodes_[inode];
    std::string image = node.durable;
    if (keepSome) {
      // Picks the newest pending change that survives. Those before it are each kept or dropped by
      // chance, so of three writes the third may reach the disk without the second, as unsynced
      // data can.
      int last = -1;
      for (size_t i = 0; i < node.pending.size(); ++i)
        if (rng() & 1) last = static_cast<int>(i);
      for (int i = 0; i <= last; ++i) {
        const Op& op = node.pending[i];
        if (i < last && !(rng() & 1)) continue;
        std::string bytes = op.bytes;
        if (i == last && !op.truncate && rng() % 3 == 0) bytes.resize(rng() % (bytes.size() + 1));  // torn
        apply(image, op.offset, bytes, op.truncate);
      }
    }
    // What survived is now the durable state, and the real file is rewritten to match it.
    node.durable = image;
    node.pending.clear();
    std::ofstream(name, std::ios::binary | std::ios::trunc) << image;
  }
  durableNames_ = live_ = names;
  nameChanges_.clear();
  cut = false;
  powerCutAfter = 0;
}

}  // namespace testing_files

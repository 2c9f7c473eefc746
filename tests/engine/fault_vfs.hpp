#pragma once
// An SQLite VFS that behaves as a troubled disk: it passes everything to the
// system's default VFS, but once `bytesLeft` bytes have been written every
// further write fails as ENOSPC does (SQLITE_FULL); with `shmFails` set,
// creating or growing the shared-memory index fails as it does on a full
// tmpfs (SQLITE_IOERR_SHMSIZE); with `lockedByOther` set, every file lock is
// refused as if another process held it (SQLITE_BUSY), and the busy
// handler's sleeps take no time, so its timeout runs out at once. Installed
// as the default VFS for its lifetime, so code under test needs no change.
// One at a time.
#include <sqlite3.h>

#include <atomic>
#include <cstdint>

namespace testing_vfs {

class FaultyDisk {
 public:
  FaultyDisk();   // installs itself as the default VFS: nothing fails yet
  ~FaultyDisk();  // puts the system's default back
  FaultyDisk(const FaultyDisk&) = delete;
  FaultyDisk& operator=(const FaultyDisk&) = delete;

  void fill() { bytesLeft = 0; }    // the disk is full from now on
  void makeRoom() { bytesLeft = -1; shmFails = false; }  // no limit any more
  int writesRefused() const { return refused; }

  std::atomic<int64_t> bytesLeft{-1};  // < 0: unlimited
  std::atomic<bool> shmFails{false};
  std::atomic<bool> lockedByOther{false};
  std::atomic<int> refused{0};
};

}  // namespace testing_vfs

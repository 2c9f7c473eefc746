#pragma once
// An SQLite VFS that behaves as a troubled disk: it passes everything to the
// system's default VFS, but once `bytesLeft` bytes have been written every
// further write fails as ENOSPC does (SQLITE_FULL); with `failCall` set to
// N > 0, the N-th I/O call (read, write, sync, truncate, size) from then on
// fails as an I/O error does, once; with `shmFails` set,
// creating or growing the shared-memory index fails as it does on a full
// tmpfs (SQLITE_IOERR_SHMSIZE); with `lockedByOther` set, every file lock is
// refused as if another process held it (SQLITE_BUSY), and the busy
// handler's sleeps take no time, so its timeout runs out at once. Installed
// as the default VFS for its lifetime, so code under test needs no change.
// One at a time.
//
// Power loss: with `powerCutAfter` set to N > 0, the disk keeps, per file,
// what the last sync made durable and the writes (and truncations) since;
// after N more writes and syncs the power is cut: from then on nothing
// reaches the disk (calls still succeed, as the dying process sees it).
// restoreAfterPowerCut() then leaves each file as the disk would after the
// cut: what was synced, plus (with `keepSome`) a random subset of the
// unsynced writes, in their order; the shared-memory index is dropped.
// `onPowerCut`, when set, runs at the moment of the cut: a test running the
// session in a child process restores the files there and ends the child at
// once, so nothing after the cut (a rename, a raw fsync) happens either.
#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace testing_vfs {

class FaultyDisk {
 public:
  FaultyDisk();   // installs itself as the default VFS: nothing fails yet
  ~FaultyDisk();  // puts the system's default back
  FaultyDisk(const FaultyDisk&) = delete;
  FaultyDisk& operator=(const FaultyDisk&) = delete;

  void fill() { bytesLeft = 0; }  // the disk is full from now on
  void makeRoom() {
    bytesLeft = -1;
    shmFails = false;
  }  // no limit any more
  int writesRefused() const { return refused; }

  bool powerIsCut() const { return cut; }
  void restoreAfterPowerCut(std::mt19937& rng, bool keepSome);
  int ioCalls() const { return calls; }  // I/O calls counted so far (for failCall)

  std::atomic<int64_t> bytesLeft{-1};  // < 0: unlimited
  std::atomic<int> failCall{0};        // > 0: the N-th I/O call from now fails once
  std::atomic<int> powerCutAfter{0};   // > 0: the power goes after this many more writes and syncs
  std::atomic<int> calls{0};
  std::atomic<bool> cut{false};

  // Power-loss bookkeeping, per file name.
  struct Op {
    bool truncate = false;
    int64_t offset = 0;  // or the new size
    std::string bytes;
  };
  struct Track {
    std::string durable;  // the file as the last sync left it on the disk
    std::vector<Op> pending;
  };
  std::map<std::string, Track> files;
  std::function<void()> onPowerCut;
  std::atomic<bool> shmFails{false};
  std::atomic<bool> lockedByOther{false};
  std::atomic<int> refused{0};
};

}  // namespace testing_vfs

/*
 * Puts a layer between SQLite and the real default VFS that passes calls on but can make chosen
 * ones fail, run out of space, find the database locked or lose power. Constructing a FaultyDisk
 * registers the layer as the default, so later opens that name no VFS go through xOpen, which
 * wraps the real file and installs the method table. The wrappers then consult the single active
 * FaultyDisk before forwarding. For power cuts, writes wait as pending operations until a sync
 * folds them into a durable image, and restoreAfterPowerCut writes the files back from those.
 */
#include "fault_vfs.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace testing_vfs {
namespace {

// Null means no faults: the wrappers then simply forward.
FaultyDisk* active = nullptr;
sqlite3_vfs* real = nullptr;
sqlite3_vfs vfs{};
// Set by an injected failure and handed out once by xGetLastError.
int lastInjectedErrno = 0;

// SQLite allocates this as raw bytes and sees only the base, so the base must come first for the
// casts to work. No constructor runs, which is why the name is a plain pointer, set in xOpen and
// deleted in xClose.
struct File {
  sqlite3_file base;
  sqlite3_file* inner;
  std::string* name;  // for power-loss bookkeeping (owned here)
};

sqlite3_file* inner(sqlite3_file* f) { return reinterpret_cast<File*>(f)->inner; }

// One I/O call: true when it is the one that must fail.
bool failsNow() {
  if (!active) return false;
  // Calls are numbered from 1 and counted even when no failure is set. With failCall at 3 the
  // third call fails and the fourth goes through again; zero or less turns this off.
  const int n = ++active->calls;
  const int at = active->failCall.load();
  if (at > 0 && n == at) {
    lastInjectedErrno = EIO;
    ++active->refused;
    return true;
  }
  return false;
}

// A write or sync that reaches the disk counts down to the power cut.
bool powerGone() {
  if (!active || active->cut) return active && active->cut;
  // With powerCutAfter at 2 the first write lowers it to 1 and goes through; the second brings it
  // to 0, sets cut and is itself lost. Later calls return at the top, so the callback runs once
  // per cut.
  int left = active->powerCutAfter.load();
  if (left <= 0) return false;
  if (--active->powerCutAfter == 0) {
    active->cut = true;
    if (active->onPowerCut) active->onPowerCut();
  }
  return active->cut;
}

// Gives null for a file that was opened without power-cut tracking or whose entry xDelete has
// since removed, so callers must test the result.
FaultyDisk::Track* track(sqlite3_file* f) {
  auto* name = reinterpret_cast<File*>(f)->name;
  if (!active || !name) return nullptr;
  auto it = active->files.find(*name);
  return it == active->files.end() ? nullptr : &it->second;
}

void applyOp(std::string& image, const FaultyDisk::Op& op) {
  if (op.truncate) {
    image.resize(static_cast<size_t>(op.offset));
    return;
  }
  // A write past the end fills the gap with zero bytes, as a file would: 4 bytes at offset 20 of a
  // 10-byte image make it 24 long, with bytes 10 to 19 zero.
  const size_t end = static_cast<size_t>(op.offset) + op.bytes.size();
  if (image.size() < end) image.resize(end);
  image.replace(static_cast<size_t>(op.offset), op.bytes.size(), op.bytes);
}

// The real file is closed first and its result returned. Clearing pMethods marks the handle as
// closed to SQLite.
int xClose(sqlite3_file* f) {
  int rc = inner(f)->pMethods->xClose(inner(f));
  delete reinterpret_cast<File*>(f)->name;
  reinterpret_cast<File*>(f)->name = nullptr;
  f->pMethods = nullptr;
  return rc;
}
int xRead(sqlite3_file* f, void* buf, int amt, sqlite3_int64 off) {
  if (failsNow()) return SQLITE_IOERR_READ;
  return inner(f)->pMethods->xRead(inner(f), buf, amt, off);
}
int xWrite(sqlite3_file* f, const void* buf, int amt, sqlite3_int64 off) {
  if (failsNow()) return SQLITE_IOERR_WRITE;
  if (powerGone()) return SQLITE_OK;  // the machine is off: nothing reaches the disk
  if (auto* t = track(f)) t->pending.push_back({false, off, std::string(static_cast<const char*>(buf), amt)});
  if (active) {
    int64_t left = active->bytesLeft.load();
    // A negative budget means no limit. A write that does not fit stores nothing and drops the
    // budget to zero, so a smaller one after it fails too: with 100 bytes left, a 4096-byte write
    // returns SQLITE_FULL.
    if (left >= 0) {
      if (left < amt) {
        active->bytesLeft = 0;
        ++active->refused;
        lastInjectedErrno = ENOSPC;
        return SQLITE_FULL;
      }
      active->bytesLeft -= amt;
    }
  }
  return inner(f)->pMethods->xWrite(inner(f), buf, amt, off);
}
// Truncation respects a cut that has happened but does not count toward one.
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
  if (failsNow()) return SQLITE_IOERR_TRUNCATE;
  if (active && active->cut) return SQLITE_OK;
  if (auto* t = track(f)) t->pending.push_back({true, size, {}});
  return inner(f)->pMethods->xTruncate(inner(f), size);
}
int xSync(sqlite3_file* f, int flags) {
  if (failsNow()) return SQLITE_IOERR_FSYNC;
  if (powerGone()) return SQLITE_OK;
  if (auto* t = track(f)) {
    // Applied in the order they were issued, because later writes may overlap earlier ones.
    for (auto& op : t->pending) applyOp(t->durable, op);
    t->pending.clear();
  }
  return inner(f)->pMethods->xSync(inner(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
  if (failsNow()) return SQLITE_IOERR_FSTAT;
  return inner(f)->pMethods->xFileSize(inner(f), size);
}
int xLock(sqlite3_file* f, int level) {
  // Refused before the real file is asked, so no actual lock is taken.
  if (active && active->lockedByOther) {
    ++active->refused;
    return SQLITE_BUSY;
  }
  return inner(f)->pMethods->xLock(inner(f), level);
}
int xUnlock(sqlite3_file* f, int level) { return inner(f)->pMethods->xUnlock(inner(f), level); }
int xCheckReservedLock(sqlite3_file* f, int* out) { return inner(f)->pMethods->xCheckReservedLock(inner(f), out); }
int xFileControl(sqlite3_file* f, int op, void* arg) { return inner(f)->pMethods->xFileControl(inner(f), op, arg); }
int xSectorSize(sqlite3_file* f) { return inner(f)->pMethods->xSectorSize(inner(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return inner(f)->pMethods->xDeviceCharacteristics(inner(f)); }
int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  // Fails only when SQLite asks for the shared memory to be extended; mapping what already exists
  // still works.
  if (active && active->shmFails && extend) {
    ++active->refused;
    lastInjectedErrno = ENOSPC;
    *out = nullptr;
    return SQLITE_IOERR_SHMSIZE;
  }
  return inner(f)->pMethods->xShmMap(inner(f), region, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return inner(f)->pMethods->xShmLock(inner(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) { inner(f)->pMethods->xShmBarrier(inner(f)); }
int xShmUnmap(sqlite3_file* f, int deleteFlag) { return inner(f)->pMethods->xShmUnmap(inner(f), deleteFlag); }
int xFetch(sqlite3_file* f, sqlite3_int64 off, int amt, void** out) {
  return inner(f)->pMethods->xFetch(inner(f), off, amt, out);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 off, void* p) { return inner(f)->pMethods->xUnfetch(inner(f), off, p); }

// Version 3 tells SQLite that the shared-memory and fetch entries are present. The order must
// match the sqlite3_io_methods struct.
const sqlite3_io_methods methods = {
    3,
    xClose,
    xRead,
    xWrite,
    xTruncate,
    xSync,
    xFileSize,
    xLock,
    xUnlock,
    xCheckReservedLock,
    xFileControl,
    xSectorSize,
    xDeviceCharacteristics,
    xShmMap,
    xShmLock,
    xShmBarrier,
    xShmUnmap,
    xFetch,
    xUnfetch,
};

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  auto* file = reinterpret_cast<File*>(f);
  // The real VFS's file lives directly behind the wrapper in the same allocation, in the space the
  // constructor adds to szOsFile.
  file->inner = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + sizeof(File));
  file->name = nullptr;
  // Must be null unless the open succeeds, since SQLite calls xClose on any handle whose pMethods
  // is set, even after a failed open.
  f->pMethods = nullptr;
  int rc = real->xOpen(real, name, file->inner, flags, outFlags);
  if (rc == SQLITE_OK && file->inner->pMethods) {
    f->pMethods = &methods;
    // Tracking is decided at open time, so powerCutAfter has to be set before the database is
    // opened. Temporary files without a name are not tracked.
    if (active && active->powerCutAfter > 0 && name) {
      file->name = new std::string(name);
      // First sight of a file: what is on the disk now is durable.
      if (!active->files.count(*file->name)) {
        std::ifstream in(*file->name, std::ios::binary);
        active->files[*file->name].durable.assign(std::istreambuf_iterator<char>(in), {});
      }
    }
  }
  return rc;
}
int xDelete(sqlite3_vfs*, const char* name, int syncDir) {
  if (active && active->cut) return SQLITE_OK;    // the machine is off
  if (active && name) active->files.erase(name);  // a new file by that name starts empty
  return real->xDelete(real, name, syncDir);
}
int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return real->xAccess(real, name, flags, out); }
int xFullPathname(sqlite3_vfs*, const char* name, int n, char* out) { return real->xFullPathname(real, name, n, out); }
void* xDlOpen(sqlite3_vfs*, const char* name) { return real->xDlOpen(real, name); }
void xDlError(sqlite3_vfs*, int n, char* msg) { real->xDlError(real, n, msg); }
void (*xDlSym(sqlite3_vfs*, void* h, const char* sym))(void) { return real->xDlSym(real, h, sym); }
void xDlClose(sqlite3_vfs*, void* h) { real->xDlClose(real, h); }
int xRandomness(sqlite3_vfs*, int n, char* out) { return real->xRandomness(real, n, out); }
int xSleep(sqlite3_vfs*, int us) {
  // Returning at once lets a lock timeout run out without real waiting.
  if (active && active->lockedByOther) return us;  // the busy handler counts the time it asked for
  return real->xSleep(real, us);
}
int xCurrentTime(sqlite3_vfs*, double* t) { return real->xCurrentTime(real, t); }
int xGetLastError(sqlite3_vfs*, int n, char* msg) {
  // The errno a full disk would have left, so that messages name it.
  if (lastInjectedErrno) {
    int err = lastInjectedErrno;
    // Cleared on reading, so a later genuine error is not reported with this old code.
    lastInjectedErrno = 0;
    return err;
  }
  return real->xGetLastError ? real->xGetLastError(real, n, msg) : 0;
}
int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* t) { return real->xCurrentTimeInt64(real, t); }

}  // namespace

FaultyDisk::FaultyDisk() {
  if (active) std::abort();  // one at a time
  sqlite3_initialize();
  // Looked up before registering, or the search for the default would find this layer itself.
  real = sqlite3_vfs_find(nullptr);
  vfs = *real;
  vfs.iVersion = 2;  // no system-call overrides
  // Room for the wrapper plus whatever the real VFS needs for its own file.
  vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
  vfs.zName = "faulty-disk";
  vfs.pNext = nullptr;
  vfs.xOpen = xOpen;
  vfs.xDelete = xDelete;
  vfs.xAccess = xAccess;
  vfs.xFullPathname = xFullPathname;
  vfs.xDlOpen = xDlOpen;
  vfs.xDlError = xDlError;
  vfs.xDlSym = xDlSym;
  vfs.xDlClose = xDlClose;
  vfs.xRandomness = xRandomness;
  vfs.xSleep = xSleep;
  vfs.xCurrentTime = xCurrentTime;
  vfs.xGetLastError = xGetLastError;
  vfs.xCurrentTimeInt64 = xCurrentTimeInt64;
  active = this;
  // The 1 makes it the default, so code under test needs no change to use it.
  sqlite3_vfs_register(&vfs, 1);
}

// Rebuilds each tracked file as a reboot might find it. Synced data always survives; unsynced
// operations are all lost, or with keepSome each is kept or dropped by one random bit, so a later
// write may survive an earlier one that did not.
void FaultyDisk::restoreAfterPowerCut(std::mt19937& rng, bool keepSome) {
  for (auto& [name, t] : files) {
    std::error_code ec;
    if (!std::filesystem::exists(name, ec)) continue;  // renamed away (a copy put in place) before the cut
    std::string image = t.durable;
    if (keepSome)
      for (auto& op : t.pending)
        if (rng() & 1) applyOp(image, op);
    std::ofstream(name, std::ios::binary | std::ios::trunc) << image;
    std::remove((name + "-shm").c_str());  // the index of the WAL, rebuilt from it at the next open
  }
  files.clear();
  cut = false;
  // Ends tracking, so files reopened afterwards behave normally until a new cut is set.
  powerCutAfter = 0;
}

// Clears the shared state as well, so another FaultyDisk can be built and no leftover error code
// reaches it.
FaultyDisk::~FaultyDisk() {
  sqlite3_vfs_unregister(&vfs);
  active = nullptr;
  lastInjectedErrno = 0;
}

}  // namespace testing_vfs

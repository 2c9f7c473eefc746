#pragma once
// A troubled disk under one folder, for the writers behind
// platform::FileCalls (the event log, replaceFileAtomically): installed for
// its lifetime, it passes every call to the system and keeps, per file,
// what the last sync made durable and the writes since, and per folder the
// names as the last folder sync left them and the creates, renames and
// unlinks since. Files outside the folder, and files in it that no call
// here touched, are left alone.
//
// - failCall = N > 0: the N-th call on the folder from then on fails (EIO), once.
// - powerCutAfter = N > 0: after N more writes, syncs, truncations and name
//   changes the power goes: nothing more reaches the disk, though every
//   call still succeeds as the dying process sees it.
// - restoreAfterPowerCut() then leaves the folder as the disk would: the
//   synced names and contents, plus (keepSome) a random part of the rest: a
//   prefix of the name changes (a journal keeps them in order), a random
//   subset of the writes, the last one kept maybe torn short.
// Any thread. One at a time.
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "platform/file_io_calls.hpp"

namespace testing_files {

class FaultyFiles : public platform::FileCalls {
 public:
  explicit FaultyFiles(std::string folder);
  ~FaultyFiles() override;
  FaultyFiles(const FaultyFiles&) = delete;
  FaultyFiles& operator=(const FaultyFiles&) = delete;

  void restoreAfterPowerCut(std::mt19937& rng, bool keepSome);
  bool powerIsCut() const { return cut; }

  std::atomic<int> failCall{0};
  std::atomic<int> powerCutAfter{0};
  std::atomic<int> calls{0};    // calls on the folder so far
  std::atomic<int> refused{0};  // calls failed on purpose
  std::atomic<bool> cut{false};
  std::function<void()> onPowerCut;  // runs (under the lock) at the moment of the cut

  int open(const char* path, int flags, mode_t mode) override;
  int makeTemp(char* nameTemplate, int flags) override;
  ssize_t write(int fd, const void* bytes, size_t size) override;
  int fsync(int fd) override;
  int fdatasync(int fd) override;
  int ftruncate(int fd, off_t size) override;
  int rename(const char* from, const char* to) override;
  int unlink(const char* path) override;
  int close(int fd) override;

 private:
  struct Op {
    bool truncate = false;
    long offset = 0;  // or the new size
    std::string bytes;
  };
  struct Inode {
    std::string durable;
    std::vector<Op> pending;
  };
  struct NameChange {
    std::string from, to;  // from empty: a create; to empty: an unlink
    int inode = -1;
  };
  struct Open {
    int inode = -1;  // -1: the folder itself; -2: a file made after the cut
  };

  bool ours(const std::string& path) const;
  bool failsNow();   // counts one call on the folder
  bool powerGone();  // counts one call that would reach the disk
  void bindNew(const std::string& name, int fd);
  void learn(const std::string& name);

  std::string folder_;
  std::recursive_mutex lock_;
  std::vector<Inode> inodes_;
  std::map<std::string, int> live_, durableNames_;
  std::vector<NameChange> nameChanges_;
  std::map<int, Open> fds_;
};

}  // namespace testing_files

#pragma once
// The system calls the data folder's own writers make (the event log and
// replaceFileAtomically), behind one table, so that a test can stand in for
// the disk: drop what was not synced at a power cut, fail the N-th call.
// The system's calls by default; install() swaps the table for the whole
// process (tests only; install before the writers run, remove after).
#include <sys/types.h>

namespace platform {

class FileCalls {
 public:
  virtual ~FileCalls() = default;
  virtual int open(const char* path, int flags, mode_t mode);
  virtual int makeTemp(char* nameTemplate, int flags);  // mkostemp
  virtual ssize_t write(int fd, const void* bytes, size_t size);
  virtual int fsync(int fd);  // a file or a folder
  virtual int fdatasync(int fd);
  virtual int ftruncate(int fd, off_t size);
  virtual int rename(const char* from, const char* to);
  virtual int unlink(const char* path);
  virtual int close(int fd);

  static FileCalls& current();            // the installed table, else the system's
  static void install(FileCalls* calls);  // nullptr: the system's again
};

}  // namespace platform

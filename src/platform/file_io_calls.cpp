/*
 * Forwards file calls to the operating system unless another table has been installed. current()
 * looks the table up afresh each time, so a swap takes effect at a caller's next lookup.
 */
#include "platform/file_io_calls.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace platform {

namespace {
FileCalls systemCalls;
std::atomic<FileCalls*> installed{nullptr};
}  // namespace

int FileCalls::open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int FileCalls::makeTemp(char* nameTemplate, int flags) { return ::mkostemp(nameTemplate, flags); }
ssize_t FileCalls::write(int fd, const void* bytes, size_t size) { return ::write(fd, bytes, size); }
int FileCalls::fsync(int fd) { return ::fsync(fd); }
int FileCalls::fdatasync(int fd) { return ::fdatasync(fd); }
int FileCalls::ftruncate(int fd, off_t size) { return ::ftruncate(fd, size); }
int FileCalls::rename(const char* from, const char* to) { return std::rename(from, to); }
int FileCalls::unlink(const char* path) { return ::unlink(path); }
int FileCalls::close(int fd) { return ::close(fd); }

FileCalls& FileCalls::current() {
  // Acquire pairs with the release in install(): a thread that sees the new pointer also sees the
  // finished object behind it. Only the pointer is kept, so the caller's table must outlive its
  // use.
  FileCalls* c = installed.load(std::memory_order_acquire);
  return c ? *c : systemCalls;
}

void FileCalls::install(FileCalls* calls) { installed.store(calls, std::memory_order_release); }

}  // namespace platform

/*
 * Opens the path once and makes its checks on the open descriptor, so the file that was checked is
 * the file that is read, even if the name changes meanwhile. The open flags settle links, fstat
 * settles kind and size, and the read loop holds the cap again. Failures come back as one error
 * line, and missing is set for ENOENT alone.
 */
#include "engine/data_dir_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

namespace {

DataFileRead failure(std::string error, bool missing = false) {
  DataFileRead r;
  r.error = std::move(error);
  r.missing = missing;
  return r;
}

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a fifo";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "of an unknown kind";
}

}  // namespace

DataFileRead readDataFile(const std::string& path, size_t maxBytes, Links links) {
  // O_NONBLOCK: opening a fifo must not wait for a writer; it is refused below.
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  // This covers the last part of the path; links among the parent folders are still followed.
  if (links == Links::Refuse) flags |= O_NOFOLLOW;
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT) return failure("cannot open " + path + ": " + std::strerror(err), true);
    if (err == ELOOP && links == Links::Refuse) return failure(path + " is a symbolic link, not a file of ours");
    return failure("cannot open " + path + ": " + std::strerror(err));
  }
  // Closes the descriptor on every return below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return failure("cannot read " + path + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) {
    const char* kind = kindOf(st.st_mode);
    return failure(path + (S_ISDIR(st.st_mode) ? std::string(" is a folder, not a file")
                                               : " is not a regular file (" + std::string(kind) + ")"));
  }
  const auto tooLarge = [&] { return failure(path + " is larger than " + std::to_string(maxBytes) + " bytes"); };
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) return tooLarge();
  std::string bytes;
  bytes.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return failure("cannot read " + path + ": " + std::strerror(errno));
    }
    // With a cap of 100000, a first read of 65536 and a second of 40000 give 105536, so the second
    // is refused before it is appended. A file of exactly maxBytes passes.
    if (bytes.size() + static_cast<size_t>(n) > maxBytes) return tooLarge();  // it grew while read
    bytes.append(buffer, static_cast<size_t>(n));
  }
  DataFileRead r;
  r.bytes = std::move(bytes);
  return r;
}

}  // namespace engine

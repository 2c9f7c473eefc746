#include "platform/file_io.hpp"

#include "engine/data_dir_file.hpp"
#include "engine/log.hpp"
#include "platform/file_io_calls.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace platform {

namespace {

bool failWith(std::string* why, std::string reason) {
  if (why) *why = std::move(reason);
  return false;
}

std::string errnoText(int code) { return std::strerror(code); }

}  // namespace

std::optional<std::string> readTextFile(const std::filesystem::path& file, std::string* why, size_t maxBytes,
                                        engine::Links links) {
  auto read = engine::readDataFile(file.string(), maxBytes, links);
  if (!read.ok()) failWith(why, read.error);
  return std::move(read.bytes);
}

bool replaceFileAtomically(const std::filesystem::path& file, const std::string& text, std::string* why) {
  FileCalls& sys = FileCalls::current();
  std::error_code ec;
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  std::filesystem::create_directories(folder, ec);
  if (ec) return failWith(why, "cannot create " + folder.string() + ": " + ec.message());

  // A name of our own: two processes saving at once each rename a whole file.
  std::string temp = file.string() + std::string(kReplacementTempInfix) + "XXXXXX";
  const int fd = sys.makeTemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return failWith(why, "cannot create a temporary file beside " + file.string() + ": " + errnoText(errno));
  const auto abandon = [&](const std::string& reason) {
    sys.unlink(temp.c_str());  // after the reason was taken: unlink may change errno
    return failWith(why, reason);
  };
  ::fchmod(fd, 0644);  // mkostemp makes it 0600; the file is meant to be read by the person too
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = sys.write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const std::string reason = "cannot write " + temp + ": " + errnoText(errno);
      sys.close(fd);
      return abandon(reason);
    }
    done += static_cast<size_t>(n);
  }
  // Synced before the rename: after a crash the name holds the old text or the whole new one.
  if (sys.fsync(fd) != 0) {
    const std::string reason = "cannot save " + temp + ": " + errnoText(errno);
    sys.close(fd);
    return abandon(reason);
  }
  if (sys.close(fd) != 0) return abandon("cannot save " + temp + ": " + errnoText(errno));
  if (sys.rename(temp.c_str(), file.c_str()) != 0)
    return abandon("cannot replace " + file.string() + ": " + errnoText(errno));
  // The rename itself lives in the folder: sync it so the new name survives a power cut.
  const int dirFd = sys.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (dirFd < 0) return failWith(why, "cannot sync " + folder.string() + ": " + errnoText(errno));
  const bool synced = sys.fsync(dirFd) == 0;
  const int code = errno;
  sys.close(dirFd);
  if (!synced) return failWith(why, "cannot sync " + folder.string() + ": " + errnoText(code));
  return true;
}

bool isReplacementTempName(std::string_view name) {
  const size_t at = name.rfind(kReplacementTempInfix);
  if (at == std::string_view::npos || at == 0) return false;  // a target's name comes first
  const std::string_view suffix = name.substr(at + kReplacementTempInfix.size());
  if (suffix.size() != 6) return false;
  for (char c : suffix)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

int removeAbandonedTempFiles(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  int removed = 0;
  // The iterator does not descend through a symlinked folder (no follow_directory_symlink),
  // and each entry's own type is read without following it.
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // One level down at most: our files lie there (a --data-dir of a big folder stays quick).
    if (it.depth() >= 1) it.disable_recursion_pending();
    if (!isReplacementTempName(it->path().filename().string())) continue;
    std::error_code typeEc;
    if (it->symlink_status(typeEc).type() != fs::file_type::regular || typeEc) continue;
    std::error_code removeEc;
    if (fs::remove(it->path(), removeEc))
      ++removed;
    else if (removeEc)
      engine::log().warning("cannot remove the abandoned temporary file " + it->path().string() + ": " +
                            removeEc.message());
  }
  if (removed)
    engine::log().info("removed " + std::to_string(removed) + " temporary file(s) of replacements that never finished");
  return removed;
}

}  // namespace platform

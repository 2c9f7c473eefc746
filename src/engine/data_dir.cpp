#include "engine/data_dir.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace engine {
namespace fs = std::filesystem;

namespace {

std::optional<std::string> envValue(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return std::nullopt;  // unset and empty mean the same
  return std::string(v);
}

DataDirResult failure(std::string text) { return DataDirResult{{}, std::move(text)}; }

// Creates the folder (with parents) and proves it writable by creating and
// removing a file in it: access(W_OK) answers for the real uid only and says
// nothing of read-only mounts.
DataDirResult prepare(const std::string& dir) {
  std::error_code ec;
  auto notAFolder = [&] { return failure("cannot create data folder " + dir + ": it exists and is not a folder"); };
  if (fs::exists(dir, ec) && !fs::is_directory(dir, ec)) return notAFolder();
  fs::create_directories(dir, ec);
  if (ec) return failure("cannot create data folder " + dir + ": " + ec.message());
  if (!fs::is_directory(dir, ec)) return notAFolder();

  std::string probe = (fs::path(dir) / ".write-test-XXXXXX").string();
  int fd = ::mkstemp(probe.data());
  if (fd < 0) return failure("cannot write to data folder " + dir + ": " + std::strerror(errno));
  ::close(fd);
  ::unlink(probe.c_str());
  return DataDirResult{dir, {}};
}

}  // namespace

DataDirResult resolveDataDir(std::optional<std::string> override) {
  if (override) {
    if (override->empty()) return failure("the data folder given on the command line is empty");
    return prepare(*override);
  }
  if (auto dir = envValue("SKYREACH_DATA_DIR")) return prepare(*dir);
  // XDG: a relative XDG_DATA_HOME is invalid and must be ignored.
  if (auto xdg = envValue("XDG_DATA_HOME"); xdg && fs::path(*xdg).is_absolute())
    return prepare((fs::path(*xdg) / "skyreach").string());
  if (auto home = envValue("HOME")) return prepare((fs::path(*home) / ".local" / "share" / "skyreach").string());
  return failure("cannot find a data folder: HOME is not set (give one with --data-dir)");
}

std::string prefsFilePath(const std::string& dataDir) { return (fs::path(dataDir) / "prefs.sqlite3").string(); }

}  // namespace engine

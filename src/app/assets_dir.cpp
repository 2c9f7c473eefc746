/*
 * Builds an ordered list of candidate folders and takes the first one that contains
 * ads/ad_config.json. The search keeps no state: it reads the disk and the environment, then
 * returns either a path or an error text. The folder for the whole process is one value behind a
 * mutex, filled by the first lookup or by an explicit set, whichever comes first; a later set
 * replaces it for the calls that follow.
 */
#include "app/assets_dir.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <system_error>

namespace app {
namespace fs = std::filesystem;

namespace {

std::optional<std::string> processEnv(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return std::nullopt;  // unset and empty mean the same
  return std::string(v);
}

// With the error_code overload a missing or unreadable folder counts as false instead of throwing,
// so the search goes on to the next place.
bool holdsAssets(const fs::path& dir) {
  std::error_code ec;
  return fs::is_regular_file(dir / "ads" / "ad_config.json", ec);
}

// Works on the text alone, without the disk: /opt/bin/../share becomes /opt/share.
std::string normal(const fs::path& p) { return p.lexically_normal().string(); }

// The build tree: the nearest folder above the executable with a CMakeCache.txt.
std::optional<fs::path> buildTreeOf(const fs::path& exeDir) {
  std::error_code ec;
  fs::path dir = exeDir;
  // Starts at the executable's own folder: for /a/b/c/d/e it looks in that, /a/b/c/d, /a/b/c and
  // /a/b, then gives up.
  for (int up = 0; up < 4 && !dir.empty(); ++up, dir = dir.parent_path()) {
    if (fs::is_regular_file(dir / "CMakeCache.txt", ec)) return dir;
    // The parent of the root is the root itself, so without this the same folder would be checked
    // again.
    if (dir == dir.root_path()) break;
  }
  return std::nullopt;
}

struct Process {
  std::mutex lock;
  std::optional<std::string> dir;
};
Process& process() {
  static Process p;
  return p;
}

}  // namespace

AssetsDirResult findAssetsDir(const std::optional<std::string>& override, const std::string& exePath,
                              const EnvLookup& envIn) {
  const EnvLookup env = envIn ? envIn : EnvLookup(processEnv);
  AssetsDirResult r;
  if (override) {
    if (override->empty()) {
      r.error = "the assets folder given with --assets is empty";
      return r;
    }
    r.tried.push_back(normal(*override));
    if (holdsAssets(*override)) {
      r.path = normal(*override);
      return r;
    }
    r.error = "no game assets in " + r.tried.back() + " (given with --assets; it needs ads/ad_config.json)";
    return r;
  }

  std::vector<fs::path> places;
  if (!exePath.empty()) {
    const fs::path exeDir = fs::path(exePath).parent_path();
    places.push_back(exeDir / ".." / "share" / "skyreach" / "assets");
    if (auto tree = buildTreeOf(exeDir)) places.push_back(*tree / "share" / "skyreach" / "assets");
  }
  // XDG asks to ignore relative values.
  auto xdgHome = env("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME falls through to HOME, just as an unset one does.
  if (xdgHome && fs::path(*xdgHome).is_absolute())
    places.push_back(fs::path(*xdgHome) / "skyreach" / "assets");
  else if (auto home = env("HOME"))
    places.push_back(fs::path(*home) / ".local" / "share" / "skyreach" / "assets");
  std::string dirs = env("XDG_DATA_DIRS").value_or("/usr/local/share:/usr/share");
  std::stringstream list(dirs);
  for (std::string d; std::getline(list, d, ':');)
    if (!d.empty() && fs::path(d).is_absolute()) places.push_back(fs::path(d) / "skyreach" / "assets");

  for (const auto& p : places) {
    r.tried.push_back(normal(p));
    if (holdsAssets(p)) {
      r.path = r.tried.back();
      return r;
    }
  }
  std::string text = "cannot find the game's assets (ads/ad_config.json); tried:";
  for (const auto& t : r.tried) text += "\n  " + t;
  text += "\ngive the folder with --assets DIR";
  r.error = text;
  return r;
}

std::string executablePath() {
  std::error_code ec;
  auto p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

std::string assetsDir() {
  auto& p = process();
  std::lock_guard<std::mutex> hold(p.lock);
  // A failed search stores an empty path, which still counts as set, so later calls do not search
  // again.
  if (!p.dir) {
    auto found = findAssetsDir(std::nullopt, executablePath());
    p.dir = found.path;
  }
  return *p.dir;
}

void setAssetsDir(std::string dir) {
  auto& p = process();
  std::lock_guard<std::mutex> hold(p.lock);
  p.dir = std::move(dir);
}

}  // namespace app

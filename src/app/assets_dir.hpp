#pragma once
// The assets folder (ad unit ids, house ads, pictures): found at run time, so that a
// copied or installed build finds its own.
//
//   findAssetsDir(override, exe, env)  the first folder of the search order that holds
//                                      the assets, or an error naming every place tried
//   assetsDir()                        the process's folder: the one set with
//                                      setAssetsDir, else found once from the running
//                                      executable and the environment ("" when none)
//   setAssetsDir(dir)                  main thread, before the first Runtime
//
// Search order: --assets DIR (alone: a wrong DIR is an error, never a fallback);
// <exe dir>/../share/skyreach/assets (the installed layout); the build tree's
// share/skyreach/assets (the build folder holding CMakeCache.txt, up to four levels
// above the executable); $XDG_DATA_HOME/skyreach/assets (default ~/.local/share);
// each of $XDG_DATA_DIRS/skyreach/assets (default /usr/local/share:/usr/share).
// A folder holds the assets when it has ads/ad_config.json.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct AssetsDirResult {
  std::string path;                // the folder, when ok()
  std::string error;               // names every place tried, when !ok()
  std::vector<std::string> tried;  // in search order
  bool ok() const { return error.empty(); }
};

using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// `exePath` is the running executable's file (empty: skip the places beside it);
// `env` reads an environment variable (default: the process's own). Touches the disk.
AssetsDirResult findAssetsDir(const std::optional<std::string>& override, const std::string& exePath,
                              const EnvLookup& env = {});

// The running executable's file (/proc/self/exe), "" when it cannot be read.
std::string executablePath();

std::string assetsDir();
void setAssetsDir(std::string dir);

}  // namespace app

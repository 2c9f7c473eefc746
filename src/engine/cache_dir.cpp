/*
 * Takes the first usable environment variable, read afresh on each call.
 */
#include "engine/cache_dir.hpp"

#include <cstdlib>
#include <filesystem>

#include "engine/data_dir.hpp"

namespace engine {
namespace fs = std::filesystem;

std::optional<std::string> cacheDir() {
  if (auto dir = nonEmptyEnv("SKYREACH_CACHE_DIR")) return dir;
  // A relative value is skipped in favour of HOME, while the override above is returned as given,
  // even relative.
  if (auto xdg = nonEmptyEnv("XDG_CACHE_HOME"); xdg && fs::path(*xdg).is_absolute())
    return (fs::path(*xdg) / "skyreach").string();
  if (auto home = nonEmptyEnv("HOME")) return (fs::path(*home) / ".cache" / "skyreach").string();
  return std::nullopt;
}

std::optional<std::string> navMeshCacheDir() { return cacheDir(); }

}  // namespace engine

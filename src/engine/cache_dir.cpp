#include "engine/cache_dir.hpp"

#include <cstdlib>
#include <filesystem>

namespace engine {
namespace fs = std::filesystem;

namespace {
std::optional<std::string> envValue(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return std::nullopt;  // unset and empty mean the same
  return std::string(v);
}
}  // namespace

std::optional<std::string> cacheDir() {
  if (auto dir = envValue("SKYREACH_CACHE_DIR")) return dir;
  if (auto xdg = envValue("XDG_CACHE_HOME"); xdg && fs::path(*xdg).is_absolute())
    return (fs::path(*xdg) / "skyreach").string();
  if (auto home = envValue("HOME")) return (fs::path(*home) / ".cache" / "skyreach").string();
  return std::nullopt;
}

std::optional<std::string> navMeshCacheDir() { return cacheDir(); }

}  // namespace engine

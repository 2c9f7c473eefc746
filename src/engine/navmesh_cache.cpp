/*
 * Hands out one shared navigation mesh per terrain and definition. sharedNavMesh hashes both into
 * a key, then tries the meshes in memory, the shipped folder and the cache folder, and builds only
 * when all of them fail. A complete new build is written to the cache folder, and whatever was
 * found on disk or built is kept in memory. A single mutex guards the kept meshes, both folder
 * settings and the counters.
 */
#include "engine/navmesh_cache.hpp"

#include <DetourNavMesh.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <vector>

#include "engine/data_dir_file.hpp"
#include "engine/log.hpp"
#include "engine/navmesh_cache_file.hpp"

namespace engine {
namespace fs = std::filesystem;

namespace {

// Part of the key and so of the file name: raising it makes files written under the old number go
// unfound.
constexpr std::uint32_t kFormat = 1;
constexpr size_t kKeptInMemory = 8;  // three lands and room for tests
// The three lands' files are a few MB; anything far larger is not ours.
constexpr size_t kMaxFileBytes = 256u << 20;

// FNV-1a, 64 bits: stable across runs, compilers and machines.
struct Hash {
  std::uint64_t h = 0xcbf29ce484222325ull;
  void bytes(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) {
      h ^= b[i];
      h *= 0x100000001b3ull;
    }
  }
  template <class T>
  void value(const T& v) {
    // Hashes the raw bytes, so T must have no padding, whose contents are not fixed. Values that
    // compare equal can still differ here, such as 0.0 and -0.0.
    bytes(&v, sizeof v);
  }
};

// Shared ownership lets an entry be dropped while a scene still uses its mesh.
struct Entry {
  std::uint64_t key;
  std::shared_ptr<const NavMesh> mesh;
};

// Hold this lock around any use of the four accessors below, which return references to shared
// state.
std::mutex& cacheMutex() {
  static std::mutex m;
  return m;
}
std::deque<Entry>& memory() {
  static std::deque<Entry> entries;
  return entries;
}
std::optional<std::string>& folderSetting() {
  static std::optional<std::string> folder;
  return folder;
}
std::optional<std::string>& shippedSetting() {
  static std::optional<std::string> folder;
  return folder;
}
NavMeshCacheStats& stats() {
  static NavMeshCacheStats s;
  return s;
}

// Temporary file with a unique name, flushed, renamed over `path`, folder synced.
bool writeAtomically(const std::string& path, const std::vector<unsigned char>& bytes, std::string& why) {
  std::error_code ec;
  const fs::path dir = fs::path(path).parent_path();
  fs::create_directories(dir, ec);
  if (ec) {
    why = "cannot create " + dir.string() + ": " + ec.message();
    return false;
  }
  // mkstemp fills in the X's in place, so tmp then holds the real name. The file sits beside the
  // target because rename cannot cross file systems.
  std::string tmp = path + ".XXXXXX";
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) {
    why = "cannot create a file in " + dir.string() + ": " + std::strerror(errno);
    return false;
  }
  // Builds the message before close and unlink, which may overwrite errno.
  const auto failed = [&](const char* step) {
    why = std::string(step) + " " + tmp + ": " + std::strerror(errno);
    ::close(fd);
    ::unlink(tmp.c_str());
    return false;
  };
  // A write may take only part of the bytes or be interrupted by a signal, so it continues from
  // where it stopped.
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return failed("cannot write");
    done += static_cast<size_t>(n);
  }
  // Flushed before the rename; otherwise a crash could leave the final name on incomplete data.
  if (::fsync(fd) != 0) return failed("cannot flush");
  // Does not go through failed(), which would close the descriptor a second time.
  if (::close(fd) != 0) {
    why = "cannot close " + tmp + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return false;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    why = "cannot rename " + tmp + " to " + path + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return false;
  }
  if (const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY); dfd >= 0) {
    ::fsync(dfd);  // the rename itself survives a crash
    ::close(dfd);
  }
  return true;
}

}  // namespace

std::uint64_t navMeshKey(const Terrain& terrain, const NavMeshDef& def) {
  Hash h;
  h.value(kFormat);
  h.value(static_cast<std::uint32_t>(DT_NAVMESH_VERSION));
  // The dimensions go in beside the heights, so a 2 by 3 and a 3 by 2 grid with the same values
  // get different keys.
  h.value(terrain.columns());
  h.value(terrain.rows());
  h.value(terrain.cellSize());
  h.bytes(terrain.heights().data(), terrain.heights().size() * sizeof(float));
  // Every field that shapes the tiles or the flood; maxThreads does not.
  for (float f :
       {def.cellSize, def.cellHeight, def.agentHeight, def.agentRadius, def.agentMaxClimb, def.walkableSlopeDegrees,
        def.edgeMaxLength, def.edgeMaxError, def.detailSampleDistance, def.detailSampleMaxError})
    h.value(f);
  for (int i : {def.tileSize, def.regionMinSize, def.regionMergeSize}) h.value(i);
  // Hashing the presence itself keeps a default seed apart from an explicit one, even at the same
  // point.
  h.value(def.floodSeed.has_value());
  if (def.floodSeed) {
    h.value(def.floodSeed->x);
    h.value(def.floodSeed->y);
    h.value(def.floodSeed->z);
  }
  return h.h;
}

std::string navMeshCachePath(const std::string& folder, std::uint64_t key) {
  char name[40];
  // Zero-padded to 16 digits, so key 0x2a gives navmesh-000000000000002a.bin; the 28 characters
  // always fit the buffer.
  std::snprintf(name, sizeof name, "navmesh-%016llx.bin", static_cast<unsigned long long>(key));
  return (fs::path(folder) / name).string();
}

void setNavMeshCacheFolder(std::optional<std::string> folder) {
  std::lock_guard lock(cacheMutex());
  folderSetting() = std::move(folder);
}

std::optional<std::string> navMeshCacheFolder() {
  std::lock_guard lock(cacheMutex());
  return folderSetting();
}

void setNavMeshShippedFolder(std::optional<std::string> folder) {
  std::lock_guard lock(cacheMutex());
  shippedSetting() = std::move(folder);
}

std::optional<std::string> navMeshShippedFolder() {
  std::lock_guard lock(cacheMutex());
  return shippedSetting();
}

NavMeshCacheStats navMeshCacheStats() {
  std::lock_guard lock(cacheMutex());
  return stats();
}

// Lets go of the cache's own references only: meshes in use live on, and the next request goes to
// disk or builds.
void clearNavMeshMemory() {
  std::lock_guard lock(cacheMutex());
  memory().clear();
}

std::shared_ptr<const NavMesh> sharedNavMesh(const Terrain& terrain, const NavMeshDef& def) {
  const std::uint64_t key = navMeshKey(terrain, def);
  // One lock for the whole look-up: two scenes asking at once build once.
  std::lock_guard lock(cacheMutex());
  // A hit does not move its entry, so eviction below follows the order of insertion, not of use.
  auto& kept = memory();
  for (auto& e : kept)
    if (e.key == key) {
      ++stats().memoryHits;
      return e.mesh;
    }
  // A file of this key in `dir`, read as untrusted: a regular file (no fifo,
  // device or folder), of a bounded size, checked through before Detour sees it;
  // a refused one is named on the log. Links are refused where the file is ours
  // to write (the cache), followed where it is installed (the shipped folder).
  const auto load = [&](const std::string& dir, Links links, const char* what,
                        const char* then) -> std::shared_ptr<const NavMesh> {
    const std::string file = navMeshCachePath(dir, key);
    auto read = readDataFile(file, kMaxFileBytes, links);
    // A missing file is the normal first-run case, so it is neither counted as rejected nor
    // logged.
    if (read.missing) return nullptr;
    std::string why;
    if (read.ok()) {
      auto loaded = detail::loadNavMeshFile(*read.bytes, terrain, def, key);
      if (loaded.mesh) return std::move(loaded.mesh);
      why = file + " " + loaded.why;
    } else {
      why = read.error;
    }
    ++stats().diskRejected;
    log().warning(std::string(what) + " " + why + "; " + then);
    return nullptr;
  };
  // Reads the setting directly because the mutex is already held; navMeshCacheFolder() would lock
  // it again and deadlock.
  const auto folder = folderSetting();
  const std::string path = folder ? navMeshCachePath(*folder, key) : std::string();
  std::shared_ptr<const NavMesh> mesh;
  if (const auto& shipped = shippedSetting();
      shipped && (mesh = load(*shipped, Links::Follow, "shipped navigation mesh",
                              folder ? "trying the cache" : "building the mesh anew")))
    ++stats().shippedHits;
  if (!mesh && folder && (mesh = load(*folder, Links::Refuse, "navigation mesh cache", "building the mesh anew")))
    ++stats().diskHits;
  if (!mesh) {
    auto built = NavMesh::build(terrain, def);
    // A failed build is not remembered, so the next request tries again.
    if (!built) return nullptr;
    ++stats().builds;
    // A mesh with refused tiles is still returned and kept in memory, but not saved, so a later
    // run does not load its holes.
    if (folder && built->complete()) {
      std::string why;
      if (!writeAtomically(path, detail::serialiseNavMesh(*built, key), why))
        log().warning("navigation mesh cache not written (" + why + "); the mesh is used all the same");
    }
    mesh = std::move(built);
  }
  // The ninth mesh pushes out the oldest.
  kept.push_back({key, mesh});
  if (kept.size() > kKeptInMemory) kept.pop_front();
  return mesh;
}

}  // namespace engine

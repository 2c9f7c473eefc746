#include "engine/navmesh_cache.hpp"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include "engine/log.hpp"

namespace engine {
namespace fs = std::filesystem;

namespace {

constexpr char kMagic[8] = {'S', 'K', 'N', 'A', 'V', 'M', 'S', 'H'};
constexpr std::uint32_t kFormat = 1;
constexpr size_t kKeptInMemory = 8;  // three lands and room for tests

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
  template <class T> void value(const T& v) { bytes(&v, sizeof v); }
};

struct Entry {
  std::uint64_t key;
  std::shared_ptr<const NavMesh> mesh;
};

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

void put(std::vector<unsigned char>& out, const void* p, size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  out.insert(out.end(), b, b + n);
}
template <class T> void putValue(std::vector<unsigned char>& out, const T& v) { put(out, &v, sizeof v); }

// The bytes a tile's header says it needs, as dtNavMesh::addTile lays them out.
size_t tileBytesNeeded(const dtMeshHeader& h) {
  if (h.vertCount < 0 || h.polyCount < 0 || h.maxLinkCount < 0 || h.detailMeshCount < 0 || h.detailVertCount < 0 ||
      h.detailTriCount < 0 || h.bvNodeCount < 0 || h.offMeshConCount < 0)
    return SIZE_MAX;
  const auto a4 = [](size_t n) { return (n + 3) & ~size_t{3}; };
  return a4(sizeof(dtMeshHeader)) + a4(sizeof(float) * 3 * h.vertCount) + a4(sizeof(dtPoly) * h.polyCount) +
         a4(sizeof(dtLink) * h.maxLinkCount) + a4(sizeof(dtPolyDetail) * h.detailMeshCount) +
         a4(sizeof(float) * 3 * h.detailVertCount) + a4(4 * static_cast<size_t>(h.detailTriCount)) +
         a4(sizeof(dtBVNode) * h.bvNodeCount) + a4(sizeof(dtOffMeshConnection) * h.offMeshConCount);
}

std::vector<unsigned char> serialise(const NavMesh& mesh, std::uint64_t key) {
  std::vector<unsigned char> out;
  put(out, kMagic, sizeof kMagic);
  putValue(out, kFormat);
  putValue(out, static_cast<std::uint32_t>(DT_NAVMESH_VERSION));
  putValue(out, key);
  const auto tiles = mesh.tileBlobs();
  putValue(out, static_cast<std::uint32_t>(tiles.size()));
  for (const auto& t : tiles) {
    putValue(out, static_cast<std::uint32_t>(t.ref));
    putValue(out, static_cast<std::uint32_t>(t.size));
    put(out, t.data, static_cast<size_t>(t.size));
  }
  Hash sum;
  sum.bytes(out.data(), out.size());
  putValue(out, sum.h);
  return out;
}

// The tiles of a cache file, or the reason it is refused.
std::optional<std::vector<NavMeshTileBlob>> parse(const std::vector<unsigned char>& in, std::uint64_t key,
                                                  std::string& why) {
  size_t at = 0;
  const auto take = [&](void* p, size_t n) {
    if (in.size() - at < n) return false;
    std::memcpy(p, in.data() + at, n);
    at += n;
    return true;
  };
  char magic[sizeof kMagic];
  std::uint32_t format = 0, detour = 0, count = 0;
  std::uint64_t fileKey = 0, sum = 0;
  if (in.size() < sizeof magic + sizeof sum || !take(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof magic)) {
    why = "not a navigation mesh cache file";
    return std::nullopt;
  }
  Hash check;
  check.bytes(in.data(), in.size() - sizeof sum);
  std::memcpy(&sum, in.data() + in.size() - sizeof sum, sizeof sum);
  if (check.h != sum) {
    why = "damaged or cut short (checksum mismatch)";
    return std::nullopt;
  }
  if (!take(&format, sizeof format) || !take(&detour, sizeof detour) || format != kFormat ||
      detour != static_cast<std::uint32_t>(DT_NAVMESH_VERSION)) {
    why = "written by another version";
    return std::nullopt;
  }
  if (!take(&fileKey, sizeof fileKey) || fileKey != key) {
    why = "made for another terrain or other parameters";
    return std::nullopt;
  }
  const size_t end = in.size() - sizeof sum;
  std::vector<NavMeshTileBlob> tiles;
  const auto fail = [&](const char* reason) {
    for (auto& t : tiles) dtFree(t.data);
    why = reason;
    return std::nullopt;
  };
  if (!take(&count, sizeof count)) return fail("cut short");
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t ref = 0, size = 0;
    if (!take(&ref, sizeof ref) || !take(&size, sizeof size) || size > end - std::min(at, end) ||
        size < sizeof(dtMeshHeader))
      return fail("a tile runs past the end of the file");
    dtMeshHeader header;
    std::memcpy(&header, in.data() + at, sizeof header);
    if (header.magic != DT_NAVMESH_MAGIC || header.version != DT_NAVMESH_VERSION || tileBytesNeeded(header) > size)
      return fail("a tile's header does not match its data");
    auto* data = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
    if (!data) return fail("out of memory");
    std::memcpy(data, in.data() + at, size);
    at += size;
    tiles.push_back({ref, data, static_cast<int>(size)});
  }
  if (at != end) return fail("data after the last tile");
  return tiles;
}

std::optional<std::vector<unsigned char>> readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return std::nullopt;
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) return std::nullopt;
  return bytes;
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
  std::string tmp = path + ".XXXXXX";
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) {
    why = "cannot create a file in " + dir.string() + ": " + std::strerror(errno);
    return false;
  }
  const auto failed = [&](const char* step) {
    why = std::string(step) + " " + tmp + ": " + std::strerror(errno);
    ::close(fd);
    ::unlink(tmp.c_str());
    return false;
  };
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return failed("cannot write");
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return failed("cannot flush");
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
  h.value(terrain.columns());
  h.value(terrain.rows());
  h.value(terrain.cellSize());
  h.bytes(terrain.heights().data(), terrain.heights().size() * sizeof(float));
  // Every field that shapes the tiles or the flood; maxThreads does not.
  for (float f : {def.cellSize, def.cellHeight, def.agentHeight, def.agentRadius, def.agentMaxClimb,
                  def.walkableSlopeDegrees, def.edgeMaxLength, def.edgeMaxError, def.detailSampleDistance,
                  def.detailSampleMaxError})
    h.value(f);
  for (int i : {def.tileSize, def.regionMinSize, def.regionMergeSize}) h.value(i);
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

void clearNavMeshMemory() {
  std::lock_guard lock(cacheMutex());
  memory().clear();
}

std::shared_ptr<const NavMesh> sharedNavMesh(const Terrain& terrain, const NavMeshDef& def) {
  const std::uint64_t key = navMeshKey(terrain, def);
  // One lock for the whole look-up: two scenes asking at once build once.
  std::lock_guard lock(cacheMutex());
  auto& kept = memory();
  for (auto& e : kept)
    if (e.key == key) {
      ++stats().memoryHits;
      return e.mesh;
    }
  // A file of this key in `dir`, checked; a refused one is named on the log.
  const auto load = [&](const std::string& dir, const char* what, const char* then) -> std::shared_ptr<const NavMesh> {
    const std::string file = navMeshCachePath(dir, key);
    std::error_code ec;
    if (!fs::exists(file, ec)) return nullptr;
    std::string why;
    auto bytes = readFile(file);
    if (!bytes) why = std::string("cannot be read: ") + std::strerror(errno);
    auto tiles = bytes ? parse(*bytes, key, why) : std::nullopt;
    if (tiles) {
      auto loaded = NavMesh::assemble(terrain, def, *tiles);
      if (loaded && loaded->complete()) return loaded;
      why = "Detour refused its tiles";
    }
    ++stats().diskRejected;
    log().warning(std::string(what) + " " + file + " is " + why + "; " + then);
    return nullptr;
  };
  const auto folder = folderSetting();
  const std::string path = folder ? navMeshCachePath(*folder, key) : std::string();
  std::shared_ptr<const NavMesh> mesh;
  if (const auto& shipped = shippedSetting();
      shipped && (mesh = load(*shipped, "shipped navigation mesh", folder ? "trying the cache" : "building the mesh anew")))
    ++stats().shippedHits;
  if (!mesh && folder && (mesh = load(*folder, "navigation mesh cache", "building the mesh anew"))) ++stats().diskHits;
  if (!mesh) {
    auto built = NavMesh::build(terrain, def);
    if (!built) return nullptr;
    ++stats().builds;
    if (folder && built->complete()) {
      std::string why;
      if (!writeAtomically(path, serialise(*built, key), why))
        log().warning("navigation mesh cache not written (" + why + "); the mesh is used all the same");
    }
    mesh = std::move(built);
  }
  kept.push_back({key, mesh});
  if (kept.size() > kKeptInMemory) kept.pop_front();
  return mesh;
}

}  // namespace engine

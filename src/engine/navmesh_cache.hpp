#pragma once
// Navigation meshes built once per terrain and build parameters: kept for the
// process, and on disk between runs.
//
//   sharedNavMesh(terrain, def)   the mesh for this terrain and def: from the process's
//                                 memory, else from the shipped folder, else from the cache
//                                 folder, else built (and then written to the cache folder).
//                                 Null only when building fails (logged)
//   navMeshKey(terrain, def)      64-bit hash of the terrain (size, cells, every height) and
//                                 of every build parameter that shapes the mesh (not maxThreads)
//   setNavMeshCacheFolder(dir)    where the files go (the game gives engine::navMeshCacheDir()); none: memory only
//   setNavMeshShippedFolder(dir)  read-only files made at build time from the shipped terrains
//                                 and installed with the game; none: not looked for
//   navMeshCacheStats()           builds, memory hits, disk hits and rejected files so far
//
// The file "navmesh-<key in hex>.bin" holds a header (magic, format and Detour
// versions, the key), the Detour tiles and a checksum of everything before it.
// A file that is short, damaged, of another version or for another key is
// rejected with a warning on the log and the mesh is built anew and written
// over it. Writes are atomic: a temporary file with a unique name in the same
// folder, flushed to disk, then renamed over the old one; a failed write is
// logged and the built mesh is used all the same. Shipped files are the same files
// (the build writes them through this cache), checked the same way and never written:
// one that is missing or refused (a terrain that differs, another Detour) leaves the
// look-up to the cache folder.
//
// Meshes are shared read-only between the scenes that use them; their
// queries, as NavMesh says, belong to one thread at a time (the main thread).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/navmesh.hpp"
#include "engine/terrain.hpp"

namespace engine {

std::uint64_t navMeshKey(const Terrain& terrain, const NavMeshDef& def);
std::shared_ptr<const NavMesh> sharedNavMesh(const Terrain& terrain, const NavMeshDef& def);

void setNavMeshCacheFolder(std::optional<std::string> folder);  // created on first write
std::optional<std::string> navMeshCacheFolder();
std::string navMeshCachePath(const std::string& folder, std::uint64_t key);
void setNavMeshShippedFolder(std::optional<std::string> folder);
std::optional<std::string> navMeshShippedFolder();

struct NavMeshCacheStats {
  int builds = 0;        // meshes built from the terrain
  int memoryHits = 0;    // served from this process's memory
  int diskHits = 0;      // read from the cache folder
  int diskRejected = 0;  // files found unreadable, damaged or stale (shipped ones too)
  int shippedHits = 0;   // read from the shipped folder
};
NavMeshCacheStats navMeshCacheStats();
void clearNavMeshMemory();  // forgets the meshes kept in memory (tests: reach the disk)

}  // namespace engine

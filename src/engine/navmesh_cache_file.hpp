#pragma once
// The navigation mesh cache's file format, and its loader: private to
// navmesh_cache.cpp (and its fuzz target).
//
//   serialiseNavMesh(mesh, key)            the file's bytes
//   loadNavMeshFile(bytes, terrain, def, key)
//                                          the mesh, or the one reason it is refused
//   navMeshFileChecksum(bytes, n)          FNV-1a over the bytes before the checksum
//
// Layout (host byte order; the file never leaves the machine):
//   "SKNAVMSH", u32 format, u32 Detour version, u64 key, u32 tile count,
//   per tile: u32 ref, u32 size, `size` bytes of Detour tile data;
//   u64 checksum of everything before it.
// The checksum only catches accidents (a torn write, a flipped bit): anyone can
// recompute it. So every tile is checked field by field before Detour sees it:
// every count against the tile's own size, every index (poly vertices,
// neighbours, detail sub-meshes and triangles, bounding-volume nodes) against
// its count, every number finite, the tile's place inside the terrain's tile
// grid, its ref inside the mesh's slots; a tile may hold nothing this game
// does not build (off-mesh links). Poly flags are not trusted either: every
// poly starts walkable and the flood decides, as after a build.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/navmesh.hpp"

namespace engine::detail {

std::uint64_t navMeshFileChecksum(const unsigned char* bytes, size_t n);
std::vector<unsigned char> serialiseNavMesh(const NavMesh& mesh, std::uint64_t key);

struct NavMeshFileLoad {
  std::unique_ptr<NavMesh> mesh;  // null when refused
  std::string why;                // "is <reason>": what is wrong with the file
};
NavMeshFileLoad loadNavMeshFile(std::string_view bytes, const Terrain& terrain, const NavMeshDef& def,
                                std::uint64_t key);

// Offsets of the fields a fuzzer or a test may want to rewrite.
inline constexpr size_t kNavMeshFileKeyOffset = 16;
inline constexpr size_t kNavMeshFileChecksumSize = 8;

}  // namespace engine::detail

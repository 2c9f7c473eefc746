// The navigation mesh cache's loader over any bytes: the key is set to the
// terrain's and the checksum made right, as someone who knows the format
// would, so that every input reaches the tile checks. A file is loaded or
// refused with a reason; a loaded mesh answers queries (Detour walks its
// tiles: nearest points, paths, moves, rays, walls) without reading out of
// bounds.
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <DetourNavMeshQuery.h>

#include "engine/navmesh_cache_file.hpp"

using namespace engine;

namespace {

// The seed corpus's terrain: 100 × 100 units of slope with a step in it
// (the seeds are real cache files of it and of two other steps).
const Terrain& field() {
  static const Terrain t = [] {
    std::vector<float> h;
    for (int r = 0; r <= 50; ++r)
      for (int c = 0; c <= 50; ++c) h.push_back(0.05f * c + (r > 25 ? 3.0f : 0.0f));
    return *Terrain::fromHeights(50, 50, 2.0f, std::move(h));
  }();
  return t;
}

// The key in the input, whatever it is: the loader is made to accept it.
std::uint64_t keyIn(const std::vector<unsigned char>& seedLike) {
  std::uint64_t key = 0;
  if (seedLike.size() >= detail::kNavMeshFileKeyOffset + 8)
    std::memcpy(&key, seedLike.data() + detail::kNavMeshFileKeyOffset, 8);
  return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<unsigned char> bytes(data, data + size);
  const std::uint64_t key = keyIn(bytes);
  if (bytes.size() >= detail::kNavMeshFileChecksumSize) {
    const std::uint64_t sum = detail::navMeshFileChecksum(bytes.data(), bytes.size() - 8);
    std::memcpy(bytes.data() + bytes.size() - 8, &sum, 8);
  }
  NavMeshDef def;  // 32-voxel tiles: a 4 × 4 grid, so tiles link to their neighbours
  def.tileSize = 32;
  def.maxThreads = 1;
  auto loaded = detail::loadNavMeshFile(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                        field(), def, key);
  if (!loaded.mesh) {
    if (loaded.why.empty()) __builtin_trap();  // refused without a reason
    return 0;
  }
  std::mt19937 rng(static_cast<unsigned>(size));
  const NavMesh& mesh = *loaded.mesh;
  std::vector<NavPoint> points;
  for (int i = 0; i < 8; ++i) {
    if (auto p = mesh.randomPoint(rng)) points.push_back(*p);
    mesh.sampleAround(NavPoint{0, 2, 0}, 80, rng);
    mesh.findNearest(NavPoint{-45.0f + 12 * i, 1, 45.0f - 12 * i}, 30);
  }
  // What the dragons' crowd asks of Detour: paths, moves along the surface,
  // rays, walls.
  const dtNavMeshQuery& q = *mesh.detourQuery();
  const dtQueryFilter& filter = mesh.walkFilter();
  const float ext[3] = {4, 4, 4};
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    dtPolyRef from = 0, to = 0;
    float a[3], b[3];
    q.findNearestPoly(&points[i].x, ext, &filter, &from, a);
    q.findNearestPoly(&points[i + 1].x, ext, &filter, &to, b);
    if (!from || !to) continue;
    dtPolyRef path[64], visited[16], walls[32];
    int n = 0, nv = 0, nw = 0;
    q.findPath(from, to, a, b, &filter, path, &n, 64);
    float straight[3 * 16];
    int ns = 0;
    if (n > 0) q.findStraightPath(a, b, path, n, straight, nullptr, nullptr, &ns, 16);
    float end[3], t = 0, normal[3], hit[3], dist = 0, segs[6 * 32];
    q.moveAlongSurface(from, a, b, &filter, end, visited, &nv, 16);
    q.raycast(from, a, b, &filter, &t, normal, path, &n, 64);
    q.findDistanceToWall(from, a, 10, &filter, &dist, hit, normal);
    q.getPolyWallSegments(from, &filter, segs, walls, &nw, 32);
  }
  return 0;
}

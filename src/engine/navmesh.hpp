#pragma once
// NavMesh: the walkable surface of a Terrain, built with Recast into a tiled
// Detour mesh at scene load, plus the queries the game asks of it.
//
//   NavMesh::build(terrain, def)   tiles built in parallel; null (logged) on failure.
//                                  1000 × 1000 units at the default 1-unit voxels: ~0.1-0.3 s
//   findNearest(p, maxDistance)    nearest reachable mesh point within a true (spherical)
//                                  distance; nullopt when none. ~µs for nearby points
//   randomPoint(rng)               uniform by area over the reachable mesh; draws only from
//                                  `rng` (Detour's own sampler takes a callback without a
//                                  user pointer and picks tiles, not area, so it is not used)
//   sampleAround(c, radius, rng)   a random point in the sphere around c, then the nearest
//                                  mesh point within `radius` of it (a wandering dragon's pick)
//   stats()                        tiles, polys, islands flagged off, build time
//
// Reachability: after the build the mesh is flooded from `NavMeshDef::floodSeed`
// (the terrain centre by default). Polys the flood does not reach (plateau
// tops, pits) carry kNavIsland instead of kNavWalk; every query here and in
// NavCrowd includes kNavWalk only, so nothing ever samples, snaps to or walks
// onto an island. Every poly carries one of the two flags (never 0).
//
// Threads: build() uses worker threads internally; the queries share one
// Detour query object and must be called from one thread at a time (the main
// thread in the game).
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "engine/nav_point.hpp"
#include "engine/terrain.hpp"

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace engine {

enum NavPolyFlags : unsigned short {
  kNavWalk = 1,    // reachable from the flood seed
  kNavIsland = 2,  // walkable but cut off from the main area
};

struct NavMeshDef {
  float cellSize = 1.0f;               // units: voxel edge on x/z; 0.5-1 for dragons
  float cellHeight = 0.25f;            // units: voxel height
  float agentHeight = 4.0f;            // units: clearance a dragon needs
  float agentRadius = 1.5f;            // units: the mesh keeps this far from walls and drops
  float agentMaxClimb = 1.0f;          // units: highest ledge walked up or down
  float walkableSlopeDegrees = 45.0f;  // steeper ground is not walkable
  int tileSize = 128;                  // voxels per tile edge
  int maxThreads = 8;                  // build threads, also capped by the core count
  int regionMinSize = 8;               // voxels (side of a square): smaller lone regions are dropped
  int regionMergeSize = 20;            // voxels: smaller regions merge into neighbours
  float edgeMaxLength = 12.0f;         // units: longest poly edge along a border
  float edgeMaxError = 1.3f;           // voxels: outline simplification tolerance
  float detailSampleDistance = 6.0f;   // voxels: height detail sampling step
  float detailSampleMaxError = 1.0f;   // voxel heights: height detail tolerance
  std::optional<NavPoint> floodSeed;   // a point in the main area; default: terrain centre
};

struct NavMeshStats {
  int tiles = 0;            // tiles holding polys
  int threads = 0;          // threads the build used
  int polys = 0;            // every poly
  int islandPolys = 0;      // polys flagged kNavIsland
  int unflaggedPolys = 0;   // polys with flags 0: always 0 after a good build
  float reachableArea = 0;  // square units (x/z) of kNavWalk polys
  double buildSeconds = 0;  // wall time of build()
};

// One Detour tile's data as the mesh holds it (what the on-disk cache stores).
struct NavMeshTileBlob {
  unsigned int ref = 0;           // the tile's ref in its mesh; 0 lets Detour pick the next slot
  unsigned char* data = nullptr;  // dtAlloc'd when handed to assemble (which takes it)
  int size = 0;
};

// A point drawn uniformly inside the sphere of `radius` around `center`.
NavPoint randomPointInSphere(NavPoint center, float radius, std::mt19937& rng);

class NavMesh {
 public:
  static std::unique_ptr<NavMesh> build(const Terrain& terrain, const NavMeshDef& def = {});
  // A mesh from tiles built before (by build, for this terrain and def): the
  // flood runs again. Takes the tiles' data; null (logged) when Detour refuses them.
  static std::unique_ptr<NavMesh> assemble(const Terrain& terrain, const NavMeshDef& def,
                                           std::vector<NavMeshTileBlob>& tiles);
  std::vector<NavMeshTileBlob> tileBlobs() const;   // the tiles, in slot order; data stays owned
  bool complete() const { return !refusedTiles_; }  // every tile built was taken
  ~NavMesh();
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  std::optional<NavPoint> findNearest(NavPoint point, float maxDistance) const;
  std::optional<NavPoint> randomPoint(std::mt19937& rng) const;
  std::optional<NavPoint> sampleAround(NavPoint center, float radius, std::mt19937& rng) const;

  const NavMeshStats& stats() const { return stats_; }
  const NavMeshDef& def() const { return def_; }
  const Terrain& terrain() const { return terrain_; }  // a copy of the terrain it was built from

  // For NavCrowd: the Detour objects behind this mesh.
  dtNavMesh* detourMesh() const { return mesh_; }
  const dtNavMeshQuery* detourQuery() const { return query_; }
  const dtQueryFilter& walkFilter() const { return *filter_; }

 private:
  NavMesh(const Terrain& terrain, const NavMeshDef& def);
  void floodFromSeed();

  Terrain terrain_;
  NavMeshDef def_;
  NavMeshStats stats_;
  bool refusedTiles_ = false;
  dtNavMesh* mesh_ = nullptr;
  dtNavMeshQuery* query_ = nullptr;
  std::unique_ptr<dtQueryFilter> filter_;
  // Reachable polys with their running area total, for uniform sampling.
  std::vector<unsigned int> samplePolys_;
  std::vector<float> sampleAreaTotals_;
};

}  // namespace engine

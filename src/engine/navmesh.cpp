/*
 * Builds a tiled Detour mesh from a terrain and answers nearest-point and random-point queries on
 * it. build produces tile data on several threads and passes it to assemble, which hands it to
 * Detour, creates the query object and runs the flood. The flood marks cut-off polys as islands
 * and fills the area table randomPoint draws from. The queries rely on both results, so they are
 * usable only once assemble has finished.
 */
#include "engine/navmesh.hpp"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "engine/log.hpp"
#include "engine/navmesh_tile_builder.hpp"

// samplePolys_ and NavMeshTileBlob::ref store refs as unsigned int; a Detour configured for 64-bit
// refs would have them truncated.
static_assert(sizeof(dtPolyRef) == sizeof(unsigned int), "the navigation layer uses 32-bit poly refs");

namespace engine {
namespace {

constexpr int kQueryNodes = 4096;

// [0, 1) from the top 24 bits: the same sequence on every standard library,
// unlike std::uniform_real_distribution.
float unit(std::mt19937& rng) { return static_cast<float>(rng() >> 8) * (1.0f / 16777216.0f); }

// Splits the poly into a fan of triangles from its first vertex. The sign is dropped only after
// summing, so either winding gives the same area.
float polyAreaXZ(const dtMeshTile* tile, const dtPoly* poly) {
  float area = 0;
  const float* a = &tile->verts[poly->verts[0] * 3];
  for (int i = 2; i < poly->vertCount; ++i) {
    const float* b = &tile->verts[poly->verts[i - 1] * 3];
    const float* c = &tile->verts[poly->verts[i] * 3];
    area += dtTriArea2D(a, b, c);
  }
  return 0.5f * std::abs(area);  // dtTriArea2D gives twice the triangle's area
}

// Bits needed to number v things: 1 gives 0, 5 gives 3, 8 gives 3.
int ilog2Ceil(unsigned v) {
  int bits = 0;
  while ((1u << bits) < v) ++bits;
  return bits;
}

}  // namespace

NavPoint randomPointInSphere(NavPoint center, float radius, std::mt19937& rng) {
  for (;;) {  // rejection from the cube: uniform in volume, ~1.9 draws on average
    // Braces evaluate left to right, so x, y and z take their draws in a fixed order and a seed
    // gives the same point everywhere. The number of draws per call varies with the rejections.
    const NavPoint d{unit(rng) * 2 - 1, unit(rng) * 2 - 1, unit(rng) * 2 - 1};
    if (d.x * d.x + d.y * d.y + d.z * d.z <= 1.0f) return center + d * radius;
  }
}

NavMesh::NavMesh(const Terrain& terrain, const NavMeshDef& def)
    : terrain_(terrain), def_(def), filter_(std::make_unique<dtQueryFilter>()) {
  // A poly passes when it has an included flag, so switching one from kNavWalk to kNavIsland is
  // enough to hide it from every query using this filter.
  filter_->setIncludeFlags(kNavWalk);
  filter_->setExcludeFlags(0);
}

NavMesh::~NavMesh() {
  // The query points into the mesh, so it goes first. Both calls accept null, which is what an
  // early return from assemble can leave.
  dtFreeNavMeshQuery(query_);
  dtFreeNavMesh(mesh_);
}

std::unique_ptr<NavMesh> NavMesh::build(const Terrain& terrain, const NavMeshDef& def) {
  const auto started = std::chrono::steady_clock::now();
  // Written as negated comparisons so that NaN sizes are refused too.
  if (!(def.cellSize > 0) || !(def.cellHeight > 0) || def.tileSize < 16) {
    log().error("NavMesh::build: cellSize and cellHeight must be positive and tileSize at least 16 voxels");
    return nullptr;
  }
  const detail::NavTileGrid grid = detail::navTileGrid(terrain, def);
  const int tileCount = grid.tilesX * grid.tilesZ;

  // Tiles are independent: workers take the next tile index until none is left.
  std::vector<detail::NavTileData> built(tileCount);
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // The count includes the calling thread, which runs work() itself, so the pool holds one thread
  // fewer. At least one tile is needed, or the clamp's bounds would be reversed.
  const int threads = std::clamp(std::min<int>(def.maxThreads, static_cast<int>(cores)), 1, tileCount);
  std::atomic<int> next{0};
  const auto work = [&] {
    // The atomic counter gives each index to one worker, and built never changes size, so the
    // slots need no lock. Indices run along x first: with 5 tiles per row, tile 7 is x 2, z 1.
    for (int i = next++; i < tileCount; i = next++)
      built[i] = detail::buildNavTile(terrain, def, grid, i % grid.tilesX, i / grid.tilesX);
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();

  std::vector<NavMeshTileBlob> tiles;
  for (auto& tile : built) {
    // Errors are collected per tile and logged here, after the join, so they come out in tile
    // order from one thread.
    for (const auto& e : tile.errors) log().error("NavMesh::build: Recast: " + e);
    if (tile.data) tiles.push_back({0, tile.data, tile.size});
  }
  auto nav = assemble(terrain, def, tiles);
  if (!nav) return nullptr;
  nav->stats_.threads = threads;
  nav->stats_.buildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return nav;
}

std::unique_ptr<NavMesh> NavMesh::assemble(const Terrain& terrain, const NavMeshDef& def,
                                           std::vector<NavMeshTileBlob>& tiles) {
  std::unique_ptr<NavMesh> nav(new NavMesh(terrain, def));
  const detail::NavTileGrid grid = detail::navTileGrid(terrain, def);
  const int tileCount = grid.tilesX * grid.tilesZ;
  dtNavMeshParams params{};
  params.orig[0] = grid.originX;
  params.orig[1] = 0;
  params.orig[2] = grid.originZ;
  params.tileWidth = grid.tileWorldSize;
  params.tileHeight = grid.tileWorldSize;
  params.maxTiles = tileCount;
  // 32-bit refs: tile bits + poly bits may use 22 bits, the rest is salt.
  params.maxPolys = 1 << std::min(16, 22 - ilog2Ceil(static_cast<unsigned>(tileCount)));

  nav->mesh_ = dtAllocNavMesh();
  bool ok = nav->mesh_ && dtStatusSucceed(nav->mesh_->init(&params));
  if (!ok) log().error("NavMesh::build: Detour could not create a mesh of " + std::to_string(tileCount) + " tiles");
  bool refused = false;
  // Runs even when the mesh could not be created, because this function has taken over the data
  // and must free it in that case too.
  for (auto& tile : tiles) {
    const auto* header = reinterpret_cast<const dtMeshHeader*>(tile.data);
    const int polys = tile.size >= static_cast<int>(sizeof(dtMeshHeader)) ? header->polyCount : 0;
    // DT_TILE_FREE_DATA makes the mesh free the data later, but only if addTile succeeds; a
    // refused tile is still ours and is freed below. A nonzero ref asks for the tile's former
    // slot.
    if (ok && polys <= params.maxPolys &&
        dtStatusSucceed(nav->mesh_->addTile(tile.data, tile.size, DT_TILE_FREE_DATA, tile.ref, nullptr))) {
      ++nav->stats_.tiles;
      nav->stats_.polys += polys;
    } else {
      if (ok) log().error("NavMesh::build: a tile was refused (too many polys: raise cellSize or lower tileSize)");
      refused = true;
      dtFree(tile.data);
    }
    tile.data = nullptr;  // owned by the mesh, or freed
  }
  if (!ok) return nullptr;
  // A refused tile leaves a hole instead of failing the whole mesh; complete() tells callers about
  // it.
  nav->refusedTiles_ = refused;

  nav->query_ = dtAllocNavMeshQuery();
  if (!nav->query_ || dtStatusFailed(nav->query_->init(nav->mesh_, kQueryNodes))) {
    log().error("NavMesh::build: Detour could not create its query object (out of memory?)");
    return nullptr;
  }
  // Needs the query object, which looks up the seed's poly.
  nav->floodFromSeed();
  return nav;
}

// The blobs point into the mesh's own memory: they are valid only while it lives and must not be
// freed. The poly flags in them are those set by the flood.
std::vector<NavMeshTileBlob> NavMesh::tileBlobs() const {
  std::vector<NavMeshTileBlob> out;
  const dtNavMesh& mesh = *mesh_;
  for (int i = 0; i < mesh.getMaxTiles(); ++i) {
    const dtMeshTile* tile = mesh.getTile(i);
    if (!tile->header || !tile->dataSize) continue;
    out.push_back({static_cast<unsigned int>(mesh.getTileRef(tile)), tile->data, tile->dataSize});
  }
  return out;
}

void NavMesh::floodFromSeed() {
  const dtNavMesh& mesh = *mesh_;
  const TerrainBounds b = terrain_.bounds();
  NavPoint seed = def_.floodSeed.value_or(NavPoint{0.5f * (b.minX + b.maxX), 0, 0.5f * (b.minZ + b.maxZ)});
  if (!def_.floodSeed) seed.y = terrain_.heightAt(seed.x, seed.z);

  // Find the seed's poly with every poly allowed (islands are not known yet).
  dtQueryFilter any;
  dtPolyRef seedRef = 0;
  float nearest[3];
  // The box grows fourfold until something is hit, since Detour reports success even with ref 0.
  // On a terrain 1000 units wide it tries 8, 32, 128 and 512.
  for (float e = 8; e <= 2 * std::max(terrain_.width(), terrain_.depth()) && !seedRef; e *= 4) {
    const float ext[3] = {e, e, e};
    query_->findNearestPoly(&seed.x, ext, &any, &seedRef, nearest);
  }

  std::vector<dtPolyRef> stack;
  std::vector<std::vector<char>> reached(mesh.getMaxTiles());
  for (int i = 0; i < mesh.getMaxTiles(); ++i) {
    const dtMeshTile* tile = mesh.getTile(i);
    if (tile->header) reached[i].assign(tile->header->polyCount, 0);
  }
  // Marks a poly when it is pushed, not when it is popped, so each enters the stack at most once
  // and the flood ends although links run both ways.
  const auto mark = [&](dtPolyRef ref) {
    unsigned salt, it, ip;
    mesh.decodePolyId(ref, salt, it, ip);
    if (reached[it][ip]) return;
    reached[it][ip] = 1;
    stack.push_back(ref);
  };
  if (seedRef) {
    mark(seedRef);
  } else {
    log().warning(
        "NavMesh: no walkable ground near the flood seed; every poly is flagged an island. "
        "Set NavMeshDef::floodSeed to a point on the plain.");
  }
  while (!stack.empty()) {
    const dtPolyRef ref = stack.back();
    stack.pop_back();
    const dtMeshTile* tile;
    const dtPoly* poly;
    mesh.getTileAndPolyByRefUnsafe(ref, &tile, &poly);
    for (unsigned k = poly->firstLink; k != DT_NULL_LINK; k = tile->links[k].next)
      if (tile->links[k].ref) mark(tile->links[k].ref);
  }

  float total = 0;
  for (int i = 0; i < mesh.getMaxTiles(); ++i) {
    const dtMeshTile* tile = mesh.getTile(i);
    if (!tile->header) continue;
    const dtPolyRef base = mesh.getPolyRefBase(tile);
    for (int p = 0; p < tile->header->polyCount; ++p) {
      const dtPolyRef ref = base | static_cast<dtPolyRef>(p);
      if (reached[i][p]) {
        // Each entry is the area up to and including its poly, kept in step with samplePolys_ so
        // one index serves both.
        total += polyAreaXZ(tile, &tile->polys[p]);
        samplePolys_.push_back(ref);
        sampleAreaTotals_.push_back(total);
      } else {
        // The flood sets islands but never restores kNavWalk, so tiles passed to assemble must
        // have been flooded from the same seed.
        mesh_->setPolyFlags(ref, kNavIsland);
        ++stats_.islandPolys;
      }
      unsigned short flags = 0;
      mesh.getPolyFlags(ref, &flags);
      if (flags == 0) ++stats_.unflaggedPolys;
    }
  }
  stats_.reachableArea = total;
}

std::optional<NavPoint> NavMesh::findNearest(NavPoint point, float maxDistance) const {
  // The negated test refuses a NaN distance, and the sum is not finite if any coordinate is
  // infinite or NaN.
  if (!query_ || !(maxDistance >= 0) || !std::isfinite(point.x + point.y + point.z)) return std::nullopt;
  // Detour searches a box and may answer "success" with ref 0. Start with a
  // small box (cheap) and grow it: once the best hit lies within the box's
  // half-size, nothing outside the box can be nearer.
  float half = std::min(maxDistance, 4.0f);
  for (;;) {
    const float ext[3] = {half, half, half};
    dtPolyRef ref = 0;
    NavPoint hit;
    const bool found = dtStatusSucceed(query_->findNearestPoly(&point.x, ext, filter_.get(), &ref, &hit.x)) && ref;
    const float d = found ? distance(point, hit) : 0;
    if (found && d <= half) return hit;
    // The last box reaches past the sphere at its corners, so a hit there is still checked against
    // the true distance.
    if (half >= maxDistance) {
      if (found && d <= maxDistance) return hit;
      return std::nullopt;
    }
    // With maxDistance 50 the half-size goes 4, 16, 50. A hit 6 units away in the first box is not
    // accepted yet, as something nearer may lie just outside; the second box settles it.
    half = std::min(maxDistance, std::max(found ? d : 0.0f, half * 4));
  }
}

std::optional<NavPoint> NavMesh::randomPoint(std::mt19937& rng) const {
  if (samplePolys_.empty()) return std::nullopt;
  const float pick = unit(rng) * sampleAreaTotals_.back();
  // Picks the first total above the draw: areas 2, 3 and 5 give totals 2, 5 and 10, and a draw of
  // 4 lands on the second poly. Rounding can make the draw equal the last total, hence the cap on
  // the index.
  const size_t i = std::min<size_t>(
      std::upper_bound(sampleAreaTotals_.begin(), sampleAreaTotals_.end(), pick) - sampleAreaTotals_.begin(),
      samplePolys_.size() - 1);
  const dtMeshTile* tile;
  const dtPoly* poly;
  mesh_->getTileAndPolyByRefUnsafe(samplePolys_[i], &tile, &poly);
  float verts[3 * DT_VERTS_PER_POLYGON], areas[DT_VERTS_PER_POLYGON];
  for (int v = 0; v < poly->vertCount; ++v) dtVcopy(&verts[v * 3], &tile->verts[poly->verts[v] * 3]);
  // Drawn into variables first, because the order of evaluation of function arguments is
  // unspecified and the sequence would differ between compilers.
  const float s = unit(rng), t = unit(rng);
  NavPoint p;
  dtRandomPointInConvexPoly(verts, poly->vertCount, areas, s, t, &p.x);
  float h = 0;
  // Replaces the height with that of the detail surface; if the lookup fails, the height from the
  // poly's own corners stays.
  if (dtStatusSucceed(query_->getPolyHeight(samplePolys_[i], &p.x, &h))) p.y = h;
  return p;
}

// The radius applies twice, so the result can lie up to two radii from the centre: with 10, a pick
// 8 units out may snap to a point 17 away.
std::optional<NavPoint> NavMesh::sampleAround(NavPoint center, float radius, std::mt19937& rng) const {
  return findNearest(randomPointInSphere(center, radius, rng), radius);
}

}  // namespace engine

/*
 * Builds the Detour data for one square of the terrain's tile grid with Recast. The terrain's
 * triangles become voxels, then regions, contours, polys and a detail mesh, each step reading the
 * results of earlier ones. navTileGrid fixes how the terrain is divided, and the same grid must be
 * used for all tiles of a mesh so that their edges meet. Recast's objects sit in owning pointers,
 * so a return at any step releases them, while errors gather in the context and leave with the
 * result.
 */
#include "engine/navmesh_tile_builder.hpp"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace engine::detail {
namespace {

// Recast logs nothing unless its context is subclassed; keep errors so the
// caller can pass them on.
class RecastContext : public rcContext {
 public:
  // The base constructor's true turns on both logging and timing; only logging is wanted.
  RecastContext() : rcContext(true) { enableTimer(false); }
  std::vector<std::string> errors;

 protected:
  // Copies the text, because Recast formats it in a buffer that is gone after the call. Warnings
  // and progress messages are dropped.
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    if (category == RC_LOG_ERROR) errors.emplace_back(msg, static_cast<size_t>(len));
  }
};

// Recast's objects must go back through its own free functions, not delete; this and the deleters
// below let unique_ptr do so.
struct HeightfieldDeleter {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContoursDeleter {
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

// The terrain's triangles over the cells that touch [minX, maxX] × [minZ, maxZ].
void terrainTriangles(const Terrain& terrain, float minX, float minZ, float maxX, float maxZ, std::vector<float>& verts,
                      std::vector<int>& tris) {
  const TerrainBounds b = terrain.bounds();
  const float cs = terrain.cellSize();
  // Clamping lets a box that reaches past the terrain use the edge cells: with cells of 2, origin
  // 0 and 10 cells, -3 gives cell 0 and 25 gives cell 9.
  const auto cellIndex = [cs](float v, float origin, int cells) {
    return std::clamp(static_cast<int>(std::floor((v - origin) / cs)), 0, cells - 1);
  };
  const int c0 = cellIndex(minX, b.minX, terrain.columns()), c1 = cellIndex(maxX, b.minX, terrain.columns());
  const int r0 = cellIndex(minZ, b.minZ, terrain.rows()), r1 = cellIndex(maxZ, b.minZ, terrain.rows());
  // Corners per row, one more than the cells: cells 4 to 6 have 4 corners, and 6 - 4 + 2 is 4.
  const int stride = c1 - c0 + 2;
  for (int r = r0; r <= r1 + 1; ++r) {
    for (int c = c0; c <= c1 + 1; ++c) {
      const NavPoint p = terrain.cornerPosition(c, r);
      verts.insert(verts.end(), {p.x, p.y, p.z});
    }
  }
  for (int r = 0; r <= r1 - r0; ++r) {
    for (int c = 0; c <= c1 - c0; ++c) {
      // Indices into the corners just added, row by row. With a stride of 4, row 1 and column 2
      // give 6, 7, 10 and 11, so the triangles are 6, 10, 7 and 7, 10, 11.
      const int a = r * stride + c, b10 = a + 1, a01 = a + stride, b11 = a01 + 1;
      // Counter-clockwise seen from above, so Recast's normals point up.
      tris.insert(tris.end(), {a, a01, b10, b10, a01, b11});
    }
  }
}

using CompactPtr = std::unique_ptr<rcCompactHeightfield, CompactDeleter>;

// Recast's settings for one tile: voxel sizes and the agent from the definition, and
// the tile's box in the grid, widened by the border.
rcConfig tileConfig(const NavMeshDef& def, const NavTileGrid& grid, int tileX, int tileZ) {
  rcConfig cfg{};
  cfg.cs = def.cellSize;
  cfg.ch = def.cellHeight;
  cfg.walkableSlopeAngle = def.walkableSlopeDegrees;
  // Height and radius round up and climb rounds down, so whole voxels do not make the agent
  // smaller or more able than defined: a climb of 0.5 with voxels 0.2 high gives 2.
  cfg.walkableHeight = static_cast<int>(std::ceil(def.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(def.agentMaxClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(def.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(def.edgeMaxLength / cfg.cs);
  cfg.maxSimplificationError = def.edgeMaxError;
  // Recast takes these as areas in cells, the definition gives a side length: 8 becomes 64.
  cfg.minRegionArea = def.regionMinSize * def.regionMinSize;
  cfg.mergeRegionArea = def.regionMergeSize * def.regionMergeSize;
  // Detour's own limit, DT_VERTS_PER_POLYGON; its tile builder refuses more.
  cfg.maxVertsPerPoly = 6;
  cfg.tileSize = def.tileSize;
  // The border lets erosion and regions see past the tile edge, so
  // neighbouring tiles meet without seams.
  cfg.borderSize = cfg.walkableRadius + 3;
  // The border lies on both sides: 64 cells with a radius of 2 have a border of 5 and a width of
  // 74.
  cfg.width = cfg.tileSize + cfg.borderSize * 2;
  cfg.height = cfg.width;
  cfg.detailSampleDist = def.detailSampleDistance * cfg.cs;
  cfg.detailSampleMaxError = def.detailSampleMaxError * cfg.ch;

  // The box must span exactly the cells counted above. With 0.25 cells, tile 1 of 64 cells runs
  // from 16 to 32 and its box from 14.75 to 33.25, which is 74 cells.
  cfg.bmin[0] = grid.originX + tileX * grid.tileWorldSize - cfg.borderSize * cfg.cs;
  cfg.bmin[1] = grid.minY;
  cfg.bmin[2] = grid.originZ + tileZ * grid.tileWorldSize - cfg.borderSize * cfg.cs;
  cfg.bmax[0] = grid.originX + (tileX + 1) * grid.tileWorldSize + cfg.borderSize * cfg.cs;
  cfg.bmax[1] = grid.maxY;
  cfg.bmax[2] = grid.originZ + (tileZ + 1) * grid.tileWorldSize + cfg.borderSize * cfg.cs;
  return cfg;
}

// The tile's terrain voxelised, filtered to where the agent can stand, eroded by its
// radius and split into watershed regions, in chf. The name of the step that failed,
// or null.
const char* buildRegions(RecastContext& ctx, const rcConfig& cfg, const Terrain& terrain, CompactPtr& chf) {
  std::vector<float> verts;
  std::vector<int> tris;
  terrainTriangles(terrain, cfg.bmin[0], cfg.bmin[2], cfg.bmax[0], cfg.bmax[2], verts, tris);
  const int nverts = static_cast<int>(verts.size() / 3), ntris = static_cast<int>(tris.size() / 3);
  // Zero is Recast's unwalkable area. The marking step only sets triangles that are flat enough,
  // so the rest must start at zero.
  std::vector<unsigned char> areas(ntris, 0);

  std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return "heightfield";
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nverts, tris.data(), ntris, areas.data());
  if (!rcRasterizeTriangles(&ctx, verts.data(), nverts, tris.data(), areas.data(), ntris, *solid, cfg.walkableClimb))
    return "rasterize";
  // This filter can make spans walkable again, while the two after it only take walkable spans
  // away, so they run last and have the final say.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  chf.reset(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
    return "compact heightfield";
  // The compact form replaces the voxel spans, so their memory is released before the remaining
  // steps.
  solid.reset();
  // Erosion comes before the regions so that they cover only ground where the agent's centre can
  // be.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return "erode";
  // Watershed regions: the best polys on open terrain, and tiles keep it fast.
  if (!rcBuildDistanceField(&ctx, *chf)) return "distance field";
  if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) return "regions";
  return nullptr;
}

// Detour's tile data from the finished meshes, into out.data and out.size.
bool createTileData(const NavMeshDef& def, const rcConfig& cfg, rcPolyMesh& pmesh, const rcPolyMeshDetail& dmesh,
                    int tileX, int tileZ, NavTileData& out) {
  // Polys start walkable; the flood after the build flags islands off.
  for (int i = 0; i < pmesh.npolys; ++i) {
    // Must be done before the tile data is made, since Detour copies these two arrays into it.
    pmesh.areas[i] = 0;
    pmesh.flags[i] = kNavWalk;
  }

  // Holds borrowed pointers into the two meshes, which must outlive the call below. The off-mesh
  // fields stay zero, as checkTile requires when the tile is read from a file.
  dtNavMeshCreateParams params{};
  params.verts = pmesh.verts;
  params.vertCount = pmesh.nverts;
  params.polys = pmesh.polys;
  params.polyAreas = pmesh.areas;
  params.polyFlags = pmesh.flags;
  params.polyCount = pmesh.npolys;
  params.nvp = pmesh.nvp;
  params.detailMeshes = dmesh.meshes;
  params.detailVerts = dmesh.verts;
  params.detailVertsCount = dmesh.nverts;
  params.detailTris = dmesh.tris;
  params.detailTriCount = dmesh.ntris;
  // Agent sizes in world units, straight from the definition, not the voxel counts in cfg.
  params.walkableHeight = def.agentHeight;
  params.walkableRadius = def.agentRadius;
  params.walkableClimb = def.agentMaxClimb;
  params.tileX = tileX;
  params.tileY = tileZ;
  params.tileLayer = 0;
  // Recast has already taken the border off these bounds, and the poly vertices are counted in
  // cells from this corner.
  rcVcopy(params.bmin, pmesh.bmin);
  rcVcopy(params.bmax, pmesh.bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  // Detour allocates the block and out takes it over; it has to be released with dtFree.
  return dtCreateNavMeshData(&params, &out.data, &out.size);
}

}  // namespace

// Tiles are rounded up to cover the whole terrain: a width of 100 with tiles of 16 gives 7, the
// last reaching past the edge. The margins in y keep flat terrain from having a box of no height,
// and the top leaves room for an agent standing on the highest point.
NavTileGrid navTileGrid(const Terrain& terrain, const NavMeshDef& def) {
  const TerrainBounds b = terrain.bounds();
  NavTileGrid grid;
  grid.tileWorldSize = def.tileSize * def.cellSize;
  grid.tilesX = std::max(1, static_cast<int>(std::ceil(terrain.width() / grid.tileWorldSize)));
  grid.tilesZ = std::max(1, static_cast<int>(std::ceil(terrain.depth() / grid.tileWorldSize)));
  grid.originX = b.minX;
  grid.originZ = b.minZ;
  grid.minY = b.minY - 1.0f;
  grid.maxY = b.maxY + def.agentHeight + 1.0f;
  return grid;
}

// Three results are possible: tile data with its poly count, nothing and no errors where there is
// no walkable ground, or errors naming the step that failed.
NavTileData buildNavTile(const Terrain& terrain, const NavMeshDef& def, const NavTileGrid& grid, int tileX, int tileZ) {
  RecastContext ctx;
  NavTileData out;
  // Recast's own messages come first, then a line such as "tile 3,4: erode failed". The move is
  // explicit because out is captured by reference and a plain return would copy it.
  const auto fail = [&](const char* step) {
    out.errors = std::move(ctx.errors);
    out.errors.push_back(std::string("tile ") + std::to_string(tileX) + "," + std::to_string(tileZ) + ": " + step +
                         " failed");
    return std::move(out);
  };

  const rcConfig cfg = tileConfig(def, grid, tileX, tileZ);
  CompactPtr chf;
  if (const char* failed = buildRegions(ctx, cfg, terrain, chf)) return fail(failed);

  std::unique_ptr<rcContourSet, ContoursDeleter> contours(rcAllocContourSet());
  if (!contours || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours))
    return fail("contours");
  if (contours->nconts == 0) return out;  // no walkable ground in this tile

  std::unique_ptr<rcPolyMesh, PolyMeshDeleter> pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *pmesh)) return fail("poly mesh");
  std::unique_ptr<rcPolyMeshDetail, DetailDeleter> dmesh(rcAllocPolyMeshDetail());
  // Samples heights from the compact heightfield, which is why chf is kept until here.
  if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
    return fail("detail mesh");
  // Detour refuses a mesh without polys, so leaving here keeps an empty tile from being reported
  // as a failure.
  if (pmesh->npolys == 0) return out;

  if (!createTileData(def, cfg, *pmesh, *dmesh, tileX, tileZ, out)) return fail("Detour tile data");
  out.polys = pmesh->npolys;
  out.errors = std::move(ctx.errors);
  return out;
}

}  // namespace engine::detail

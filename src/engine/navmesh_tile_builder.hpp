#pragma once
// Recast side of NavMesh::build: one tile of terrain voxelised into Detour
// tile data. Private to the navigation layer.
//
//   NavTileGrid        how the terrain is cut into tiles (computed once)
//   buildNavTile(...)  thread-safe: every call owns its Recast context and
//                      buffers; the result is dtAlloc'd data for addTile, or
//                      empty when the tile holds no walkable ground.
#include <string>
#include <vector>

#include "engine/navmesh.hpp"

namespace engine::detail {

struct NavTileGrid {
  int tilesX = 0, tilesZ = 0;
  float tileWorldSize = 0;  // units per tile edge
  float originX = 0, originZ = 0;
  float minY = 0, maxY = 0;
};

NavTileGrid navTileGrid(const Terrain& terrain, const NavMeshDef& def);

struct NavTileData {
  unsigned char* data = nullptr;  // owned until handed to dtNavMesh::addTile (DT_TILE_FREE_DATA)
  int size = 0;
  int polys = 0;
  std::vector<std::string> errors;  // Recast's own error lines, for the engine log
};

NavTileData buildNavTile(const Terrain& terrain, const NavMeshDef& def, const NavTileGrid& grid, int tileX, int tileZ);

}  // namespace engine::detail

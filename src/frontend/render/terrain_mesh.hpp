// Turns a heightfield and a land's colours into one indexed, smooth-shaded mesh, cut into
// square tiles, each with three levels of detail (every vertex, every 2nd, every 4th).
// Colours are baked into the vertices (by height, slope and a little per-vertex noise)
// so that the terrain's shader stays trivial under software rendering.
//
// Where two neighbouring tiles are drawn at different levels their edges do not match;
// each tile and level has a skirt per edge (a strip hanging below the edge) that hides
// the crack, drawn only on edges whose neighbour uses another level.
#pragma once

#include "frontend/render/mesh_data.hpp"
#include "frontend/render/render_frame.hpp"

namespace frontend {

struct TerrainMeshOptions {
  int maxCellsPerSide = 160;  // larger heightfields are sampled at a stride to stay within this
  int tileCells = 16;         // mesh cells per tile side; tiles are culled one by one
};

inline constexpr int kTerrainLods = 3;

struct IndexRange {
  uint32_t first = 0, count = 0;  // in indices
};

// Edges of a tile, for skirts and neighbours.
enum TileEdge { kEdgeMinZ = 0, kEdgeMaxZ = 1, kEdgeMinX = 2, kEdgeMaxX = 3 };

// A square block of the mesh: its bounds and its runs of indices per level of detail.
struct TerrainTile {
  Vec3 min, max;
  int tileX = 0, tileZ = 0;
  IndexRange body[kTerrainLods];
  IndexRange skirt[kTerrainLods][4];  // by TileEdge
};

struct TerrainMesh {
  MeshData mesh;
  std::vector<TerrainTile> tiles;  // row-major: index = tileZ * tilesX + tileX
  int tilesX = 0, tilesZ = 0;
};

// The stride used for a heightfield: 1 when it fits, else the smallest step that fits.
int terrainStride(const Heightfield& field, const TerrainMeshOptions& options);

// Empty mesh when the heightfield is malformed (fewer than 2 x 2 vertices, wrong size).
TerrainMesh buildTerrainMesh(const Heightfield& field, const LandLook& look, const TerrainMeshOptions& options = {});

// Height at a world position by bilinear interpolation (clamped to the field's edges).
float sampleHeight(const Heightfield& field, float x, float z);

}  // namespace frontend

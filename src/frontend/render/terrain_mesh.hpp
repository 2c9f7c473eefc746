// Turns a heightfield and a land's colours into one indexed, smooth-shaded mesh.
// Colours are baked into the vertices (by height, slope and a little per-vertex noise)
// so that the terrain's shader stays trivial under software rendering.
#pragma once

#include "frontend/render/mesh_data.hpp"
#include "frontend/render/render_frame.hpp"

namespace frontend {

struct TerrainMeshOptions {
    int maxCellsPerSide = 160;  // larger heightfields are sampled at a stride to stay within this
    int tileCells = 16;         // mesh cells per tile side; tiles are culled one by one
};

// A square block of the mesh: its bounds and its run of indices.
struct TerrainTile {
    Vec3 min, max;
    uint32_t firstIndex = 0, indexCount = 0;
};

struct TerrainMesh {
    MeshData mesh;
    std::vector<TerrainTile> tiles;
};

// The stride used for a heightfield: 1 when it fits, else the smallest step that fits.
int terrainStride(const Heightfield& field, const TerrainMeshOptions& options);

// Empty mesh when the heightfield is malformed (fewer than 2 x 2 vertices, wrong size).
TerrainMesh buildTerrainMesh(const Heightfield& field, const LandLook& look, const TerrainMeshOptions& options = {});

// Height at a world position by bilinear interpolation (clamped to the field's edges).
float sampleHeight(const Heightfield& field, float x, float z);

}  // namespace frontend

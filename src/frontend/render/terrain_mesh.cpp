#include "frontend/render/terrain_mesh.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace frontend {
namespace {

bool wellFormed(const Heightfield& f) {
  return f.columns >= 2 && f.rows >= 2 && f.cellSize > 0 &&
         f.heights.size() == static_cast<size_t>(f.columns) * static_cast<size_t>(f.rows);
}

Rgb mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

float smooth(float e0, float e1, float x) {
  float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// Cheap hash noise in [-1, 1] per grid point: breaks up flat colour without a texture.
float hashNoise(int x, int z) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(z) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>(h & 0xffff) / 32767.5f - 1.0f;
}

// Sample indices from lo to hi at a step, always ending on hi (so an edge stays put).
std::vector<int> steps(int lo, int hi, int step) {
  std::vector<int> v;
  for (int k = lo; k < hi; k += step) v.push_back(k);
  v.push_back(hi);
  return v;
}

// The sampled grid: nc × nr vertices, row by row, at the head of the mesh's vertices.
struct Grid {
  int nc = 0, nr = 0;
  uint32_t vid(int a, int b) const { return static_cast<uint32_t>(b * nc + a); }
};

// One vertex per sampled grid point: the height, a smooth normal, and the land's
// colour by height, slope and peak, broken up by noise.
void addGridVertices(const Heightfield& f, const LandLook& look, const std::vector<int>& cs, const std::vector<int>& rs,
                     MeshData& mesh) {
  auto [lo, hi] = std::minmax_element(f.heights.begin(), f.heights.end());
  const float minH = *lo, range = std::max(1e-3f, *hi - *lo);
  auto h = [&](int c, int r) { return f.heightAt(std::clamp(c, 0, f.columns - 1), std::clamp(r, 0, f.rows - 1)); };

  const int nc = static_cast<int>(cs.size()), nr = static_cast<int>(rs.size());
  mesh.vertices.reserve(static_cast<size_t>(nc) * nr);
  for (int j = 0; j < nr; ++j)
    for (int i = 0; i < nc; ++i) {
      int c = cs[i], r = rs[j];
      float y = h(c, r);
      // Central differences over the sampling step give the smooth normal.
      int c0 = i > 0 ? cs[i - 1] : c, c1 = i + 1 < nc ? cs[i + 1] : c;
      int r0 = j > 0 ? rs[j - 1] : r, r1 = j + 1 < nr ? rs[j + 1] : r;
      float dx = (h(c1, r) - h(c0, r)) / (static_cast<float>(std::max(1, c1 - c0)) * f.cellSize);
      float dz = (h(c, r1) - h(c, r0)) / (static_cast<float>(std::max(1, r1 - r0)) * f.cellSize);
      Vec3 n = normalize({-dx, 1, -dz});
      float t = (y - minH) / range;
      Rgb col = mix(look.low, look.high, smooth(0.0f, 1.0f, t));
      float steep = 1.0f - n.y;
      col = mix(col, look.slope, smooth(look.slopeStart * 0.5f, look.slopeStart, steep));
      if (look.peakLevel <= 1.0f)
        col =
            mix(col, look.peak, smooth(look.peakLevel, look.peakLevel + 0.08f, t) * (1.0f - smooth(0.3f, 0.6f, steep)));
      float k = 1.0f + 0.07f * hashNoise(c, r);
      col = {col.r * k, col.g * k, col.b * k};
      Vec3 p = f.origin + Vec3{static_cast<float>(c) * f.cellSize, y, static_cast<float>(r) * f.cellSize};
      mesh.vertices.push_back({p, n, col});
    }
}

// Each edge's skirt hangs as deep as its levels' outlines part along it (plus a
// unit), the most a crack to a neighbour at another level can open there; a
// deeper one would only be rasterised to be hidden.
struct EdgeSkirt {
  float depth = 1.0f;
  std::vector<uint32_t> lowered;  // per vertex along the edge, from its start
};

// The skirt of the edge from grid index lo to hi (along x at row `fixed`, else along
// z at column `fixed`): its depth, and the edge's vertices copied that far down.
EdgeSkirt prepareEdge(MeshData& mesh, const Grid& g, int lo, int hi, bool alongX, int fixed) {
  EdgeSkirt sk;
  auto height = [&](int k) { return mesh.vertices[alongX ? g.vid(k, fixed) : g.vid(fixed, k)].position.y; };
  float worst = 0;
  for (int k = lo; k <= hi; ++k) {
    float low = 1e30f, high = -1e30f;
    for (int l = 0; l < kTerrainLods; ++l) {
      const int step = 1 << l;
      const int a = lo + (k - lo) / step * step, b = std::min(a + step, hi);
      const float h = b == a
                          ? height(a)
                          : height(a) + (height(b) - height(a)) * static_cast<float>(k - a) / static_cast<float>(b - a);
      low = std::min(low, h);
      high = std::max(high, h);
    }
    worst = std::max(worst, high - low);
  }
  sk.depth = 1.0f + worst;
  for (int k = lo; k <= hi; ++k) {
    Vertex v = mesh.vertices[alongX ? g.vid(k, fixed) : g.vid(fixed, k)];
    v.position.y -= sk.depth;
    sk.lowered.push_back(static_cast<uint32_t>(mesh.vertices.size()));
    mesh.vertices.push_back(v);
  }
  return sk;
}

// One wall quad of a skirt from edge vertices a, b down to their lowered copies a2, b2,
// wound so that it faces `outward`.
void addWall(MeshData& mesh, uint32_t a, uint32_t b, uint32_t a2, uint32_t b2, Vec3 outward) {
  Vec3 pa = mesh.vertices[a].position, pb = mesh.vertices[b].position, pb2 = mesh.vertices[b2].position;
  if (dot(cross(pb - pa, pb2 - pa), outward) < 0) std::swap(a, b), std::swap(a2, b2);
  mesh.indices.insert(mesh.indices.end(), {a, b, b2, a, b2, a2});
}

// The tile cells [i0, i1] × [j0, j1] of the grid.
struct TileSpan {
  int i0, i1, j0, j1;
};

// A tile's triangles at level l (every 2^l-th grid line), then the walls of its four
// skirts at that level, each range recorded in the tile.
void addTileLevel(MeshData& mesh, const Grid& g, const TileSpan& s, const EdgeSkirt (&skirts)[4], int l,
                  TerrainTile& t) {
  const std::vector<int> is = steps(s.i0, s.i1, 1 << l), js = steps(s.j0, s.j1, 1 << l);
  t.body[l].first = static_cast<uint32_t>(mesh.indices.size());
  for (size_t b = 0; b + 1 < js.size(); ++b)
    for (size_t a = 0; a + 1 < is.size(); ++a) {
      // Counter-clockwise seen from above (+Y) in the left-handed world
      // means cross(b - a, c - a) points up: a=(i,j), b=(i,j+1), c=(i+1,j+1).
      uint32_t v00 = g.vid(is[a], js[b]), v01 = g.vid(is[a], js[b + 1]);
      uint32_t v11 = g.vid(is[a + 1], js[b + 1]), v10 = g.vid(is[a + 1], js[b]);
      mesh.indices.insert(mesh.indices.end(), {v00, v01, v11, v00, v11, v10});
    }
  t.body[l].count = static_cast<uint32_t>(mesh.indices.size()) - t.body[l].first;
  auto edge = [&](TileEdge e, const std::vector<int>& along, bool alongX, int fixed, Vec3 outward) {
    t.skirt[l][e].first = static_cast<uint32_t>(mesh.indices.size());
    const EdgeSkirt& sk = skirts[e];
    for (size_t k = 0; k + 1 < along.size(); ++k) {
      uint32_t a = alongX ? g.vid(along[k], fixed) : g.vid(fixed, along[k]);
      uint32_t b = alongX ? g.vid(along[k + 1], fixed) : g.vid(fixed, along[k + 1]);
      addWall(mesh, a, b, sk.lowered[static_cast<size_t>(along[k] - along.front())],
              sk.lowered[static_cast<size_t>(along[k + 1] - along.front())], outward);
    }
    t.skirt[l][e].count = static_cast<uint32_t>(mesh.indices.size()) - t.skirt[l][e].first;
  };
  edge(kEdgeMinZ, is, true, s.j0, {0, 0, -1});
  edge(kEdgeMaxZ, is, true, s.j1, {0, 0, 1});
  edge(kEdgeMinX, js, false, s.i0, {-1, 0, 0});
  edge(kEdgeMaxX, js, false, s.i1, {1, 0, 0});
}

// Tile (tx, tz): its bounds (down to its deepest skirt), its skirts' vertices, and
// its triangles at every level.
TerrainTile buildTile(MeshData& mesh, const Grid& g, int tx, int tz, int tile) {
  TerrainTile t;
  t.tileX = tx;
  t.tileZ = tz;
  const int i0 = tx * tile, i1 = std::min(i0 + tile, g.nc - 1);
  const int j0 = tz * tile, j1 = std::min(j0 + tile, g.nr - 1);
  t.min = t.max = mesh.vertices[g.vid(i0, j0)].position;
  for (int j = j0; j <= j1; ++j)
    for (int i = i0; i <= i1; ++i) {
      Vec3 p = mesh.vertices[g.vid(i, j)].position;
      t.min = {std::min(t.min.x, p.x), std::min(t.min.y, p.y), std::min(t.min.z, p.z)};
      t.max = {std::max(t.max.x, p.x), std::max(t.max.y, p.y), std::max(t.max.z, p.z)};
    }
  EdgeSkirt skirts[4];
  skirts[kEdgeMinZ] = prepareEdge(mesh, g, i0, i1, true, j0);
  skirts[kEdgeMaxZ] = prepareEdge(mesh, g, i0, i1, true, j1);
  skirts[kEdgeMinX] = prepareEdge(mesh, g, j0, j1, false, i0);
  skirts[kEdgeMaxX] = prepareEdge(mesh, g, j0, j1, false, i1);
  float deepest = 0;
  for (const EdgeSkirt& sk : skirts) deepest = std::max(deepest, sk.depth);
  t.min.y -= deepest;
  for (int l = 0; l < kTerrainLods; ++l) addTileLevel(mesh, g, TileSpan{i0, i1, j0, j1}, skirts, l, t);
  return t;
}

}  // namespace

int terrainStride(const Heightfield& f, const TerrainMeshOptions& o) {
  int cells = std::max(f.columns, f.rows) - 1;
  int limit = std::max(1, o.maxCellsPerSide);
  return std::max(1, (cells + limit - 1) / limit);
}

TerrainMesh buildTerrainMesh(const Heightfield& f, const LandLook& look, const TerrainMeshOptions& o) {
  TerrainMesh out;
  MeshData& mesh = out.mesh;
  if (!wellFormed(f)) return out;
  const int stride = terrainStride(f, o);
  // Sample columns/rows at the stride, always keeping the last one so the edge stays put.
  const std::vector<int> cs = steps(0, f.columns - 1, stride), rs = steps(0, f.rows - 1, stride);
  addGridVertices(f, look, cs, rs, mesh);
  const Grid g{static_cast<int>(cs.size()), static_cast<int>(rs.size())};

  const int tile = std::max(1, o.tileCells);
  out.tilesX = (g.nc - 1 + tile - 1) / tile;
  out.tilesZ = (g.nr - 1 + tile - 1) / tile;
  for (int tz = 0; tz < out.tilesZ; ++tz)
    for (int tx = 0; tx < out.tilesX; ++tx) out.tiles.push_back(buildTile(mesh, g, tx, tz, tile));
  return out;
}

float sampleHeight(const Heightfield& f, float x, float z) {
  if (!wellFormed(f)) return 0;
  float gx = std::clamp((x - f.origin.x) / f.cellSize, 0.0f, static_cast<float>(f.columns - 1));
  float gz = std::clamp((z - f.origin.z) / f.cellSize, 0.0f, static_cast<float>(f.rows - 1));
  int c = std::min(static_cast<int>(gx), f.columns - 2), r = std::min(static_cast<int>(gz), f.rows - 2);
  float tx = gx - static_cast<float>(c), tz = gz - static_cast<float>(r);
  float a = f.heightAt(c, r) * (1 - tx) + f.heightAt(c + 1, r) * tx;
  float b = f.heightAt(c, r + 1) * (1 - tx) + f.heightAt(c + 1, r + 1) * tx;
  return f.origin.y + a * (1 - tz) + b * tz;
}

}  // namespace frontend

/*
 * Samples a height grid at a stride into one shared vertex grid, then cuts that grid into tiles
 * that index it at three spacings. Skirt vertices are appended after the grid, so grid indices
 * computed from column and row stay valid while tiles are being built. Each tile records where its
 * runs start and end in the single index buffer, which lets a renderer choose a level and skirts
 * per tile without touching the vertices. Separately, sampleHeight answers height queries from the
 * full-resolution field, not from the mesh.
 */
#include "frontend/render/terrain_mesh.hpp"

#include <algorithm>
#include <cmath>

namespace frontend {
namespace {

// Both entry points that read heights check this first; it guarantees a non-empty array, at least
// one whole cell each way and a cell size that can be divided by.
bool wellFormed(const Heightfield& f) {
    return f.columns >= 2 && f.rows >= 2 && f.cellSize > 0 &&
           f.heights.size() == static_cast<size_t>(f.columns) * static_cast<size_t>(f.rows);
}

Rgb mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// Smoothstep: 0 up to e0, 1 from e1 on, with zero slope at both ends. The edges must differ, since
// their difference is the divisor.
float smooth(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Cheap hash noise in [-1, 1] per grid point: breaks up flat colour without a texture.
float hashNoise(int x, int z) {
    // Unsigned arithmetic makes the overflow wrap in a defined way, so a grid point gets the same
    // noise on every build.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(z) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>(h & 0xffff) / 32767.5f - 1.0f;
}

}  // namespace

int terrainStride(const Heightfield& f, const TerrainMeshOptions& o) {
    int cells = std::max(f.columns, f.rows) - 1;
    int limit = std::max(1, o.maxCellsPerSide);
    // Division rounded up: 513 columns have 512 cells, and with a limit of 160 that gives (512 +
    // 159) / 160 = 4, so 128 mesh cells. 161 columns still give 1.
    return std::max(1, (cells + limit - 1) / limit);
}

TerrainMesh buildTerrainMesh(const Heightfield& f, const LandLook& look, const TerrainMeshOptions& o) {
    TerrainMesh out;
    MeshData& mesh = out.mesh;
    if (!wellFormed(f)) return out;
    const int stride = terrainStride(f, o);
    // Sample columns/rows at the stride, always keeping the last one so the edge stays put.
    std::vector<int> cs, rs;
    // The last interval may be shorter than the stride: 12 columns at stride 4 give 0, 4, 8, 11.
    // Code below therefore takes distances from these lists instead of assuming the stride.
    for (int c = 0; c < f.columns - 1; c += stride) cs.push_back(c);
    cs.push_back(f.columns - 1);
    for (int r = 0; r < f.rows - 1; r += stride) rs.push_back(r);
    rs.push_back(f.rows - 1);

    auto [lo, hi] = std::minmax_element(f.heights.begin(), f.heights.end());
    // The lower bound keeps a flat field from dividing by zero; its vertices all get level 0, the
    // low colour.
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
            // At the field's border one neighbour is the vertex itself, so this becomes a
            // one-sided difference over the shorter distance.
            float dx = (h(c1, r) - h(c0, r)) / (static_cast<float>(std::max(1, c1 - c0)) * f.cellSize);
            float dz = (h(c, r1) - h(c, r0)) / (static_cast<float>(std::max(1, r1 - r0)) * f.cellSize);
            Vec3 n = normalize({-dx, 1, -dz});
            float t = (y - minH) / range;
            Rgb col = mix(look.low, look.high, smooth(0.0f, 1.0f, t));
            // 0 on flat ground, approaching 1 on a cliff; a 45 degree slope gives 1 - 0.707, about
            // 0.29. The slope colour starts blending in at half of slopeStart and is complete at
            // slopeStart.
            float steep = 1.0f - n.y;
            col = mix(col, look.slope, smooth(look.slopeStart * 0.5f, look.slopeStart, steep));
            // A peakLevel above 1 turns the peak colour off, as t cannot exceed 1. Steep ground
            // loses the peak colour between 0.3 and 0.6.
            if (look.peakLevel <= 1.0f)
                col = mix(col, look.peak, smooth(look.peakLevel, look.peakLevel + 0.08f, t) * (1.0f - smooth(0.3f, 0.6f, steep)));
            float k = 1.0f + 0.07f * hashNoise(c, r);
            col = {col.r * k, col.g * k, col.b * k};
            Vec3 p = f.origin + Vec3{static_cast<float>(c) * f.cellSize, y, static_cast<float>(r) * f.cellSize};
            mesh.vertices.push_back({p, n, col});
        }
    auto vid = [&](int a, int b) { return static_cast<uint32_t>(b * nc + a); };
    // One wall quad of a skirt from edge vertices a, b down to their lowered copies a2, b2,
    // wound so that it faces `outward`.
    auto wall = [&](uint32_t a, uint32_t b, uint32_t a2, uint32_t b2, Vec3 outward) {
        Vec3 pa = mesh.vertices[a].position, pb = mesh.vertices[b].position, pb2 = mesh.vertices[b2].position;
        // Swapping both pairs reverses the winding of both triangles while keeping each lowered
        // vertex under its own edge vertex.
        if (dot(cross(pb - pa, pb2 - pa), outward) < 0) std::swap(a, b), std::swap(a2, b2);
        mesh.indices.insert(mesh.indices.end(), {a, b, b2, a, b2, a2});
    };
    // Sample indices from lo to hi at a step, always ending on hi.
    auto steps = [](int lo, int hi, int step) {
        // For 0 to 6 at step 4 this gives 0, 4, 6, so a tile cut short by the mesh's edge is still
        // covered completely at every level.
        std::vector<int> v;
        for (int k = lo; k < hi; k += step) v.push_back(k);
        v.push_back(hi);
        return v;
    };

    const int tile = std::max(1, o.tileCells);
    // Rounded up so that a partial tile covers the remainder: 40 cells at 16 per tile make 3
    // tiles, the last spanning 32 to 40. Neighbouring tiles share their boundary vertices.
    out.tilesX = (nc - 1 + tile - 1) / tile;
    out.tilesZ = (nr - 1 + tile - 1) / tile;
    for (int tz = 0; tz < out.tilesZ; ++tz)
        for (int tx = 0; tx < out.tilesX; ++tx) {
            TerrainTile t;
            t.tileX = tx;
            t.tileZ = tz;
            const int i0 = tx * tile, i1 = std::min(i0 + tile, nc - 1);
            const int j0 = tz * tile, j1 = std::min(j0 + tile, nr - 1);
            t.min = t.max = mesh.vertices[vid(i0, j0)].position;
            for (int j = j0; j <= j1; ++j)
                for (int i = i0; i <= i1; ++i) {
                    Vec3 p = mesh.vertices[vid(i, j)].position;
                    t.min = {std::min(t.min.x, p.x), std::min(t.min.y, p.y), std::min(t.min.z, p.z)};
                    t.max = {std::max(t.max.x, p.x), std::max(t.max.y, p.y), std::max(t.max.z, p.z)};
                }
            // Each edge's skirt hangs as deep as its levels' outlines part along it (plus a
            // unit), the most a crack to a neighbour at another level can open there; a
            // deeper one would only be rasterised to be hidden.
            struct EdgeSkirt {
                float depth = 1.0f;
                std::vector<uint32_t> lowered;  // per vertex along the edge, from its start
            };
            EdgeSkirt skirts[4];
            // For each vertex along the edge, finds the height that every level's outline has
            // there and keeps the largest spread. With heights 0, 5, 0, 0, 0, level 0 passes
            // through 5 at the second vertex while levels 1 and 2 interpolate to 0, so the spread
            // is 5 and the depth 6. Two tiles sharing an edge get the same depth from the same
            // vertices.
            auto prepareEdge = [&](EdgeSkirt& sk, int lo, int hi, bool alongX, int fixed) {
                auto height = [&](int k) {
                    return mesh.vertices[alongX ? vid(k, fixed) : vid(fixed, k)].position.y;
                };
                float worst = 0;
                for (int k = lo; k <= hi; ++k) {
                    float low = 1e30f, high = -1e30f;
                    for (int l = 0; l < kTerrainLods; ++l) {
                        const int step = 1 << l;
                        // Segment ends must match those that the steps lambda produces, including
                        // the shortened last one. On the final vertex a and b can coincide, which
                        // the next line handles to avoid dividing by zero.
                        const int a = lo + (k - lo) / step * step, b = std::min(a + step, hi);
                        const float h = b == a ? height(a)
                                               : height(a) + (height(b) - height(a)) * static_cast<float>(k - a) /
                                                                 static_cast<float>(b - a);
                        low = std::min(low, h);
                        high = std::max(high, h);
                    }
                    worst = std::max(worst, high - low);
                }
                sk.depth = 1.0f + worst;
                for (int k = lo; k <= hi; ++k) {
                    // A copy by value, because push_back may reallocate the array. It keeps the
                    // normal and colour, so the skirt is shaded like the edge it hangs from.
                    Vertex v = mesh.vertices[alongX ? vid(k, fixed) : vid(fixed, k)];
                    v.position.y -= sk.depth;
                    sk.lowered.push_back(static_cast<uint32_t>(mesh.vertices.size()));
                    mesh.vertices.push_back(v);
                }
            };
            prepareEdge(skirts[kEdgeMinZ], i0, i1, true, j0);
            prepareEdge(skirts[kEdgeMaxZ], i0, i1, true, j1);
            prepareEdge(skirts[kEdgeMinX], j0, j1, false, i0);
            prepareEdge(skirts[kEdgeMaxX], j0, j1, false, i1);
            float deepest = 0;
            for (const EdgeSkirt& sk : skirts) deepest = std::max(deepest, sk.depth);
            // Extends the bounds over the hanging skirts; without this, a tile could be culled
            // while a skirt is still in view.
            t.min.y -= deepest;
            for (int l = 0; l < kTerrainLods; ++l) {
                const std::vector<int> is = steps(i0, i1, 1 << l), js = steps(j0, j1, 1 << l);
                t.body[l].first = static_cast<uint32_t>(mesh.indices.size());
                for (size_t b = 0; b + 1 < js.size(); ++b)
                    for (size_t a = 0; a + 1 < is.size(); ++a) {
                        // Counter-clockwise seen from above (+Y) in the left-handed world
                        // means cross(b - a, c - a) points up: a=(i,j), b=(i,j+1), c=(i+1,j+1).
                        uint32_t v00 = vid(is[a], js[b]), v01 = vid(is[a], js[b + 1]);
                        uint32_t v11 = vid(is[a + 1], js[b + 1]), v10 = vid(is[a + 1], js[b]);
                        mesh.indices.insert(mesh.indices.end(), {v00, v01, v11, v00, v11, v10});
                    }
                t.body[l].count = static_cast<uint32_t>(mesh.indices.size()) - t.body[l].first;
                auto edge = [&](TileEdge e, const std::vector<int>& along, bool alongX, int fixed, Vec3 outward) {
                    t.skirt[l][e].first = static_cast<uint32_t>(mesh.indices.size());
                    const EdgeSkirt& sk = skirts[e];
                    for (size_t k = 0; k + 1 < along.size(); ++k) {
                        uint32_t a = alongX ? vid(along[k], fixed) : vid(fixed, along[k]);
                        uint32_t b = alongX ? vid(along[k + 1], fixed) : vid(fixed, along[k + 1]);
                        // `lowered` holds every vertex of the edge at full detail, so a coarser
                        // level indexes it by offset from the edge's start: with the edge starting
                        // at 16, vertex 20 uses entry 4.
                        wall(a, b, sk.lowered[static_cast<size_t>(along[k] - along.front())],
                             sk.lowered[static_cast<size_t>(along[k + 1] - along.front())], outward);
                    }
                    t.skirt[l][e].count = static_cast<uint32_t>(mesh.indices.size()) - t.skirt[l][e].first;
                };
                edge(kEdgeMinZ, is, true, j0, {0, 0, -1});
                edge(kEdgeMaxZ, is, true, j1, {0, 0, 1});
                edge(kEdgeMinX, js, false, i0, {-1, 0, 0});
                edge(kEdgeMaxX, js, false, i1, {1, 0, 0});
            }
            // The tz-then-tx loop order produces the row-major layout that TerrainMesh promises
            // for looking up neighbours.
            out.tiles.push_back(t);
        }
    return out;
}

float sampleHeight(const Heightfield& f, float x, float z) {
    if (!wellFormed(f)) return 0;
    float gx = std::clamp((x - f.origin.x) / f.cellSize, 0.0f, static_cast<float>(f.columns - 1));
    float gz = std::clamp((z - f.origin.z) / f.cellSize, 0.0f, static_cast<float>(f.rows - 1));
    // Capped one short of the last column and row so that c + 1 and r + 1 exist. With 5 columns
    // and gx = 4, c is 3 and tx is 1, which takes all the weight from column 4.
    int c = std::min(static_cast<int>(gx), f.columns - 2), r = std::min(static_cast<int>(gz), f.rows - 2);
    float tx = gx - static_cast<float>(c), tz = gz - static_cast<float>(r);
    float a = f.heightAt(c, r) * (1 - tx) + f.heightAt(c + 1, r) * tx;
    float b = f.heightAt(c, r + 1) * (1 - tx) + f.heightAt(c + 1, r + 1) * tx;
    // The drawn mesh uses two flat triangles per cell and may skip grid points, so its surface can
    // differ from this blend between vertices.
    return f.origin.y + a * (1 - tz) + b * tz;
}

}  // namespace frontend

#include "frontend/render/terrain_mesh.hpp"

#include <algorithm>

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
    std::vector<int> cs, rs;
    for (int c = 0; c < f.columns - 1; c += stride) cs.push_back(c);
    cs.push_back(f.columns - 1);
    for (int r = 0; r < f.rows - 1; r += stride) rs.push_back(r);
    rs.push_back(f.rows - 1);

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
                col = mix(col, look.peak, smooth(look.peakLevel, look.peakLevel + 0.08f, t) * (1.0f - smooth(0.3f, 0.6f, steep)));
            float k = 1.0f + 0.07f * hashNoise(c, r);
            col = {col.r * k, col.g * k, col.b * k};
            Vec3 p = f.origin + Vec3{static_cast<float>(c) * f.cellSize, y, static_cast<float>(r) * f.cellSize};
            mesh.vertices.push_back({p, n, col});
        }
    mesh.indices.reserve(static_cast<size_t>(nc - 1) * (nr - 1) * 6);
    const int tile = std::max(1, o.tileCells);
    for (int tj = 0; tj + 1 < nr; tj += tile)
        for (int ti = 0; ti + 1 < nc; ti += tile) {
            TerrainTile t;
            t.firstIndex = static_cast<uint32_t>(mesh.indices.size());
            t.min = t.max = mesh.vertices[static_cast<size_t>(tj) * nc + ti].position;
            for (int j = tj; j < std::min(tj + tile, nr - 1); ++j)
                for (int i = ti; i < std::min(ti + tile, nc - 1); ++i) {
                    auto v = [&](int a, int b) { return static_cast<uint32_t>(b * nc + a); };
                    // Counter-clockwise seen from above (+Y) in the left-handed world means
                    // cross(b - a, c - a) points up: a=(i,j), b=(i,j+1), c=(i+1,j+1).
                    mesh.indices.insert(mesh.indices.end(), {v(i, j), v(i, j + 1), v(i + 1, j + 1)});
                    mesh.indices.insert(mesh.indices.end(), {v(i, j), v(i + 1, j + 1), v(i + 1, j)});
                    for (uint32_t k : {v(i, j), v(i + 1, j), v(i, j + 1), v(i + 1, j + 1)}) {
                        Vec3 p = mesh.vertices[k].position;
                        t.min = {std::min(t.min.x, p.x), std::min(t.min.y, p.y), std::min(t.min.z, p.z)};
                        t.max = {std::max(t.max.x, p.x), std::max(t.max.y, p.y), std::max(t.max.z, p.z)};
                    }
                }
            t.indexCount = static_cast<uint32_t>(mesh.indices.size()) - t.firstIndex;
            out.tiles.push_back(t);
        }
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

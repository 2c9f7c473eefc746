/*
 * Works in two passes: the first walks outward from the camera along evenly spaced azimuths and
 * records the highest elevation angle met on each, the second reduces those readings to one angle
 * per segment. The early returns give an empty vector, so a caller must check for that before
 * indexing by segment. sampleHeight clamps outside the field, so each walk stops at the field's
 * edge rather than reading invented ground.
 */
#include "frontend/render/sky_floor.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "frontend/render/terrain_mesh.hpp"

namespace frontend {

namespace {

float radToDeg(float r) { return r * (180.0f / kPi); }

// Distance along the horizontal direction (dx, dz) from (x, z) to the rectangle's edge.
float exitDistance(float x, float z, float dx, float dz, float x0, float z0, float x1, float z1) {
    float t = std::numeric_limits<float>::max();
    if (dx > 1e-6f) t = std::min(t, (x1 - x) / dx);
    if (dx < -1e-6f) t = std::min(t, (x0 - x) / dx);
    if (dz > 1e-6f) t = std::min(t, (z1 - z) / dz);
    if (dz < -1e-6f) t = std::min(t, (z0 - z) / dz);
    return std::max(t, 0.0f);
}

}  // namespace

std::vector<float> skyFloorDeg(const Heightfield& field, Vec3 cam, float reach, int segments,
                               const SkyFloorOptions& o) {
    if (field.columns < 2 || field.rows < 2 || segments <= 0 || reach <= o.nearest) return {};
    const float x0 = field.origin.x, z0 = field.origin.z;
    const float x1 = x0 + static_cast<float>(field.columns - 1) * field.cellSize;
    const float z1 = z0 + static_cast<float>(field.rows - 1) * field.cellSize;
    if (cam.x <= x0 || cam.x >= x1 || cam.z <= z0 || cam.z >= z1) return {};
    // The promise needs the camera above the surface it stands on.
    if (cam.y <= sampleHeight(field, cam.x, cam.z) + 0.05f) return {};

    const int perSegment = std::max(1, o.subSamples);
    const int steps = std::max(2, o.steps);
    // The extra entry repeats azimuth 0 at 360 degrees, so the last segment finds its right edge
    // without wrapping: 32 segments of 4 give 129 entries, and segment 31 reads 124 to 128.
    std::vector<float> silhouette(static_cast<size_t>(segments * perSegment + 1));
    for (size_t k = 0; k < silhouette.size(); ++k) {
        const float a = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(segments * perSegment);
        const float dx = std::sin(a), dz = std::cos(a);
        const float far = std::min(reach, exitDistance(cam.x, cam.z, dx, dz, x0, z0, x1, z1));
        // An azimuth with no accepted sample keeps -90, which pulls its segment's floor below
        // every direction, so nothing is hidden there.
        float best = -90.0f;
        if (far > o.nearest) {
            // Puts the last sample on `far`: from 2 to 200 in 40 steps the ratio is 100^(1/39),
            // about 1.125. Rounding can overshoot, hence the min below.
            const float ratio = std::pow(far / o.nearest, 1.0f / static_cast<float>(steps - 1));
            float r = o.nearest;
            for (int i = 0; i < steps; ++i, r *= ratio) {
                const float rr = std::min(r, far);
                const float dy = sampleHeight(field, cam.x + dx * rr, cam.z + dz * rr) - cam.y;
                // Tiles are dropped by their 3D distance: a point beyond reach may not be drawn.
                if (rr * rr + dy * dy > reach * reach) continue;
                best = std::max(best, radToDeg(std::atan2(dy, rr)));
            }
        }
        silhouette[k] = best;
    }
    std::vector<float> floors(static_cast<size_t>(segments));
    for (int s = 0; s < segments; ++s) {
        float low = 90.0f;
        for (int k = 0; k <= perSegment; ++k) low = std::min(low, silhouette[static_cast<size_t>(s * perSegment + k)]);
        floors[static_cast<size_t>(s)] = low - o.marginDeg;
    }
    return floors;
}

}  // namespace frontend

#include "frontend/render/terrain_horizon.hpp"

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

constexpr float kNothing = -90.0f;  // no sample yet: promises nothing

}  // namespace

bool TerrainHorizon::build(const Heightfield& field, Vec3 cam, float reach) {
  valid_ = false;
  const int n = std::max(8, o_.azimuths), steps = std::max(2, o_.steps);
  if (field.columns < 2 || field.rows < 2 || reach <= o_.nearest) return false;
  if (field.heights.size() != static_cast<size_t>(field.columns) * static_cast<size_t>(field.rows)) return false;
  const float x0 = field.origin.x, z0 = field.origin.z;
  const float x1 = x0 + static_cast<float>(field.columns - 1) * field.cellSize;
  const float z1 = z0 + static_cast<float>(field.rows - 1) * field.cellSize;
  if (cam.x <= x0 || cam.x >= x1 || cam.z <= z0 || cam.z >= z1) return false;
  // The promise needs the camera above the surface it stands on.
  if (cam.y <= sampleHeight(field, cam.x, cam.z) + 0.05f) return false;

  const float ratio = std::pow(reach / o_.nearest, 1.0f / static_cast<float>(steps - 1));
  highest_.assign(static_cast<size_t>(n), kNothing);
  for (int k = 0; k < n; ++k) {
    const float a = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(n);
    const float dx = std::sin(a), dz = std::cos(a);
    const float far = std::min(reach, exitDistance(cam.x, cam.z, dx, dz, x0, z0, x1, z1));
    float best = kNothing;
    float r = o_.nearest;
    for (int i = 0; i < steps && r <= far; ++i, r *= ratio) {
      const float dy = sampleHeight(field, cam.x + dx * r, cam.z + dz * r) - cam.y;
      // Tiles are dropped by their 3D distance: a point beyond reach may not be drawn.
      if (r * r + dy * dy <= reach * reach) best = std::max(best, radToDeg(std::atan2(dy, r)));
    }
    highest_[static_cast<size_t>(k)] = best;
  }
  valid_ = true;
  return true;
}

float TerrainHorizon::skyFloorDeg(float a0, float a1) const {
  if (!valid_) return kNothing;
  // The sampled azimuths around [a0, a1], one more on each side: the dip between two
  // samples is guessed from the lower of them.
  const int n = static_cast<int>(highest_.size());
  const float width = 360.0f / static_cast<float>(n);
  const int first = static_cast<int>(std::floor(a0 / width)) - 1, last = static_cast<int>(std::ceil(a1 / width)) + 1;
  float low = 90.0f;
  for (int b = first; b <= last && b - first <= n; ++b)
    low = std::min(low, highest_[static_cast<size_t>(((b % n) + n) % n)]);
  return low <= kNothing ? kNothing : low - o_.marginDeg;
}

}  // namespace frontend

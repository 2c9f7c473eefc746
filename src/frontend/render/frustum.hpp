// View-frustum tests for culling instances and terrain tiles on the CPU, so that the
// software rasteriser never transforms what cannot be seen.
#pragma once

#include <array>

#include "frontend/render/math.hpp"

namespace frontend {

class Frustum {
 public:
  // Planes from a clip-space matrix (projection * view), normals pointing inwards.
  explicit Frustum(const Mat4& viewProj);
  bool sphereVisible(Vec3 center, float radius) const;
  bool boxVisible(Vec3 min, Vec3 max) const;

 private:
  std::array<Vec4, 6> planes_;
};

}  // namespace frontend

/*
 * Extracts six inward-facing planes from a projection * view matrix and tests spheres and boxes
 * against them. Both tests are conservative: they reject a shape only when it lies wholly outside
 * one plane, so one near a frustum corner can pass without being in view.
 */
#include "frontend/render/frustum.hpp"

#include <cmath>

namespace frontend {

Frustum::Frustum(const Mat4& m) {
  // Gribb-Hartmann: each plane is row 3 plus or minus row 0, 1 or 2.
  auto row = [&](int r) { return Vec4{m.at(r, 0), m.at(r, 1), m.at(r, 2), m.at(r, 3)}; };
  Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  auto add = [](Vec4 a, Vec4 b, float s) { return Vec4{a.x + s * b.x, a.y + s * b.y, a.z + s * b.z, a.w + s * b.w}; };
  planes_ = {add(r3, r0, 1), add(r3, r0, -1), add(r3, r1, 1), add(r3, r1, -1), add(r3, r2, 1), add(r3, r2, -1)};
  for (Vec4& p : planes_) {
    float l = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    // Unit normals turn p.w into a true distance, which sphereVisible compares with a radius.
    if (l > 0) p = {p.x / l, p.y / l, p.z / l, p.w / l};
  }
}

bool Frustum::sphereVisible(Vec3 c, float r) const {
  for (const Vec4& p : planes_)
    if (p.x * c.x + p.y * c.y + p.z * c.z + p.w < -r) return false;
  return true;
}

bool Frustum::boxVisible(Vec3 lo, Vec3 hi) const {
  for (const Vec4& p : planes_) {
    // The box corner furthest along the plane's normal.
    Vec3 v{p.x >= 0 ? hi.x : lo.x, p.y >= 0 ? hi.y : lo.y, p.z >= 0 ? hi.z : lo.z};
    if (p.x * v.x + p.y * v.y + p.z * v.z + p.w < 0) return false;
  }
  return true;
}

}  // namespace frontend

/*
 * Builds flat-shaded triangle meshes from simple shapes and bounds them with a sphere. Triangles
 * end in emit(), which gives each its own three vertices with one shared normal. Solids go through
 * tri(), where an `inside` point settles which way a face looks, so their corner order need not
 * fix the winding; twoSided() emits both faces instead.
 */
#include "frontend/render/mesh_data.hpp"

#include <algorithm>

namespace frontend {

BoundingSphere boundingSphere(const MeshData& mesh) {
  Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  for (const Vertex& v : mesh.vertices) {
    lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z)};
    hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z)};
  }
  BoundingSphere s;
  // The box's middle is a cheap centre, not the tightest one. For an empty mesh the two extremes
  // cancel to 0.
  s.center = (lo + hi) * 0.5f;
  for (const Vertex& v : mesh.vertices) s.radius = std::max(s.radius, length(v.position - s.center));
  return s;
}

void MeshBuilder::emit(Vec3 a, Vec3 b, Vec3 c, Vec3 n, Rgb color) {
  auto base = static_cast<uint32_t>(mesh_.vertices.size());
  mesh_.vertices.push_back({a, n, color});
  mesh_.vertices.push_back({b, n, color});
  mesh_.vertices.push_back({c, n, color});
  mesh_.indices.insert(mesh_.indices.end(), {base, base + 1, base + 2});
}

void MeshBuilder::tri(Vec3 a, Vec3 b, Vec3 c, Rgb color, Vec3 inside) {
  Vec3 n = cross(b - a, c - a);
  if (length(n) < 1e-9f) return;  // degenerate: nothing to draw
  n = normalize(n);
  Vec3 centroid = (a + b + c) * (1.0f / 3.0f);
  // `inside` must lie behind the face. Swapping b and c reverses the winding along with the
  // normal, keeping the two in agreement.
  if (dot(n, centroid - inside) < 0) {
    std::swap(b, c);
    n = -n;
  }
  emit(a, b, c, n, color);
}

void MeshBuilder::twoSided(Vec3 a, Vec3 b, Vec3 c, Rgb color) {
  Vec3 n = cross(b - a, c - a);
  if (length(n) < 1e-9f) return;
  n = normalize(n) * kThinNormalLength;
  emit(a, b, c, n, color);
  // Swapping b and c gives the back face the winding that fits its negated normal.
  emit(a, c, b, -n, color);
}

// Corners must run around the outline, since the split is along a-c. Each half gets its own
// normal, so a bent quad shows a crease there.
void MeshBuilder::quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Rgb color, Vec3 inside) {
  tri(a, b, c, color, inside);
  tri(a, c, d, color, inside);
}

void MeshBuilder::box(Vec3 center, Vec3 h, Quat q, Rgb color) {
  Vec3 p[8];
  for (int i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of i pick the signs of x, y and z: corner 5 is (+h.x, -h.y, +h.z).
    Vec3 local{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
    p[i] = center + rotate(q, local);
  }
  static constexpr int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                      {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
  for (const auto& f : faces) quad(p[f[0]], p[f[1]], p[f[2]], p[f[3]], color, center);
}

void MeshBuilder::prism(Vec3 a, Vec3 b, float ra, float rb, int sides, Rgb color, Rgb capColor) {
  Vec3 axis = normalize(b - a);
  // Crossing a nearly vertical axis with Y would give almost no vector, so X takes over.
  Vec3 helper = std::abs(axis.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
  Vec3 u = normalize(cross(axis, helper));
  Vec3 v = cross(axis, u);
  Vec3 mid = (a + b) * 0.5f;
  auto ring = [&](Vec3 c, float r, int i) {
    float t = 2 * kPi * static_cast<float>(i) / static_cast<float>(sides);
    return c + u * (std::cos(t) * r) + v * (std::sin(t) * r);
  };
  for (int i = 0; i < sides; ++i) {
    Vec3 a0 = ring(a, ra, i), a1 = ring(a, ra, i + 1);
    Vec3 b0 = ring(b, rb, i), b1 = ring(b, rb, i + 1);
    // A radius of 0 makes that end a point: its cap and the side triangles with an edge on it are
    // skipped, leaving a cone.
    if (ra > 0) tri(a0, a1, b0, color, mid);
    if (rb > 0) tri(a1, b1, b0, color, mid);
    if (ra > 0) tri(a, a0, a1, capColor, mid);
    if (rb > 0) tri(b, b0, b1, capColor, mid);
  }
}

void MeshBuilder::loft(const std::vector<Ring>& rings, int sides, Rgb back, Rgb belly) {
  if (rings.size() < 2) return;
  // Ring i's vertex j; j = 0 is on top (the back), sides / 2 under the belly.
  auto at = [&](size_t i, int j) {
    const Ring& r = rings[i];
    float t = 2 * kPi * static_cast<float>(j) / static_cast<float>(sides);
    // Rings lie flat in x and y, so the body extends along z.
    return r.center + Vec3{std::sin(t) * r.rx, std::cos(t) * r.ry, 0};
  };
  auto shade = [&](int j) {
    // The half step samples the middle of a strip. Squaring k carries the back colour further
    // down: with 8 sides, strip 2 goes from 0.69 to 0.48.
    float t = 2 * kPi * (static_cast<float>(j) + 0.5f) / static_cast<float>(sides);
    float k = 0.5f - 0.5f * std::cos(t);  // 0 on the back, 1 under the belly
    k = k * k;
    return Rgb{back.r + (belly.r - back.r) * k, back.g + (belly.g - back.g) * k, back.b + (belly.b - back.b) * k};
  };
  for (size_t i = 0; i + 1 < rings.size(); ++i) {
    Vec3 inside = (rings[i].center + rings[i + 1].center) * 0.5f;
    for (int j = 0; j < sides; ++j) {
      Vec3 a0 = at(i, j), a1 = at(i, j + 1), b0 = at(i + 1, j), b1 = at(i + 1, j + 1);
      quad(a0, a1, b1, b0, shade(j), inside);
    }
  }
  // Caps, only where the end ring is not already a point.
  for (size_t end : {size_t{0}, rings.size() - 1}) {
    const Ring& r = rings[end];
    if (r.rx < 1e-3f && r.ry < 1e-3f) continue;
    // The neighbouring ring's centre lies inward of the cap, so the cap faces out. The size check
    // above guarantees a neighbour.
    Vec3 inside = rings[end == 0 ? 1 : end - 1].center;
    for (int j = 0; j < sides; ++j) tri(r.center, at(end, j), at(end, j + 1), shade(j), inside);
  }
}

}  // namespace frontend

/*
 * Generates unindexed triangle lists of unit directions for the sky and the sun, with azimuth
 * running from +Z towards +X.
 */
#include "frontend/render/sky_dome.hpp"

#include <cmath>

namespace frontend {

const std::vector<float>& skyDomeRingsDeg() {
  // Fourteen elevations bound 13 rings of quads, the size of uRingInside in the sky shader.
  static const std::vector<float> rings = {-90, -20, -6, 0, 2, 5, 9, 15, 23, 33, 46, 62, 78, 90};
  return rings;
}

std::vector<Vec3> buildSkyDome(int segments) {
  const std::vector<float>& kRings = skyDomeRingsDeg();
  const int rings = static_cast<int>(kRings.size());
  auto dir = [&](int ring, int seg) {
    float e = degToRad(kRings[static_cast<size_t>(ring)]);
    float a = 2 * kPi * static_cast<float>(seg) / static_cast<float>(segments);
    return Vec3{std::cos(e) * std::sin(a), std::sin(e), std::cos(e) * std::cos(a)};
  };
  std::vector<Vec3> out;
  for (int r = 0; r + 1 < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      // At the poles two corners coincide and one triangle collapses; it is still emitted, because
      // the shader finds its quad by dividing the vertex number by six.
      Vec3 a = dir(r, s), b = dir(r, s + 1), c = dir(r + 1, s + 1), d = dir(r + 1, s);
      out.insert(out.end(), {a, b, c, a, c, d});
    }
  return out;
}

std::vector<Vec3> buildSunDisc(Vec3 sun, float radiusDeg, int segments) {
  Vec3 n = normalize(sun);
  // Switches axis when the sun is near vertical, where a cross product with +Y would nearly
  // vanish.
  Vec3 helper = std::abs(n.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
  Vec3 u = normalize(cross(n, helper)), v = cross(n, u);
  // Stepping tan(radius) sideways from the unit centre, then normalising, puts the rim exactly
  // that angle away.
  float t = std::tan(degToRad(radiusDeg));
  std::vector<Vec3> out;
  for (int i = 0; i < segments; ++i) {
    float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
    float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
    out.push_back(n);
    out.push_back(normalize(n + (u * std::cos(a0) + v * std::sin(a0)) * t));
    out.push_back(normalize(n + (u * std::cos(a1) + v * std::sin(a1)) * t));
  }
  return out;
}

}  // namespace frontend

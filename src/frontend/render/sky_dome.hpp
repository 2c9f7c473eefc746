// The sky as a dome of unit directions around the camera, coloured per vertex (gradient
// and sun glow in the vertex shader), plus a small disc for the sun. A full-screen
// gradient shader costs several times more per pixel under llvmpipe.
#pragma once

#include <vector>

#include "frontend/render/math.hpp"

namespace frontend {

// Triangles (three directions each), covering the whole sphere; rings are denser near
// the horizon where the gradient changes fastest.
// Quad (ring r, segment s) is vertices [6 * (r * segments + s), +6), between the
// elevations skyDomeRingsDeg()[r] and [r + 1].
inline constexpr int kSkyDomeSegments = 32;
std::vector<Vec3> buildSkyDome(int segments = kSkyDomeSegments);
const std::vector<float>& skyDomeRingsDeg();  // ascending, -90 .. 90

// A fan of triangles around `sunDirection`, `radiusDeg` across half.
std::vector<Vec3> buildSunDisc(Vec3 sunDirection, float radiusDeg, int segments = 20);

}  // namespace frontend

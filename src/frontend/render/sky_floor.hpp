// Where the sky can show: per azimuth segment of the sky dome, an elevation below which
// the terrain covers the whole view, so the dome's rings under it need not be drawn.
//
//   skyFloorDeg(field, camera, reach, segments)  one elevation (degrees) per segment;
//                                                empty when nothing can be promised
//                                                (camera under or off the terrain)
//
// Why it holds: a ray from a camera above a heightfield that ends below the surface has
// crossed it. Along each sampled azimuth the terrain's silhouette is at least the highest
// elevation among sampled surface points (all nearer than `reach`, the distance within
// which every tile is drawn). A segment takes the lowest silhouette of its sampled
// azimuths, less `marginDeg` for the terrain mesh's coarser levels and for dips between
// samples. Where that guess is still too high, the renderer's colour clear to the fog
// colour fills the gap (the colour of the sky at the horizon and of fogged terrain).
// Cost: segments * (subSamples + 1) * steps height look-ups (32 * 5 * 40 by default).
#pragma once

#include <vector>

#include "frontend/render/math.hpp"
#include "frontend/render/render_frame.hpp"

namespace frontend {

struct SkyFloorOptions {
    int subSamples = 4;       // azimuths per segment beyond the first (both edges sampled)
    int steps = 40;           // samples along each azimuth, spaced geometrically
    float nearest = 2.0f;     // first sample, units from the camera
    float marginDeg = 3.0f;   // taken off each segment's floor
};

// Segment s spans azimuths [s, s + 1] * 360 / segments degrees, measured from +Z towards
// +X, as buildSkyDome lays them out.
std::vector<float> skyFloorDeg(const Heightfield& field, Vec3 camera, float reach, int segments,
                               const SkyFloorOptions& options = {});

}  // namespace frontend

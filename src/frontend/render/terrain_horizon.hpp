// TerrainHorizon: how high the terrain rises around the camera, per direction, so the
// renderer leaves out the sky dome's quads that the terrain hides.
//
//   build(field, camera, reach)   once per frame; false (and nothing is hidden) when no
//                                 promise can be made: camera under or off the terrain
//   skyFloorDeg(a0, a1)           an elevation (degrees) under which every direction with
//                                 an azimuth in [a0, a1] meets terrain
//
// Why it holds: a ray from a camera above a heightfield that passes below a surface point
// has crossed the surface before that point. Along each sampled azimuth the terrain's
// silhouette is at least the highest elevation among the surface points sampled along it
// (all within `reach`, where every tile is drawn). Between
// sampled azimuths, and for the mesh's coarser levels of detail, `marginDeg` is taken
// off; where that is still not enough the renderer's clear to the fog colour shows, the
// colour of both the horizon's sky and fogged terrain.
//
// Azimuths in degrees from +Z towards +X (as the sky dome lays out its segments).
// Cost of build: azimuths * steps height look-ups (128 * 40); a query reads a few bins.
#pragma once

#include <vector>

#include "frontend/render/math.hpp"
#include "frontend/render/render_frame.hpp"

namespace frontend {

struct TerrainHorizonOptions {
  int azimuths = 128;      // sampled directions around the camera
  int steps = 40;          // samples along each, spaced geometrically from `nearest`
  float nearest = 2.0f;    // units from the camera
  float marginDeg = 3.0f;  // safety taken off every promise
};

class TerrainHorizon {
 public:
  explicit TerrainHorizon(const TerrainHorizonOptions& options = {}) : o_(options) {}

  bool build(const Heightfield& field, Vec3 camera, float reach);
  bool valid() const { return valid_; }

  float skyFloorDeg(float azimuthFromDeg, float azimuthToDeg) const;

 private:
  // Bins overlapping [a0, a1] degrees (a1 may exceed 360), one more on each side.
  template <typename F>
  void forBins(float a0, float a1, F&& f) const;

  TerrainHorizonOptions o_;
  bool valid_ = false;
  std::vector<float> highest_;  // per sampled azimuth: the highest elevation (deg) sampled
};

}  // namespace frontend

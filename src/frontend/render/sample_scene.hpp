// A sample scene for the demo, the benchmark and the tests: a procedural land (one of the
// three looks), eight dragons (three walking, five flying, two breathing fire), a dozen
// fires, decorations, the gun and the crosshair, seen along a fixed camera path.
#pragma once

#include <memory>

#include "frontend/render/render_frame.hpp"

namespace frontend {

// 126 x 126 vertices at 8 units: a 1000 x 1000-unit land centred on the origin.
std::shared_ptr<Heightfield> makeSampleHeightfield(int land);

struct SampleScene {
  int land = 0;
  std::shared_ptr<const Heightfield> heightfield;
  std::vector<MeshInstance> decorations;  // trees and rocks, placed once
  Vec3 vantage;                           // the camera's position
};

SampleScene makeSampleScene(int land);

// The frame at `time` seconds. zoom: narrow field of view on the fire-breathing flying
// dragon, scope overlay on, gun hidden.
RenderFrame sampleFrame(const SampleScene& scene, float time, bool zoom);

}  // namespace frontend

#pragma once
// Frame-time figures for --bench-frames: mean fps and nearest-rank percentiles.
#include <string>
#include <vector>

namespace frontend {

struct FrameStats {
  size_t frames = 0;
  double fps = 0;                             // frames / total seconds
  double p50 = 0, p95 = 0, p99 = 0, max = 0;  // milliseconds
};

FrameStats frameStats(std::vector<double> frameMs);
std::string formatStats(const FrameStats& s);

// What one drawn frame asked of the GPU: the renderer's and the UI's draw calls and
// triangles, the fragments rasterised (0 when the driver cannot count them) and the
// samples that passed the depth test (0 when not counted).
struct FrameCost {
  size_t drawCalls = 0;
  size_t triangles = 0;
  uint64_t fragments = 0;
  uint64_t pixels = 0;  // width * height of the frame
  uint64_t samples = 0;
};

// "draw calls 41 (p50), triangles 61234 (p50), fragments rasterised per pixel 1.21 (mean;
// p50 1.20, max 1.40), samples written per pixel 1.05 (mean; p50 1.05, max 1.10)"; either
// figure reads "n/a" when no frame counted it.
std::string formatCosts(const std::vector<FrameCost>& frames);

}  // namespace frontend

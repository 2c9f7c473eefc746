#pragma once
// Frame-time figures for --bench-frames: mean fps and nearest-rank percentiles.
#include <string>
#include <vector>

namespace frontend {

struct FrameStats {
    size_t frames = 0;
    double fps = 0;               // frames / total seconds
    double p50 = 0, p95 = 0, p99 = 0, max = 0;  // milliseconds
};

FrameStats frameStats(std::vector<double> frameMs);
std::string formatStats(const FrameStats& s);

// What one drawn frame asked of the GPU: the renderer's and the UI's draw calls and
// triangles, and the fragments shaded (0 when the driver cannot count them).
struct FrameCost {
    size_t drawCalls = 0;
    size_t triangles = 0;
    uint64_t fragments = 0;
    uint64_t pixels = 0;     // width * height of the frame
};

// "draw calls 41 (p50), triangles 61234 (p50), overdraw 1.21 (mean; p50 1.20, max 1.40)";
// "overdraw n/a" when no frame counted fragments.
std::string formatCosts(const std::vector<FrameCost>& frames);

}  // namespace frontend

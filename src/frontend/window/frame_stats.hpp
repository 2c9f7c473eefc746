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

}  // namespace frontend

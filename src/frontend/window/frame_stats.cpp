#include "frontend/window/frame_stats.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace frontend {

FrameStats frameStats(std::vector<double> ms) {
    FrameStats s;
    s.frames = ms.size();
    if (ms.empty()) return s;
    double sum = 0;
    for (double v : ms) sum += v;
    std::sort(ms.begin(), ms.end());
    auto rank = [&](double p) {
        auto i = static_cast<size_t>(std::ceil(p * static_cast<double>(ms.size())));
        return ms[std::clamp<size_t>(i, 1, ms.size()) - 1];
    };
    s.fps = sum > 0 ? 1000.0 * static_cast<double>(ms.size()) / sum : 0;
    s.p50 = rank(0.50);
    s.p95 = rank(0.95);
    s.p99 = rank(0.99);
    s.max = ms.back();
    return s;
}

std::string formatStats(const FrameStats& s) {
    char buf[200];
    std::snprintf(buf, sizeof buf, "%zu frames, %.1f fps, frame ms p50 %.2f p95 %.2f p99 %.2f max %.2f", s.frames, s.fps,
                  s.p50, s.p95, s.p99, s.max);
    return buf;
}

}  // namespace frontend

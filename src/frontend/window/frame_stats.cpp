/*
 * Reduces a run's per-frame samples to summary figures and renders them as one-line text. Frame
 * times pass through frameStats and then formatStats; GPU costs go straight through formatCosts,
 * which summarises and prints in one pass. Nothing is kept between calls.
 */
#include "frontend/window/frame_stats.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace frontend {

FrameStats frameStats(std::vector<double> ms) {
  FrameStats s;
  s.frames = ms.size();
  // Without samples all figures stay zero; the clamp in rank and ms.back() below need at least
  // one.
  if (ms.empty()) return s;
  double sum = 0;
  for (double v : ms) sum += v;
  std::sort(ms.begin(), ms.end());
  auto rank = [&](double p) {
    // The rank counts from 1: with 10 samples p95 gives ceil(9.5) = 10, so ms[9], the slowest.
    auto i = static_cast<size_t>(std::ceil(p * static_cast<double>(ms.size())));
    return ms[std::clamp<size_t>(i, 1, ms.size()) - 1];
  };
  // Frames over total time, not a mean of rates: 10 ms and 30 ms give 50 fps.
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

std::string formatCosts(const std::vector<FrameCost>& frames) {
  if (frames.empty()) return "no frames";
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // Needs a non-empty list; an even count takes the upper middle, so 1, 2, 3, 4 gives 3.
    return v[v.size() / 2];
  };
  std::vector<double> calls, tris, over, written;
  for (const FrameCost& f : frames) {
    calls.push_back(static_cast<double>(f.drawCalls));
    tris.push_back(static_cast<double>(f.triangles));
    // Uncounted frames are left out rather than averaged in as zero.
    if (f.fragments > 0 && f.pixels > 0)
      over.push_back(static_cast<double>(f.fragments) / static_cast<double>(f.pixels));
    if (f.samples > 0 && f.pixels > 0)
      written.push_back(static_cast<double>(f.samples) / static_cast<double>(f.pixels));
  }
  char buf[320];
  int n = std::snprintf(buf, sizeof buf, "draw calls %.0f (p50), triangles %.0f (p50), ", median(calls), median(tris));
  // Appends at n and moves it on, so the calls' order is the text's order.
  auto perPixel = [&](const char* what, const std::vector<double>& v, const char* none) {
    const size_t room = sizeof buf - static_cast<size_t>(n);
    if (v.empty()) {
      n += std::snprintf(buf + n, room, "%s per pixel n/a (%s)", what, none);
      return;
    }
    double sum = 0;
    for (double o : v) sum += o;
    n += std::snprintf(buf + n, room, "%s per pixel %.2f (mean; p50 %.2f, max %.2f)", what,
                       sum / static_cast<double>(v.size()), median(v), *std::max_element(v.begin(), v.end()));
  };
  perPixel("fragments rasterised", over, "no fragment counter");
  n += std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), ", ");
  perPixel("samples written", written, "no samples counted");
  return buf;
}

}  // namespace frontend

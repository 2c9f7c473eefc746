// render_demo: draws the sample scene along a fixed camera path.
//
//   render_demo [--offscreen] [--screenshot FILE] [--after-frames N] [--bench-frames N]
//               [--land 0|1|2] [--zoom] [--blood] [--no-ui] [--vsync] [--phases]
//               [--no-gun] [--size WxH] [--bench-csv FILE]
//
// Time advances by a fixed 1/60 s per frame, so a screenshot after N frames and a
// benchmark of N frames always show the same pictures. --bench-frames prints fps and
// frame-time percentiles over the frames after a short warm-up; --phases also splits each
// frame into command submission, GPU finish (glFinish) and presentation (swap), which
// serialises the pipeline and so costs a little throughput.
#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/render/gl.hpp"
#include "frontend/render/renderer.hpp"
#include "frontend/render/sample_scene.hpp"
#include "frontend/render/window.hpp"

namespace {

struct Args {
  bool offscreen = false, zoom = false, blood = false, ui = true, vsync = false, phases = false;
  std::string screenshot, benchCsv;
  int afterFrames = 1, benchFrames = 0, land = 0, width = 1280, height = 720;
  bool gun = true;
};

bool parse(int argc, char** argv, Args& a) {
  for (int i = 1; i < argc; ++i) {
    std::string s = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", name);
        return nullptr;
      }
      return argv[++i];
    };
    if (s == "--offscreen")
      a.offscreen = true;
    else if (s == "--zoom")
      a.zoom = true;
    else if (s == "--blood")
      a.blood = true;
    else if (s == "--no-ui")
      a.ui = false;
    else if (s == "--vsync")
      a.vsync = true;
    else if (s == "--phases")
      a.phases = true;
    else if (s == "--no-gun")
      a.gun = false;
    else if (s == "--bench-csv") {
      const char* v = value("--bench-csv");
      if (!v) return false;
      a.benchCsv = v;
    } else if (s == "--size") {
      const char* v = value("--size");
      if (!v || std::sscanf(v, "%dx%d", &a.width, &a.height) != 2) return false;
    } else if (s == "--screenshot") {
      const char* v = value("--screenshot");
      if (!v) return false;
      a.screenshot = v;
    } else if (s == "--after-frames") {
      const char* v = value("--after-frames");
      if (!v) return false;
      a.afterFrames = std::max(1, std::atoi(v));
    } else if (s == "--bench-frames") {
      const char* v = value("--bench-frames");
      if (!v) return false;
      a.benchFrames = std::max(0, std::atoi(v));
    } else if (s == "--land") {
      const char* v = value("--land");
      if (!v) return false;
      a.land = std::clamp(std::atoi(v), 0, 2);
    } else {
      std::fprintf(stderr,
                   "usage: render_demo [--offscreen] [--screenshot FILE] [--after-frames N] [--bench-frames N]\n"
                   "                   [--land 0|1|2] [--zoom] [--blood] [--no-ui] [--vsync] [--phases]\n"
                   "                   [--no-gun] [--size WxH] [--bench-csv FILE]\n");
      return false;
    }
  }
  return true;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(std::llround(p * static_cast<double>(v.size() - 1)));
  return v[std::min(i, v.size() - 1)];
}

// What the benchmark frames measured: per frame, its time and triangles, and with
// --phases its submit, finish and swap times.
struct Figures {
  std::vector<double> frameMs, submitMs, finishMs, swapMs;
  std::vector<size_t> frameTriangles;
  size_t maxTriangles = 0;
};

// A small ImGui panel, as the game's HUD will have, so its cost is measured too.
void drawDemoPanel(const Args& args, int frame, double lastMs, const frontend::RenderStats& s) {
  ImGui::SetNextWindowPos({10, 10});
  ImGui::Begin("demo", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize);
  ImGui::Text("land %d  frame %d  %.2f ms", args.land, frame, lastMs);
  ImGui::Text("%zu triangles, %zu draws, %zu billboards", s.triangles, s.drawCalls, s.billboards);
  ImGui::End();
}

bool saveScreenshot(frontend::Renderer& renderer, const std::string& file, int w, int h) {
  frontend::Image img = renderer.readPixels(w, h);
  if (!frontend::writePng(img, file)) {
    std::fprintf(stderr, "render_demo: cannot write %s\n", file.c_str());
    return false;
  }
  std::printf("wrote %s (%dx%d)\n", file.c_str(), w, h);
  return true;
}

// The benchmark line (fps, frame-time percentiles), the per-frame CSV when asked,
// and the phases line with --phases.
void reportFigures(const Figures& fig, const Args& args, int warmup) {
  const std::vector<double>& frameMs = fig.frameMs;
  double sum = 0;
  for (double v : frameMs) sum += v;
  double worst = *std::max_element(frameMs.begin(), frameMs.end());
  std::printf(
      "bench: %zu frames, %.1f fps mean, frame ms p50 %.2f p95 %.2f p99 %.2f max %.2f, "
      "busiest frame %zu triangles\n",
      frameMs.size(), 1000.0 * static_cast<double>(frameMs.size()) / sum, percentile(frameMs, 0.5),
      percentile(frameMs, 0.95), percentile(frameMs, 0.99), worst, fig.maxTriangles);
  if (!args.benchCsv.empty()) {
    if (FILE* csv = std::fopen(args.benchCsv.c_str(), "w")) {
      std::fprintf(csv, "frame,ms,triangles\n");
      for (size_t i = 0; i < frameMs.size(); ++i)
        std::fprintf(csv, "%zu,%.3f,%zu\n", i + static_cast<size_t>(warmup), frameMs[i], fig.frameTriangles[i]);
      std::fclose(csv);
    }
  }
  if (args.phases)
    std::printf("phases p50 ms: submit %.2f, finish %.2f, swap %.2f\n", percentile(fig.submitMs, 0.5),
                percentile(fig.finishMs, 0.5), percentile(fig.swapMs, 0.5));
}

// Draws frames until the window closes (interactive) or the screenshot and the
// benchmark frames are done; false when the screenshot could not be written.
bool drawFrames(frontend::Window& window, frontend::Renderer& renderer, const Args& args, int warmup, Figures& fig) {
  frontend::SampleScene scene = frontend::makeSampleScene(args.land);
  const bool interactive = args.screenshot.empty() && args.benchFrames == 0;
  const int total = interactive ? -1 : std::max(args.benchFrames + warmup, args.afterFrames);
  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
  };
  double lastMs = 0;
  auto last = std::chrono::steady_clock::now();

  for (int frame = 0; total < 0 || frame < total; ++frame) {
    if (!window.pollEvents()) break;
    float t = static_cast<float>(frame) / 60.0f;
    frontend::RenderFrame f = frontend::sampleFrame(scene, t, args.zoom);
    f.overlay.blood = args.blood;
    if (!args.gun) f.gun.visible = false;
    int w = 0, h = 0;
    window.drawableSize(w, h);
    auto t0 = Clock::now();
    window.beginUi();
    renderer.draw(f, w, h);
    if (args.ui) drawDemoPanel(args, frame, lastMs, renderer.stats());
    window.renderUi();
    auto t1 = Clock::now();
    if (args.phases) glFinish();
    auto t2 = Clock::now();
    fig.maxTriangles = std::max(fig.maxTriangles, renderer.stats().triangles);
    if (!args.screenshot.empty() && frame + 1 == args.afterFrames && !saveScreenshot(renderer, args.screenshot, w, h))
      return false;
    window.swap();
    // The offscreen driver presents nothing, so its swap does not wait for the frame:
    // finish it here so that the figures count frames actually rendered.
    if (args.phases || args.offscreen) glFinish();
    auto now = std::chrono::steady_clock::now();
    bool measured = frame >= warmup && args.benchFrames > 0 && static_cast<int>(fig.frameMs.size()) < args.benchFrames;
    if (measured && args.phases) {
      fig.submitMs.push_back(ms(t0, t1));
      fig.finishMs.push_back(ms(t1, t2));
      fig.swapMs.push_back(ms(t2, now));
    }
    lastMs = std::chrono::duration<double, std::milli>(now - last).count();
    last = now;
    if (measured) {
      fig.frameMs.push_back(lastMs);
      fig.frameTriangles.push_back(renderer.stats().triangles);
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  if (!parse(argc, argv, args)) return 2;

  frontend::WindowSetup wo;
  wo.title = "Skyreach render demo";
  wo.offscreen = args.offscreen;
  wo.vsync = args.vsync;
  wo.width = args.width;
  wo.height = args.height;
  std::string error;
  auto window = frontend::Window::create(wo, &error);
  if (!window) {
    std::fprintf(stderr, "render_demo: %s\n", error.c_str());
    return 1;
  }
  frontend::RendererOptions ro;
  if (const char* c = std::getenv("SKYREACH_TERRAIN_CELLS")) ro.terrainMaxCellsPerSide = std::atoi(c);
  auto renderer = frontend::Renderer::create(ro, &error);
  if (!renderer) {
    std::fprintf(stderr, "render_demo: %s\n", error.c_str());
    return 1;
  }
  std::printf("video driver: %s, GL renderer: %s\n", window->videoDriver(), window->glRenderer());

  const int warmup = args.benchFrames > 0 ? 30 : 0;
  Figures fig;
  if (!drawFrames(*window, *renderer, args, warmup, fig)) return 1;
  if (!fig.frameMs.empty()) reportFigures(fig, args, warmup);
  renderer.reset();  // GL objects go before the context
  return 0;
}

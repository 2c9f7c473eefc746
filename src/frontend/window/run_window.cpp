// runWindow: the game's run (app::Runtime with a real clock and the simulated ad network
// in real time) inside a GameWindow.
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <optional>
#include <sstream>

#include "app/runtime.hpp"
#include "app/version.hpp"
#include "engine/prefs.hpp"
#include "frontend/render/window.hpp"
#include "frontend/window/game_window.hpp"
#include "frontend/window_main.hpp"

namespace frontend {

namespace {

// A fresh data folder, so the benchmark's level choice never touches the player's saves.
std::string makeTempDataDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "skyreach-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

// The benchmark's camera: a slow sweep left and right over the level, and up and down a little.
void benchCamera(RenderFrame& f, uint64_t frame) {
  static float baseYaw = 0, basePitch = 0;
  if (frame == 0) {
    baseYaw = f.camera.yaw;
    basePitch = f.camera.pitch;
  }
  const float t = static_cast<float>(frame) / 600.0f * 2.0f * kPi;
  f.camera.yaw = baseYaw + 70.0f * std::sin(t);
  f.camera.pitch = basePitch - 4.0f + 4.0f * std::sin(2.0f * t);
}

}  // namespace

int runWindow(const WindowOptions& options) {
  app::RunOptions run = options.run;
  run.headless = false;
  const bool bench = options.benchFrames > 0;
  // Pictures, replays and timings step a fixed clock, so frame N is the same moment in
  // every run; a person playing gets the real clock.
  const bool scripted =
      bench || !options.screenshotFile.empty() || !options.scriptFile.empty() || options.quitAfterFrames > 0;
  run.fixedStepInWindow = scripted;
  std::string benchDir;
  if (bench && !run.dataDir) {
    benchDir = makeTempDataDir();
    if (benchDir.empty()) {
      std::cerr << "cannot make a temporary data folder for the benchmark\n";
      return 1;
    }
    run.dataDir = benchDir;
  }

  LoopOptions loop;
  loop.screenshotFile = options.screenshotFile;
  loop.afterFrames = options.screenshotFile.empty() ? 0 : std::max<uint64_t>(1, options.afterFrames);
  loop.benchFrames = options.benchFrames;
  loop.quitAfterFrames = options.quitAfterFrames;
  loop.recordFile = options.recordFile;
  // SKYREACH_SHOT_FRAMES="300,420,...": pictures of a whole scripted session in one run.
  if (const char* list = std::getenv("SKYREACH_SHOT_FRAMES"); list && !options.screenshotFile.empty()) {
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
      if (!item.empty()) loop.shotFrames.push_back(std::stoull(item));
    std::sort(loop.shotFrames.begin(), loop.shotFrames.end());
  }
  if (bench) loop.cameraOverride = benchCamera;
  if (!options.scriptFile.empty()) {
    std::ifstream in(options.scriptFile);
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = app::parseScript(text.str());
    if (!in || !parsed.ok()) {
      std::cerr << options.scriptFile << ": " << (in ? parsed.error : std::string("cannot read")) << "\n";
      return 1;
    }
    loop.script = std::move(parsed.actions);
  }

  WindowSetup setup;
  setup.title = "Skyreach";
  setup.appId = app::kDesktopId;
  setup.width = options.width;
  setup.height = options.height;
  // Pictures and timings want every frame drawn as fast as it can be.
  setup.vsync = !bench && options.screenshotFile.empty();
  // The data folder and its store are opened on a thread while the window and its GL
  // driver start (opening the store waits on the disk); the run is made from them here
  // once the window is up. The environment stays as it is meanwhile.
  std::optional<WindowClassEnvironment> windowClass(std::in_place, setup.appId);
  std::future<app::OpenedData> opening = std::async(std::launch::async, [&run] { return app::openData(run); });
  std::string error;
  auto window = GameWindow::create(setup, &error);
  app::OpenedData opened = opening.get();
  windowClass.reset();
  if (!window) {
    std::cerr << "skyreach: cannot open the window: " << error << "\n";
    return 1;
  }

  int code = 0;
  {
    app::Runtime runtime(run, std::move(opened));
    if (!runtime.ok()) {
      std::cerr << runtime.error() << "\n";
      return runtime.failureStatus();
    }
    if (bench) {
      runtime.prefs().setInt("CLevel", 30);
      runtime.start();
      runtime.engine().loadScene("1");
    } else {
      runtime.start();
    }
    loop.ads = runtime.simulatedNetwork();
    loop.followFocus = !scripted;
    loop.followFullscreen = !scripted;  // pictures and timings keep their window size
    loop.holdUnderAds = options.scriptFile.empty();
    // In fixed-step runs the network's clock moves with the frames: on under an ad too.
    if (auto* sim = runtime.simulatedNetwork(); sim && run.fixedStepInWindow)
      loop.whileCovered = [sim, carry = 0.0](double seconds) mutable {
        carry += seconds * 1000.0;
        const auto ms = static_cast<std::int64_t>(carry);
        carry -= static_cast<double>(ms);
        sim->advance(ms);
      };
    code = window->run(
        runtime.engine(), [&] { runtime.step(); }, loop, std::cout, std::cerr);
  }
  window.reset();
  if (!benchDir.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(benchDir, ec);
  }
  return code;
}

}  // namespace frontend

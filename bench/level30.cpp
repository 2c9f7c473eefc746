// Level 30 (eight dragons, timer, spears) headless: the bot playing it from
// the start scene, in simulated frames per second of real time; and one frame
// of the level in play.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>

#include "app/headless.hpp"
#include "app/runtime.hpp"
#include "engine/engine.hpp"
#include "engine/prefs.hpp"

namespace {

std::string freshDir() {
  char tmpl[] = "/tmp/skyreach-bench-XXXXXX";
  return mkdtemp(tmpl);
}

void BM_AutoplayLevel30(benchmark::State& state) {
  uint64_t frames = 0;
  for (auto _ : state) {
    auto dir = freshDir();
    app::RunOptions o;
    o.dataDir = dir;
    {
      app::Runtime rt(o);
      std::ostringstream out, err;
      app::runAutoplay(rt, {30, 30}, out, err);
      frames += rt.engine().frame();
    }
    std::filesystem::remove_all(dir);
  }
  state.counters["simulated_frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AutoplayLevel30)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Level30FrameInPlay(benchmark::State& state) {
  auto dir = freshDir();
  app::RunOptions o;
  o.dataDir = dir;
  {
    app::Runtime rt(o);
    rt.prefs().setInt("CLevel", 30);
    rt.start();
    rt.engine().loadSceneNow("1");
    rt.stepFrames(5);  // set-up done, play live
    for (auto _ : state) rt.step();
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Level30FrameInPlay)->Unit(benchmark::kMicrosecond)->Iterations(5000);  // within the 160 s limit

}  // namespace

// The mediation simulator: one ten-minute player session of the shipped
// defaults through the real ad root, skipping idle frames and frame by frame,
// in sessions a second (x 60 for a minute); pin it to one core with taskset
// to count the network thread's time on that core too.
#include <benchmark/benchmark.h>

#include <string>

#include "app/simulate/config.hpp"
#include "app/simulate/session.hpp"
#include "engine/log.hpp"

namespace {

app::sim::SimConfig defaults() {
  std::string why;
  auto config = app::sim::loadSimConfig(app::sim::defaultSimConfigPath(), &why);
  return config ? *config : app::sim::SimConfig{};
}

void BM_SimulatedSession(benchmark::State& state) {
  const app::sim::SimConfig config = defaults();
  app::sim::SessionOptions options;
  options.frameByFrame = state.range(0) != 0;
  engine::log().clearSinks();  // thousands of sessions would fill the terminal with their warnings
  std::uint64_t seed = config.seed;
  std::int64_t frames = 0;
  for (auto _ : state) {
    auto figures = app::sim::runSession(config, seed++, options);
    frames += figures.framesRun;
    benchmark::DoNotOptimize(figures);
  }
  state.counters["sessions"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["frames/session"] =
      benchmark::Counter(static_cast<double>(frames) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SimulatedSession)->Arg(0)->Arg(1)->ArgName("frameByFrame")->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();

}  // namespace

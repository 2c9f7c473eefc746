// The mediation simulator: one ten-minute player session of the shipped
// defaults through the real ad root, skipping idle frames and frame by frame.
//
// BM_SimulatedSession: the network inline on the session's thread (the
// thread, timed by the wall clock; pin it to one core with taskset to count
// the network thread's time on that core too, and compare unpinned.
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

void runSessions(benchmark::State& state, bool networkThread) {
  const app::sim::SimConfig config = defaults();
  app::sim::SessionOptions options;
  options.frameByFrame = state.range(0) != 0;
  options.networkThread = networkThread;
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

void BM_SimulatedSession(benchmark::State& state) { runSessions(state, false); }
BENCHMARK(BM_SimulatedSession)->Arg(0)->Arg(1)->ArgName("frameByFrame")->Unit(benchmark::kMillisecond)->Iterations(400);

void BM_SimulatedSessionNetworkThread(benchmark::State& state) { runSessions(state, true); }
BENCHMARK(BM_SimulatedSessionNetworkThread)
    ->Arg(0)
    ->ArgName("frameByFrame")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200)
    ->UseRealTime();

}  // namespace

// One frame of a scene with 1,000 components doing trivial updates, 1,000
// pending delayed calls and 1,000 routines waiting.
#include <benchmark/benchmark.h>

#include "engine/engine.hpp"

namespace {

class Busy : public engine::Behaviour<Busy> {
 public:
  int n = 0;
  static void declareOperations(engine::Operations<Busy>& ops) { ops.add("Noop", &Busy::Noop); }
  void Noop() { ++n; }
  void update() override { ++n; }
  engine::Routine wait() {
    for (;;) co_await engine::nextFrame();
  }
};

void BM_Frame1000ComponentsInvokesRoutines(benchmark::State& state) {
  engine::Engine e;
  std::vector<Busy*> comps;
  for (int i = 0; i < 1000; ++i) comps.push_back(e.createObject(std::to_string(i))->addComponent<Busy>());
  for (auto* c : comps) {
    c->invoke("Noop", 1e6f);  // pending for the whole run
    c->startRoutine(c->wait());
  }
  e.step();
  for (auto _ : state) e.step();
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Frame1000ComponentsInvokesRoutines)->Unit(benchmark::kMicrosecond);

}  // namespace

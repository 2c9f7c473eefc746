// One frame with N dragons of the game's own make on the grassland: half walk
// the navigation mesh (every third one breathing fire at its walk's end, each
// with its trigger attack zone), half fly their sky routes; a player's attack
// region stands on the plain. The frame runs every pass: physics (agents,
// bodies, moved colliders, trigger contacts) and the dragons' updates.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/engine.hpp"
#include "engine/physics.hpp"
#include "engine/world.hpp"
#include "game/CollisionLayers.hpp"
#include "game/DragonFactory.hpp"

namespace {

void buildDragons(engine::Engine& e, int n) {
  e.beginBatch();
  auto* land = e.createObject("Land");
  land->addComponentWith<engine::World>([&](engine::World& w) {
    w.terrain = engine::Terrain::shared(engine::terrainDefForLand(0));
    w.crowdDef.maxAgents = n;
  });
  auto* player = e.createObject("Player");
  auto* ar = e.createObject("AR", player);
  ar->tag = "AR";
  auto* region = e.createObject("AttackRegion", player);
  region->addComponentWith<engine::BoxCollider>([](engine::BoxCollider& b) {
    b.isTrigger = true;
    b.size = {24, 12, 24};
    collision_layers::makePlayerRegion(b);
  });
  for (int i = 0; i < n; ++i) {
    if (i % 2 == 0) {
      GroundDragonDef def;
      // A sunflower spiral over the plain's middle: even spacing, no grid lines.
      const float r = 6.0f * std::sqrt(static_cast<float>(i)), a = static_cast<float>(i) * 2.39996f;
      def.position = {r * std::cos(a), 0, r * std::sin(a)};
      def.IsAttacking = i % 3 == 0;
      makeGroundDragon(e, def);
    } else {
      FlyingDragonDef def;
      def.waypoints = engine::Terrain::shared(engine::terrainDefForLand(0)) ? skyRoute(i) : skyRoute(0);
      makeFlyingDragon(e, def);
    }
  }
  e.endBatch();
}

// Every size is timed over the same 20 s of its scene: the dragons spread out
// and meet less as the walks go on, so a span that grew with the iterations a
// size happens to get (many for 100 dragons, few for 3,000) compared unlike
// moments of the scene.
constexpr int kFrames = 1200;

// Out of line so that a profiler can be told to count only the timed frames
// (valgrind --toggle-collect='*timedStep*').
[[gnu::noinline]] void timedStep(engine::Engine& e) { e.step(); }

void BM_DragonsFrame(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  engine::Engine e;
  buildDragons(e, n);
  e.runFrames(120);  // agents joined, walks under way
  for (auto _ : state) timedStep(e);
  const auto& physics = engine::PhysicsWorld::of(e);
  state.counters["colliders"] = static_cast<double>(physics.colliders());
  state.counters["pair_tests"] = static_cast<double>(physics.pairTests());
  state.counters["contacts"] = static_cast<double>(physics.contacts());
  state.SetComplexityN(n);
}
BENCHMARK(BM_DragonsFrame)->Arg(100)->Arg(1000)->Arg(3000)->Iterations(kFrames)->Unit(benchmark::kMicrosecond)->Complexity();

}  // namespace

// Navigation costs: building one land's mesh at scene load, reading it back
// from the cache folder instead, and one frame of crowd navigation with 8
// dragons (4 chasing the player, 4 wandering).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include <filesystem>

#include "engine/nav_crowd.hpp"
#include "engine/navmesh.hpp"
#include "engine/navmesh_cache.hpp"
#include "engine/terrain.hpp"

namespace {

using namespace engine;

// Args: land, build threads at most.
void BM_NavMeshBuild(benchmark::State& state) {
  const Terrain terrain = Terrain::generate(terrainDefForLand(static_cast<int>(state.range(0))));
  NavMeshDef def;
  def.maxThreads = static_cast<int>(state.range(1));
  int polys = 0, threads = 0;
  for (auto _ : state) {
    auto mesh = NavMesh::build(terrain, def);
    if (!mesh) {
      state.SkipWithError("build failed");
      return;
    }
    polys = mesh->stats().polys;
    threads = mesh->stats().threads;
    benchmark::DoNotOptimize(mesh.get());
  }
  state.counters["polys"] = polys;
  state.counters["threads"] = threads;
}
// Arg: land. A later run's scene load: the mesh read from the cache folder.
void BM_NavMeshFromDiskCache(benchmark::State& state) {
  const Terrain terrain = Terrain::generate(terrainDefForLand(static_cast<int>(state.range(0))));
  char tmpl[] = "/tmp/skyreach-bench-navcache-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  setNavMeshCacheFolder(dir);
  clearNavMeshMemory();
  if (!sharedNavMesh(terrain, {})) state.SkipWithError("build failed");
  const int builds = navMeshCacheStats().builds;
  for (auto _ : state) {
    clearNavMeshMemory();
    benchmark::DoNotOptimize(sharedNavMesh(terrain, {}).get());
  }
  if (navMeshCacheStats().builds != builds) state.SkipWithError("the cache was missed");
  setNavMeshCacheFolder(std::nullopt);
  clearNavMeshMemory();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_NavMeshFromDiskCache)->Arg(0)->Arg(1)->Arg(2)->ArgName("land")->Unit(benchmark::kMillisecond);

BENCHMARK(BM_NavMeshBuild)
    ->ArgsProduct({{0, 1, 2}, {8, 2, 1}})
    ->ArgNames({"land", "maxThreads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One frame: every chaser sets the player's position (as the game does each
// frame), every wanderer that arrived picks the next random point, then the
// crowd advances by 1/60 s.
void BM_CrowdFrame8Agents(benchmark::State& state) {
  static const auto mesh = NavMesh::build(Terrain::generate(terrainDefForLand(0)));
  NavCrowd crowd(*mesh);
  std::mt19937 rng(1);
  std::vector<NavAgentId> agents;
  for (int i = 0; i < 8; ++i) agents.push_back(crowd.addAgent(*mesh->randomPoint(rng)));
  const float dt = 1.0f / 60;
  float t = 0;
  std::vector<double> frameMicros;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    t += dt;
    // The player strolls round a 150-unit circle on the plain.
    const NavPoint player{150 * std::cos(t * 0.05f), 5, 150 * std::sin(t * 0.05f)};
    for (int i = 0; i < 8; ++i) {
      if (i < 4) {
        crowd.setDestination(agents[i], player);
      } else if (!crowd.destination(agents[i]) || (crowd.hasArrived(agents[i]) && !crowd.pathPending(agents[i]))) {
        if (const auto goal = mesh->sampleAround(crowd.position(agents[i]), 1000, rng))
          crowd.setDestination(agents[i], *goal);
      }
    }
    crowd.update(dt);
    frameMicros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(frameMicros.begin(), frameMicros.end());
  if (!frameMicros.empty()) {
    state.counters["p50_us"] = frameMicros[frameMicros.size() / 2];
    state.counters["p99_us"] = frameMicros[frameMicros.size() * 99 / 100];
    state.counters["max_us"] = frameMicros.back();
  }
}
BENCHMARK(BM_CrowdFrame8Agents)->Unit(benchmark::kMicrosecond)->Iterations(20000);

// The wandering dragon's pick: a sphere point, then the nearest mesh point within 1000.
void BM_WanderPick(benchmark::State& state) {
  static const auto mesh = NavMesh::build(Terrain::generate(terrainDefForLand(0)));
  std::mt19937 rng(2);
  for (auto _ : state) benchmark::DoNotOptimize(mesh->sampleAround({0, 2, 0}, 1000, rng));
}
BENCHMARK(BM_WanderPick)->Unit(benchmark::kMicrosecond);

}  // namespace

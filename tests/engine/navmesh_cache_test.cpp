// Navigation meshes built once: kept in memory for the process and in the
// cache folder between runs; a damaged, cut-short or stale file is rebuilt,
// a changed parameter misses the cache.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/navmesh_cache.hpp"
#include "engine/world.hpp"

namespace engine {
namespace {
namespace fs = std::filesystem;

// 100 × 100 units of gentle slope with a step in it.
Terrain smallField(float step = 3) {
  std::vector<float> h;
  for (int r = 0; r <= 50; ++r)
    for (int c = 0; c <= 50; ++c) h.push_back(0.05f * c + (r > 25 ? step : 0.0f));
  return *Terrain::fromHeights(50, 50, 2.0f, std::move(h));
}

std::vector<char> bytesOf(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}
void writeBytes(const std::string& path, const std::vector<char>& b) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(b.data(), static_cast<std::streamsize>(b.size()));
}

class NavMeshCache : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/skyreach-navcache-XXXXXX";
    dir_ = mkdtemp(tmpl);
    folder_ = dir_ + "/cache";
    setNavMeshCacheFolder(folder_);
    clearNavMeshMemory();
  }
  void TearDown() override {
    setNavMeshCacheFolder(std::nullopt);
    setNavMeshShippedFolder(std::nullopt);
    clearNavMeshMemory();
    fs::remove_all(dir_);
  }
  std::string path(const Terrain& t, const NavMeshDef& d = {}) const { return navMeshCachePath(folder_, navMeshKey(t, d)); }
  static NavMeshCacheStats since(const NavMeshCacheStats& before) {
    const NavMeshCacheStats now = navMeshCacheStats();
    return {now.builds - before.builds, now.memoryHits - before.memoryHits, now.diskHits - before.diskHits,
            now.diskRejected - before.diskRejected, now.shippedHits - before.shippedHits};
  }
  std::string dir_, folder_;
};

void expectSameMesh(const NavMesh& a, const NavMesh& b) {
  EXPECT_EQ(a.stats().tiles, b.stats().tiles);
  EXPECT_EQ(a.stats().polys, b.stats().polys);
  EXPECT_EQ(a.stats().islandPolys, b.stats().islandPolys);
  EXPECT_EQ(a.stats().reachableArea, b.stats().reachableArea);
  const auto ta = a.tileBlobs(), tb = b.tileBlobs();
  ASSERT_EQ(ta.size(), tb.size());
  for (size_t i = 0; i < ta.size(); ++i) {
    EXPECT_EQ(ta[i].ref, tb[i].ref);
    ASSERT_EQ(ta[i].size, tb[i].size);
    EXPECT_EQ(0, std::memcmp(ta[i].data, tb[i].data, static_cast<size_t>(ta[i].size))) << "tile " << i;
  }
  for (NavPoint p : {NavPoint{10, 0, 10}, NavPoint{-30, 5, 40}, NavPoint{45, 0, -45}}) {
    auto na = a.findNearest(p, 20), nb = b.findNearest(p, 20);
    ASSERT_EQ(na.has_value(), nb.has_value());
    if (na) {
      EXPECT_EQ(distance(*na, *nb), 0.0f);
    }
  }
}

TEST_F(NavMeshCache, BuildsOnceThenServesFromMemoryThenFromDisk) {
  const Terrain t = smallField();
  const auto before = navMeshCacheStats();
  auto built = sharedNavMesh(t, {});
  ASSERT_TRUE(built);
  EXPECT_TRUE(fs::exists(path(t)));
  EXPECT_EQ(sharedNavMesh(t, {}), built) << "the same mesh, not a copy";
  NavMeshDef moreThreads;
  moreThreads.maxThreads = 1;
  EXPECT_EQ(sharedNavMesh(t, moreThreads), built) << "the thread count does not change the mesh";
  clearNavMeshMemory();  // as a new run would start
  auto loaded = sharedNavMesh(t, {});
  ASSERT_TRUE(loaded);
  EXPECT_NE(loaded, built);
  const auto s = since(before);
  EXPECT_EQ(s.builds, 1);
  EXPECT_EQ(s.memoryHits, 2);
  EXPECT_EQ(s.diskHits, 1);
  EXPECT_EQ(s.diskRejected, 0);
  expectSameMesh(*built, *loaded);
  for (auto& entry : fs::directory_iterator(folder_))
    EXPECT_EQ(entry.path().extension(), ".bin") << "no temporary file left: " << entry.path();
}

TEST_F(NavMeshCache, AnUnreadableOrStaleFileIsRebuiltAndWrittenAnew) {
  const Terrain t = smallField();
  const Terrain other = smallField(6);
  struct Case {
    const char* what;
    std::function<void(const std::string& file, const std::string& otherFile)> spoil;
  };
  const Case cases[] = {
      {"cut short", [](const std::string& f, const std::string&) {
         auto b = bytesOf(f);
         b.resize(b.size() / 2);
         writeBytes(f, b);
       }},
      {"one byte changed", [](const std::string& f, const std::string&) {
         auto b = bytesOf(f);
         b[b.size() / 3] ^= 0x40;
         writeBytes(f, b);
       }},
      {"empty", [](const std::string& f, const std::string&) { writeBytes(f, {}); }},
      {"not a cache file", [](const std::string& f, const std::string&) {
         const std::string text = "SQLite format 3, or anything else";
         writeBytes(f, {text.begin(), text.end()});
       }},
      {"another terrain's mesh under this name", [](const std::string& f, const std::string& o) {
         fs::copy_file(o, f, fs::copy_options::overwrite_existing);
       }},
  };
  ASSERT_TRUE(sharedNavMesh(other, {}));
  ASSERT_TRUE(sharedNavMesh(t, {}));
  const auto good = bytesOf(path(t));
  for (const Case& c : cases) {
    clearNavMeshMemory();
    writeBytes(path(t), good);
    c.spoil(path(t), path(other));
    const auto before = navMeshCacheStats();
    ScopedLogCapture capture;
    auto mesh = sharedNavMesh(t, {});
    ASSERT_TRUE(mesh) << c.what;
    EXPECT_GT(mesh->stats().polys, 0) << c.what;
    const auto s = since(before);
    EXPECT_EQ(s.diskRejected, 1) << c.what;
    EXPECT_EQ(s.builds, 1) << c.what;
    EXPECT_TRUE(capture->containsSubstring("building the mesh anew")) << c.what;
    EXPECT_EQ(bytesOf(path(t)), good) << c.what << ": the file is written again, whole";
  }
}

TEST_F(NavMeshCache, ShippedFilesAreReadFirstCheckedAsTheCacheIsAndNeverWritten) {
  const Terrain shippedLand = smallField(), otherLand = smallField(6);
  const std::string shipped = dir_ + "/shipped";
  // What the build does: the cache's own writer fills the shipped folder.
  setNavMeshCacheFolder(shipped);
  auto built = sharedNavMesh(shippedLand, {});
  ASSERT_TRUE(built);
  const std::string shippedFile = navMeshCachePath(shipped, navMeshKey(shippedLand, {}));
  const auto good = bytesOf(shippedFile);
  setNavMeshCacheFolder(folder_);
  setNavMeshShippedFolder(shipped);
  clearNavMeshMemory();

  auto before = navMeshCacheStats();
  auto loaded = sharedNavMesh(shippedLand, {});
  ASSERT_TRUE(loaded);
  expectSameMesh(*built, *loaded);
  ASSERT_TRUE(sharedNavMesh(otherLand, {})) << "a terrain that differs is built";
  auto s = since(before);
  EXPECT_EQ(s.shippedHits, 1);
  EXPECT_EQ(s.builds, 1);
  EXPECT_EQ(s.diskRejected, 0);
  EXPECT_FALSE(fs::exists(path(shippedLand))) << "a shipped mesh is not copied into the cache";
  EXPECT_TRUE(fs::exists(path(otherLand))) << "the cache keeps the terrain that differs";
  EXPECT_FALSE(fs::exists(navMeshCachePath(shipped, navMeshKey(otherLand, {})))) << "the shipped folder is never written";

  // A damaged shipped file is refused and named; the cache takes over (a build the
  // first time, the cached file after), and the shipped file is left as it is.
  auto spoiled = good;
  spoiled[spoiled.size() / 2] ^= 0x10;
  writeBytes(shippedFile, spoiled);
  for (int run = 0; run < 2; ++run) {
    clearNavMeshMemory();
    before = navMeshCacheStats();
    ScopedLogCapture capture;
    auto mesh = sharedNavMesh(shippedLand, {});
    ASSERT_TRUE(mesh);
    expectSameMesh(*built, *mesh);
    s = since(before);
    EXPECT_EQ(s.diskRejected, 1) << run;
    EXPECT_EQ(s.shippedHits, 0) << run;
    EXPECT_EQ(s.builds, run == 0 ? 1 : 0) << run;
    EXPECT_EQ(s.diskHits, run == 0 ? 0 : 1) << run;
    EXPECT_TRUE(capture->containsSubstring("shipped navigation mesh " + shippedFile)) << run;
    EXPECT_TRUE(capture->containsSubstring("trying the cache")) << run;
    EXPECT_EQ(bytesOf(shippedFile), spoiled) << run;
  }
}

TEST_F(NavMeshCache, AChangedParameterOrTerrainMissesTheCache) {
  const Terrain t = smallField();
  NavMeshDef wider;
  wider.agentRadius = 2.5f;
  NavMeshDef seeded;
  seeded.floodSeed = NavPoint{-40, 0, -40};
  EXPECT_NE(navMeshKey(t, {}), navMeshKey(t, wider));
  EXPECT_NE(navMeshKey(t, {}), navMeshKey(t, seeded));
  EXPECT_NE(navMeshKey(t, {}), navMeshKey(smallField(3.5f), {}));
  const auto before = navMeshCacheStats();
  auto plain = sharedNavMesh(t, {});
  auto wide = sharedNavMesh(t, wider);
  ASSERT_TRUE(plain && wide);
  EXPECT_NE(plain, wide);
  EXPECT_LT(wide->stats().reachableArea, plain->stats().reachableArea) << "a wider agent keeps farther from the rim";
  EXPECT_EQ(since(before).builds, 2);
  EXPECT_TRUE(fs::exists(path(t, wider)));
}

TEST_F(NavMeshCache, AFolderThatCannotBeWrittenCostsOnlyTheFile) {
  writeBytes(folder_, {'x'});  // a file where the folder should be
  const Terrain t = smallField();
  ScopedLogCapture capture;
  auto mesh = sharedNavMesh(t, {});
  ASSERT_TRUE(mesh);
  EXPECT_TRUE(capture->containsSubstring("navigation mesh cache not written"));
}

TEST_F(NavMeshCache, WorldsOnOneLandShareOneMeshAndOneTerrain) {
  const auto before = navMeshCacheStats();
  TerrainDef def = terrainDefForLand(1);
  def.columns = def.rows = 40;  // small: quick to build
  EXPECT_EQ(Terrain::shared(def), Terrain::shared(def));
  const NavMesh* first = nullptr;
  for (int scene = 0; scene < 3; ++scene) {
    Engine e;
    auto* world = e.createObject("land")->addComponentWith<World>([&](World& w) { w.terrainDef = def; });
    ASSERT_TRUE(world->navMesh());
    if (!first) first = world->navMesh();
    EXPECT_EQ(world->navMesh(), first) << "scene " << scene;
    EXPECT_EQ(world->terrain, Terrain::shared(def));
  }
  EXPECT_EQ(since(before).builds, 1);
}

}  // namespace
}  // namespace engine

// Navigation meshes built once: kept in memory for the process and in the
// cache folder between runs; a damaged, cut-short, stale or forged file (its
// checksum made to match) is rebuilt, as is anything at the file's name that
// is not a regular file of a sane size; a changed parameter misses the cache.
#include <gtest/gtest.h>

#include <DetourNavMesh.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <random>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/navmesh_cache.hpp"
#include "engine/navmesh_cache_file.hpp"
#include "engine/world.hpp"

namespace engine {
namespace {
namespace fs = std::filesystem;

// 100 × 100 units of gentle slope with a step in it.
Terrain smallField(float step = 3) {
  // Heights go in row by row: 51 × 51 corners for 50 × 50 cells of 2 units. Each column adds 0.05,
  // so the ground climbs 2.5 from the first column to the last, and rows 26 to 50 are lifted by
  // step. Another step makes another terrain, and with it another cache key.
  std::vector<float> h;
  for (int r = 0; r <= 50; ++r)
    for (int c = 0; c <= 50; ++c) h.push_back(0.05f * c + (r > 25 ? step : 0.0f));
  return *Terrain::fromHeights(50, 50, 2.0f, std::move(h));
}

// A file that cannot be opened reads as no bytes, so a missing file fails a comparison with good
// bytes instead of stopping the test.
std::vector<char> bytesOf(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}
// The old content is dropped first, so a shorter file leaves no tail behind. The stream is a
// temporary and closes at the end of the statement, so the bytes can be read back on the next
// line.
void writeBytes(const std::string& path, const std::vector<char>& b) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(b.data(), static_cast<std::streamsize>(b.size()));
}

// Gives each test its own folder on disk and an empty mesh memory. Both folder settings, the
// memory and the counters belong to the process, so what one test leaves set would reach the next.
class NavMeshCache : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the name it picked over the six X's, so this has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/skyreach-navcache-XXXXXX";
    dir_ = mkdtemp(tmpl);
    // Only named here, not created: writing the first mesh makes the folder, and a test may put
    // something else at this name beforehand.
    folder_ = dir_ + "/cache";
    setNavMeshCacheFolder(folder_);
    // Several tests use the same smallField(), hence the same key. A mesh still in memory from an
    // earlier test would be served at once, and neither a build nor a disk read would be counted.
    clearNavMeshMemory();
  }
  void TearDown() override {
    // Both settings are cleared before the folder is deleted, so that nothing run later in this
    // process is pointed at a folder that is gone.
    setNavMeshCacheFolder(std::nullopt);
    setNavMeshShippedFolder(std::nullopt);
    clearNavMeshMemory();
    fs::remove_all(dir_);
  }
  std::string path(const Terrain& t, const NavMeshDef& d = {}) const {
    return navMeshCachePath(folder_, navMeshKey(t, d));
  }
  // The counters run on through the whole process, and clearing the mesh memory does not reset
  // them. A test takes a snapshot and looks at the difference.
  static NavMeshCacheStats since(const NavMeshCacheStats& before) {
    const NavMeshCacheStats now = navMeshCacheStats();
    // The values are matched to the fields by position, so this order has to follow the order of
    // the fields in NavMeshCacheStats.
    return {now.builds - before.builds, now.memoryHits - before.memoryHits, now.diskHits - before.diskHits,
            now.diskRejected - before.diskRejected, now.shippedHits - before.shippedHits};
  }
  std::string dir_, folder_;
};

// Holds two meshes to exact equality: the figures, then each tile's ref and bytes, then the
// answers to queries. A failed ASSERT leaves only this helper, and the calling test goes on.
void expectSameMesh(const NavMesh& a, const NavMesh& b) {
  EXPECT_EQ(a.stats().tiles, b.stats().tiles);
  EXPECT_EQ(a.stats().polys, b.stats().polys);
  EXPECT_EQ(a.stats().islandPolys, b.stats().islandPolys);
  EXPECT_EQ(a.stats().reachableArea, b.stats().reachableArea);
  const auto ta = a.tileBlobs(), tb = b.tileBlobs();
  ASSERT_EQ(ta.size(), tb.size());
  for (size_t i = 0; i < ta.size(); ++i) {
    EXPECT_EQ(ta[i].ref, tb[i].ref);
    // This one is an ASSERT because memcmp below reads the size of a's tile from both blobs and
    // would run past the end of a shorter one.
    ASSERT_EQ(ta[i].size, tb[i].size);
    EXPECT_EQ(0, std::memcmp(ta[i].data, tb[i].data, static_cast<size_t>(ta[i].size))) << "tile " << i;
  }
  for (NavPoint p : {NavPoint{10, 0, 10}, NavPoint{-30, 5, 40}, NavPoint{45, 0, -45}}) {
    auto na = a.findNearest(p, 20), nb = b.findNearest(p, 20);
    // A point may have no mesh within 20 units. That is fine as long as both meshes say so.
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
  // Only the memory is emptied. The file stays, so the next call has to find the mesh on disk.
  clearNavMeshMemory();  // as a new run would start
  auto loaded = sharedNavMesh(t, {});
  ASSERT_TRUE(loaded);
  // The first mesh is still held by built, so the loaded one cannot have been given its address
  // again: different pointers do mean two objects.
  EXPECT_NE(loaded, built);
  const auto s = since(before);
  EXPECT_EQ(s.builds, 1);
  // The two hits are the repeated call and the one with another thread count. The first call was
  // the build, and the call after the clearing was the disk hit.
  EXPECT_EQ(s.memoryHits, 2);
  EXPECT_EQ(s.diskHits, 1);
  EXPECT_EQ(s.diskRejected, 0);
  expectSameMesh(*built, *loaded);
  for (auto& entry : fs::directory_iterator(folder_))
    EXPECT_EQ(entry.path().extension(), ".bin") << "no temporary file left: " << entry.path();
}

TEST_F(NavMeshCache, AnUnreadableOrStaleFileIsRebuiltAndWrittenAnew) {
  const Terrain t = smallField();
  // The file of this terrain is whole and its checksum is right. In the last case it can only be
  // refused because it was made for another terrain.
  const Terrain other = smallField(6);
  struct Case {
    const char* what;
    std::function<void(const std::string& file, const std::string& otherFile)> spoil;
  };
  const Case cases[] = {
      {"cut short",
       [](const std::string& f, const std::string&) {
         auto b = bytesOf(f);
         b.resize(b.size() / 2);
         writeBytes(f, b);
       }},
      {"one byte changed",
       [](const std::string& f, const std::string&) {
         auto b = bytesOf(f);
         // Flipping a bit with xor changes the byte whatever it held; writing a fixed value might
         // leave it as it was.
         b[b.size() / 3] ^= 0x40;
         writeBytes(f, b);
       }},
      {"empty", [](const std::string& f, const std::string&) { writeBytes(f, {}); }},
      {"not a cache file",
       [](const std::string& f, const std::string&) {
         const std::string text = "SQLite format 3, or anything else";
         writeBytes(f, {text.begin(), text.end()});
       }},
      {"another terrain's mesh under this name",
       [](const std::string& f, const std::string& o) { fs::copy_file(o, f, fs::copy_options::overwrite_existing); }},
  };
  ASSERT_TRUE(sharedNavMesh(other, {}));
  ASSERT_TRUE(sharedNavMesh(t, {}));
  // The rebuilt file is compared with these bytes, which also requires that building the same
  // terrain twice gives the same file, byte for byte.
  const auto good = bytesOf(path(t));
  for (const Case& c : cases) {
    clearNavMeshMemory();
    // Each case starts from the whole file, so a case that failed to restore it does not spoil the
    // next.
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
  // The key depends on the terrain and the settings, not on the folder, so the same mesh has the
  // same key in the shipped folder and in the cache.
  const std::string shippedFile = navMeshCachePath(shipped, navMeshKey(shippedLand, {}));
  const auto good = bytesOf(shippedFile);
  setNavMeshCacheFolder(folder_);
  setNavMeshShippedFolder(shipped);
  // Without this the mesh built above would come from memory and the shipped file would not be
  // read at all.
  clearNavMeshMemory();

  auto before = navMeshCacheStats();
  auto loaded = sharedNavMesh(shippedLand, {});
  ASSERT_TRUE(loaded);
  expectSameMesh(*built, *loaded);
  ASSERT_TRUE(sharedNavMesh(otherLand, {})) << "a terrain that differs is built";
  auto s = since(before);
  EXPECT_EQ(s.shippedHits, 1);
  EXPECT_EQ(s.builds, 1);
  // A terrain with no shipped file is a plain miss; only a file that was found and refused counts
  // as rejected.
  EXPECT_EQ(s.diskRejected, 0);
  EXPECT_FALSE(fs::exists(path(shippedLand))) << "a shipped mesh is not copied into the cache";
  EXPECT_TRUE(fs::exists(path(otherLand))) << "the cache keeps the terrain that differs";
  EXPECT_FALSE(fs::exists(navMeshCachePath(shipped, navMeshKey(otherLand, {}))))
      << "the shipped folder is never written";

  // A damaged shipped file is refused and named; the cache takes over (a build the
  // first time, the cached file after), and the shipped file is left as it is.
  auto spoiled = good;
  spoiled[spoiled.size() / 2] ^= 0x10;
  writeBytes(shippedFile, spoiled);
  // In run 0 the shipped file is refused, the cache has no file yet, and the mesh is built and
  // written there. In run 1 the shipped file is refused again, but the cached file now answers: no
  // build, one disk hit.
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

// The first tile's data in a cache file, and the checksum made right again
// after a change: what someone who knows the format could write.
constexpr size_t kFirstTile = 36;  // magic 8, format 4, Detour 4, key 8, count 4, ref 4, size 4
// The reference points into the vector's own storage, so it is good only until the vector is
// resized or replaced.
dtMeshHeader& headerOf(std::vector<char>& b) { return *reinterpret_cast<dtMeshHeader*>(b.data() + kFirstTile); }
// Finds where a part begins by adding up the parts before it, in the order Detour lays out a tile.
// The sizes come from the header's counts, so look a part up before forging a count it depends on.
size_t partAt(const dtMeshHeader& h,
              int part) {  // 0 verts, 1 polys, 2 links, 3 detail meshes, 4 detail verts, 5 detail tris, 6 bv nodes
  // Rounds up to a multiple of 4, as Detour pads each part: 5 becomes 8, while 8 stays 8.
  const auto a4 = [](size_t n) { return (n + 3) & ~size_t{3}; };
  const size_t sizes[] = {sizeof(float) * 3 * h.vertCount,       sizeof(dtPoly) * h.polyCount,
                          sizeof(dtLink) * h.maxLinkCount,       sizeof(dtPolyDetail) * h.detailMeshCount,
                          sizeof(float) * 3 * h.detailVertCount, 4u * h.detailTriCount};
  size_t at = kFirstTile + a4(sizeof(dtMeshHeader));
  // Part 0 adds nothing and starts right after the header. Part 6, the highest allowed, adds all
  // six sizes, which is why the table needs no entry for the bounding-volume nodes.
  for (int i = 0; i < part; ++i) at += a4(sizes[i]);
  return at;
}
template <class T>
T* partOf(std::vector<char>& b, int part) {
  return reinterpret_cast<T*>(b.data() + partAt(headerOf(b), part));
}
// The checksum is the last 8 bytes and covers everything before them. It has to be set after the
// last change to the file, and the file must hold at least 8 bytes.
void fixChecksum(std::vector<char>& b) {
  const auto* p = reinterpret_cast<const unsigned char*>(b.data());
  const std::uint64_t sum = detail::navMeshFileChecksum(p, b.size() - 8);
  std::memcpy(b.data() + b.size() - 8, &sum, 8);
}

TEST_F(NavMeshCache, AForgedTileIsRefusedBeforeDetourSeesItLoggedOnceAndTheFileRebuilt) {
  const Terrain t = smallField();
  ASSERT_TRUE(sharedNavMesh(t, {}));
  const auto good = bytesOf(path(t));
  {
    auto copy = good;
    // Finding Detour's magic number here shows that kFirstTile still matches the file format. If
    // it did not, the cases below would change other bytes than they name.
    ASSERT_EQ(headerOf(copy).magic, DT_NAVMESH_MAGIC);
    ASSERT_GT(headerOf(copy).polyCount, 1);
    ASSERT_GT(headerOf(copy).bvNodeCount, 1);
  }
  struct Case {
    const char* what;
    std::function<void(std::vector<char>&)> forge;
  };
  const float nan = std::nanf("");
  const Case cases[] = {
      {"a vertex count past the tile's end", [](auto& b) { headerOf(b).vertCount = 1 << 28; }},
      {"a negative poly count", [](auto& b) { headerOf(b).polyCount = -5; }},
      {"link room that does not add up to the size", [](auto& b) { headerOf(b).maxLinkCount = 0; }},
      {"a poly vertex index past the vertices", [](auto& b) { partOf<dtPoly>(b, 1)[0].verts[1] = 60000; }},
      {"a poly with seven vertices", [](auto& b) { partOf<dtPoly>(b, 1)[0].vertCount = 7; }},
      {"a neighbour past the polys", [](auto& b) { partOf<dtPoly>(b, 1)[0].neis[0] = 30000; }},
      {"an outer neighbour on no side", [](auto& b) { partOf<dtPoly>(b, 1)[0].neis[0] = DT_EXT_LINK | 0xff; }},
      {"an off-mesh poly", [](auto& b) { partOf<dtPoly>(b, 1)[0].setType(DT_POLYTYPE_OFFMESH_CONNECTION); }},
      {"a detail sub-mesh past the detail vertices",
       [](auto& b) { partOf<dtPolyDetail>(b, 3)[0].vertBase = 1u << 30; }},
      {"a detail triangle past its sub-mesh",
       [](auto& b) { partOf<unsigned char>(b, 5)[4 * partOf<dtPolyDetail>(b, 3)[0].triBase] = 250; }},
      {"detail triangles without a boundary edge",
       [](auto& b) {
         // A detail triangle takes four bytes: three vertex indices, then the flags that mark its
         // boundary edges. Clearing each fourth byte leaves the indices valid and removes only the
         // marks.
         auto* tris = partOf<unsigned char>(b, 5);
         for (int t = 0; t < headerOf(b).detailTriCount; ++t) tris[4 * t + 3] = 0;
       }},
      {"a bounding-volume escape past the tree", [](auto& b) { partOf<dtBVNode>(b, 6)[0].i = -100000; }},
      {"a bounding-volume leaf past the polys",
       [](auto& b) {
         // A node with i of 0 or more is a leaf holding a poly index; a negative i says how many
         // nodes to skip. Only the leaves are changed, so the tree's shape stays right.
         auto* n = partOf<dtBVNode>(b, 6);
         for (int i = 0; i < headerOf(b).bvNodeCount; ++i)
           if (n[i].i >= 0) n[i].i = 1 << 20;
       }},
      {"a vertex that is not a number", [nan](auto& b) { partOf<float>(b, 0)[1] = nan; }},
      {"a detail vertex that is not a number", [nan](auto& b) { partOf<float>(b, 4)[0] = nan; }},
      {"bounds that are not numbers", [nan](auto& b) { headerOf(b).bmax[0] = nan; }},
      {"a tile far outside the terrain's grid", [](auto& b) { headerOf(b).x = 1 << 30; }},
      {"a second layer", [](auto& b) { headerOf(b).layer = 3; }},
      {"a ref to a slot the mesh does not have",
       [](auto& b) {
         std::uint32_t ref = 0xffffffffu;
         // The ref follows magic 8, format 4, Detour 4, key 8 and count 4, which puts it at byte
         // 28. The tile size is at 32 and the tile count at 24.
         std::memcpy(b.data() + 28, &ref, 4);
       }},
      {"a tile size that runs past the file",
       [](auto& b) {
         std::uint32_t size = 0x7fffffffu;
         std::memcpy(b.data() + 32, &size, 4);
       }},
      {"more tiles than the terrain has",
       [](auto& b) {
         std::uint32_t count = 1000000;
         std::memcpy(b.data() + 24, &count, 4);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearNavMeshMemory();
    auto forged = good;
    c.forge(forged);
    // With the checksum right again, the file gets past that check, and the refusal has to come
    // from looking at the contents.
    fixChecksum(forged);
    writeBytes(path(t), forged);
    const auto before = navMeshCacheStats();
    ScopedLogCapture capture;
    auto mesh = sharedNavMesh(t, {});
    ASSERT_TRUE(mesh);
    EXPECT_GT(mesh->stats().polys, 0);
    const auto s = since(before);
    EXPECT_EQ(s.diskRejected, 1);
    EXPECT_EQ(s.diskHits, 0);
    EXPECT_EQ(capture->lines().size(), 1u) << "one line says what was wrong";
    EXPECT_TRUE(capture->containsSubstring("building the mesh anew"));
    EXPECT_EQ(bytesOf(path(t)), good) << "the file is written again, whole";
  }
}

TEST_F(NavMeshCache, WhatIsNotARegularFileOfSaneSizeIsNotReadAndTheMeshIsBuilt) {
  const Terrain t = smallField();
  // No mesh has been written yet in this test, so the folder has to be made before the cases can
  // put things in it.
  fs::create_directories(folder_);
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    bool replaced;  // a rebuilt file stands at the name afterwards
  };
  const Case cases[] = {
      {"a folder", [](const std::string& f) { fs::create_directories(f + "/inside"); }, false},
      {"a fifo", [](const std::string& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); }, true},
      {"a link to /dev/zero", [](const std::string& f) { fs::create_symlink("/dev/zero", f); }, true},
      {"a 2 GB sparse file",
       [](const std::string& f) {
         writeBytes(f, {'S'});
         // The file is stretched from one byte to 2,147,483,648 without writing the rest, so the
         // test itself needs hardly any disk space.
         fs::resize_file(f, 2ull << 30);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearNavMeshMemory();
    std::error_code ec;
    // Clears away what the case before left at the name. A link is removed itself, not what it
    // points to, and the error code keeps a missing file from throwing.
    fs::remove_all(path(t), ec);
    c.make(path(t));
    const auto before = navMeshCacheStats();
    const auto started = std::chrono::steady_clock::now();
    ScopedLogCapture capture;
    auto mesh = sharedNavMesh(t, {});
    ASSERT_TRUE(mesh);
    // Opening a fifo that nobody writes to can wait for ever, and /dev/zero has no end, so a short
    // time shows that the kind and size were looked at first.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "nothing was read";
    EXPECT_EQ(since(before).diskRejected, 1);
    EXPECT_EQ(since(before).builds, 1);
    EXPECT_TRUE(capture->containsSubstring("building the mesh anew"));
    // symlink_status looks at the name itself without following a link, so a link left standing
    // would not pass for a rebuilt file.
    const auto st = fs::symlink_status(path(t));
    EXPECT_EQ(fs::is_regular_file(st), c.replaced);
    if (c.replaced) {
      EXPECT_LT(fs::file_size(path(t)), 1u << 20);
    }
  }
}

TEST_F(NavMeshCache, RandomlyChangedFilesWithTheirChecksumMadeRightLoadOrAreRefused) {
  const Terrain t = smallField();
  ASSERT_TRUE(sharedNavMesh(t, {}));
  const auto good = bytesOf(path(t));
  // The fixed seed makes the same 300 files from the same good bytes, so a trial that fails can be
  // repeated.
  std::mt19937 rng(29);
  int loaded = 0, refused = 0;
  for (int trial = 0; trial < 300; ++trial) {
    auto b = good;
    const int changes = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < changes; ++k) {
      // The last 8 bytes are left out because fixChecksum overwrites them anyway. Everything else
      // can be hit, the file's own header included.
      const size_t at = rng() % (b.size() - 8);
      b[at] = static_cast<char>(rng());
    }
    fixChecksum(b);
    // The loader is called directly, past memory, folder and rebuilding, so the result tells about
    // these bytes alone.
    auto r = detail::loadNavMeshFile(std::string_view(b.data(), b.size()), t, {}, navMeshKey(t, {}));
    if (r.mesh) {
      ++loaded;
      std::mt19937 q(trial);
      // A changed file may still be a valid mesh, for example with a vertex moved a little. The
      // answers are not compared; the queries just have to get through such a mesh.
      for (int i = 0; i < 20; ++i) {
        r.mesh->sampleAround(NavPoint{0, 2, 0}, 60, q);
        r.mesh->randomPoint(q);
      }
    } else {
      ++refused;
      EXPECT_FALSE(r.why.empty());
    }
  }
  // Only refusals are required. How many files load depends on which bytes were hit, so that
  // number is recorded and not checked.
  EXPECT_GT(refused, 0);
  RecordProperty("loaded", loaded);
}

TEST_F(NavMeshCache, AChangedParameterOrTerrainMissesTheCache) {
  const Terrain t = smallField();
  NavMeshDef wider;
  wider.agentRadius = 2.5f;
  NavMeshDef seeded;
  // The seed is only checked for its effect on the key; no mesh is built with it here.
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
  // Two builds show that the wider agent was not handed the plain mesh, from memory or from disk,
  // although the terrain is the same.
  EXPECT_EQ(since(before).builds, 2);
  EXPECT_TRUE(fs::exists(path(t, wider)));
}

TEST_F(NavMeshCache, AFolderThatCannotBeWrittenCostsOnlyTheFile) {
  // No file can be created beneath a name that is itself a file, so writing the mesh fails even
  // for a user with full rights.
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
    // The engine and its world are gone at the end of each pass, so the next scene can only get
    // the same mesh if it outlives the world that first asked for it.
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

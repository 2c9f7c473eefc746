// Terrain: layout, bilinear heights, normals, generation by seed, the lands.
#include "engine/terrain.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/log.hpp"

namespace engine {
namespace {

// 2 × 2 cells of 10 units, centred: corners at x, z ∈ {-10, 0, 10}.
//   row 0 (z=-10):  0  10  20
//   row 1 (z=  0):  4  14  24
//   row 2 (z= 10):  8  18  28
Terrain smallField() { return *Terrain::fromHeights(2, 2, 10.0f, {0, 10, 20, 4, 14, 24, 8, 18, 28}); }

TEST(Terrain, IsCentredOnTheOriginWithCornersRowMajor) {
  const Terrain t = smallField();
  const TerrainBounds b = t.bounds();
  EXPECT_FLOAT_EQ(b.minX, -10);
  EXPECT_FLOAT_EQ(b.maxX, 10);
  EXPECT_FLOAT_EQ(b.minZ, -10);
  EXPECT_FLOAT_EQ(b.maxZ, 10);
  EXPECT_FLOAT_EQ(b.minY, 0);
  EXPECT_FLOAT_EQ(b.maxY, 28);
  EXPECT_FLOAT_EQ(t.width(), 20);
  // The arguments are column then row, while storage is row-major: (2, 1) is index 1 * 3 + 2 = 5
  // of the list, height 24.
  const NavPoint c = t.cornerPosition(2, 1);
  EXPECT_FLOAT_EQ(c.x, 10);
  EXPECT_FLOAT_EQ(c.y, 24);
  EXPECT_FLOAT_EQ(c.z, 0);
  // The border belongs to the field: exactly 10 is inside, 10.01 is outside.
  EXPECT_TRUE(t.contains(10, -10));
  EXPECT_FALSE(t.contains(10.01f, 0));
}

TEST(Terrain, HeightIsBilinearAndClampedAtTheEdges) {
  const Terrain t = smallField();
  struct Case {
    float x, z, height;
    const char* what;
  };
  // For (2.5, 7.5), the distance from the low corner is (12.5, 17.5), which is cell (1,1) with
  // fractions 0.25 and 0.75. That cell starts at 14 and rises 10 along x and 4 along z, so the
  // height is 14 + 2.5 + 3 = 19.5. Outside the field each coordinate is clamped by itself: (50, 0)
  // reads the corner at (10, 0), which is 24.
  const Case cases[] = {
      {-10, -10, 0, "corner (0,0)"},
      {10, 10, 28, "corner (2,2)"},
      {0, 0, 14, "inner corner"},
      {-5, -10, 5, "edge midpoint along x"},
      {-10, -5, 2, "edge midpoint along z"},
      {-5, -5, 7, "cell centre: mean of 0, 10, 4, 14"},
      {2.5f, 7.5f, 14 + 2.5f + 3, "a quarter and three quarters into cell (1,1)"},
      {-50, -50, 0, "beyond the low corner: clamped"},
      {50, 0, 24, "beyond the +x edge: clamped"},
      {0, 99, 18, "beyond the +z edge: clamped"},
  };
  for (const Case& c : cases) EXPECT_NEAR(t.heightAt(c.x, c.z), c.height, 1e-4f) << c.what;
}

TEST(Terrain, NormalFollowsTheSlope) {
  // Heights rise 1 unit per unit along x and 0.5 along z: a plane.
  std::vector<float> h;
  for (int r = 0; r <= 4; ++r)
    for (int c = 0; c <= 4; ++c) h.push_back(c * 2.0f + r * 1.0f);
  const Terrain plane = *Terrain::fromHeights(4, 4, 2.0f, h);
  const Terrain flat = *Terrain::fromHeights(1, 1, 5.0f, {3, 3, 3, 3});
  // The unnormalised normal is (-slopeX, 1, -slopeZ) = (-1, 1, -0.5), of length sqrt(2.25) = 1.5,
  // so k is 2/3 and the expected normal is (-2/3, 2/3, -1/3).
  const float k = 1.0f / std::sqrt(1 + 1 + 0.25f);
  struct Case {
    const Terrain* t;
    float x, z;
    NavPoint normal;
  };
  const Case cases[] = {
      {&flat, 0, 0, {0, 1, 0}},
      {&plane, 0.3f, -1.7f, {-1 * k, k, -0.5f * k}},
      {&plane, 3.9f, 3.9f, {-1 * k, k, -0.5f * k}},
  };
  for (const Case& c : cases) {
    const NavPoint n = c.t->normalAt(c.x, c.z);
    EXPECT_NEAR(n.x, c.normal.x, 1e-5f);
    EXPECT_NEAR(n.y, c.normal.y, 1e-5f);
    EXPECT_NEAR(n.z, c.normal.z, 1e-5f);
    EXPECT_NEAR(length(n), 1.0f, 1e-5f);
  }
}

TEST(Terrain, FromHeightsRefusesBadInputWithAMessage) {
  ScopedLogCapture capture;
  struct Case {
    int columns, rows;
    float cell;
    size_t count;
    float bad;
  };
  // Each row breaks one rule only. A grid needs (columns + 1) * (rows + 1) heights, so the row
  // without columns passes 1 * 3 = 3 and cannot be refused for its count.
  const Case cases[] = {
      {2, 2, 1, 8, 0},              // one corner short
      {2, 2, 1, 10, 0},             // one too many
      {0, 2, 1, 3, 0},              // no columns
      {2, 2, 0, 9, 0},              // zero cell size
      {2, 2, 1, 9, std::nanf("")},  // a NaN height
  };
  for (const Case& c : cases) {
    std::vector<float> h(c.count, 1.0f);
    // Index 4 is the centre corner of the 3 x 3 grid; only the row with nine heights and a NaN
    // gets here.
    if (std::isnan(c.bad)) h[4] = c.bad;
    EXPECT_FALSE(Terrain::fromHeights(c.columns, c.rows, c.cell, h)) << c.columns << "x" << c.rows;
  }
  // One log line for each refusal, no more and no fewer.
  EXPECT_EQ(capture->lines().size(), std::size(cases));
}

TEST(Terrain, GenerationIsDeterministicPerSeed) {
  TerrainDef def;
  def.columns = def.rows = 64;
  const Terrain a = Terrain::generate(def), b = Terrain::generate(def);
  // Exact equality, with no tolerance: the same definition must give the same floats.
  EXPECT_EQ(a.heights(), b.heights());
  def.seed += 1;
  const Terrain c = Terrain::generate(def);
  EXPECT_NE(a.heights(), c.heights());
}

// Mean absolute height difference between neighbouring corners inside a
// square ring [inner, outer) of the normalised radius.
float roughness(const Terrain& t, float inner, float outer) {
  float sum = 0;
  int n = 0;
  for (int r = 0; r < t.rows(); ++r)
    for (int c = 0; c < t.columns(); ++c) {
      // Maps column 0 to 1 and the middle column to 0; taking the larger of u and v makes the
      // rings square.
      const float u = std::abs(2.0f * c / t.columns() - 1), v = std::abs(2.0f * r / t.rows() - 1);
      const float radius = std::max(u, v);
      if (radius < inner || radius >= outer) continue;
      // Compares neighbours along x only. c stops at columns - 1, so c + 1 is at most the last
      // corner.
      sum += std::abs(t.cornerHeight(c + 1, r) - t.cornerHeight(c, r));
      ++n;
    }
  // The ring must hold at least one corner; an empty one gives 0 / 0, a NaN, and the caller's
  // comparison then fails.
  return sum / n;
}

TEST(Terrain, LandsHaveAFlatPlainRingedByHills) {
  for (int land = 0; land < 3; ++land) {
    const TerrainDef def = terrainDefForLand(land);
    const Terrain t = Terrain::generate(def);
    EXPECT_NEAR(t.width(), 1000, 1) << land;
    EXPECT_NEAR(t.depth(), 1000, 1) << land;
    // With a half width of about 500, the plain is the square within 200 units of the centre and
    // the rim starts at 450. The outer limit is 1.01 because column 0 and row 0 have radius
    // exactly 1, which a limit of 1 would leave out.
    const float plain = roughness(t, 0, 0.4f), rim = roughness(t, 0.9f, 1.01f);
    EXPECT_LT(plain * 3, rim) << "land " << land << ": plain " << plain << " rim " << rim;
    // Vantage hills stand well above the middle of the plain.
    EXPECT_GT(t.heightAt(0, 490) - t.heightAt(0, 0), 20) << land;
    EXPECT_GT(t.heightAt(-490, -490) - t.heightAt(0, 0), 20) << land;
  }
}

TEST(Terrain, LandPresetsDifferAndOutOfRangeIsClamped) {
  const TerrainDef d0 = terrainDefForLand(0), d1 = terrainDefForLand(1), d2 = terrainDefForLand(2);
  EXPECT_NE(d0.seed, d1.seed);
  EXPECT_NE(d1.seed, d2.seed);
  EXPECT_NE(d0.seed, d2.seed);
  // Created after the three valid lookups, so the two lines counted below come from the clamped
  // calls alone.
  ScopedLogCapture capture;
  EXPECT_EQ(terrainDefForLand(7).seed, d2.seed);
  EXPECT_EQ(terrainDefForLand(-1).seed, d0.seed);
  EXPECT_EQ(capture->lines().size(), 2u);
}

}  // namespace
}  // namespace engine

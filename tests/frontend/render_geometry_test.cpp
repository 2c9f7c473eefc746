// Geometry made on the CPU: terrain tiles and levels, models, flames, overlays, images.
#include <gtest/gtest.h>

#include "frontend/render/flames.hpp"
#include "frontend/render/image.hpp"
#include "frontend/render/models.hpp"
#include "frontend/render/overlay_geometry.hpp"
#include "frontend/render/terrain_horizon.hpp"
#include "frontend/render/terrain_mesh.hpp"

namespace frontend {
namespace {

// Builds small inputs in memory, calls the mesh, flame, overlay, image and horizon builders on
// them, and checks the returned vertices, indices, counts and angles, so no graphics context is
// needed. The terrain tests start from this seeded-by-formula field or a flat one with an optional
// ridge, which makes their expected counts computable by hand. Winding is judged by faceNormal,
// whose sign is compared with an axis or a stored normal. Overlay pictures are judged by covered,
// which tests one point against the triangle list. A field of n samples a side has n - 1 cells,
// stored row by row along z.
Heightfield bumpyField(int n, float cell) {
  Heightfield f;
  f.columns = f.rows = n;
  f.cellSize = cell;
  f.origin = {-100, 5, -100};
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) f.heights.push_back(10.0f * std::sin(c * 0.3f) * std::cos(r * 0.2f));
  return f;
}

// The result is not normalised: its length is twice the triangle's area, so callers test only its
// sign, and a strict > 0 also rejects a degenerate triangle. tri counts triangles, not indices,
// which is why callers divide a range's first and count by 3.
Vec3 faceNormal(const MeshData& m, size_t tri) {
  Vec3 a = m.vertices[m.indices[tri * 3]].position, b = m.vertices[m.indices[tri * 3 + 1]].position;
  Vec3 c = m.vertices[m.indices[tri * 3 + 2]].position;
  return cross(b - a, c - a);
}

// Each level halves the cells per side: a full tile has 16, 8, then 4, at 6 indices a cell. The
// last tile of the 3 x 3 grid gets the remaining 40 - 32 = 8 cells each way.
TEST(TerrainMesh, EveryLevelCoversTheTileFacingUp) {
  Heightfield f = bumpyField(41, 8);  // 40 cells: tiles of 16, 16 and 8
  TerrainMesh t = buildTerrainMesh(f, landLook(0));
  ASSERT_EQ(t.tilesX, 3);
  ASSERT_EQ(t.tiles.size(), 9u);
  EXPECT_EQ(t.tiles[0].body[0].count, 16u * 16u * 6u);
  EXPECT_EQ(t.tiles[0].body[1].count, 8u * 8u * 6u);
  EXPECT_EQ(t.tiles[0].body[2].count, 4u * 4u * 6u);
  EXPECT_EQ(t.tiles[8].body[0].count, 8u * 8u * 6u);
  for (const TerrainTile& tile : t.tiles)
    for (int l = 0; l < kTerrainLods; ++l)
      for (uint32_t k = tile.body[l].first / 3; k < (tile.body[l].first + tile.body[l].count) / 3; ++k)
        ASSERT_GT(faceNormal(t.mesh, k).y, 0.0f) << "tile " << tile.tileX << "," << tile.tileZ << " lod " << l;
}

// A field of 33 samples gives 32 cells, so tile 0 is a full one and its level 1 edge has 8
// segments, each a wall quad of 6 indices.
TEST(TerrainMesh, SkirtsHangBelowTheEdgeAndFaceOutwards) {
  TerrainMesh t = buildTerrainMesh(bumpyField(33, 8), landLook(1));
  const TerrainTile& tile = t.tiles[0];
  // Indexed by the edge number, so the rows must keep that order: -Z, +Z, -X, +X.
  const Vec3 out[4] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}};
  for (int e = 0; e < 4; ++e) {
    ASSERT_EQ(tile.skirt[1][e].count, 8u * 6u);
    for (uint32_t k = tile.skirt[1][e].first / 3; k < (tile.skirt[1][e].first + tile.skirt[1][e].count) / 3; ++k)
      EXPECT_GT(dot(faceNormal(t.mesh, k), out[e]), 0.0f) << "edge " << e;
  }
}

TEST(TerrainMesh, EverySkirtReachesPastTheCrackToANeighbourAtAnotherLevel) {
  // Rugged ground, so that the levels' outlines part by many units along the edges.
  Heightfield f = bumpyField(49, 8);
  // The phase runs on the flat index, 1.7 radians a sample, so this term alone can jump by up to
  // about 37.6 units between neighbours in a row. Coarser levels skip such samples and cut
  // straight across.
  for (size_t k = 0; k < f.heights.size(); ++k) f.heights[k] += 25.0f * std::sin(static_cast<float>(k) * 1.7f);
  TerrainMesh t = buildTerrainMesh(f, landLook(0));
  const int nc = f.columns;
  // Relies on the surface vertices coming first in the mesh, one per field sample, row by row;
  // skirt vertices must stay behind them for this lookup to hold.
  auto height = [&](int i, int j) { return t.mesh.vertices[static_cast<size_t>(j) * nc + i].position.y; };
  // A level's outline along an edge at fine vertex k: linear between its samples.
  auto outline = [](const std::vector<float>& h, int step, int k) {
    // With 17 heights, step 4 and k = 5, a is 4 and b is 8, giving a quarter of the way from h[4]
    // to h[8]. At k = 16 both ends are 16, and the early return avoids dividing by zero.
    const int last = static_cast<int>(h.size()) - 1;
    const int a = k / step * step, b = std::min(a + step, last);
    return b == a ? h[a] : h[a] + (h[b] - h[a]) * static_cast<float>(k - a) / static_cast<float>(b - a);
  };
  int edgesChecked = 0;
  for (const TerrainTile& tile : t.tiles)
    for (int e = 0; e < 4; ++e) {
      // The heights along the edge, and the skirt's depth (its walls are vertical).
      std::vector<float> h;
      // Sample indices of the tile's corners, both ends included, so adjoining tiles share their
      // border samples. With 48 cells the last tile runs from 32 to 48.
      const int i0 = tile.tileX * 16, j0 = tile.tileZ * 16;
      const int i1 = std::min(i0 + 16, nc - 1), j1 = std::min(j0 + 16, f.rows - 1);
      const bool alongX = e == kEdgeMinZ || e == kEdgeMaxZ;
      // The coordinate that stays constant along the edge: a row for the two z edges, a column for
      // the two x edges.
      const int fixed = e == kEdgeMinZ ? j0 : e == kEdgeMaxZ ? j1 : e == kEdgeMinX ? i0 : i1;
      for (int k = alongX ? i0 : j0; k <= (alongX ? i1 : j1); ++k)
        h.push_back(alongX ? height(k, fixed) : height(fixed, k));
      for (int l = 0; l < kTerrainLods; ++l) {
        const IndexRange r = tile.skirt[l][e];
        float depth = 1e30f;
        // The smallest drop over the quads stands for the whole edge, since the shallowest place
        // is where a crack would show first.
        for (uint32_t q = r.first; q + 5 < r.first + r.count; q += 6) {
          // Quad a, b, b2, a2: b above b2.
          const Vec3 b = t.mesh.vertices[t.mesh.indices[q + 1]].position,
                     b2 = t.mesh.vertices[t.mesh.indices[q + 2]].position;
          EXPECT_FLOAT_EQ(b.x, b2.x);
          EXPECT_FLOAT_EQ(b.z, b2.z);
          depth = std::min(depth, b.y - b2.y);
        }
        for (int other = 0; other < kTerrainLods; ++other)
          for (int k = 0; k < static_cast<int>(h.size()); ++k) {
            // 1 << level is that level's sample step in fine cells: 1, 2, 4. When other equals l
            // the gap is zero.
            const float gap = outline(h, 1 << other, k) - outline(h, 1 << l, k);
            EXPECT_GE(depth, gap) << "tile " << tile.tileX << "," << tile.tileZ << " edge " << e << " level " << l
                                  << " against level " << other << " at " << k;
          }
        ++edgesChecked;
      }
    }
  EXPECT_EQ(edgesChecked, 9 * 4 * kTerrainLods);
}

// 1024 cells against a budget of 128 give a stride of 8. The finest level then has 128 x 128 cells
// of two triangles, summed over the tiles.
TEST(TerrainMesh, LargeFieldsAreSampledWithinTheBudget) {
  Heightfield f = bumpyField(1025, 1);
  TerrainMeshOptions o;
  o.maxCellsPerSide = 128;
  EXPECT_EQ(terrainStride(f, o), 8);
  TerrainMesh t = buildTerrainMesh(f, landLook(2), o);
  size_t lod0 = 0;
  for (const TerrainTile& tile : t.tiles) lod0 += tile.body[0].count / 3;
  EXPECT_EQ(lod0, 2u * 128u * 128u);
}

// One height short, 99 for a 10 x 10 field, must be refused as a whole rather than read past the
// end; a default field must give no tiles either.
TEST(TerrainMesh, MalformedFieldsGiveNoMesh) {
  Heightfield f = bumpyField(10, 8);
  f.heights.pop_back();
  EXPECT_TRUE(buildTerrainMesh(f, landLook(0)).mesh.indices.empty());
  EXPECT_TRUE(buildTerrainMesh(Heightfield{}, landLook(0)).tiles.empty());
}

// The origin's y of 1 is added to each result: (5, 0) is midway between 0 and 10, so 5 + 1; (5, 5)
// averages the four corners, 15 + 1. (-50, 50) clamps to the first column and last row, 20 + 1.
TEST(TerrainMesh, SampleHeightInterpolatesAndClamps) {
  Heightfield f;
  f.columns = f.rows = 2;
  f.cellSize = 10;
  f.origin = {0, 1, 0};
  f.heights = {0, 10, 20, 30};
  EXPECT_FLOAT_EQ(sampleHeight(f, 5, 0), 6);
  EXPECT_FLOAT_EQ(sampleHeight(f, 5, 5), 16);
  EXPECT_FLOAT_EQ(sampleHeight(f, -50, 50), 21);
}

TEST(Models, EveryPartHasGeometryWoundLikeItsNormals) {
  // Back-face culling relies on it: the winding gives the side the normal points to.
  for (size_t p = 0; p < kPartCount; ++p) {
    MeshData m = buildPartMesh(static_cast<Part>(p));
    ASSERT_GT(m.triangleCount(), 10u) << "part " << p;
    EXPECT_LT(m.triangleCount(), 400u) << "part " << p;
    for (size_t k = 0; k < m.triangleCount(); ++k)
      ASSERT_GT(dot(faceNormal(m, k), m.vertices[m.indices[k * 3]].normal), 0.0f) << "part " << p << " tri " << k;
  }
}

// The order matters as well as the count: the body must come first, and the wing test below picks
// parts by position.
TEST(Models, ADragonIsABodyFourWingSegmentsAndFourLegs) {
  MeshInstance d;
  d.kind = MeshKind::Dragon;
  std::vector<PartInstance> parts;
  expandInstance(d, parts);
  ASSERT_EQ(parts.size(), 9u);
  EXPECT_EQ(parts[0].part, Part::DragonBody);
  EXPECT_EQ(std::count_if(parts.begin(), parts.end(), [](auto& p) { return p.part == Part::DragonLeg; }), 4);
}

TEST(Models, WingsBeatWithThePhaseAndTheDeadAreDarker) {
  // Follows a point 5 units along the local x axis of part 2, with the dragon itself left at its
  // default place, so only the pose moves it. The tint comes from the body, part 0.
  auto wingTip = [](float phase, bool dead) {
    MeshInstance d;
    d.kind = MeshKind::Dragon;
    d.dragon.wingPhase = phase;
    d.dragon.dead = dead;
    std::vector<PartInstance> parts;
    expandInstance(d, parts);
    return std::pair{transformPoint(parts[2].model, {5, 0, 0}), parts[0].tint};
  };
  auto [up, liveTint] = wingTip(0.25f, false);  // top of the beat
  auto [down, unused] = wingTip(0.75f, false);
  EXPECT_GT(up.y, down.y + 4.0f);
  // Same phase as the raised wing, so the lower tip comes from being dead and not from the beat.
  auto [limp, deadTint] = wingTip(0.25f, true);
  EXPECT_LT(deadTint.r, liveTint.r);
  EXPECT_LT(limp.y, up.y);
}

// At yaw 90 the mouth's forward offset, its z, points along world X. The particles' mean must lie
// more than 2 units beyond it.
TEST(Flames, ABreathingDragonStreamsFlameForwardFromItsMouth) {
  MeshInstance d;
  d.kind = MeshKind::Dragon;
  d.position = {100, 0, 50};
  d.rotation = quatFromYawPitchRoll(90, 0, 0);  // facing +X
  d.dragon.breathingFire = true;
  RenderFrame f;
  f.time = 3.3f;
  f.instances = {d};
  std::vector<Billboard> b;
  collectBillboards(f, b);
  ASSERT_EQ(b.size(), static_cast<size_t>(kBreathParticles));
  float meanX = 0;
  for (const Billboard& p : b) meanX += p.center.x / static_cast<float>(b.size());
  EXPECT_GT(meanX, 100.0f + kDragonMouth.z + 2.0f);
  std::vector<Billboard> again;
  collectBillboards(f, again);
  EXPECT_FLOAT_EQ(again[7].center.x, b[7].center.x);  // a function of time only

  f.instances[0].dragon.dead = true;
  // breathingFire is still set, so death has to override it. b still holds the earlier particles,
  // so finding it empty also shows that the call clears its output.
  collectBillboards(f, b);
  EXPECT_TRUE(b.empty());
}

// The two times are a tenth of a second apart, enough for the first tongue's height to change.
TEST(Flames, FiresFlickerAboveTheirLogs) {
  MeshInstance fire;
  fire.kind = MeshKind::Fire;
  fire.position = {0, 10, 0};
  std::vector<Billboard> a, b;
  appendFire(fire, 1.0f, a);
  appendFire(fire, 1.1f, b);
  ASSERT_GE(a.size(), static_cast<size_t>(kFireTongues));
  EXPECT_GT(a[0].center.y, 10.0f);
  EXPECT_TRUE(a[0].flameShape);
  EXPECT_NE(a[0].height, b[0].height);
}

// Whether pixel (x, y) lies in an opaque overlay triangle.
bool covered(const std::vector<OverlayVertex>& v, float x, float y, float minAlpha) {
  for (size_t i = 0; i + 2 < v.size(); i += 3) {
    const OverlayVertex &a = v[i], &b = v[i + 1], &c = v[i + 2];
    // A triangle counts only if its three corners all reach minAlpha; one that fades out at a
    // corner is passed over whole.
    if (a.a < minAlpha || b.a < minAlpha || c.a < minAlpha) continue;
    // Twice the signed area of p, q and the point: its sign tells on which side of the edge the
    // point lies.
    auto side = [&](const OverlayVertex& p, const OverlayVertex& q) {
      return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x);
    };
    float d0 = side(a, b), d1 = side(b, c), d2 = side(c, a);
    // Either winding is accepted, and a point exactly on an edge counts as inside.
    if ((d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0)) return true;
  }
  return false;
}

// The lens is centred at (640, 360). The outside point is 360 pixels from there, and the inside
// one about 141, on the diagonal.
TEST(Overlay, TheScopeMasksAllButItsLens) {
  OverlayDesc o;
  o.scope = true;
  std::vector<OverlayVertex> v;
  buildOverlay(o, 1280, 720, v);
  EXPECT_TRUE(covered(v, 2, 2, 0.99f));
  EXPECT_TRUE(covered(v, 1277, 717, 0.99f));
  EXPECT_TRUE(covered(v, 640 + 0.5f * 720, 360, 0.99f));  // just outside the lens
  EXPECT_FALSE(covered(v, 640 + 100, 360 + 100, 0.5f));   // inside, off the reticle
}

// The crosshair point is 12 pixels above the centre. The low limit of 0.01 makes the negative
// checks strict, while 0.3 lets the blood at the corner be translucent.
TEST(Overlay, CrosshairOnlyWhenAskedAndBloodLeavesTheMiddleClear) {
  OverlayDesc o;
  std::vector<OverlayVertex> v;
  buildOverlay(o, 1280, 720, v);
  EXPECT_TRUE(v.empty());
  o.crosshair = true;
  buildOverlay(o, 1280, 720, v);
  EXPECT_TRUE(covered(v, 640, 348, 0.9f));
  EXPECT_FALSE(covered(v, 100, 100, 0.01f));
  o.blood = true;
  buildOverlay(o, 1280, 720, v);
  EXPECT_TRUE(covered(v, 3, 3, 0.3f));
  EXPECT_FALSE(covered(v, 500, 360, 0.01f));  // the middle stays clear
}

// The top-left pixel must come from the second source row, hence 8, and the bottom-right from the
// first, hence 4. Source alphas such as 0 and 7 must be replaced by 255.
TEST(Image, RowsAreFlippedAndAlphaIsOpaque) {
  const uint8_t bottomUp[] = {1, 2, 3,  0,  4,  5,  6,  7,  // bottom row
                              8, 9, 10, 11, 12, 13, 14, 15};
  Image img = imageFromBottomUp(bottomUp, 2, 2);
  ASSERT_EQ(img.rgba.size(), 16u);
  EXPECT_EQ(img.pixel(0, 0)[0], 8);
  EXPECT_EQ(img.pixel(1, 1)[0], 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(img.rgba[static_cast<size_t>(i) * 4 + 3], 255);
}

}  // namespace
}  // namespace frontend

namespace frontend {
namespace {

// A flat field at height 0, 1000 x 1000 units centred on the origin; `ridge` raises the
// strip z in [100, 140] to that height (north of the camera, azimuth 0).
Heightfield flatWithRidge(float ridge) {
  Heightfield f;
  // 126 samples make 125 cells of 8 units, which is the 1000 units across.
  f.columns = f.rows = 126;
  f.cellSize = 8;
  f.origin = {-500, 0, -500};
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.columns; ++c) {
      const float z = f.origin.z + static_cast<float>(r) * f.cellSize;
      // Both bounds fall exactly on rows: row 75 is z = 100 and row 80 is z = 140. The ground
      // between rows 74 and 75 slopes up to the ridge.
      f.heights.push_back(z >= 100 && z <= 140 ? ridge : 0.0f);
    }
  return f;
}

TEST(TerrainHorizon, TheSkyFloorLiesUnderTheSilhouetteInEveryDirection) {
  const Vec3 cam{0, 10, 0};
  struct Case {
    const char* what;
    float ridge;
    // The floor must sit between 2.9 and 3.5 degrees below the silhouette: low enough not to cut
    // visible sky, close enough to be of use.
    float northLow, northHigh;  // the floor towards the ridge (azimuth 0), degrees
  } cases[] = {
      // The far ground at 400 units is 10 below the eye: seen at -1.4 degrees.
      {"flat: just under the far ground's dip", 0, -1.43f - 3.5f, -1.43f - 2.9f},
      // The ridge's top at 100 units is 30 above the eye: 16.7 degrees.
      {"a ridge raises the floor it faces", 40, 16.7f - 3.5f, 16.7f - 2.9f},
  };
  for (const auto& c : cases) {
    Heightfield f = flatWithRidge(c.ridge);
    TerrainHorizon h;
    ASSERT_TRUE(h.build(f, cam, 400)) << c.what;
    EXPECT_GT(h.skyFloorDeg(-5, 5), c.northLow) << c.what;
    EXPECT_LT(h.skyFloorDeg(-5, 5), c.northHigh) << c.what;
    // Facing away from the ridge, only the flat ground counts.
    EXPECT_LT(h.skyFloorDeg(175, 185), -1.43f - 2.9f) << c.what;
    // Goes round the circle in 32 sectors; none may rise above the bound for the ridge's own
    // direction.
    for (float a = 0; a < 360; a += 11.25f) EXPECT_LT(h.skyFloorDeg(a, a + 11.25f), c.northHigh) << c.what;
  }
}

TEST(TerrainHorizon, PromisesNothingWhereTheTerrainMayNotCover) {
  Heightfield f = flatWithRidge(0);
  TerrainHorizon h;
  EXPECT_FALSE(h.build(f, {0, -1, 0}, 400)) << "camera under the surface";
  // After a failed build the answer must be straight down or lower, so a caller that cuts sky
  // below the floor cuts nothing.
  EXPECT_LE(h.skyFloorDeg(0, 10), -90.0f) << "an invalid horizon hides nothing";
  EXPECT_FALSE(h.build(f, {900, 10, 0}, 400)) << "camera off the land";
  // Near the land's west edge the ground ends 20 units away: beyond it there is no terrain.
  ASSERT_TRUE(h.build(f, {-480, 10, 0}, 400));
  // Azimuth 270 is west, towards the edge at x = -500. Sky may show just past that edge, at
  // atan(10 / 20) below level, so the floor must not be higher. The same object recovers here from
  // its two failed builds.
  EXPECT_LT(h.skyFloorDeg(265, 275), -26.5f) << "the ground 20 units away is 10 below: -26.6 degrees at most";
}

}  // namespace
}  // namespace frontend

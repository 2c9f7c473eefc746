// One real OpenGL context (SDL's offscreen driver, llvmpipe): the sample frame draws sky
// above terrain, the scope masks the view, and the terrain mesh is built once per version.
// Skipped where no OpenGL 3.3 core context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "frontend/render/math.hpp"

#include "frontend/render/gpu_counters.hpp"
#include "frontend/render/renderer.hpp"
#include "frontend/render/sample_scene.hpp"
#include "frontend/render/window.hpp"

namespace frontend {
namespace {

// Draws sample frames into a 320 x 180 offscreen window and judges them by the pixels read back
// and by the renderer's own counts. One window and one renderer are made for the whole suite and
// shared by the tests through static members, so state such as the terrain build count carries
// over from test to test. If either cannot be made, the pointer stays null and each test is
// skipped with the stored error. The two sky tests add a second renderer with one option turned
// off and compare its picture and fragment count with the shared one's.
class Offscreen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WindowSetup o;
    o.width = 320;
    o.height = 180;
    o.offscreen = true;
    o.vsync = false;
    o.imgui = false;
    // The static members are raw pointers, so release hands ownership to TearDownTestSuite.
    window_ = Window::create(o, &error_).release();
    if (window_) renderer_ = Renderer::create({}, &error_).release();
  }
  static void TearDownTestSuite() {
    // The renderer goes first, because its OpenGL objects need the window's context to be freed.
    // Deleting null is harmless when setup failed.
    delete renderer_;
    delete window_;
  }
  void SetUp() override {
    if (!renderer_) GTEST_SKIP() << "no OpenGL 3.3 context: " << error_;
  }
  static Image draw(const RenderFrame& f) {
    renderer_->draw(f, 320, 180);
    return renderer_->readPixels(320, 180);
  }
  static inline Window* window_ = nullptr;
  static inline Renderer* renderer_ = nullptr;
  static inline std::string error_;
};

// Row 0 is the top of the image, so y = 5 is sky and y = 170 is ground. Pixel bytes are red,
// green, blue, alpha.
TEST_F(Offscreen, SampleFrameShowsSkyAboveAndTerrainBelow) {
  RenderFrame f = sampleFrame(makeSampleScene(0), 1.0f, false);
  f.gun.visible = false;
  Image img = draw(f);
  ASSERT_EQ(img.width, 320);
  const uint8_t* sky = img.pixel(160, 5);
  EXPECT_GT(sky[2], sky[0] + 40) << "sky should be blue";
  const uint8_t* ground = img.pixel(20, 170);
  EXPECT_GT(ground[1], ground[0]) << "land 0 should be green";
  EXPECT_GT(ground[1], ground[2]);
  EXPECT_GT(renderer_->stats().triangles, 1000u);
}

TEST_F(Offscreen, TheScopeBlackensTheCornersOnly) {
  Image img = draw(sampleFrame(makeSampleScene(2), 1.0f, true));
  const uint8_t* corner = img.pixel(2, 2);
  EXPECT_LT(corner[0] + corner[1] + corner[2], 10);
  // Thirty pixels off the centre on both axes, well within the lens.
  const uint8_t* lens = img.pixel(160 + 30, 90 + 30);
  EXPECT_GT(lens[0] + lens[1] + lens[2], 100);
}

TEST_F(Offscreen, TerrainIsRebuiltOnlyWhenItsVersionChanges) {
  SampleScene scene = makeSampleScene(1);
  RenderFrame f = sampleFrame(scene, 0.0f, false);
  draw(f);
  // Taken after a first draw, as the shared renderer may have built terrain for earlier tests;
  // only the differences from here count.
  size_t builds = renderer_->stats().terrainBuilds;
  draw(f);
  EXPECT_EQ(renderer_->stats().terrainBuilds, builds);
  // The heights stay the same, so the version alone must trigger the rebuild.
  f.terrain.version += 1;
  draw(f);
  EXPECT_EQ(renderer_->stats().terrainBuilds, builds + 1);
}

TEST_F(Offscreen, CuttingTheSkyUnderTheTerrainKeepsThePictureAndShadesLess) {
  RendererOptions whole;
  // Only this option differs from the shared renderer, which was created with the defaults, so a
  // difference in picture or cost comes from the cut.
  whole.cutSkyUnderTerrain = false;
  std::string error;
  auto reference = Renderer::create(whole, &error);
  ASSERT_TRUE(reference) << error;
  FrameCounters counters;
  for (int land = 0; land < 3; ++land) {
    SampleScene scene = makeSampleScene(land);
    for (float t : {0.0f, 4.0f, 9.0f}) {
      RenderFrame f = sampleFrame(scene, t, false);
      counters.begin();
      reference->draw(f, 320, 180);
      counters.end();
      const uint64_t wholeFragments = counters.fragments();
      // Read back before the other renderer draws over the same target.
      Image expected = reference->readPixels(320, 180);
      counters.begin();
      renderer_->draw(f, 320, 180);
      counters.end();
      const uint64_t cutFragments = counters.fragments();
      Image got = renderer_->readPixels(320, 180);
      EXPECT_LT(renderer_->stats().skyQuads, reference->stats().skyQuads) << "land " << land << " t " << t;
      // Counts channels, not pixels; a difference of up to 2 in 255 is allowed for rounding.
      int differing = 0;
      for (size_t i = 0; i < got.rgba.size(); ++i)
        if (std::abs(int(got.rgba[i]) - int(expected.rgba[i])) > 2) ++differing;
      EXPECT_EQ(differing, 0) << "land " << land << " t " << t;
      // Without a fragment counter the picture and quad checks still hold; only the cost check is
      // left out.
      if (counters.available()) {
        EXPECT_LT(cutFragments, wholeFragments) << "land " << land << " t " << t;
      }
    }
  }
}

TEST_F(Offscreen, ClippingTheSkyAtTheSilhouetteKeepsThePictureAndShadesLess) {
  RendererOptions whole;
  whole.clipSkyAtFloor = false;
  std::string error;
  auto reference = Renderer::create(whole, &error);
  ASSERT_TRUE(reference) << error;
  FrameCounters counters;
  // Unlike the test above, this one is skipped whole without a counter.
  if (!counters.available()) GTEST_SKIP() << "no fragment counter";
  for (int land = 0; land < 3; ++land) {
    SampleScene scene = makeSampleScene(land);
    for (float t : {0.0f, 4.0f, 9.0f}) {
      RenderFrame f = sampleFrame(scene, t, false);
      counters.begin();
      reference->draw(f, 320, 180);
      counters.end();
      const uint64_t quadFragments = counters.fragments();
      Image expected = reference->readPixels(320, 180);
      counters.begin();
      renderer_->draw(f, 320, 180);
      counters.end();
      const uint64_t clippedFragments = counters.fragments();
      Image got = renderer_->readPixels(320, 180);
      int differing = 0;
      for (size_t i = 0; i < got.rgba.size(); ++i)
        if (std::abs(int(got.rgba[i]) - int(expected.rgba[i])) > 2) ++differing;
      EXPECT_EQ(differing, 0) << "land " << land << " t " << t;
      EXPECT_LT(clippedFragments, quadFragments) << "land " << land << " t " << t;
    }
  }
}

// A dragon far out in the haze keeps part of its own colour, so it stands out of the
// sky behind it: its pixels differ from the sky round it well beyond a person's
// threshold for a target of its size.
TEST_F(Offscreen, AFarDragonStandsOutOfTheHaze) {
  RenderFrame f;
  f.camera.position = {0, 50, 0};
  f.camera.yaw = 0;
  f.camera.pitch = 0;
  f.camera.fovY = 10;  // through a scope: enough pixels to measure
  f.camera.farZ = 2000;
  MeshInstance d;
  d.kind = MeshKind::Dragon;
  const float far = f.look.fogEnd - 20;  // the uncut haze would be nearly total here
  d.position = {0, 50 - 3, far};
  d.rotation = quatFromYawPitchRoll(90.0f, 0, 0);  // side on
  f.instances.push_back(d);
  f.gun.visible = false;
  Image img = draw(f);
  // Rec. 709 luma weights, applied to the stored byte values.
  auto lum = [](const uint8_t* p) { return 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]; };
  // Taken at the left border on the middle row, level with the eye, so it is the sky at about the
  // dragon's own height.
  const double sky = lum(img.pixel(5, 90));
  double most = 0;
  // A window round the image centre (160, 90), where the dragon stands. The strongest single pixel
  // decides: with a sky of 200, one below 160 or above 240 passes.
  for (int y = 60; y < 120; ++y)
    for (int x = 110; x < 210; ++x) most = std::max(most, std::fabs(lum(img.pixel(x, y)) - sky) / sky);
  EXPECT_GT(most, 0.2) << "the dragon's strongest contrast against the sky at " << far << " units";
}

}  // namespace
}  // namespace frontend

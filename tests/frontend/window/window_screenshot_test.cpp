// The window end to end on a real OpenGL context (SDL's offscreen driver, or Xvfb): a
// level in play drawn with its UI, read back as a player would see it. Skipped cleanly
// where no OpenGL 3.3 context can be made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sstream>

#include "frontend/render/math.hpp"
#include "frontend/window/game_window.hpp"
#include "support/scratch_dir.hpp"
#include "test_level_scene.hpp"

namespace frontend {
namespace {

struct Rgb8 {
  int r, g, b;
};
Rgb8 at(const Image& img, int x, int y) {
  const uint8_t* p = img.pixel(x, y);
  return {p[0], p[1], p[2]};
}

// Where a world point lands on the screen, with the renderer's own camera maths.
Vec2 project(Vec3 eye, float yaw, float pitch, float fovY, int w, int h, Vec3 p) {
  Mat4 vp =
      perspective(fovY, static_cast<float>(w) / static_cast<float>(h), 0.3f, 2000.0f) * viewMatrix(eye, yaw, pitch);
  Vec4 c = vp * Vec4{p.x, p.y, p.z, 1};
  return {(c.x / c.w * 0.5f + 0.5f) * static_cast<float>(w), (0.5f - c.y / c.w * 0.5f) * static_cast<float>(h)};
}

class WindowScreenshot : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowSetup setup;
    setup.vsync = false;
    std::string error;
    window_ = GameWindow::create(setup, &error);
    if (!window_) GTEST_SKIP() << "no window or OpenGL 3.3 context: " << error;
  }
  std::unique_ptr<GameWindow> window_;
  test_support::ScratchDir scratch_{"skyreach-shot"};  // this run's own folder for the PNGs
};

TEST_F(WindowScreenshot, ALevelInPlayShowsSkyTerrainAndADragon) {
  engine::Engine e;
  test::TestLevel level;
  e.registerScene("test", [&](engine::Engine& en) { level = test::buildTestLevel(en); });
  e.loadSceneNow("test");

  LoopOptions o;
  o.screenshotFile = scratch_.file("skyreach_window_test.png");
  o.afterFrames = 3;
  o.audio = false;
  std::ostringstream out, err;
  ASSERT_EQ(window_->run(
                e, [&] { e.step(); }, o, out, err),
            0)
      << err.str();
  const Image& img = window_->lastScreenshot();
  ASSERT_EQ(img.width, 1280);
  ASSERT_EQ(img.height, 720);

  // Sky: the top rows are blue-ish and bright.
  Rgb8 sky = at(img, 200, 20);
  EXPECT_GT(sky.b, sky.r) << "sky pixel " << sky.r << "," << sky.g << "," << sky.b;
  EXPECT_GT(sky.b, 120);
  // Terrain: the bottom-left (the gun is on the right) is grass green.
  Rgb8 ground = at(img, 150, 650);
  EXPECT_GT(ground.g, ground.b) << "ground pixel " << ground.r << "," << ground.g << "," << ground.b;
  // The red flying dragon: reddish pixels around its projected position.
  Vec3 eye{level.camera.x, level.camera.y, level.camera.z};
  Vec2 d = project(eye, 0, -level.pitchDown, 60, 1280, 720, {level.dragon.x, level.dragon.y + 4, level.dragon.z});
  int red = 0;
  for (int y = static_cast<int>(d.y) - 60; y < static_cast<int>(d.y) + 60; ++y)
    for (int x = static_cast<int>(d.x) - 120; x < static_cast<int>(d.x) + 120; ++x) {
      if (x < 0 || y < 0 || x >= img.width || y >= img.height) continue;
      Rgb8 p = at(img, x, y);
      if (p.r > p.g + 40 && p.r > p.b + 40) ++red;
    }
  EXPECT_GT(red, 200) << "dragon expected near " << d.x << "," << d.y;
  // The display panel's label is drawn (white text over a dark panel at the top centre).
  int light = 0;
  for (int y = 25; y < 75; ++y)
    for (int x = 560; x < 720; ++x) {
      Rgb8 p = at(img, x, y);
      if (p.r > 200 && p.g > 200 && p.b > 200) ++light;
    }
  EXPECT_GT(light, 20);
}

// A level under a menu's full-window backdrop: drawn over every pixel, the world and the sky
// beneath it are not drawn at all, and the picture is the one the full path gives.
struct CoveredRun {
  Image picture;
  RenderStats stats;
};
CoveredRun runUnderBackdrop(GameWindow& window, const std::string& sprite, engine::Color colour, bool skip) {
  engine::Engine e;
  e.registerScene("test", [&](engine::Engine& en) {
    test::buildTestLevel(en);
    auto* back = en.createObject("Background", en.find("Canvas"));
    back->addComponent<engine::Rect>()->size = {1280, 720};
    auto* img = back->addComponent<engine::Image>();
    img->sprite = sprite;
    img->color = colour;
    auto* title = en.createObject("Title", back);
    title->addComponent<engine::Rect>()->size = {600, 100};
    title->addComponent<engine::Text>()->text = "Skyreach";
  });
  e.loadSceneNow("test");
  LoopOptions o;
  test_support::ScratchDir scratch("skyreach-shot");
  o.screenshotFile = scratch.file("skyreach_window_covered.png");
  o.afterFrames = 3;
  o.audio = false;
  o.skipCoveredWorld = skip;
  std::ostringstream out, err;
  EXPECT_EQ(window.run(
                e, [&] { e.step(); }, o, out, err),
            0)
      << err.str();
  return {window.lastScreenshot(), window.lastRenderStats()};
}

TEST_F(WindowScreenshot, AnOpaqueFullWindowBackdropLeavesTheWorldUndrawnAndThePictureAsItWas) {
  const CoveredRun full = runUnderBackdrop(*window_, "menu_background", {1, 1, 1, 1}, false);
  EXPECT_GT(full.stats.triangles, 0u);
  const CoveredRun skipped = runUnderBackdrop(*window_, "menu_background", {1, 1, 1, 1}, true);
  EXPECT_EQ(skipped.stats.drawCalls, 0u);
  EXPECT_EQ(skipped.stats.triangles, 0u);
  ASSERT_EQ(skipped.picture.rgba.size(), full.picture.rgba.size());
  EXPECT_TRUE(skipped.picture.rgba == full.picture.rgba);
  // A plain opaque colour covers as well; one the world shows through does not.
  EXPECT_EQ(runUnderBackdrop(*window_, "", {0.1f, 0.1f, 0.2f, 1}, true).stats.triangles, 0u);
  EXPECT_GT(runUnderBackdrop(*window_, "", {0.1f, 0.1f, 0.2f, 0.9f}, true).stats.triangles, 0u);
}

// Peak resident memory of this process so far, in KiB (0 where /proc cannot tell).
long peakRssKib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// SDL's offscreen driver swaps without waiting for the drawing: a loop paced as a
// player's is (no frame cap by default, no screenshot, no benchmark) must not let
// frames pile up in the driver meanwhile. Before each frame was finished there, 300
// frames of a level grew the process by hundreds of MiB (2.3 GB in two seconds on the
// menu).
TEST(OffscreenWindow, PlayerPacedFramesDoNotPileUpInTheDriver) {
  const char* had = std::getenv("SDL_VIDEODRIVER");
  const std::string previous = had ? had : "";
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  {
    WindowSetup setup;
    std::string error;
    auto window = GameWindow::create(setup, &error);
    if (!window) {
      GTEST_SKIP() << "no offscreen OpenGL 3.3 context: " << error;
    }
    engine::Engine e;
    e.registerScene("test", [&](engine::Engine& en) { test::buildTestLevel(en); });
    e.loadSceneNow("test");
    LoopOptions o;
    o.quitAfterFrames = 300;
    o.audio = false;
    std::ostringstream out, err;
    const long before = peakRssKib();
    ASSERT_EQ(window->run(
                  e, [&] { e.step(); }, o, out, err),
              0)
        << err.str();
    const long grown = peakRssKib() - before;
    EXPECT_LT(grown, 64 * 1024) << "KiB the process grew by over 300 frames";
  }
  if (had)
    setenv("SDL_VIDEODRIVER", previous.c_str(), 1);
  else
    unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace frontend

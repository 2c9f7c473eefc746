// The window draws the hit feedback a player reads at once: a kill's red marker round
// the crosshair and the kill count's glow, a dust puff where a shot struck the ground,
// and the edge marker when every dragon is out of view. The shots' news are written
// into the kit's journal by hand here, as the gun writes them; each picture is compared
// with the same frame without that news. Skipped where no OpenGL 3.3 context exists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "engine/prefs.hpp"
#include "frontend/render/math.hpp"
#include "frontend/window/edge_marker.hpp"
#include "frontend/window/game_window.hpp"
#include "kit/feedback.hpp"
#include "shared/PrefsKeys.hpp"
#include "support/scratch_dir.hpp"
#include "test_level_scene.hpp"

namespace frontend {
namespace {

struct Px {
  int r, g, b;
};
Px at(const Image& img, int x, int y) {
  const uint8_t* p = img.pixel(x, y);
  return {p[0], p[1], p[2]};
}
int differing(const Image& a, const Image& b, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(a.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(a.width, x1); ++x) {
      Px p = at(a, x, y), q = at(b, x, y);
      if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 60) ++n;
    }
  return n;
}

class FeedbackScreenshot : public ::testing::Test {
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
  // The test level's frame 6; `news` runs before frame 4 with the engine.
  Image shoot(const std::function<void(engine::Engine&, const test::TestLevel&)>& news, float yaw = 0) {
    engine::Engine e;
    test::TestLevel level;
    e.registerScene("test", [&](engine::Engine& en) { level = test::buildTestLevel(en); });
    e.loadSceneNow("test");
    e.findObjectOfType<kit::PlayerInput>()->setLook(yaw, -level.pitchDown);
    LoopOptions o;
    o.screenshotFile = scratch_.file("skyreach_feedback_test.png");
    o.afterFrames = 6;
    o.audio = false;
    std::ostringstream out, err;
    auto step = [&] {
      if (e.frame() == 3 && news) news(e, level);
      e.step();
    };
    EXPECT_EQ(window_->run(e, step, o, out, err), 0) << err.str();
    return window_->lastScreenshot();
  }
  std::unique_ptr<GameWindow> window_;
  test_support::ScratchDir scratch_{"skyreach-shot"};  // this run's own folder for the PNGs
};

kit::ShotEvent shot(engine::Engine& e, kit::ShotOutcome outcome, engine::Vec3 from, engine::Vec3 to) {
  kit::ShotEvent s;
  s.outcome = outcome;
  s.from = from;
  s.to = to;
  s.hits = outcome >= kit::ShotOutcome::Body ? 1 : 0;
  s.kills = outcome == kit::ShotOutcome::Kill ? 1 : 0;
  s.time = e.time().realTime;
  return s;
}

TEST_F(FeedbackScreenshot, AKillShowsARedMarkerAndTheKillCountGlows) {
  const Image plain = shoot({});
  const Image kill = shoot([](engine::Engine& e, const test::TestLevel& l) {
    kit::Feedback::of(e).shot(shot(e, kit::ShotOutcome::Kill, l.camera, l.dragon));
  });
  // The ticks lie on the diagonals, 12 to 35 pixels out from the centre.
  int red = 0;
  for (int sx : {-1, 1})
    for (int sy : {-1, 1})
      for (int d = 14; d <= 24; ++d) {
        Px p = at(kill, 640 + sx * d, 360 + sy * d);
        if (p.r > 170 && p.g < 90 && p.b < 90) ++red;
      }
  EXPECT_GE(red, 20) << "kill marker ticks at the crosshair";
  EXPECT_GT(differing(plain, kill, 600, 320, 680, 400), 80);
  // The test level's kill-count panel sits at the top centre.
  EXPECT_GT(differing(plain, kill, 500, 0, 780, 110), 200) << "the kill count's panel glows";
}

TEST_F(FeedbackScreenshot, AShotIntoTheGroundRaisesDustWhereItLanded) {
  engine::Vec3 landing;
  const Image plain = shoot({});
  const Image miss = shoot([&](engine::Engine& e, const test::TestLevel& l) {
    auto* world = e.findObjectOfType<engine::World>();
    landing = {-40, world->groundHeight(-40, l.camera.z + 70), l.camera.z + 70};
    kit::Feedback::of(e).shot(shot(e, kit::ShotOutcome::Ground, l.camera, landing));
  });
  CameraDesc c;
  c.position = {0, 0, 0};
  test::TestLevel probe;
  {
    engine::Engine e;
    probe = test::buildTestLevel(e);
  }
  c.position = {probe.camera.x, probe.camera.y, probe.camera.z};
  c.pitch = -probe.pitchDown;
  const ScreenPoint p = projectToScreen(c, 1280, 720, {landing.x, landing.y, landing.z});
  ASSERT_TRUE(p.inFront);
  const int x = static_cast<int>(p.pixel.x), y = static_cast<int>(p.pixel.y);
  EXPECT_GT(differing(plain, miss, x - 30, y - 40, x + 30, y + 10), 60) << "dust near " << x << "," << y;
  EXPECT_EQ(differing(plain, miss, 600, 320, 680, 400), 0) << "no hit marker for a miss";
}

TEST_F(FeedbackScreenshot, TheEdgeMarkerShowsOnlyWithEveryDragonOutOfView) {
  // Facing away from the test level's dragons (they are ahead, along +z).
  const Image away = shoot({}, 180);
  int orange = 0;
  for (int y = 0; y < 720; ++y)
    for (int x = 0; x < 1280; ++x) {
      Px p = at(away, x, y);
      if (p.r > 220 && p.g > 110 && p.g < 170 && p.b < 60) ++orange;
    }
  EXPECT_GT(orange, 150) << "an orange arrow at the view's edge";
  const Image ahead = shoot({}, 0);
  const Image off =
      shoot([](engine::Engine& e, const test::TestLevel&) { e.prefs().setInt(prefs_keys::EdgeMarker, 0); }, 180);
  EXPECT_EQ(differing(away, off, 0, 0, 1280, 720) > 150, true) << "the setting turns it off";
  const Image aheadOff =
      shoot([](engine::Engine& e, const test::TestLevel&) { e.prefs().setInt(prefs_keys::EdgeMarker, 0); }, 0);
  EXPECT_LT(differing(ahead, aheadOff, 0, 0, 1280, 720), 10) << "no arrow while a dragon is in view";
}

}  // namespace
}  // namespace frontend

// The window's display-free logic: where the canvas lands in the window, which widget a
// pointer reaches, the synthesised sounds and the benchmark's figures.
#include <gtest/gtest.h>

#include <string>

#include "app/pointer_pick.hpp"
#include "engine/engine.hpp"
#include "engine/ui.hpp"
#include "frontend/window/canvas.hpp"
#include "frontend/window/frame_stats.hpp"
#include "frontend/window/synth.hpp"

namespace frontend {
namespace {

TEST(Canvas, FitsUniformlyAndRoundTrips) {
  Canvas c{2560, 1080};  // wider than 16:9: scaled by height, centred
  EXPECT_FLOAT_EQ(c.scale(), 1.5f);
  engine::Vec2 topLeft = c.toPixels({-640, 360});
  EXPECT_FLOAT_EQ(topLeft.x, 1280 - 960);
  EXPECT_FLOAT_EQ(topLeft.y, 0);
  engine::Vec2 back = c.toCanvas(c.toPixels({123, -45}));
  EXPECT_NEAR(back.x, 123, 1e-3);
  EXPECT_NEAR(back.y, -45, 1e-3);
}

engine::GameObject* widget(engine::Engine& e, const char* name, engine::Vec2 at, engine::Vec2 size,
                           engine::GameObject* parent = nullptr) {
  auto* o = e.createObject(name, parent);
  auto* r = o->addComponent<engine::Rect>();
  r->anchoredPosition = at;
  r->size = size;
  return o;
}

TEST(Canvas, TheShownCanvasTakesTheWindowsShapeAndASmallerUiStopsAtAReadableScale) {
  const struct {
    Canvas c;
    float scale, width, height;
  } rows[] = {{{1280, 720}, 1, 1280, 720},
              {{800, 600}, 0.625f, 1280, 960},
              {{2560, 1080}, 1.5f, 2560 / 1.5f, 720},
              {{1280, 720, 0.6f}, 0.625f, 2048, 1152},
              {{2560, 1440, 0.6f}, 1.2f, 2133.33f, 1200},
              {{800, 600, 0.6f}, 0.625f, 1280, 960},
              {{640, 360, 0.6f}, 0.5f, 1280, 720}};
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.c.pixelsWidth) + "x" + std::to_string(r.c.pixelsHeight) + " at " +
                 std::to_string(r.c.uiScale));
    EXPECT_NEAR(r.c.scale(), r.scale, 1e-4);
    EXPECT_NEAR(r.c.extent().x, r.width, 0.01);
    EXPECT_NEAR(r.c.extent().y, r.height, 0.01);
  }
}

TEST(PointerPick, LaterWidgetIsOnTopAndEventsBubbleToTheButton) {
  engine::Engine e;
  auto* button = widget(e, "Play", {0, 0}, {200, 80});
  button->addComponent<engine::Button>();
  auto* label = widget(e, "Label", {0, 0}, {200, 80}, button);
  label->addComponent<engine::Text>()->raycastTarget = true;
  // Over the label: the label is on top, the click goes to its button.
  app::PointerTarget t = app::pickAt(e, {10, 10});
  EXPECT_EQ(t.top, label);
  EXPECT_EQ(t.button, button->getComponent<engine::Button>());
  // Outside every widget: the 3D view's.
  EXPECT_FALSE(app::pickAt(e, {400, 300}).overUi());
  // A panel created later covers the button: the pointer reaches no button.
  auto* cover = widget(e, "Cover", {0, 0}, {1280, 720});
  cover->addComponent<engine::Image>();
  t = app::pickAt(e, {10, 10});
  EXPECT_EQ(t.top, cover);
  EXPECT_EQ(t.button, nullptr);
  // An image that does not catch the pointer lets it through; so does an inactive one.
  cover->getComponent<engine::Image>()->raycastTarget = false;
  EXPECT_EQ(app::pickAt(e, {10, 10}).button, button->getComponent<engine::Button>());
  cover->getComponent<engine::Image>()->raycastTarget = true;
  cover->setActive(false);
  EXPECT_EQ(app::pickAt(e, {10, 10}).button, button->getComponent<engine::Button>());
}

TEST(Synth, ClipNamesPickVoicesAndSoundsRepeat) {
  EXPECT_EQ(recipeFor("MenuMusic", 30, true).kind, VoiceKind::Music);
  EXPECT_EQ(recipeFor("gunshot", 0.5f, false).kind, VoiceKind::Shot);
  EXPECT_EQ(recipeFor("DragonRoar", 1, false).kind, VoiceKind::Roar);
  EXPECT_EQ(recipeFor("click", 1, false).kind, VoiceKind::Blip);
  SoundRecipe shot = recipeFor("gunshot", 0.5f, false);
  EXPECT_EQ(sampleAt(shot, 0.01), sampleAt(shot, 0.01));
  EXPECT_EQ(sampleAt(shot, shot.length + 0.1), 0.0f);  // a one-shot ends
  float peak = 0;
  for (int i = 0; i < 4000; ++i) peak = std::max(peak, std::fabs(sampleAt(recipeFor("theme", 30, true), i / 4000.0)));
  EXPECT_GT(peak, 0.05f);
  EXPECT_LE(peak, 1.0f);
}

TEST(FrameStats, PercentilesByNearestRank) {
  std::vector<double> ms;
  for (int i = 1; i <= 100; ++i) ms.push_back(i);
  FrameStats s = frameStats(ms);
  EXPECT_EQ(s.frames, 100u);
  EXPECT_DOUBLE_EQ(s.p50, 50);
  EXPECT_DOUBLE_EQ(s.p95, 95);
  EXPECT_DOUBLE_EQ(s.p99, 99);
  EXPECT_DOUBLE_EQ(s.max, 100);
  EXPECT_NEAR(s.fps, 1000.0 / 50.5, 1e-9);
  EXPECT_EQ(frameStats({}).frames, 0u);
}

TEST(FrameStats, CostsGiveMediansAndPerPixelFiguresOfCountedFramesOnly) {
  // Three frames of 100 pixels: 120, 150 and 300 fragments rasterised, 100, 110 and 130
  // samples written; one frame the driver counted neither.
  std::vector<FrameCost> frames = {
      {10, 500, 120, 100, 100}, {12, 700, 150, 100, 110}, {30, 900, 300, 100, 130}, {11, 600, 0, 100, 0}};
  EXPECT_EQ(formatCosts(frames),
            "draw calls 12 (p50), triangles 700 (p50), fragments rasterised per pixel 1.90 (mean; p50 1.50, max 3.00), "
            "samples written per pixel 1.13 (mean; p50 1.10, max 1.30)");
  EXPECT_EQ(formatCosts({{4, 8, 0, 100, 95}}),
            "draw calls 4 (p50), triangles 8 (p50), fragments rasterised per pixel n/a (no fragment counter), "
            "samples written per pixel 0.95 (mean; p50 0.95, max 0.95)");
  EXPECT_EQ(formatCosts({}), "no frames");
}

}  // namespace
}  // namespace frontend

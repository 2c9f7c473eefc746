// Where a Rect lies in the canvas as shown: the reference canvas leaves every Rect where
// its numbers say; a wider or taller one stretches what spans its parent, keeps edge
// widgets at their edge and centred ones centred, and moves the rest in proportion.
#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "engine/ui.hpp"

namespace {

engine::Rect* rect(engine::Engine& e, engine::GameObject* parent, engine::Vec2 at, engine::Vec2 size) {
  auto* r = e.createObject("r", parent)->addComponent<engine::Rect>();
  r->anchoredPosition = at;
  r->size = size;
  return r;
}

TEST(RectPlace, TheShownCanvasStretchesSpansKeepsEdgesAndCentresAndMovesTheRestInProportion) {
  engine::Engine e;
  auto* root = rect(e, nullptr, {0, 0}, {1280, 720});
  auto* header = rect(e, &root->gameObject(), {0, 320}, {1280, 80});
  auto* corner = rect(e, &root->gameObject(), {-540, 310}, {200, 100});  // touches the top-left corner
  auto* middle = rect(e, &root->gameObject(), {0, 0}, {300, 100});
  auto* between = rect(e, &root->gameObject(), {270, 0}, {200, 100});   // a quarter of the free room right of centre
  auto* inHeader = rect(e, &header->gameObject(), {600, 0}, {80, 80});  // at the header's right end
  auto* asked = rect(e, &root->gameObject(), {270, 0}, {200, 100});
  asked->anchor = engine::Vec2{0.5f, 0};
  auto* panel = rect(e, &root->gameObject(), {100, -50}, {600, 400});
  auto* shade = rect(e, &panel->gameObject(), {-100, 50}, {1280, 720});  // over the window, from inside a panel
  shade->fillsCanvas = true;

  const struct { engine::Vec2 canvas; } shapes[] = {{{1280, 720}}, {{1280, 960}}, {{1706, 720}}};
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.canvas.x);
    e.uiCanvas = shape.canvas;
    const float dx = shape.canvas.x - 1280, dy = shape.canvas.y - 720;
    EXPECT_EQ(root->screenSize(), shape.canvas);
    EXPECT_EQ(root->screenCenter(), (engine::Vec2{0, 0}));
    EXPECT_EQ(header->screenSize(), (engine::Vec2{shape.canvas.x, 80})) << "a full-width strip spans the width";
    EXPECT_FLOAT_EQ(header->screenCenter().y, 320 + dy / 2) << "and stays at the top";
    EXPECT_FLOAT_EQ(corner->screenCenter().x, -540 - dx / 2);
    EXPECT_FLOAT_EQ(corner->screenCenter().y, 310 + dy / 2);
    EXPECT_EQ(corner->screenSize(), (engine::Vec2{200, 100}));
    EXPECT_EQ(middle->screenCenter(), (engine::Vec2{0, 0}));
    EXPECT_FLOAT_EQ(between->screenCenter().x, 270 + 0.25f * dx);
    EXPECT_FLOAT_EQ(inHeader->screenCenter().x, 600 + dx / 2) << "children follow their stretched parent's ends";
    EXPECT_FLOAT_EQ(asked->screenCenter().x, 270 + dx / 2) << "an anchor overrides the place";
    EXPECT_TRUE(corner->contains({-640 - dx / 2 + 1, 360 + dy / 2 - 1}));
    EXPECT_EQ(shade->screenCenter(), (engine::Vec2{0, 0}));
    EXPECT_EQ(shade->screenSize(), shape.canvas) << "a shade that fills the canvas, wherever its panel sits";
  }
}

}  // namespace

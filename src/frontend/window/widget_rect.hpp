#pragma once
// Where a UI widget lands in the window: its Rect as placed in the canvas as shown
// (Rect::placed: stretched or moved with its parent's extra room), scaled by the objects'
// local scales (a scaled parent scales its children's sizes and offsets, as a UI canvas
// does), in window pixels. Shared by the drawing and the layout check.
#include <cmath>

#include "engine/game_object.hpp"
#include "engine/ui.hpp"
#include "frontend/window/canvas.hpp"

namespace frontend {

struct PixelBox {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // top-left and bottom-right, pixels
  float width() const { return x1 - x0; }
  float height() const { return y1 - y0; }
  bool contains(engine::Vec2 p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
};

inline PixelBox widgetBox(const engine::GameObject& o, const engine::Rect& r, const Canvas& c) {
  const engine::GameObject* chain[32];
  int n = 0;
  for (const engine::GameObject* p = &o; p && n < 32; p = p->parent()) chain[n++] = p;
  engine::Vec2 centre{0, 0}, scale{1, 1};
  for (int i = n - 1; i >= 0; --i) {
    if (auto* pr = chain[i]->getComponent<engine::Rect>()) {
      const engine::Vec2 offset = pr->placed().offset;
      centre = {centre.x + offset.x * scale.x, centre.y + offset.y * scale.y};
    }
    const engine::Vec3& ls = chain[i]->transform().localScale;
    scale = {scale.x * ls.x, scale.y * ls.y};
  }
  const engine::Vec2 size = r.screenSize();
  const engine::Vec2 half{size.x * 0.5f * std::fabs(scale.x), size.y * 0.5f * std::fabs(scale.y)};
  engine::Vec2 a = c.toPixels({centre.x - half.x, centre.y + half.y});
  engine::Vec2 b = c.toPixels({centre.x + half.x, centre.y - half.y});
  return {a.x, a.y, b.x, b.y};
}

}  // namespace frontend

namespace frontend {

// Text sizes in pixels, as the UI layer draws them (s: the canvas scale).
inline float buttonLabelPixels(float boxHeight, float s) {
  const float px = boxHeight * 0.42f, hi = 48.0f * s;
  return px < 12.0f ? 12.0f : (px > hi ? hi : px);
}
inline float textPixels(float fontSize, float s) { return fontSize * s < 8.0f ? 8.0f : fontSize * s; }
inline float fieldTextPixels(float boxHeight, float s) {
  const float px = boxHeight * 0.5f, hi = 28.0f * s;
  return px < 12.0f ? 12.0f : (px > hi ? hi : px);
}

}  // namespace frontend

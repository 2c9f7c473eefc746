#pragma once
// The UI canvas: widgets lay out in a 1280 x 720 reference canvas (origin at its centre,
// y up); the window shows it scaled uniformly so that the reference fits, and the canvas
// as shown (extent(), Engine::uiCanvas) is widened or heightened to the window's shape:
// widgets follow its edges (engine::Rect::placed), so no side is left uncovered. The
// player's UI size (uiScale, at most 1) shrinks the scale and so widens the canvas, down
// to the scale an 800 x 600 window has at full size.
// These conversions are the only place that knows it.
#include "engine/math.hpp"

namespace frontend {

inline constexpr float kCanvasWidth = 1280.0f;
inline constexpr float kCanvasHeight = 720.0f;
inline constexpr float kSmallestUiScale = 0.625f;  // pixels per unit of an 800 x 600 window

struct Canvas {
  float pixelsWidth = kCanvasWidth, pixelsHeight = kCanvasHeight;  // window drawable size
  float uiScale = 1;                                               // the player's UI size, 0 < uiScale <= 1

  float scale() const {  // pixels per canvas unit
    const float sx = pixelsWidth / kCanvasWidth, sy = pixelsHeight / kCanvasHeight;
    const float fit = sx < sy ? sx : sy;
    // A smaller UI stops at the scale of an 800 x 600 window, where texts still read.
    const float smaller = fit * uiScale, floor = fit < kSmallestUiScale ? fit : kSmallestUiScale;
    return smaller > floor ? smaller : floor;
  }
  // The canvas as shown, in canvas units: the window's shape, at least 1280 x 720.
  engine::Vec2 extent() const { return {pixelsWidth / scale(), pixelsHeight / scale()}; }
  // Canvas point -> window pixel (origin top-left, y down).
  engine::Vec2 toPixels(engine::Vec2 c) const {
    return {pixelsWidth * 0.5f + c.x * scale(), pixelsHeight * 0.5f - c.y * scale()};
  }
  // Window pixel -> canvas point.
  engine::Vec2 toCanvas(engine::Vec2 p) const {
    return {(p.x - pixelsWidth * 0.5f) / scale(), (pixelsHeight * 0.5f - p.y) / scale()};
  }
};

}  // namespace frontend

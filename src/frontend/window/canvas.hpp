#pragma once
// The UI canvas: widgets lay out in a 1280 x 720 reference canvas (origin at its centre,
// y up); the window shows it scaled uniformly to fit and centred (letterboxed sides stay
// 3D only). These conversions are the only place that knows it.
#include "engine/math.hpp"

namespace frontend {

inline constexpr float kCanvasWidth = 1280.0f;
inline constexpr float kCanvasHeight = 720.0f;

struct Canvas {
    float pixelsWidth = kCanvasWidth, pixelsHeight = kCanvasHeight;  // window drawable size

    float scale() const {  // pixels per canvas unit
        float sx = pixelsWidth / kCanvasWidth, sy = pixelsHeight / kCanvasHeight;
        return sx < sy ? sx : sy;
    }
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

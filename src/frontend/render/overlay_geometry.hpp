// Screen-space overlays drawn after the 3D view, as plain triangles in pixels
// (origin top-left). Geometry only, no full-screen passes: the scope mask is a ring
// around the lens hole and the blood is a vignette ring, so the view's centre is
// never filled twice.
#pragma once

#include <vector>

#include "frontend/render/render_frame.hpp"

namespace frontend {

struct OverlayVertex {
  float x, y;        // pixels
  float r, g, b, a;  // straight (not premultiplied) colour
};

// The scope's lens: centre and radius in pixels for a viewport.
struct ScopeCircle {
  float cx, cy, radius;
};
ScopeCircle scopeCircle(int width, int height);

void buildOverlay(const OverlayDesc& overlay, int width, int height, std::vector<OverlayVertex>& out);

}  // namespace frontend

#pragma once
// The edge marker: when no living dragon is in view, an arrow at the view's edge points
// the way to turn toward the nearest one. Off with the saved preference "EdgeMarker" = 0
// (an int; missing means on).
//
//   livingDragons(engine)     the shown dragons (tag "Enemy", active, drawn) that are not
//                             dead, at their bodies' middles
//   projectToScreen(...)      a world point in window pixels with the renderer's camera
//   edgeMarker(...)           the arrow, or nothing when one is in view or none is left;
//                             "in view" is inside the screen (inside the lens when zoomed)
//   edgeMarkerShapes(...)     the arrow as HUD shapes
//   farMarkers(...)           a diamond round each living dragon in view that is drawn
//                             too small to be seen (under kFarPixels across), same setting
//   hudKeepOut(engine, c)     the boxes of the HUD's counters and buttons on screen; the
//                             arrow and the diamonds are moved clear of them (keepClear)
#include <optional>
#include <vector>

#include "engine/engine.hpp"
#include "frontend/render/render_frame.hpp"
#include "frontend/window/hit_feedback.hpp"
#include "frontend/window/widget_rect.hpp"

namespace frontend {

bool edgeMarkerOn(engine::Engine& engine);  // the saved setting (prefs_keys::EdgeMarker)

std::vector<Vec3> livingDragons(engine::Engine& engine);

struct ScreenPoint {
  Vec2 pixel;
  bool inFront = false;  // ahead of the camera (behind: pixel is meaningless)
};
ScreenPoint projectToScreen(const CameraDesc& camera, int width, int height, Vec3 world);

struct EdgeArrow {
  Vec2 tip;            // pixels, near the edge
  float angle = 0;     // radians, screen space: 0 points right, pi/2 down
  float distance = 0;  // world units to that dragon
};
std::optional<EdgeArrow> edgeMarker(const CameraDesc& camera, int width, int height, bool zoomed,
                                    const std::vector<Vec3>& dragons);
std::vector<HudShape> edgeMarkerShapes(const EdgeArrow& arrow, int height, float time);

inline constexpr float kDragonRadius = 4.0f;  // world units: a dragon's body and folded wings
inline constexpr float kFarPixels = 16.0f;    // pixels across at 720 high: smaller needs a marker

struct FarMark {
  Vec2 at;             // pixels: where the dragon is drawn (the diamond's middle)
  float pixels = 0;    // how wide the dragon is drawn
  float distance = 0;  // world units
};
std::vector<FarMark> farMarkers(const CameraDesc& camera, int width, int height, bool zoomed,
                                const std::vector<Vec3>& dragons);
std::vector<HudShape> farMarkerShapes(const FarMark& mark, int height);

std::vector<PixelBox> hudKeepOut(engine::Engine& engine, const Canvas& canvas);
// Moves a marker of half size `half` centred at `at` toward the screen's middle until
// it lies clear of every box (a few steps at most; the middle itself is always clear).
Vec2 keepClear(Vec2 at, float half, const std::vector<PixelBox>& boxes, int width, int height);

}  // namespace frontend

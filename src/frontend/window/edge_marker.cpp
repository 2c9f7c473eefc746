/*
 * Works out where to draw the hints that lead the player to dragons. livingDragons() gives the
 * world points, and projectToScreen() serves to tell which are in view. With none in view
 * edgeMarker() yields one arrow toward the nearest, while farMarkers() lists those in view but
 * drawn too small, so for the same input at most one of the two has a result. The shape functions
 * turn results into pixels, with sizes scaled from a 720-high screen, and keepClear() shifts a
 * position off the boxes from hudKeepOut().
 */
#include "frontend/window/edge_marker.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/animation.hpp"
#include "engine/prefs.hpp"
#include "frontend/render/overlay_geometry.hpp"
#include "kit/health.hpp"
#include "shared/PrefsKeys.hpp"

namespace frontend {

namespace {
constexpr float kMargin = 56;                 // pixels at 720 high: the arrow's tip from the edge
constexpr engine::Vec3 kBodyMiddle{0, 3, 0};  // a dragon's origin is at its feet
}  // namespace

// The marker functions below do not look at this setting themselves, so their caller has to.
bool edgeMarkerOn(engine::Engine& e) {
  return e.prefs().getInt(prefs_keys::EdgeMarker, prefs_keys::kEdgeMarkerDefault) != 0;
}

std::vector<Vec3> livingDragons(engine::Engine& e) {
  std::vector<Vec3> out;
  for (engine::GameObject* o : e.findAllWithTag("Enemy")) {
    if (o->isDestroyed() || !o->activeInHierarchy()) continue;
    auto* r = o->getComponent<engine::Renderable>();
    if (!r || !r->visible || !r->isActiveAndEnabled()) continue;
    // A dragon without a Health component counts as living.
    if (auto* h = o->getComponent<kit::Health>(); h && h->isDead()) continue;
    // The offset is turned with the dragon, so the point stays in the body when it tilts.
    const engine::Vec3 p = o->transform().position() + o->transform().rotation().rotate(kBodyMiddle);
    out.push_back({p.x, p.y, p.z});
  }
  return out;
}

ScreenPoint projectToScreen(const CameraDesc& c, int w, int h, Vec3 p) {
  const Mat4 vp = perspective(c.fovY, static_cast<float>(w) / static_cast<float>(h), c.nearZ, c.farZ) *
                  viewMatrix(c.position, c.yaw, c.pitch);
  const Vec4 clip = vp * Vec4{p.x, p.y, p.z, 1};
  ScreenPoint s;
  // Checked before the division: at or behind the camera w is zero or negative, and the point
  // would come out infinite or mirrored.
  s.inFront = clip.w > 1e-4f;
  if (!s.inFront) return s;
  // Clip space runs from -1 to 1 with y up, pixels from the top left with y down: at 1280 x 720,
  // 0.5 on both axes gives (960, 180).
  s.pixel = {(clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(w),
             (0.5f - clip.y / clip.w * 0.5f) * static_cast<float>(h)};
  return s;
}

std::optional<EdgeArrow> edgeMarker(const CameraDesc& c, int w, int h, bool zoomed, const std::vector<Vec3>& dragons) {
  if (dragons.empty() || w <= 0 || h <= 0) return std::nullopt;
  const ScopeCircle lens = scopeCircle(w, h);
  auto inView = [&](Vec3 p) {
    ScreenPoint s = projectToScreen(c, w, h, p);
    if (!s.inFront) return false;
    if (zoomed) return std::hypot(s.pixel.x - lens.cx, s.pixel.y - lens.cy) <= lens.radius;
    return s.pixel.x >= 0 && s.pixel.y >= 0 && s.pixel.x <= static_cast<float>(w) && s.pixel.y <= static_cast<float>(h);
  };
  float best = std::numeric_limits<float>::max();
  Vec3 nearest;
  for (const Vec3& p : dragons) {
    // One dragon in view is enough to drop the arrow, even if a nearer one is out of view.
    if (inView(p)) return std::nullopt;
    const float d = length(p - c.position);
    if (d < best) {
      best = d;
      nearest = p;
    }
  }
  // Which way to turn: the dragon in the camera's own axes, flattened onto the screen.
  const CameraBasis b = cameraBasis(c.yaw, c.pitch);
  const Vec3 rel = nearest - c.position;
  // Up is negated because screen y grows downward. Depth is left out, so a dragon behind and to
  // the right still gives an arrow to the right.
  float sx = dot(rel, b.right), sy = -dot(rel, b.up);
  if (dot(rel, b.forward) < 0 && std::hypot(sx, sy) < 1e-3f * length(rel)) sy = 1;  // straight behind: turn down
  if (std::hypot(sx, sy) < 1e-6f) sx = 1;
  EdgeArrow a;
  a.angle = std::atan2(sy, sx);
  a.distance = best;
  const Vec2 dir{std::cos(a.angle), std::sin(a.angle)};
  const float unit = static_cast<float>(h) / 720.0f, margin = kMargin * unit;
  const float cx = static_cast<float>(w) * 0.5f, cy = static_cast<float>(h) * 0.5f;
  float reach;
  if (zoomed) {
    reach = lens.radius - margin * 0.6f;
  } else {
    // To the inset rectangle's border along dir.
    const float hx = cx - margin, hy = cy - margin;
    // The arrow stops at whichever side it meets first. At 1280 x 720 the half sizes are 584 and
    // 304, so an angle of 0 puts the tip at (1224, 360). A direction with almost no part on one
    // axis gets a huge value there, so the other axis decides.
    const float tx = std::fabs(dir.x) > 1e-6f ? hx / std::fabs(dir.x) : std::numeric_limits<float>::max();
    const float ty = std::fabs(dir.y) > 1e-6f ? hy / std::fabs(dir.y) : std::numeric_limits<float>::max();
    reach = std::min(tx, ty);
  }
  a.tip = {cx + dir.x * reach, cy + dir.y * reach};
  return a;
}

std::vector<HudShape> edgeMarkerShapes(const EdgeArrow& a, int height, float time) {
  const float unit = static_cast<float>(height) / 720.0f;
  // A gentle pulse toward the edge draws the eye without flashing.
  const float pulse = 0.5f + 0.5f * std::sin(time * 6.0f);
  // At 720 high the length swings between 30 and 36 pixels about once a second; the tip stays put
  // and the back moves.
  const float len = (30 + 6 * pulse) * unit, half = 17 * unit;
  const Vec2 dir{std::cos(a.angle), std::sin(a.angle)}, side{-dir.y, dir.x};
  const Vec2 tip = a.tip;
  const Vec2 back{tip.x - dir.x * len, tip.y - dir.y * len};
  const Vec2 l{back.x + side.x * half, back.y + side.y * half}, r{back.x - side.x * half, back.y - side.y * half};
  const float o = 3 * unit;  // dark outline, a little larger, first
  std::vector<HudShape> out;
  out.push_back({HudShape::Kind::Triangle,
                 {tip.x + dir.x * o, tip.y + dir.y * o},
                 {l.x + side.x * o - dir.x * o, l.y + side.y * o - dir.y * o},
                 {r.x - side.x * o - dir.x * o, r.y - side.y * o - dir.y * o},
                 0,
                 0,
                 0,
                 0,
                 0.6f});
  out.push_back({HudShape::Kind::Triangle, tip, l, r, 0, 1.0f, 0.55f, 0.1f, 0.9f});
  return out;
}

std::vector<FarMark> farMarkers(const CameraDesc& c, int w, int h, bool zoomed, const std::vector<Vec3>& dragons) {
  std::vector<FarMark> out;
  if (w <= 0 || h <= 0) return out;
  const ScopeCircle lens = scopeCircle(w, h);
  // Pixels per world unit at one unit away, along the screen's height.
  const float focal = static_cast<float>(h) * 0.5f / std::tan(c.fovY * 0.5f * engine::kDeg2Rad);
  const float unit = static_cast<float>(h) / 720.0f;
  for (const Vec3& p : dragons) {
    const ScreenPoint s = projectToScreen(c, w, h, p);
    if (!s.inFront) continue;
    const bool inView = zoomed ? std::hypot(s.pixel.x - lens.cx, s.pixel.y - lens.cy) <= lens.radius
                               : s.pixel.x >= 0 && s.pixel.y >= 0 && s.pixel.x <= static_cast<float>(w) &&
                                     s.pixel.y <= static_cast<float>(h);
    if (!inView) continue;
    const float d = length(p - c.position);
    // Width on screen shrinks with distance: at 720 high and a fovY of 60 degrees focal is about
    // 624, so a dragon falls under 16 pixels beyond about 312 units. At almost no distance the
    // huge value avoids a division by zero and leaves the dragon unmarked.
    const float across = d > 1e-3f ? 2 * kDragonRadius * focal / d : 1e9f;
    if (across < kFarPixels * unit) out.push_back({s.pixel, across, d});
  }
  return out;
}

std::vector<HudShape> farMarkerShapes(const FarMark& m, int height) {
  // An open diamond round the speck (its corners only), dark-edged so it reads on sky,
  // sand and snow, and clear of the speck itself.
  const float unit = static_cast<float>(height) / 720.0f, r = 20 * unit, gap = 4 * unit;
  const Vec2 c = m.at;
  const Vec2 corners[4] = {{c.x, c.y - r}, {c.x + r, c.y}, {c.x, c.y + r}, {c.x - r, c.y}};
  std::vector<HudShape> out;
  // The 8 wide dark lines go into the list before the 8 narrow coloured ones, so that the colour
  // lies on top when shapes are drawn in list order.
  for (int pass = 0; pass < 2; ++pass) {
    const float t = (pass == 0 ? 4.5f : 2.2f) * unit;
    for (int i = 0; i < 4; ++i) {
      const Vec2 a = corners[i], b = corners[(i + 1) % 4];
      // Each side drawn from its ends toward the middle, leaving the middle open.
      const Vec2 mid{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
      const float len = std::hypot(b.x - a.x, b.y - a.y);
      const Vec2 u{(b.x - a.x) / len, (b.y - a.y) / len};
      const Vec2 toA{mid.x - u.x * gap, mid.y - u.y * gap}, toB{mid.x + u.x * gap, mid.y + u.y * gap};
      HudShape l1{HudShape::Kind::Line, a, toA, {}, t};
      HudShape l2{HudShape::Kind::Line, toB, b, {}, t};
      for (HudShape* l : {&l1, &l2}) {
        if (pass == 0) {
          l->r = l->g = l->bl = 0;
          l->alpha = 0.65f;
        } else {
          l->r = 1.0f;
          l->g = 0.55f;
          l->bl = 0.1f;
          l->alpha = 0.95f;
        }
        out.push_back(*l);
      }
    }
  }
  return out;
}

// Names not found, inactive objects and those without a Rect are passed over, so a hidden panel
// reserves no room.
std::vector<PixelBox> hudKeepOut(engine::Engine& e, const Canvas& canvas) {
  // The display's counters and the play buttons, where shown.
  static const char* const kHud[] = {"TargetUI",    "TimePanel", "SpearPanel", "FireLevelPanel",
                                     "HealthPanel", "PauseMenu", "fireBtn",    "zoomBtn"};
  std::vector<PixelBox> out;
  for (const char* name : kHud)
    if (engine::GameObject* o = e.find(name); o && o->activeInHierarchy())
      if (auto* r = o->getComponent<engine::Rect>()) out.push_back(widgetBox(*o, *r, canvas));
  return out;
}

Vec2 keepClear(Vec2 at, float half, const std::vector<PixelBox>& boxes, int w, int h) {
  const Vec2 mid{static_cast<float>(w) * 0.5f, static_cast<float>(h) * 0.5f};
  const float pad = half + 4.0f * static_cast<float>(h) / 720.0f;
  auto hits = [&](Vec2 p) {
    for (const PixelBox& b : boxes)
      if (p.x > b.x0 - pad && p.x < b.x1 + pad && p.y > b.y0 - pad && p.y < b.y1 + pad) return &b;
    return static_cast<const PixelBox*>(nullptr);
  };
  // Leaving one box can lead into another, so each move is checked again; after eight the last
  // position is returned as it is.
  for (int i = 0; i < 8; ++i) {
    const PixelBox* b = hits(at);
    if (!b) return at;
    // Out of the box the shortest way that also leads toward the middle: along the
    // axis on which the middle lies further out of it.
    const float dx = mid.x < at.x ? (b->x0 - pad) - at.x : (b->x1 + pad) - at.x;
    const float dy = mid.y < at.y ? (b->y0 - pad) - at.y : (b->y1 + pad) - at.y;
    // The smaller shift wins. With half 20 at 1280 x 720, a point (100, 50) in a box from (0, 0)
    // to (200, 80) needs 124 to the right or 54 down. It goes to (100, 104), which the strict
    // comparisons count as clear.
    if (std::fabs(dy) <= std::fabs(dx))
      at.y += dy;
    else
      at.x += dx;
  }
  return at;
}

}  // namespace frontend

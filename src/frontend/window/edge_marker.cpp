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
constexpr float kMargin = 56;          // pixels at 720 high: the arrow's tip from the edge
constexpr engine::Vec3 kBodyMiddle{0, 3, 0};  // a dragon's origin is at its feet
}  // namespace

bool edgeMarkerOn(engine::Engine& e) {
    return e.prefs().getInt(prefs_keys::EdgeMarker, prefs_keys::kEdgeMarkerDefault) != 0;
}

std::vector<Vec3> livingDragons(engine::Engine& e) {
    std::vector<Vec3> out;
    for (engine::GameObject* o : e.findAllWithTag("Enemy")) {
        if (o->isDestroyed() || !o->activeInHierarchy()) continue;
        auto* r = o->getComponent<engine::Renderable>();
        if (!r || !r->visible || !r->isActiveAndEnabled()) continue;
        if (auto* h = o->getComponent<kit::Health>(); h && h->isDead()) continue;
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
    s.inFront = clip.w > 1e-4f;
    if (!s.inFront) return s;
    s.pixel = {(clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(w), (0.5f - clip.y / clip.w * 0.5f) * static_cast<float>(h)};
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
    const float len = (30 + 6 * pulse) * unit, half = 17 * unit;
    const Vec2 dir{std::cos(a.angle), std::sin(a.angle)}, side{-dir.y, dir.x};
    const Vec2 tip = a.tip;
    const Vec2 back{tip.x - dir.x * len, tip.y - dir.y * len};
    const Vec2 l{back.x + side.x * half, back.y + side.y * half}, r{back.x - side.x * half, back.y - side.y * half};
    const float o = 3 * unit;  // dark outline, a little larger, first
    std::vector<HudShape> out;
    out.push_back({HudShape::Kind::Triangle, {tip.x + dir.x * o, tip.y + dir.y * o},
                   {l.x + side.x * o - dir.x * o, l.y + side.y * o - dir.y * o},
                   {r.x - side.x * o - dir.x * o, r.y - side.y * o - dir.y * o}, 0, 0, 0, 0, 0.6f});
    out.push_back({HudShape::Kind::Triangle, tip, l, r, 0, 1.0f, 0.55f, 0.1f, 0.9f});
    return out;
}

}  // namespace frontend

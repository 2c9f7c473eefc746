#include "frontend/window/hit_feedback.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "engine/prefs.hpp"
#include "engine/ui.hpp"
#include "frontend/window/edge_marker.hpp"
#include "shared/PrefsKeys.hpp"

namespace frontend {

namespace {

float fade(double age, float seconds) {
  if (age < 0 || age >= seconds) return 0;
  return 1.0f - static_cast<float>(age) / seconds;
}

// Degrees of the direction's heading (0 along +z, +90 along +x) and elevation.
float headingOf(Vec3 d) { return std::atan2(d.x, d.z) * (180.0f / kPi); }
// The clamp keeps asin in its domain, since rounding can leave a normalized component slightly
// above 1 and the result would be NaN.
float elevationOf(Vec3 d) { return std::asin(std::clamp(normalize(d).y, -1.0f, 1.0f)) * (180.0f / kPi); }

// Where a drawn spear leaves: the gun's barrel, low and to the right of the eye.
Vec3 spearStart(const HitFeedback::Flight& fl) {
  const Vec3 d = normalize(fl.to - fl.from);
  const Vec3 right = normalize(cross({0, 1, 0}, d));
  const Vec3 up = cross(d, right);
  return fl.from + d * 1.2f + right * 0.35f - up * 0.3f;
}

}  // namespace

std::optional<MarkerLook> markerLook(kit::ShotOutcome outcome) {
  switch (outcome) {
    case kit::ShotOutcome::Body:
      return MarkerLook{1.0f, 1.0f, 1.0f, 16, 2.5f, 0.35f, false};
    case kit::ShotOutcome::Head:
      return MarkerLook{1.0f, 0.78f, 0.1f, 22, 3.5f, 0.5f, false};
    case kit::ShotOutcome::Kill:
      return MarkerLook{0.95f, 0.12f, 0.08f, 28, 4.5f, 0.8f, true};
    case kit::ShotOutcome::Miss:
    case kit::ShotOutcome::Ground:
      return std::nullopt;
  }
  return std::nullopt;
}

void HitFeedback::take(const kit::ShotEvent& s) {
  if (markerLook(s.outcome)) {
    marker_ = Marker{s.outcome, s.time, s.head || s.outcome == kit::ShotOutcome::Head};
    sounds_.push_back(s.head || s.outcome == kit::ShotOutcome::Head ? "hit_marker_head" : "hit_marker");
  }
  if (s.kills > 0) {
    killFlash_ = s.time;
    sounds_.push_back("kill_confirm");
  }
  if (s.outcome == kit::ShotOutcome::Ground || s.outcome == kit::ShotOutcome::Miss) {
    // A miss at range landed nowhere: nothing to show where it went.
    if (s.outcome == kit::ShotOutcome::Ground) landings_.push_back({s.to, s.time, true});
  } else {
    landings_.push_back({s.to, s.time, false});
  }
  if (s.spear) {
    // Drawn out to where it stopped, or for the first stretch of a throw into the sky:
    // past that it would only be a dot.
    const Vec3 from = s.from, to = s.to;
    const float distance = std::min(length(to - from), kSpearDrawnReach);
    const Vec3 end = from + normalize(to - from) * distance;
    flights_.push_back({from, end, s.time, std::clamp(distance / kSpearSpeed, kSpearMinSeconds, kSpearMaxSeconds)});
  }
}

void HitFeedback::update(engine::Engine& e, double now) {
  now_ = now;
  const kit::Feedback* journal = kit::Feedback::find(e);
  // Another run's journal (which may sit at the old one's address): its numbers start again.
  if (journal != journal_ || (journal && journal->lastSeq() < seen_)) {
    journal_ = journal;
    seen_ = 0;
  }
  if (journal) {
    for (const kit::ShotEvent& s : journal->shotsSince(seen_)) take(s);
    for (const kit::DamageEvent& d : journal->damageSince(seen_)) harms_.push_back({d.source, d.time, d.amount});
    seen_ = journal->lastSeq();
  }
  if (marker_) {
    auto look = markerLook(marker_->outcome);
    if (!look || now - marker_->at >= look->seconds) marker_.reset();
  }
  if (killFlash_ && now - *killFlash_ >= kKillFlashSeconds) killFlash_.reset();
  std::erase_if(landings_, [&](const Landing& l) { return now - l.at >= (l.ground ? kPuffSeconds : kSparkSeconds); });
  std::erase_if(flights_, [&](const Flight& f) { return now - f.at >= f.seconds; });
  std::erase_if(harms_, [&](const Harm& h) { return now - h.at >= kHarmCueSeconds; });

  killPanel.reset();
  if (auto* panel = e.find("TargetUI"); panel && panel->activeInHierarchy())
    if (auto* rect = panel->getComponent<engine::Rect>()) {
      const engine::Vec2 mid = rect->screenCenter();
      killPanel = CanvasBox{{mid.x - rect->size.x * 0.5f, mid.y - rect->size.y * 0.5f},
                            {mid.x + rect->size.x * 0.5f, mid.y + rect->size.y * 0.5f}};
    }
}

std::vector<std::string> HitFeedback::takeSounds() {
  std::vector<std::string> out;
  out.swap(sounds_);
  return out;
}

void HitFeedback::addToFrame(RenderFrame& f) const {
  const Vec3 eye = f.camera.position;
  for (const Landing& l : landings_) {
    const double age = now_ - l.at;
    if (age < 0) continue;
    // At least about a degree across, so a far landing still reads.
    const float reach = std::max(1.5f, length(l.point - eye) * 0.018f);
    if (l.ground) {
      const float k = static_cast<float>(age) / kPuffSeconds;
      const float a = fade(age, kPuffSeconds);
      // A dust cloud that billows up and out, darker at its foot.
      for (int i = 0; i < 9; ++i) {
        const float ang = static_cast<float>(i) * 2.4f;
        const float ring = 0.35f + 0.25f * static_cast<float>(i % 3);
        const Vec3 drift{std::cos(ang) * (ring + k * 1.6f), 0.3f + k * 2.4f * (0.6f + 0.2f * static_cast<float>(i % 3)),
                         std::sin(ang) * (ring + k * 1.6f)};
        // Dark enough to read over pale sand and snow, warm enough to be dust over grass.
        const float shade = i % 3 == 0 ? 0.22f : 0.36f;
        f.particles.push_back(
            {l.point + drift * reach, reach * (1.3f + 1.8f * k), {shade, shade * 0.87f, shade * 0.68f}, 0.9f * a});
      }
      const float spark = fade(age, kSparkSeconds);
      if (spark > 0) f.particles.push_back({l.point + Vec3{0, 0.3f, 0}, reach * 1.2f, {1.0f, 0.85f, 0.45f}, spark});
    } else {
      const float a = fade(age, kSparkSeconds);
      const float k = static_cast<float>(age) / kSparkSeconds;
      f.particles.push_back({l.point, reach * (0.8f + 1.2f * k), {1.0f, 0.35f, 0.12f}, a});
      f.particles.push_back({l.point, reach * 0.6f, {1.0f, 0.9f, 0.6f}, a});
    }
  }
  for (const Flight& fl : flights_) {
    const double age = now_ - fl.at;
    if (age < 0 || age >= fl.seconds) continue;
    const Vec3 start = spearStart(fl);
    MeshInstance m;
    m.kind = MeshKind::Spear;
    m.position = lerp(start, fl.to, static_cast<float>(age) / fl.seconds);
    const Vec3 along = normalize(fl.to - start);
    m.rotation = quatFromYawPitchRoll(headingOf(along), elevationOf(along), 0);
    // Grows with distance so that it stays a few degrees long on its way out.
    const float s = std::clamp(length(m.position - eye) * 0.045f, 0.25f, 60.0f);
    m.scale = {s, s, s};
    // A fading streak behind it: seen from behind, a spear alone shrinks to a dot.
    const float total = length(fl.to - start), travelled = total * static_cast<float>(age) / fl.seconds;
    const float spacing = std::max(0.5f, travelled * 0.05f);
    for (int i = 1; i <= 18; ++i) {
      const float back = travelled - spacing * static_cast<float>(i);
      if (back <= 0) break;
      const Vec3 p = start + along * back;
      const float size = std::max(0.05f, length(p - eye) * 0.016f);
      // Dark, so it reads against the bright sky where most spears fly.
      f.particles.push_back({p, size, {0.3f, 0.22f, 0.14f}, 0.95f * (1.0f - static_cast<float>(i) / 19.0f)});
    }
    f.instances.push_back(m);
  }
}

std::vector<HudShape> HitFeedback::hud(const RenderFrame& f, const Canvas& canvas) const {
  std::vector<HudShape> out;
  const float unit = std::max(0.5f, canvas.pixelsHeight / 720.0f);
  hitMarkerShapes(out, canvas, unit);
  killFlashShapes(out, canvas, unit);
  spearStreakShapes(out, f, canvas, unit);
  harmCueShapes(out, f, canvas, unit);
  return out;
}

// The hit marker: four ticks round the crosshair, a ring on a kill, a diamond on a head shot.
void HitFeedback::hitMarkerShapes(std::vector<HudShape>& out, const Canvas& canvas, float unit) const {
  if (!marker_) return;
  auto look = markerLook(marker_->outcome);
  if (!look) return;
  const Vec2 c{canvas.pixelsWidth * 0.5f, canvas.pixelsHeight * 0.5f};
  const double age = now_ - marker_->at;
  const float a = fade(age, look->seconds);
  if (a <= 0) return;
  // Starts a little wide and settles in: the eye catches the motion.
  const float grow = 1.0f + 0.35f * a;
  const float outer = look->size * unit * grow, inner = outer * 0.4f;
  for (int i = 0; i < 4; ++i) {
    const float ang = kPi * 0.25f + kPi * 0.5f * static_cast<float>(i);
    const Vec2 dir{std::cos(ang), std::sin(ang)};
    HudShape shadow{HudShape::Kind::Line,
                    {c.x + dir.x * inner, c.y + dir.y * inner},
                    {c.x + dir.x * outer, c.y + dir.y * outer},
                    {},
                    (look->thickness + 4) * unit,
                    0,
                    0,
                    0,
                    0.95f * a};
    out.push_back(shadow);
    HudShape tick = shadow;
    tick.thickness = look->thickness * unit;
    tick.r = look->r, tick.g = look->g, tick.bl = look->b, tick.alpha = a;
    out.push_back(tick);
  }
  if (look->ring) {
    out.push_back({HudShape::Kind::Ring, c, {outer * 1.15f, 0}, {}, 5.5f * unit, 0, 0, 0, 0.9f * a});
    out.push_back({HudShape::Kind::Ring, c, {outer * 1.15f, 0}, {}, 2.5f * unit, look->r, look->g, look->b, a});
  }
  if (marker_->head) {
    // The head shot's own shape: a diamond inside the ticks.
    const float d = inner * 0.95f;
    const Vec2 p[4] = {{c.x, c.y - d}, {c.x + d, c.y}, {c.x, c.y + d}, {c.x - d, c.y}};
    for (int pass = 0; pass < 2; ++pass)
      for (int i = 0; i < 4; ++i) {
        HudShape l{HudShape::Kind::Line, p[i], p[(i + 1) % 4], {}, (pass ? 2.5f : 5.5f) * unit};
        if (pass)
          l.r = 1.0f, l.g = 0.8f, l.bl = 0.15f, l.alpha = a;
        else
          l.r = l.g = l.bl = 0, l.alpha = 0.9f * a;
        out.push_back(l);
      }
  }
}

// A kill flashes the kill count's panel, framed gold.
void HitFeedback::killFlashShapes(std::vector<HudShape>& out, const Canvas& canvas, float unit) const {
  if (!killFlash_ || !killPanel) return;
  const float a = fade(now_ - *killFlash_, kKillFlashSeconds);
  if (a <= 0) return;
  const engine::Vec2 lo = canvas.toPixels({killPanel->min.x, killPanel->min.y});
  const engine::Vec2 hi = canvas.toPixels({killPanel->max.x, killPanel->max.y});
  const float pad = 6 * unit * (1.0f + a);
  const Vec2 p0{std::min(lo.x, hi.x) - pad, std::min(lo.y, hi.y) - pad};
  const Vec2 p1{std::max(lo.x, hi.x) + pad, std::max(lo.y, hi.y) + pad};
  out.push_back({HudShape::Kind::Rect, p0, p1, {}, 0, 1.0f, 0.8f, 0.15f, 0.45f * a});
  const Vec2 corners[4] = {p0, {p1.x, p0.y}, p1, {p0.x, p1.y}};
  for (int i = 0; i < 4; ++i)
    out.push_back({HudShape::Kind::Line, corners[i], corners[(i + 1) % 4], {}, 4 * unit, 1.0f, 0.85f, 0.2f, a});
}

// The spear's streak on the screen, from the barrel to where it is now: seen from
// behind, the spear itself soon shrinks to a dot at the crosshair.
void HitFeedback::spearStreakShapes(std::vector<HudShape>& out, const RenderFrame& f, const Canvas& canvas,
                                    float unit) const {
  const int w0 = static_cast<int>(canvas.pixelsWidth), h0 = static_cast<int>(canvas.pixelsHeight);
  for (const Flight& fl : flights_) {
    const double age = now_ - fl.at;
    if (age < 0 || age >= fl.seconds) continue;
    const Vec3 start = spearStart(fl);
    const float done = static_cast<float>(age) / fl.seconds;
    const ScreenPoint head = projectToScreen(f.camera, w0, h0, lerp(start, fl.to, done));
    const ScreenPoint tail = projectToScreen(f.camera, w0, h0, lerp(start, fl.to, std::max(0.0f, done - 0.12f)));
    if (!head.inFront || !tail.inFront) continue;
    const float a = 1.0f - 0.6f * done;
    out.push_back({HudShape::Kind::Line, tail.pixel, head.pixel, {}, 5 * unit, 0, 0, 0, 0.45f * a});
    out.push_back({HudShape::Kind::Line, tail.pixel, head.pixel, {}, 2.5f * unit, 1.0f, 0.93f, 0.7f, 0.9f * a});
  }
}

// A red wedge at the ring round the crosshair, pointing the way harm came from.
void HitFeedback::harmCueShapes(std::vector<HudShape>& out, const RenderFrame& f, const Canvas& canvas,
                                float unit) const {
  const float w = canvas.pixelsWidth, h = canvas.pixelsHeight;
  const Vec2 c{w * 0.5f, h * 0.5f};
  for (const Harm& hm : harms_) {
    const float a = fade(now_ - hm.at, kHarmCueSeconds);
    if (a <= 0) continue;
    const Vec3 rel = hm.source - f.camera.position;
    // Bearing from the view's heading: 0 ahead (top of the screen), 90 right, 180 behind (bottom).
    const float bearing = degToRad(headingOf(rel) - f.camera.yaw);
    const Vec2 dir{std::sin(bearing), -std::cos(bearing)};
    const Vec2 side{-dir.y, dir.x};
    const float radius = std::min(w, h) * 0.36f, depth = 34 * unit, half = 40 * unit;
    const Vec2 tip{c.x + dir.x * (radius + depth), c.y + dir.y * (radius + depth)};
    const Vec2 base{c.x + dir.x * radius, c.y + dir.y * radius};
    out.push_back({HudShape::Kind::Triangle,
                   {tip.x + side.x * half, tip.y + side.y * half},
                   {tip.x - side.x * half, tip.y - side.y * half},
                   base,
                   0,
                   0.9f,
                   0.05f,
                   0.05f,
                   0.85f * a});
  }
}

void HitFeedback::frameHook(engine::Engine& e, RenderFrame& frame,
                            const std::function<void(const std::string&)>& play) {
  update(e, e.time().realTime);
  addToFrame(frame);
  // Sound effects follow the game's own setting (0: on).
  const bool effectsOn = e.prefs().getInt(prefs_keys::Fx, prefs_keys::kFxDefault) == 0;
  for (const std::string& s : takeSounds())
    if (effectsOn && play) play(s);
}

void HitFeedback::drawHudNow(engine::Engine& e, const RenderFrame& frame, const Canvas& canvas, bool playing,
                             bool zoomed, void* list) const {
  std::vector<HudShape> shapes = hud(frame, canvas);
  if (playing && edgeMarkerOn(e)) {
    const int w = static_cast<int>(canvas.pixelsWidth), h = static_cast<int>(canvas.pixelsHeight);
    const auto dragons = livingDragons(e);
    const auto keepOut = hudKeepOut(e, canvas);
    const float unit = static_cast<float>(h) / 720.0f;
    if (auto arrow = edgeMarker(frame.camera, w, h, zoomed, dragons)) {
      arrow->tip = keepClear(arrow->tip, 38 * unit, keepOut, w, h);  // the arrow's reach from its tip
      auto more = edgeMarkerShapes(*arrow, h, frame.time);
      shapes.insert(shapes.end(), more.begin(), more.end());
    }
    for (FarMark m : farMarkers(frame.camera, w, h, zoomed, dragons)) {
      m.at = keepClear(m.at, 18 * unit, keepOut, w, h);
      auto more = farMarkerShapes(m, h);
      shapes.insert(shapes.end(), more.begin(), more.end());
    }
  }
  drawHud(shapes, list);
}

void drawHud(const std::vector<HudShape>& shapes, void* list) {
  auto* dl = static_cast<ImDrawList*>(list);
  if (!dl) return;
  for (const HudShape& s : shapes) {
    const ImU32 col = ImGui::ColorConvertFloat4ToU32({s.r, s.g, s.bl, std::clamp(s.alpha, 0.0f, 1.0f)});
    switch (s.kind) {
      case HudShape::Kind::Line:
        dl->AddLine({s.a.x, s.a.y}, {s.b.x, s.b.y}, col, s.thickness);
        break;
      case HudShape::Kind::Triangle:
        dl->AddTriangleFilled({s.a.x, s.a.y}, {s.b.x, s.b.y}, {s.c.x, s.c.y}, col);
        break;
      case HudShape::Kind::Ring:
        dl->AddCircle({s.a.x, s.a.y}, s.b.x, col, 48, s.thickness);
        break;
      case HudShape::Kind::Rect:
        dl->AddRectFilled({s.a.x, s.a.y}, {s.b.x, s.b.y}, col, 6.0f);
        break;
    }
  }
}

}  // namespace frontend

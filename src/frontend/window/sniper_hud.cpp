/*
 * Works out what the gun is aimed at and draws it as text over the view. sniperReadout() collects
 * the numbers from the player view and the kit's gun, and sniperHudDraw() turns them into pills
 * and a breath bar without touching the engine. No readout exists unless the crosshair or the
 * scope is showing.
 */
#include "frontend/window/sniper_hud.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "frontend/render/overlay_geometry.hpp"
#include "frontend/window/fonts.hpp"
#include "frontend/window/player_view.hpp"
#include "kit/gun.hpp"

namespace frontend {

std::optional<SniperReadout> sniperReadout(engine::Engine& e) {
  const PlayerView v = readPlayerView(e);
  if (!v.found || !v.gun || !v.camera || !(v.crosshair || v.zoomed)) return std::nullopt;
  kit::Gun* gun = v.gun->getComponentInChildren<kit::Gun>();
  // A gun found just by its name or mesh may carry no kit::Gun, and then there is nothing to
  // measure.
  if (!gun) return std::nullopt;
  SniperReadout r;
  r.zoomed = gun->zoomed();
  // Magnification is the ratio of the normal to the current field of view: 60 over 15 gives 4,
  // shown as "x4.0". The check avoids dividing by zero.
  r.magnification = gun->fieldOfView() > 0 ? gun->normalFieldOfView / gun->fieldOfView() : 1;
  const engine::Vec3 from = v.camera->transform().position();
  const engine::Vec3 dir = gun->aimDirection();
  const kit::Gun::Strikes line = gun->wouldStrike(from, dir);
  r.onDragon = !line.strikes.empty();
  // A line that landed or struck gives the distance to its end; a strike then replaces that with
  // its first hit's own distance. With neither, distance stays empty and is shown as "-".
  if (r.onDragon || line.landed) r.distance = (line.end - from).length();
  if (r.onDragon) r.distance = line.strikes.front().hit.distance;
  r.breath = gun->breath();
  r.breathHeld = gun->breathHeld();
  r.steadied = gun->steadied();
  return r;
}

std::string magnificationText(float m) {
  char b[16];
  std::snprintf(b, sizeof b, "x%.1f", m);
  return b;
}

std::string distanceText(std::optional<float> d) {
  if (!d) return "-";
  char b[24];
  // Rounds to the nearest metre, so 149.6 reads "150 m".
  std::snprintf(b, sizeof b, "%d m", static_cast<int>(std::lround(*d)));
  return b;
}

namespace {
// A readout on a dark pill, so that it reads on sky, sand and snow alike.
void pill(ImDrawList* dl, const std::vector<ImFont*>& fonts, float px, ImVec2 centre, ImU32 colour,
          const std::string& s) {
  ImFont* f = nearestFont(fonts, px);
  // FLT_MAX as the width limit keeps the text on one line. The padding grows with the text size:
  // at 20 pixels it is 9 on each side and 3.6 above and below.
  const ImVec2 ts = f->CalcTextSizeA(px, FLT_MAX, 0, s.c_str());
  const float padX = px * 0.45f, padY = px * 0.18f;
  dl->AddRectFilled({centre.x - ts.x * 0.5f - padX, centre.y - ts.y * 0.5f - padY},
                    {centre.x + ts.x * 0.5f + padX, centre.y + ts.y * 0.5f + padY}, IM_COL32(10, 12, 16, 165),
                    px * 0.5f);
  textAt(dl, fonts, px, centre, colour, s.c_str());
}
}  // namespace

void sniperHudDraw(const SniperReadout& r, ImDrawList* dl, const Canvas& c, const std::vector<ImFont*>& fonts) {
  if (!dl) return;
  const int w = static_cast<int>(c.pixelsWidth), h = static_cast<int>(c.pixelsHeight);
  // Sizes are given for a window 720 pixels high, so at 1080 a unit is 1.5 and the 17-unit text
  // becomes 25.5 pixels.
  const float unit = c.pixelsHeight / 720.0f;
  const ImU32 white = IM_COL32(245, 245, 245, 235), gold = IM_COL32(255, 205, 60, 255);
  const std::string dist = distanceText(r.distance);
  // Unzoomed, the distance alone is shown, just below the centre of the window.
  if (!r.zoomed) {
    pill(dl, fonts, 17 * unit, {c.pixelsWidth * 0.5f, c.pixelsHeight * 0.5f + 36 * unit}, r.onDragon ? gold : white,
         dist);
    return;
  }
  const ScopeCircle lens = scopeCircle(w, h);
  // Placing the scope's readouts by fractions of the lens radius keeps them at the same spot in
  // the circle at any window size.
  const float k = lens.radius;
  pill(dl, fonts, 22 * unit, {lens.cx + k * 0.55f, lens.cy - k * 0.62f}, white, magnificationText(r.magnification));
  pill(dl, fonts, 22 * unit, {lens.cx + k * 0.3f, lens.cy + k * 0.16f}, r.onDragon ? gold : white, dist);
  // The breath: drawn while held or still refilling.
  if (r.breathHeld || r.breath < 1.0f) {
    const float bw = k * 0.7f, bh = 9 * unit, y = lens.cy + k * 0.72f;
    const ImVec2 a{lens.cx - bw * 0.5f, y}, b{lens.cx + bw * 0.5f, y + bh};
    dl->AddRectFilled({a.x - 2 * unit, a.y - 2 * unit}, {b.x + 2 * unit, b.y + 2 * unit}, IM_COL32(0, 0, 0, 170),
                      4 * unit);
    // The steadied test comes first because breath may be held without steadying the aim; that
    // case is red and reads "Breath spent". Grey means the breath is neither held nor full.
    const ImU32 fill = r.steadied     ? IM_COL32(90, 200, 255, 255)
                       : r.breathHeld ? IM_COL32(220, 70, 60, 255)
                                      : IM_COL32(170, 170, 180, 255);
    // The clamp keeps the fill inside its frame if breath strays outside 0 to 1.
    dl->AddRectFilled(a, {a.x + bw * std::clamp(r.breath, 0.0f, 1.0f), b.y}, fill, 3 * unit);
    const char* words = r.steadied ? "Holding breath" : r.breathHeld ? "Breath spent" : "Breathing";
    pill(dl, fonts, 16 * unit, {lens.cx, y - 16 * unit}, white, words);
  }
}

}  // namespace frontend

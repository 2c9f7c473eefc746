/*
 * Turns an overlay description into one list of coloured triangles in pixels. The caller draws the
 * list in a single blended pass without a depth test, so the order of appending is the layering:
 * blood lies under the scope, and later shapes within a helper cover earlier ones. buildOverlay
 * empties the list and picks the helpers, which append through rect, ring and disc. Sizes follow
 * the viewport, so the list has to be rebuilt when the window changes.
 */
#include "frontend/render/overlay_geometry.hpp"

#include <algorithm>
#include <cmath>

namespace frontend {
namespace {

struct Color {
  float r, g, b, a;
};

// Two triangles that share the diagonal from the first corner to the third.
void rect(std::vector<OverlayVertex>& out, float x0, float y0, float x1, float y1, Color c) {
  OverlayVertex v[4] = {{x0, y0, c.r, c.g, c.b, c.a},
                        {x1, y0, c.r, c.g, c.b, c.a},
                        {x1, y1, c.r, c.g, c.b, c.a},
                        {x0, y1, c.r, c.g, c.b, c.a}};
  out.insert(out.end(), {v[0], v[1], v[2], v[0], v[2], v[3]});
}

// A ring between two ellipses centred at (cx, cy), with a colour on each edge.
void ring(std::vector<OverlayVertex>& out, float cx, float cy, float rxIn, float ryIn, float rxOut, float ryOut,
          Color in, Color outer, int segments) {
  // Each segment is a quad of two triangles, so a ring adds 6 * segments vertices. The last
  // segment ends at a full turn, which closes the ring.
  for (int i = 0; i < segments; ++i) {
    float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
    float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
    OverlayVertex p0{cx + std::cos(a0) * rxIn, cy + std::sin(a0) * ryIn, in.r, in.g, in.b, in.a};
    OverlayVertex p1{cx + std::cos(a1) * rxIn, cy + std::sin(a1) * ryIn, in.r, in.g, in.b, in.a};
    OverlayVertex q0{cx + std::cos(a0) * rxOut, cy + std::sin(a0) * ryOut, outer.r, outer.g, outer.b, outer.a};
    OverlayVertex q1{cx + std::cos(a1) * rxOut, cy + std::sin(a1) * ryOut, outer.r, outer.g, outer.b, outer.a};
    // The p points lie on the inner edge and the q points on the outer one, so the blend between
    // their colours runs across the ring.
    out.insert(out.end(), {p0, q0, q1, p0, q1, p1});
  }
}

// A fan written out as separate triangles: the centre is repeated, giving 3 * segments vertices.
void disc(std::vector<OverlayVertex>& out, float cx, float cy, float r, Color c, int segments) {
  for (int i = 0; i < segments; ++i) {
    float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
    float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
    out.push_back({cx, cy, c.r, c.g, c.b, c.a});
    out.push_back({cx + std::cos(a0) * r, cy + std::sin(a0) * r, c.r, c.g, c.b, c.a});
    out.push_back({cx + std::cos(a1) * r, cy + std::sin(a1) * r, c.r, c.g, c.b, c.a});
  }
}

// With a unit of 1 the white bars are 2 pixels wide and run from 6 to 16 pixels out from the
// centre.
void crosshair(std::vector<OverlayVertex>& out, float cx, float cy, float unit) {
  const float gap = 6 * unit, len = 10 * unit, half = 1.0f * unit, edge = 1.0f * unit;
  // The whole outline comes before the first white bar. Outlining bar by bar would let a later
  // outline darken a finished one.
  for (int pass = 0; pass < 2; ++pass) {
    float o = pass == 0 ? edge : 0;  // dark outline first, white bars on top
    Color c = pass == 0 ? Color{0, 0, 0, 0.6f} : Color{1, 1, 1, 0.95f};
    // The outline grows the bar by o on each side. With cx = cy = 100 and unit 1, the white bar
    // covers y 84 to 94 and its outline 83 to 95.
    rect(out, cx - half - o, cy - gap - len - o, cx + half + o, cy - gap + o, c);
    rect(out, cx - half - o, cy + gap - o, cx + half + o, cy + gap + len + o, c);
    rect(out, cx - gap - len - o, cy - half - o, cx - gap + o, cy + half + o, c);
    rect(out, cx + gap - o, cy - half - o, cx + gap + len + o, cy + half + o, c);
    rect(out, cx - half - o, cy - half - o, cx + half + o, cy + half + o, c);
  }
}

void scope(std::vector<OverlayVertex>& out, int width, int height) {
  ScopeCircle s = scopeCircle(width, height);
  // The full diagonal is twice the distance from the centre to a corner, so the mask's straight
  // segments still clear the corners: about 1469 against 734 pixels at 1280 x 720.
  const float far = std::hypot(static_cast<float>(width), static_cast<float>(height));
  const Color black{0, 0, 0, 1}, clear{0, 0, 0, 0};
  // Lens vignette, then the opaque mask out past the screen's corners.
  ring(out, s.cx, s.cy, s.radius * 0.9f, s.radius * 0.9f, s.radius, s.radius, clear, black, 96);
  // The same radius and segment count as the vignette make the shared edge's vertices coincide,
  // which avoids a seam.
  ring(out, s.cx, s.cy, s.radius, s.radius, far, far, black, black, 96);
  // Half widths that scale with the lens but stop at 1 and 3 pixels, so the lines stay visible in
  // a small window.
  const float r = s.radius, thin = std::max(1.0f, r / 300.0f), thick = std::max(3.0f, r / 60.0f);
  const Color ink{0, 0, 0, 0.9f};
  rect(out, s.cx - r, s.cy - thin, s.cx + r, s.cy + thin, ink);
  rect(out, s.cx - thin, s.cy - r, s.cx + thin, s.cy + r, ink);
  // Thick posts from the edge towards the centre, leaving the middle clear.
  rect(out, s.cx - r, s.cy - thick, s.cx - r * 0.55f, s.cy + thick, ink);
  rect(out, s.cx + r * 0.55f, s.cy - thick, s.cx + r, s.cy + thick, ink);
  rect(out, s.cx - thick, s.cy + r * 0.55f, s.cx + thick, s.cy + r, ink);
  for (int i = 1; i <= 4; ++i) {  // mil dots
    // The dots end at 0.44 of the radius, inside the middle that the posts leave clear from 0.55
    // inwards.
    float d = r * 0.11f * static_cast<float>(i), dot = thin * 2.2f;
    for (auto [dx, dy] : {std::pair{d, 0.0f}, {-d, 0.0f}, {0.0f, d}, {0.0f, -d}})
      disc(out, s.cx + dx, s.cy + dy, dot, ink, 10);
  }
  // Drawn last, so the red dot covers the crossing of the lines.
  disc(out, s.cx, s.cy, thin * 1.8f, {0.9f, 0.05f, 0.05f, 1}, 12);
}

void blood(std::vector<OverlayVertex>& out, int width, int height, float alpha) {
  const float cx = static_cast<float>(width) * 0.5f, cy = static_cast<float>(height) * 0.5f;
  const float a = std::clamp(alpha, 0.0f, 1.0f);
  // The transparent colour is red as well. The colours aren't premultiplied, so fading from black
  // would leave a dark fringe.
  const Color none{0.5f, 0, 0, 0}, mid{0.55f, 0.02f, 0.02f, a * 0.6f}, full{0.4f, 0, 0, a};
  // Clear centre -> edges of the screen -> well past the corners.
  ring(out, cx, cy, cx * 0.55f, cy * 0.55f, cx, cy, none, mid, 48);
  // A screen corner lies at about 1.41 times the ellipse that touches the edges, so 1.5 covers it.
  ring(out, cx, cy, cx, cy, cx * 1.5f, cy * 1.5f, mid, full, 48);
  // Fixed splatters hugging the edges, each a cluster of blobs so it reads as blood.
  const float spots[][3] = {{0.02f, 0.1f, 0.09f},  {0.97f, 0.15f, 0.08f}, {0.04f, 0.9f, 0.1f},
                            {0.96f, 0.88f, 0.09f}, {0.45f, 0.0f, 0.06f},  {0.0f, 0.5f, 0.06f}};
  // Splatter sizes follow the shorter side, which keeps the blobs round at any aspect ratio.
  const float unit = static_cast<float>(std::min(width, height));
  // The generator restarts from the same value on each call, so the splatter holds still between
  // frames.
  uint32_t h = 2166136261u;
  // Returns a number from 0 to 1 made of 16 bits of the state. Adding or reordering calls changes
  // the pattern of every blob after that point.
  auto next = [&h] {
    h = (h ^ 0x9e3779b9u) * 16777619u;
    return static_cast<float>((h >> 8) & 0xffff) / 65535.0f;
  };
  for (const auto& sp : spots) {
    float x = sp[0] * static_cast<float>(width), y = sp[1] * static_cast<float>(height), r = sp[2] * unit;
    disc(out, x, y, r * 0.6f, {0.42f, 0.0f, 0.0f, a * 0.85f}, 14);
    for (int k = 0; k < 7; ++k) {
      // Small blobs lie 0.4 to 1.1 radii from the spot's centre, so some touch the central blob
      // and others stand apart.
      float ang = next() * 2 * kPi, dist = r * (0.4f + 0.7f * next());
      disc(out, x + std::cos(ang) * dist, y + std::sin(ang) * dist, r * (0.12f + 0.3f * next()),
           {0.45f, 0.0f, 0.0f, a * 0.8f}, 10);
    }
  }
}

}  // namespace

// The lens takes 47 % of the shorter side: 1280 x 720 gives a centre of (640, 360) and a radius of
// 338.4, leaving a margin of 21.6 pixels.
ScopeCircle scopeCircle(int width, int height) {
  return {static_cast<float>(width) * 0.5f, static_cast<float>(height) * 0.5f,
          0.47f * static_cast<float>(std::min(width, height))};
}

// Clearing comes before the size check, so an empty viewport yields an empty list and not last
// frame's triangles.
void buildOverlay(const OverlayDesc& o, int width, int height, std::vector<OverlayVertex>& out) {
  out.clear();
  if (width <= 0 || height <= 0) return;
  if (o.blood && o.bloodAlpha > 0) blood(out, width, height, o.bloodAlpha);
  if (o.scope) scope(out, width, height);
  // The scope brings its own reticle, so it replaces the crosshair. The crosshair's unit is 1
  // pixel up to a height of 720 and 2 at 1440.
  if (o.crosshair && !o.scope)
    crosshair(out, static_cast<float>(width) * 0.5f, static_cast<float>(height) * 0.5f,
              std::max(1.0f, static_cast<float>(height) / 720.0f));
}

}  // namespace frontend

// The game's built-in pictures as vector art: no picture files are needed for the
// menus, the controls and the tutorial, and they stay sharp at any window size.
#include <algorithm>
#include <cmath>
#include <string>

#include "frontend/window/sprites.hpp"

namespace frontend {

namespace {

// Paints each built-in picture from plain ImGui shapes, sized mostly as fractions of the box it is
// given, so one recipe serves a small icon and a full window. drawIcon picks the painter by name,
// works out the box's centre and half-size, and the painter appends to the caller's draw list.
// Later shapes cover earlier ones, so the order of calls is the layering: shadows and plates
// first, symbols last. Nothing is kept between frames; movement comes only from the seconds passed
// in.
constexpr float kPi = 3.14159265f;

// Multiplies the colour's own alpha instead of replacing it: alpha 200 at scale 0.5 gives 100. The
// cap at 255 keeps a scale above 1 from spilling out of the alpha bits; the scale must not be
// negative, since it is converted to unsigned.
ImU32 withAlpha(ImU32 c, float alphaScale) {
  const unsigned a = static_cast<unsigned>(((c >> IM_COL32_A_SHIFT) & 0xFF) * alphaScale);
  return (c & ~IM_COL32_A_MASK) | (std::min(a, 255u) << IM_COL32_A_SHIFT);
}

// A factor above 1 brightens, so each channel is capped at 1: 0.98 at 1.06 would be 1.04. Alpha
// passes through unchanged.
ImU32 scaleRgb(ImU32 c, float k) {
  ImVec4 v = ImGui::ColorConvertU32ToFloat4(c);
  return ImGui::ColorConvertFloat4ToU32(
      {std::min(1.0f, v.x * k), std::min(1.0f, v.y * k), std::min(1.0f, v.z * k), v.w});
}

float tintAlpha(ImU32 tint) { return static_cast<float>((tint >> IM_COL32_A_SHIFT) & 0xFF) / 255.0f; }

// A glossy rounded button in the widget's colour.
void button(ImDrawList* dl, ImVec2 a, ImVec2 b, ImU32 tint) {
  // Corners follow the height up to a limit: 40 pixels high gives radius 12, 60 gives 14 rather
  // than 18.
  const float h = b.y - a.y, r = std::min(14.0f, h * 0.3f);
  dl->AddRectFilled({a.x, a.y + 3}, {b.x, b.y + 3}, IM_COL32(0, 0, 0, 90), r);
  dl->AddRectFilled(a, b, scaleRgb(tint, 0.86f), r);
  // The gloss ends just above the middle and rounds only its top corners, so its lower edge stays
  // straight.
  dl->AddRectFilled({a.x + 2, a.y + 2}, {b.x - 2, a.y + h * 0.48f}, scaleRgb(tint, 1.06f), r,
                    ImDrawFlags_RoundCornersTop);
}

// The gradient's corners go clockwise from the top left, so the first two colours are the sky's
// top and the last two its foot.
void menuBackground(ImDrawList* dl, ImVec2 a, ImVec2 b) {
  const float w = b.x - a.x, h = b.y - a.y;
  dl->AddRectFilledMultiColor(a, b, IM_COL32(18, 28, 62, 255), IM_COL32(18, 28, 62, 255), IM_COL32(92, 52, 78, 255),
                              IM_COL32(92, 52, 78, 255));
  // Two ranges of mountains and a dragon's silhouette against the dusk.
  const ImU32 far = IM_COL32(40, 36, 70, 255), near = IM_COL32(20, 18, 36, 255);
  // Peaks stand from the left edge to the right edge, so the outer triangles reach past the box;
  // only the draw list's clip rectangle cuts them. Heights cycle through 0.32, 0.39 and 0.46 of
  // the box.
  for (int i = 0; i < 7; ++i) {
    float x = a.x + w * (static_cast<float>(i) / 6.0f);
    dl->AddTriangleFilled({x - w * 0.16f, b.y}, {x + w * 0.02f, b.y - h * (0.32f + 0.07f * static_cast<float>(i % 3))},
                          {x + w * 0.2f, b.y}, far);
  }
  // Drawn after the far range to cover its feet; the shifted remainder starts the heights at 0.23,
  // then 0.28 and 0.18.
  for (int i = 0; i < 5; ++i) {
    float x = a.x + w * (0.1f + 0.22f * static_cast<float>(i));
    dl->AddTriangleFilled({x - w * 0.18f, b.y}, {x, b.y - h * (0.18f + 0.05f * static_cast<float>((i + 1) % 3))},
                          {x + w * 0.18f, b.y}, near);
  }
  const ImVec2 d{a.x + w * 0.78f, a.y + h * 0.2f};
  const float s = h * 0.05f;
  dl->AddTriangleFilled({d.x - 3 * s, d.y - s}, {d.x, d.y + 0.3f * s}, {d.x - 0.5f * s, d.y - 0.3f * s}, near);
  dl->AddTriangleFilled({d.x + 3 * s, d.y - s}, {d.x, d.y + 0.3f * s}, {d.x + 0.5f * s, d.y - 0.3f * s}, near);
}

void coin(ImDrawList* dl, ImVec2 c, float r) {
  dl->AddCircleFilled(c, r, IM_COL32(190, 130, 20, 255), 32);
  dl->AddCircleFilled(c, r * 0.82f, IM_COL32(255, 205, 60, 255), 32);
  drawStar(dl, c, r * 0.5f, IM_COL32(200, 140, 20, 255), true);
}

// The tint contributes only its alpha, and only to the dark veil over the box; the lock itself
// stays opaque.
void padlock(ImDrawList* dl, ImVec2 a, ImVec2 b, ImU32 tint) {
  const float w = b.x - a.x, h = b.y - a.y, s = std::min(w, h);
  dl->AddRectFilled(a, b, withAlpha(IM_COL32(10, 12, 20, 200), tintAlpha(tint)), s * 0.08f);
  const ImVec2 c{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
  const ImU32 metal = IM_COL32(200, 205, 215, 255);
  // With y growing downward, the angles from pi to two pi pass over the top, which makes the
  // shackle's arch.
  dl->PathArcTo({c.x, c.y - s * 0.05f}, s * 0.16f, kPi, 2 * kPi, 16);
  dl->PathStroke(metal, 0, s * 0.06f);
  // The legs run slightly below the centre line, where the body drawn next hides their ends.
  dl->AddLine({c.x - s * 0.16f, c.y - s * 0.05f}, {c.x - s * 0.16f, c.y + s * 0.02f}, metal, s * 0.06f);
  dl->AddLine({c.x + s * 0.16f, c.y - s * 0.05f}, {c.x + s * 0.16f, c.y + s * 0.02f}, metal, s * 0.06f);
  dl->AddRectFilled({c.x - s * 0.24f, c.y}, {c.x + s * 0.24f, c.y + s * 0.3f}, IM_COL32(230, 180, 40, 255), s * 0.04f);
  dl->AddCircleFilled({c.x, c.y + s * 0.12f}, s * 0.04f, IM_COL32(60, 40, 10, 255));
}

void roundControl(ImDrawList* dl, ImVec2 c, float r, ImU32 fill) {
  dl->AddCircleFilled({c.x, c.y + 3}, r, IM_COL32(0, 0, 0, 90), 40);
  dl->AddCircleFilled(c, r, fill, 40);
  dl->AddCircle(c, r, IM_COL32(255, 255, 255, 200), 40, r * 0.07f);
}

// The arms run from 0.25 to 0.8 of the radius, crossing the ring at 0.55 and leaving the middle
// open.
void crosshair(ImDrawList* dl, ImVec2 c, float r, ImU32 col) {
  dl->AddCircle(c, r * 0.55f, col, 32, r * 0.09f);
  dl->AddLine({c.x - r * 0.8f, c.y}, {c.x - r * 0.25f, c.y}, col, r * 0.09f);
  dl->AddLine({c.x + r * 0.25f, c.y}, {c.x + r * 0.8f, c.y}, col, r * 0.09f);
  dl->AddLine({c.x, c.y - r * 0.8f}, {c.x, c.y - r * 0.25f}, col, r * 0.09f);
  dl->AddLine({c.x, c.y + r * 0.25f}, {c.x, c.y + r * 0.8f}, col, r * 0.09f);
}

void magnifier(ImDrawList* dl, ImVec2 c, float r, ImU32 col) {
  const ImVec2 g{c.x - r * 0.12f, c.y - r * 0.12f};
  dl->AddCircle(g, r * 0.38f, col, 32, r * 0.1f);
  // An offset of 0.27 on both axes is about 0.38 along the diagonal, the lens radius, so the
  // handle starts on the rim.
  dl->AddLine({g.x + r * 0.27f, g.y + r * 0.27f}, {c.x + r * 0.55f, c.y + r * 0.55f}, col, r * 0.16f);
  dl->AddLine({g.x - r * 0.18f, g.y}, {g.x + r * 0.18f, g.y}, col, r * 0.08f);
  dl->AddLine({g.x, g.y - r * 0.18f}, {g.x, g.y + r * 0.18f}, col, r * 0.08f);
}

// A pointing hand, finger up, the fingertip at `tip`; `s` is its height.
void hand(ImDrawList* dl, ImVec2 tip, float s, ImU32 skin) {
  const ImU32 edge = IM_COL32(90, 60, 40, 255);
  const float fw = s * 0.2f;
  // The palm's left edge lines up with the index finger's, half a finger width left of the tip.
  const ImVec2 palmA{tip.x - fw * 0.5f, tip.y + s * 0.42f}, palmB{tip.x + s * 0.42f, tip.y + s * 0.95f};
  // The palm with the folded fingers as knuckles along its top, the thumb at its side,
  // and the index finger pointing up.
  dl->AddRectFilled(palmA, palmB, skin, s * 0.12f);
  dl->AddRect(palmA, palmB, edge, s * 0.12f, 0, 1.5f);
  for (int i = 0; i < 3; ++i) {
    const ImVec2 k{tip.x + fw * (0.95f + 0.9f * static_cast<float>(i)), palmA.y + s * 0.06f};
    dl->AddCircleFilled(k, fw * 0.45f, skin, 16);
    dl->AddCircle(k, fw * 0.45f, edge, 16, 1.2f);
  }
  dl->AddRectFilled({palmA.x - s * 0.14f, palmA.y + s * 0.2f}, {palmA.x + s * 0.06f, palmA.y + s * 0.36f}, skin,
                    fw * 0.4f);
  // The finger comes last and reaches into the palm, covering the palm's outline where the two
  // join.
  dl->AddRectFilled({tip.x - fw * 0.5f, tip.y}, {tip.x + fw * 0.5f, palmA.y + s * 0.12f}, skin, fw * 0.5f);
  dl->AddRect({tip.x - fw * 0.5f, tip.y}, {tip.x + fw * 0.5f, palmA.y + s * 0.12f}, edge, fw * 0.5f, 0, 1.5f);
}

void tapRing(ImDrawList* dl, ImVec2 c, float r, double seconds) {
  // The remainder is taken in double, so a long-running clock keeps its precision. At 2.5 seconds
  // t is 0.5: radius 0.65 of full, alpha 110.
  const float t = static_cast<float>(std::fmod(seconds, 1.0));
  dl->AddCircle(c, r * (0.3f + 0.7f * t), IM_COL32(255, 255, 255, static_cast<int>(220 * (1 - t))), 32, 3.0f);
}

}  // namespace

void drawStar(ImDrawList* dl, ImVec2 c, float r, ImU32 col, bool filled) {
  ImVec2 p[10];
  for (int i = 0; i < 10; ++i) {
    // Starts straight up and steps 36 degrees; even points lie on the outer radius, odd ones on
    // the inner.
    const float a = -kPi / 2 + static_cast<float>(i) * kPi / 5;
    const float rr = i % 2 == 0 ? r : r * 0.45f;
    p[i] = {c.x + std::cos(a) * rr, c.y + std::sin(a) * rr};
  }
  if (filled) {
    // Convex fill needs a convex shape: a centre fan of the ten points.
    for (int i = 0; i < 10; ++i) dl->AddTriangleFilled(c, p[i], p[(i + 1) % 10], col);
  } else {
    dl->AddPolyline(p, 10, col, ImDrawFlags_Closed, std::max(2.0f, r * 0.1f));
  }
}

// Returns false, with nothing drawn, for a name it does not know. Only "button" uses the tint's
// colour, and "lock" its alpha; the other pictures have fixed colours.
bool drawIcon(ImDrawList* dl, const std::string& name, ImVec2 a, ImVec2 b, ImU32 tint, double seconds) {
  const ImVec2 c{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
  // Half the shorter side, so round pictures stay round and centred in an oblong box.
  const float r = std::min(b.x - a.x, b.y - a.y) * 0.5f;
  if (name == "button") {
    button(dl, a, b, tint);
  } else if (name == "menu_background") {
    menuBackground(dl, a, b);
  } else if (name == "coin") {
    coin(dl, c, r);
  } else if (name == "lock") {
    padlock(dl, a, b, tint);
  } else if (name == "fire_button") {
    roundControl(dl, c, r, IM_COL32(200, 40, 30, 210));
    crosshair(dl, c, r, IM_COL32(255, 255, 255, 240));
  } else if (name == "zoom_button") {
    roundControl(dl, c, r, IM_COL32(30, 90, 170, 210));
    magnifier(dl, c, r, IM_COL32(255, 255, 255, 240));
  } else if (name == "star_filled") {
    drawStar(dl, c, r * 0.9f, IM_COL32(255, 200, 40, 255), true);
  } else if (name == "hand" || name == "finger_swipe") {
    // In a square box the palm ends about 1.81 r below the top, inside the full 2 r.
    hand(dl, {c.x - r * 0.1f, a.y + r * 0.1f}, r * 1.8f, IM_COL32(250, 215, 180, 245));
  } else if (name == "finger_tap") {
    tapRing(dl, {c.x - r * 0.1f, a.y + r * 0.15f}, r * 0.6f, seconds);
    hand(dl, {c.x - r * 0.1f, a.y + r * 0.1f}, r * 1.8f, IM_COL32(250, 215, 180, 245));
  } else if (name == "tutorial_shoot" || name == "tutorial_zoom") {
    dl->AddRectFilled(a, b, IM_COL32(20, 30, 50, 200), r * 0.1f);
    dl->AddRect(a, b, IM_COL32(255, 255, 255, 150), r * 0.1f, 0, 2.0f);
    const ImVec2 k{c.x, c.y - r * 0.15f};
    if (name == "tutorial_shoot") {
      roundControl(dl, k, r * 0.5f, IM_COL32(200, 40, 30, 230));
      crosshair(dl, k, r * 0.5f, IM_COL32_WHITE);
    } else {
      roundControl(dl, k, r * 0.5f, IM_COL32(30, 90, 170, 230));
      magnifier(dl, k, r * 0.5f, IM_COL32_WHITE);
    }
    // Ring and fingertip share a point about 0.28 r from the control's centre, within its 0.5 r
    // radius, so the hand visibly presses it.
    tapRing(dl, {k.x + r * 0.2f, k.y + r * 0.2f}, r * 0.4f, seconds);
    hand(dl, {k.x + r * 0.2f, k.y + r * 0.2f}, r * 0.8f, IM_COL32(250, 215, 180, 245));
  } else {
    return false;
  }
  return true;
}

}  // namespace frontend

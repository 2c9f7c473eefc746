/*
 * Draws the help text of active HowTo components over the ImGui frame, and describes the same
 * areas as layout items. Both paths take their boxes from areas() and their text size from
 * fittingPixels(), so they agree as long as the caller's measure matches the fonts. Drawing needs
 * an ImGui frame in progress.
 */
#include "frontend/window/gui_areas.hpp"

#include <string>

#include "frontend/window/fonts.hpp"
#include "menus/HowTo.hpp"

namespace frontend {

namespace {

constexpr float kPad = 4;           // pixels inside the frame
constexpr float kLargestText = 15;  // pixels; smaller only where the lines need it

struct Area {
  PixelBox box;
  std::string text;
};

// Gathered afresh on each call, so no pointer to a component is kept. The area's position and size
// become corner coordinates here.
std::vector<Area> areas(engine::Engine& e) {
  std::vector<Area> out;
  for (auto& o : e.objects()) {
    if (o->isDestroyed() || !o->activeInHierarchy()) continue;
    auto* how = o->getComponent<HowTo>();
    if (!how || !how->isActiveAndEnabled()) continue;
    const HowTo::TextArea a = how->area();
    out.push_back({{a.x, a.y, a.x + a.width, a.y + a.height}, a.text});
  }
  return out;
}

// The largest size up to kLargestText at which every line fits inside the frame.
float fittingPixels(const TextMeasure& measure, const Area& a) {
  // Tries 15, 14.5 and so on down to 9.5. A 200 by 100 box leaves 192 by 92 for the text; if
  // nothing fits, 9 is returned unmeasured.
  for (float px = kLargestText; px > 9; px -= 0.5f) {
    // A wrap width of 0 means no wrapping, so the width is that of the longest line.
    engine::Vec2 size = measure(a.text, px, 0);
    if (size.x <= a.box.width() - 2 * kPad && size.y <= a.box.height() - 2 * kPad) return px;
  }
  return 9;
}

PixelBox inner(const PixelBox& b) { return {b.x0 + kPad, b.y0 + kPad, b.x1 - kPad, b.y1 - kPad}; }

}  // namespace

void guiAreaLayout(engine::Engine& e, const TextMeasure& measure, std::vector<LayoutItem>& items) {
  for (const Area& a : areas(e)) {
    LayoutItem it;
    it.name = "help text area";
    it.box = inner(a.box);
    it.covers = it.catches = it.guarded = true;
    it.text = a.text;
    it.textPixels = fittingPixels(measure, a);
    it.wraps = false;
    items.push_back(it);
  }
}

void drawGuiAreas(engine::Engine& e, const std::vector<ImFont*>& fonts) {
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  // Picks the font by the same rule as the drawing below, so the measured size is the drawn one.
  const TextMeasure measure = [&](const std::string& text, float px, float wrap) {
    ImVec2 s = nearestFont(fonts, px)->CalcTextSizeA(px, FLT_MAX, wrap, text.c_str());
    return engine::Vec2{s.x, s.y};
  };
  for (const Area& a : areas(e)) {
    const ImVec2 min{a.box.x0, a.box.y0}, max{a.box.x1, a.box.y1};
    // An immediate-mode text area: a dark box, a light frame, left-aligned lines.
    dl->AddRectFilled(min, max, IM_COL32(20, 20, 24, 200), 4);
    dl->AddRect(min, max, IM_COL32(200, 200, 200, 160), 4);
    const float px = fittingPixels(measure, a);
    ImFont* f = nearestFont(fonts, px);
    // Text too large even at 9 pixels is cut off at the frame.
    dl->PushClipRect(min, max, true);
    dl->AddText(f, px, {min.x + kPad, min.y + kPad}, IM_COL32(235, 235, 235, 255), a.text.c_str());
    dl->PopClipRect();
  }
}

}  // namespace frontend

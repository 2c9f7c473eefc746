/*
 * Turns a scene's live widgets into boxes with flags, then tests those boxes for faults and
 * returns one message for each. The order of the list carries meaning: a later item counts as
 * drawn over an earlier one. The placement test pairs two lists by index, so both must come from
 * the same screen in the same state.
 */
#include "frontend/window/layout_check.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "menus/ModalPanel.hpp"

namespace frontend {

namespace {

constexpr float kMinOverlap = 1.5f;  // pixels both ways: touching edges are no overlap
constexpr float kTextSlack = 1.03f;  // the UI's own tolerance before it shrinks a text

// Walks up from the child, so an object counts as inside itself and a null child is inside
// nothing.
bool inside(const engine::GameObject* child, const engine::GameObject* parent) {
  for (const engine::GameObject* p = child; p; p = p->parent())
    if (p == parent) return true;
  return false;
}

// Looks at direct children only; a text nested deeper does not count as the button's label.
bool hasActiveTextChild(const engine::GameObject& o) {
  for (auto* ch : o.children())
    if (ch->activeInHierarchy() && ch->getComponent<engine::Text>()) return true;
  return false;
}

std::string describe(const LayoutItem& i) {
  char b[96];
  std::snprintf(b, sizeof b, " [%.0f,%.0f %.0fx%.0f]", i.box.x0, i.box.y0, i.box.width(), i.box.height());
  return "'" + i.name + "'" + b;
}

}  // namespace

std::vector<LayoutItem> sceneLayout(engine::Engine& e, const Canvas& c) {
  // Placed in this canvas's shape, as the window would show it; the run keeps its own.
  const engine::Vec2 shown = e.uiCanvas;
  e.uiCanvas = c.extent();
  // The destructor puts the run's canvas size back on every way out, an exception included.
  struct Restore {
    engine::Engine& e;
    engine::Vec2 shown;
    ~Restore() { e.uiCanvas = shown; }
  } restore{e, shown};
  std::vector<LayoutItem> out;
  const float s = c.scale();
  for (auto& op : e.objects()) {
    const engine::GameObject& o = *op;
    if (o.isDestroyed() || !o.activeInHierarchy()) continue;
    auto* rect = o.getComponent<engine::Rect>();
    if (!rect || o.name == "BloodOnScreen") continue;  // the renderer's effect, not a widget
    LayoutItem it;
    it.name = o.name;
    it.box = widgetBox(o, *rect, c);
    it.object = &o;
    // Compared in canvas units, before scaling, so the result does not depend on the window's
    // size.
    const bool fullCanvas = rect->size.x >= kCanvasWidth && rect->size.y >= kCanvasHeight;
    auto* image = o.getComponent<engine::Image>();
    const bool drawn = image && image->isActiveAndEnabled() && image->color.a > 0.02f;
    auto* button = o.getComponent<engine::Button>();
    auto* slider = o.getComponent<engine::Slider>();
    auto* field = o.getComponent<engine::InputField>();
    auto* text = o.getComponent<engine::Text>();
    const bool liveButton = button && button->isActiveAndEnabled();
    if (liveButton || (slider && slider->isActiveAndEnabled()) || (field && field->isActiveAndEnabled())) {
      // A transparent tap area behind a card's content takes the taps that land on
      // none of it: what lies on it is by design, what it lies on is covered.
      const bool tapArea = image && image->color.a <= 0.01f;
      // A tap area still catches the pointer but neither covers nor is guarded, so it is reported
      // only when it lies over an interactive item.
      it.guarded = it.interactive = !tapArea;
      it.catches = true;
      it.covers = !tapArea;
    }
    // The alpha threshold here is above the tap area's 0.01, so a tap area is not turned into a
    // cover.
    if (drawn) it.covers = it.catches = true;
    if (drawn && fullCanvas) it.modal = true;
    if (auto* m = o.getComponent<ModalPanel>(); m && m->isActiveAndEnabled()) it.modal = true;
    // The button's own label is measured only when no text component on it or its children
    // supplies one. An empty label falls back to the object's name, and "*" is left out.
    if (liveButton && !hasActiveTextChild(o) && !text) {
      const std::string& label = button->label.empty() ? o.name : button->label;
      const bool hitArea = image && image->color.a <= 0.01f;
      if (label != "*" && !hitArea) {
        it.text = label;
        it.textPixels = buttonLabelPixels(it.box.height(), s);
      }
    }
    if (field && field->isActiveAndEnabled()) {
      it.text = field->text;
      it.textPixels = fieldTextPixels(it.box.height(), s);
      it.wraps = false;
      it.shrinks = true;
      // The text size is taken from the height first, then the box is narrowed; at scale 2 it
      // loses 12 pixels on each side. Later overlap tests see the narrowed box too.
      it.box.x0 += 6.0f * s;  // drawn inside the field's frame
      it.box.x1 -= 6.0f * s;
    }
    // Runs last, so a text component replaces any label or field text set above.
    if (text && text->isActiveAndEnabled() && !text->text.empty()) {
      it.guarded = it.covers = true;
      it.catches = it.catches || text->raycastTarget;
      it.text = text->text;
      it.textPixels = textPixels(text->fontSize, s);
    }
    // Widgets that neither cover, need guarding nor act as a modal cannot cause a fault and are
    // dropped.
    if (it.covers || it.guarded || it.modal) out.push_back(std::move(it));
  }
  return out;
}

// An empty measure function skips the text checks and leaves the overlap checks running.
std::vector<std::string> layoutProblems(const std::vector<LayoutItem>& items, const TextMeasure& measure) {
  std::vector<std::string> out;
  for (size_t i = 0; i < items.size(); ++i) {
    const LayoutItem& a = items[i];
    if (!a.text.empty() && measure) {
      float px = a.textPixels;
      engine::Vec2 size = measure(a.text, px, a.wraps ? a.box.width() : 0);
      // A 20 pixel text 200 wide in a box 150 wide is measured again at 15 pixels; at 400 wide it
      // would drop to 7.5 and be reported as too small. The test for a width above zero protects
      // the division.
      if (a.shrinks && size.x > a.box.width() && size.x > 0) {
        px *= a.box.width() / size.x;
        size = measure(a.text, px, 0);
      }
      if (size.x > a.box.width() * kTextSlack || size.y > a.box.height() * kTextSlack ||
          (a.shrinks && px < kMinLegiblePixels)) {
        char b[64];
        std::snprintf(b, sizeof b, " needs %.0fx%.0f", size.x, size.y);
        out.push_back("cut text \"" + a.text + "\" in " + describe(a) + b);
      }
    }
    if (!a.guarded) continue;
    // Hidden on purpose by a modal drawn after it (its own panel is no cover).
    bool underModal = false;
    // An item without an object, such as an overlay's box, cannot be matched to a parent, so a
    // later modal of that kind hides everything before it.
    for (size_t j = i + 1; j < items.size() && !underModal; ++j)
      underModal = items[j].modal && !(a.object && items[j].object && inside(a.object, items[j].object));
    if (underModal) continue;
    for (size_t j = i + 1; j < items.size(); ++j) {
      const LayoutItem& b = items[j];
      // An item that only catches the pointer matters to interactive items; a plain text may lie
      // under it.
      if (!(b.covers || (a.interactive && b.catches))) continue;
      if (a.object && b.object && (inside(a.object, b.object) || inside(b.object, a.object))) continue;
      const bool sameBox = std::fabs(a.box.x0 - b.box.x0) < 0.5f && std::fabs(a.box.y0 - b.box.y0) < 0.5f &&
                           std::fabs(a.box.x1 - b.box.x1) < 0.5f && std::fabs(a.box.y1 - b.box.y1) < 0.5f;
      if (sameBox) continue;
      // Negative when the boxes are apart. Boxes spanning 0 to 100 and 99 to 200 overlap by 1
      // pixel, which is below the limit and passes.
      const float w = std::min(a.box.x1, b.box.x1) - std::max(a.box.x0, b.box.x0);
      const float h = std::min(a.box.y1, b.box.y1) - std::max(a.box.y0, b.box.y0);
      if (w > kMinOverlap && h > kMinOverlap) out.push_back("covered: " + describe(a) + " under " + describe(b));
    }
  }
  return out;
}

std::vector<std::string> placementProblems(const std::vector<LayoutItem>& reference,
                                           const std::vector<LayoutItem>& shown, const Canvas& c) {
  std::vector<std::string> out;
  // With different counts the indexes no longer pair the same widgets, so the count is the only
  // fault returned.
  if (reference.size() != shown.size()) {
    out.push_back("the screen shows " + std::to_string(shown.size()) + " items here, " +
                  std::to_string(reference.size()) + " at 1280x720");
    return out;
  }
  constexpr float kEdge = 0.5f, kCentre = 1.0f;  // pixels
  for (size_t i = 0; i < reference.size(); ++i) {
    const PixelBox& r = reference[i].box;
    const PixelBox& b = shown[i].box;
    const LayoutItem& it = shown[i];
    // The reference box is compared with canvas units directly, so that list must be laid out at
    // one pixel per unit.
    if (it.covers && r.x0 <= kEdge && r.y0 <= kEdge && r.x1 >= kCanvasWidth - kEdge && r.y1 >= kCanvasHeight - kEdge &&
        !(b.x0 <= kEdge && b.y0 <= kEdge && b.x1 >= c.pixelsWidth - kEdge && b.y1 >= c.pixelsHeight - kEdge))
      out.push_back("strip: " + describe(it) + " leaves part of the window bare");
    // Each axis is judged alone. A reference box from 540 to 740 is centred on 640 of 1280; in a
    // window 1600 wide its centre must then lie within 1 pixel of 800.
    const bool centredX = std::fabs((r.x0 + r.x1) * 0.5f - kCanvasWidth * 0.5f) < kEdge;
    const bool centredY = std::fabs((r.y0 + r.y1) * 0.5f - kCanvasHeight * 0.5f) < kEdge;
    if ((centredX && std::fabs((b.x0 + b.x1) * 0.5f - c.pixelsWidth * 0.5f) > kCentre) ||
        (centredY && std::fabs((b.y0 + b.y1) * 0.5f - c.pixelsHeight * 0.5f) > kCentre))
      out.push_back("off centre: " + describe(it));
  }
  return out;
}

}  // namespace frontend

#include "frontend/window/ui_layer.hpp"

#include <imgui.h>
#include <utf8cpp/utf8.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/pointer_pick.hpp"
#include "engine/animation.hpp"
#include "frontend/window/fonts.hpp"
#include "frontend/window/widget_rect.hpp"
#include "menus/ScrollReactSnap.hpp"
#include "menus/ToggleSwitch.hpp"

namespace frontend {

namespace {

constexpr float kDragTravel = 12.0f;   // pixels a press may move and still be a tap
constexpr double kLockedNotice = 2.5;  // seconds a pressed lock says that it is locked

int lockedLevelNumber(const engine::GameObject& lock) {
  return lock.name.rfind("Lock ", 0) == 0 ? std::atoi(lock.name.c_str() + 5) : 0;
}

struct PixelRect {
  ImVec2 min, max;
  bool contains(engine::Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
};

PixelRect pixelRect(const engine::Rect& r, const Canvas& c) {
  const engine::Rect::Placed at = r.placed();
  engine::Vec2 a = c.toPixels({at.centre.x - at.size.x * 0.5f, at.centre.y + at.size.y * 0.5f});
  engine::Vec2 b = c.toPixels({at.centre.x + at.size.x * 0.5f, at.centre.y - at.size.y * 0.5f});
  return {{a.x, a.y}, {b.x, b.y}};
}

PixelRect scaledRect(const engine::GameObject& o, const engine::Rect& r, const Canvas& c) {
  const PixelBox b = widgetBox(o, r, c);
  return {{b.x0, b.y0}, {b.x1, b.y1}};
}

ImU32 rgba(const engine::Color& c, float alphaScale = 1) {
  return ImGui::ColorConvertFloat4ToU32({c.r, c.g, c.b, std::clamp(c.a * alphaScale, 0.0f, 1.0f)});
}

bool hasActiveTextChild(const engine::GameObject& o) {
  for (auto* ch : o.children())
    if (ch->activeInHierarchy() && ch->getComponent<engine::Text>()) return true;
  return false;
}

// `oneLine`: never wrapped (a typed name): shrunk until the line fits the box.
void centredText(ImDrawList* dl, ImFont* font, float size, const PixelRect& r, ImU32 colour, const std::string& s,
                 bool oneLine = false) {
  if (s.empty()) return;
  const float wrap = oneLine ? 0.0f : std::max(r.width(), size);
  ImVec2 ts = font->CalcTextSizeA(size, FLT_MAX, wrap, s.c_str());
  // Text wider than its box (a long word) shrinks rather than spilling over its neighbours.
  if (ts.x > r.width() * 1.02f && ts.x > 0) {
    size *= r.width() / ts.x;
    ts = font->CalcTextSizeA(size, FLT_MAX, wrap, s.c_str());
  }
  ImVec2 at{(r.min.x + r.max.x - ts.x) * 0.5f, (r.min.y + r.max.y - ts.y) * 0.5f};
  // A soft shadow keeps labels readable over the sky and the terrain.
  const float off = std::max(1.0f, size * 0.05f);
  dl->AddText(font, size, {at.x + off, at.y + off}, IM_COL32(0, 0, 0, (colour >> IM_COL32_A_SHIFT & 0xFF) * 2 / 3),
              s.c_str(), nullptr, wrap);
  dl->AddText(font, size, at, colour, s.c_str(), nullptr, wrap);
}

// The way the tutorial's hand swipes: the look the player is asked for next.
engine::Vec2 swipeDirection(const engine::Animator& a) {
  if (a.getBool("drag_down")) return {0, -1};
  if (a.getBool("drag_up")) return {0, 1};
  if (a.getBool("drag_right")) return {1, 0};
  return {-1, 0};
}

const engine::GameObject* scrollViewOf(const engine::GameObject& o) {
  for (const engine::GameObject* p = o.parent(); p; p = p->parent())
    if (p->getComponent<ScrollReactSnap>()) return p;
  return nullptr;
}

}  // namespace

ImFont* UiLayer::fontFor(float pixels) const { return nearestFont(fonts_, pixels); }

// One widget being drawn: where it lies on the window and how it is drawn there.
struct UiLayer::Paint {
  ImDrawList* dl;
  engine::GameObject& o;
  PixelRect r;
  float s;          // the canvas's scale
  float rounding;   // corners of frames
  float round;      // corners of a face (none on a full-canvas backdrop)
  double seconds;   // real time
  bool hovered;
  engine::Button* button;  // the widget's button, if any
  bool buttonLive;         // ... active, enabled and interactable
};

void UiLayer::draw(engine::Engine& e, const Canvas& canvas) {
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  const float s = canvas.scale();
  const float rounding = 6.0f * s;
  const double seconds = e.time().realTime;

  for (auto& op : e.objects()) {
    engine::GameObject& o = *op;
    if (o.isDestroyed() || !o.activeInHierarchy()) continue;
    auto* rect = o.getComponent<engine::Rect>();
    if (!rect) continue;
    // The renderer draws the blood splatter itself; a flat red rectangle would hide the view.
    if (o.name == "BloodOnScreen") continue;
    const PixelRect r = scaledRect(o, *rect, canvas);
    const bool fullCanvas = rect->size.x >= kCanvasWidth && rect->size.y >= kCanvasHeight;  // as laid out
    auto* button = o.getComponent<engine::Button>();
    const Paint p{dl,      o, r, s, rounding, fullCanvas ? 0.0f : rounding, seconds, r.contains(pointer_), button,
                  button && button->isActiveAndEnabled() && button->interactable};
    bool clipped = false;
    if (const engine::GameObject* view = scrollViewOf(o)) {
      if (auto* vr = view->getComponent<engine::Rect>()) {
        PixelRect v = scaledRect(*view, *vr, canvas);
        dl->PushClipRect(v.min, v.max, true);
        clipped = true;
      }
    }
    drawFace(p);
    drawButtonFrame(p);
    if (auto* slider = o.getComponent<engine::Slider>(); slider && slider->isActiveAndEnabled()) {
      if (auto* sw = o.getComponent<ToggleSwitch>())
        drawSwitch(p, *slider, *sw);
      else
        drawSlider(p, *slider);
    }
    if (auto* field = o.getComponent<engine::InputField>(); field && field->isActiveAndEnabled()) drawField(p, *field);
    if (auto* video = o.getComponent<engine::VideoPlayer>(); video && video->isActiveAndEnabled()) drawVideo(p, *video);
    if (auto* text = o.getComponent<engine::Text>(); text && text->isActiveAndEnabled()) {
      float px = textPixels(text->fontSize, s);
      centredText(dl, fontFor(px), px, r, rgba(text->color), text->text);
    }
    if (button && focused_.get() == button)
      dl->AddRect({r.min.x - 4 * s, r.min.y - 4 * s}, {r.max.x + 4 * s, r.max.y + 4 * s}, IM_COL32(255, 230, 80, 255),
                  rounding + 4 * s, 0, 3.0f * s);
    if (lockTapped_.get() == &o && seconds - lockTappedAt_ < kLockedNotice) drawLockedNotice(p);
    if (clipped) dl->PopClipRect();
  }
  if (editing_.get())
    drawEditor(canvas);
  else
    editBuffer_.clear();  // the edited field went away with its scene
}

// The widget's image (its sprite, a fill bar, the tutorial's swiping hand), else a
// button's plain face.
void UiLayer::drawFace(const Paint& p) {
  ImDrawList* dl = p.dl;
  const PixelRect& r = p.r;
  auto* img = p.o.getComponent<engine::Image>();
  if (!img || !img->isActiveAndEnabled()) {
    if (p.button)
      dl->AddRectFilled(r.min, r.max, p.buttonLive ? IM_COL32(40, 60, 90, 210) : IM_COL32(50, 50, 50, 150),
                        p.rounding);
    return;
  }
  float fill = img->fillAmount();
  const float dim = p.button && !p.button->interactable ? 0.55f : 1.0f;
  if (fill < 1.0f) {
    dl->AddRectFilled(r.min, r.max, IM_COL32(20, 20, 24, 150), p.round);
    if (fill > 0) dl->AddRectFilled(r.min, {r.min.x + r.width() * fill, r.max.y}, rgba(img->color), p.round);
    dl->AddRect(r.min, r.max, IM_COL32(255, 255, 255, 120), p.round, 0, 1.5f);
    return;
  }
  PixelRect at = r;
  if (auto* anim = p.o.getComponent<engine::Animator>(); anim && img->sprite == "hand") {
    // The hand sweeps the swipe to make, then starts over.
    const float s = p.s;
    const engine::Vec2 d = swipeDirection(*anim);
    const float phase = static_cast<float>(std::fmod(p.seconds, 1.2) / 1.2);
    const float reach = 110.0f * s * (phase * 2 - 1);
    const ImVec2 off{d.x * reach, -d.y * reach};
    at = {{r.min.x + off.x, r.min.y + off.y}, {r.max.x + off.x, r.max.y + off.y}};
    const ImVec2 c{(r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f};
    dl->AddLine({c.x - d.x * 110 * s, c.y + d.y * 110 * s}, {c.x + d.x * 110 * s, c.y - d.y * 110 * s},
                IM_COL32(255, 255, 255, 90), 6.0f * s);
  }
  ImU32 tint = rgba(img->color, dim);
  if (!sprites_ || !sprites_->draw(dl, img->sprite, at.min, at.max, tint, p.seconds))
    dl->AddRectFilled(r.min, r.max, tint, p.round);
}

// A button's hover and press shades, its frame and its label (or the rating's star).
// A switched-off button (the daily challenge while it waits) still shows its label, greyed.
// A button over a fully transparent image is a hit area only (a card's tap): no frame, no label.
void UiLayer::drawButtonFrame(const Paint& p) {
  engine::Button* button = p.button;
  const auto* face = p.o.getComponent<engine::Image>();
  if (!button || (face && face->color.a <= 0.01f)) return;
  ImDrawList* dl = p.dl;
  const PixelRect& r = p.r;
  if (p.buttonLive && p.hovered) dl->AddRectFilled(r.min, r.max, IM_COL32(255, 255, 255, 40), p.rounding);
  if (p.buttonLive && pressed_.get() == button) dl->AddRectFilled(r.min, r.max, IM_COL32(0, 0, 0, 60), p.rounding);
  if (button->isActiveAndEnabled())
    dl->AddRect(r.min, r.max, IM_COL32(255, 255, 255, p.buttonLive ? 170 : 70), p.rounding, 0, 2.0f);
  const std::string& label = button->label.empty() ? p.o.name : button->label;
  if (label == "*") {
    // The rating dialog's star buttons: an empty star until the filled one covers it.
    drawStar(dl, {(r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f}, r.height() * 0.4f,
             IM_COL32(255, 255, 255, 230), false);
  } else if (!hasActiveTextChild(p.o) && !p.o.getComponent<engine::Text>()) {
    float px = buttonLabelPixels(r.height(), p.s);
    centredText(dl, fontFor(px), px, r, IM_COL32(255, 255, 255, p.buttonLive ? 240 : 170), label);
  }
}

// An on/off setting: a pill with its knob at the "on" or "off" end, and the word.
void UiLayer::drawSwitch(const Paint& p, const engine::Slider& slider, const ToggleSwitch& sw) {
  ImDrawList* dl = p.dl;
  const PixelRect& r = p.r;
  const bool on = ToggleSwitch::isOn(slider, sw);
  const float h = r.height(), rad = h * 0.5f;
  dl->AddRectFilled(r.min, r.max, on ? IM_COL32(60, 170, 90, 255) : IM_COL32(70, 70, 80, 255), rad);
  if (p.hovered) dl->AddRectFilled(r.min, r.max, IM_COL32(255, 255, 255, 30), rad);
  const float kx = on ? r.max.x - rad : r.min.x + rad;
  dl->AddCircleFilled({kx, r.min.y + rad}, rad - 3.0f * p.s, IM_COL32(250, 250, 250, 255));
  const PixelRect word = on ? PixelRect{r.min, {r.max.x - h, r.max.y}} : PixelRect{{r.min.x + h, r.min.y}, r.max};
  const float px = std::clamp(h * 0.5f, 10.0f, 24.0f * p.s);
  centredText(dl, fontFor(px), px, word, IM_COL32(255, 255, 255, 240), on ? "On" : "Off");
}

// A track filled to the value, and the value on the knob: a percentage of a 0..1
// slider, else the number.
void UiLayer::drawSlider(const Paint& p, const engine::Slider& slider) {
  ImDrawList* dl = p.dl;
  const PixelRect& r = p.r;
  float span = slider.maxValue - slider.minValue;
  float t = span > 0 ? (slider.value() - slider.minValue) / span : 0;
  float cy = (r.min.y + r.max.y) * 0.5f, h = std::max(4.0f, r.height() * 0.25f);
  dl->AddRectFilled({r.min.x, cy - h}, {r.max.x, cy + h}, IM_COL32(30, 30, 30, 200), h);
  dl->AddRectFilled({r.min.x, cy - h}, {r.min.x + r.width() * t, cy + h}, IM_COL32(240, 170, 40, 255), h);
  const float knob = std::max(11.0f * p.s, r.height() * 0.5f);
  dl->AddCircleFilled({r.min.x + r.width() * t, cy}, knob, IM_COL32(250, 250, 250, 255));
  char value[16];
  if (slider.maxValue <= 1.0f && slider.minValue >= 0.0f)
    std::snprintf(value, sizeof value, "%d", static_cast<int>(std::lround(slider.value() * 100)));
  else
    std::snprintf(value, sizeof value, "%d", static_cast<int>(std::lround(slider.value())));
  const float vpx = knob * 0.85f;
  const PixelRect on{{r.min.x + r.width() * t - knob, cy - knob}, {r.min.x + r.width() * t + knob, cy + knob}};
  centredText(dl, fontFor(vpx), vpx, on, IM_COL32(30, 30, 30, 255), value, true);
}

// A text field's frame and text (while it is edited, ImGui's editor draws it).
void UiLayer::drawField(const Paint& p, const engine::InputField& field) {
  ImDrawList* dl = p.dl;
  const PixelRect& r = p.r;
  dl->AddRectFilled(r.min, r.max, IM_COL32(250, 250, 250, 230), p.rounding);
  dl->AddRect(r.min, r.max, editing_.get() == &field ? IM_COL32(240, 170, 40, 255) : IM_COL32(90, 90, 90, 255),
              p.rounding, 0, 2.0f);
  if (editing_.get() == &field) return;
  float px = fieldTextPixels(r.height(), p.s);
  // Inside the field's frame, on one line.
  const float inset = 6.0f * p.s;
  const PixelRect in{{r.min.x + inset, r.min.y}, {r.max.x - inset, r.max.y}};
  centredText(dl, fontFor(px), px, in, IM_COL32(20, 20, 20, 255), field.text, true);
}

// The clip's frame while it plays; a play mark stands for the trailer until then.
void UiLayer::drawVideo(const Paint& p, engine::VideoPlayer& video) {
  ImDrawList* dl = p.dl;
  const PixelRect& r = p.r;
  const bool drawn = video.isPlaying() && sprites_ && sprites_->drawVideo(dl, video.clip, r.min, r.max, p.seconds);
  if (drawn) return;
  dl->AddRectFilled(r.min, r.max, IM_COL32(10, 10, 14, 240), p.rounding);
  const ImVec2 c{(r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f};
  const float k = std::min(r.width(), r.height()) * 0.18f;
  dl->AddTriangleFilled({c.x - k * 0.7f, c.y - k}, {c.x - k * 0.7f, c.y + k}, {c.x + k, c.y},
                        IM_COL32(220, 220, 220, 200));
}

// A locked level just pressed: shaken, framed red, and the words: this level is locked.
void UiLayer::drawLockedNotice(const Paint& p) {
  ImDrawList* dl = p.dl;
  const PixelRect& r = p.r;
  const float s = p.s;
  const float t = static_cast<float>(p.seconds - lockTappedAt_);
  const float dx = std::sin(t * 40.0f) * 6.0f * s * std::max(0.0f, 1.0f - t * 2.5f);
  dl->AddRect({r.min.x + dx, r.min.y}, {r.max.x + dx, r.max.y}, IM_COL32(230, 60, 50, 255), p.rounding, 0, 4.0f * s);
  const std::string what = "Locked: finish level " + std::to_string(std::max(1, lockedLevelNumber(p.o) - 1)) + " first";
  const float px = 20.0f * s;
  const PixelRect below{{r.min.x - 60 * s, r.max.y + 4 * s}, {r.max.x + 60 * s, r.max.y + 34 * s}};
  dl->AddRectFilled(below.min, below.max, IM_COL32(20, 20, 24, 220), p.rounding);
  centredText(dl, fontFor(px), px, below, IM_COL32(255, 210, 200, 255), what);
}

void UiLayer::drawEditor(const Canvas& canvas) {
  engine::InputField* field = editing_.get();
  auto* rect = field->getComponent<engine::Rect>();
  if (!rect || !field->isActiveAndEnabled()) {
    endEdit();
    return;
  }
  PixelRect r = pixelRect(*rect, canvas);
  ImGui::SetNextWindowPos(r.min);
  ImGui::SetNextWindowSize({r.width(), r.height()});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {4, 4});
  ImGui::Begin("##inputfield", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoMove);
  ImFont* font = fontFor(std::clamp(r.height() * 0.5f, 12.0f, 28.0f * canvas.scale()));
  ImGui::PushFont(font);
  ImGui::SetNextItemWidth(-1);
  if (focusEditor_) {
    ImGui::SetKeyboardFocusHere();
    focusEditor_ = false;
  }
  char buf[256];
  std::snprintf(buf, sizeof buf, "%s", editBuffer_.c_str());
  // The field's limit counts characters; a character takes up to 4 bytes.
  size_t chars = field->characterLimit;
  size_t limit = chars > 0 ? std::min<size_t>(chars * 4 + 1, sizeof buf) : sizeof buf;
  auto keepChars = [](ImGuiInputTextCallbackData* d) {
    const size_t max = *static_cast<size_t*>(d->UserData);
    const char *p = d->Buf, *end = d->Buf + d->BufTextLen;
    for (size_t n = 0; n < max && p < end; ++n) utf8::unchecked::next(p);  // ImGui's text is valid UTF-8
    if (p < end) d->DeleteChars(static_cast<int>(p - d->Buf), static_cast<int>(end - p));
    return 0;
  };
  bool enter = ImGui::InputText(
      "##text", buf, limit, ImGuiInputTextFlags_EnterReturnsTrue | (chars > 0 ? ImGuiInputTextFlags_CallbackEdit : 0),
      chars > 0 ? +keepChars : nullptr, &chars);
  editBuffer_ = buf;
  bool lost = ImGui::IsItemDeactivated();
  ImGui::PopFont();
  ImGui::End();
  ImGui::PopStyleVar();
  if (enter || lost) endEdit();
}

void UiLayer::endEdit() {
  engine::InputField* field = editing_.get();
  editing_ = nullptr;
  if (!field) return;
  std::string text = editBuffer_;
  editBuffer_.clear();
  field->type(text);
  events_.push_back({UiEvent::Kind::Text, field->name(), text});
}

bool UiLayer::coversScreen(engine::Engine& e, const Canvas& canvas) const {
  for (auto& op : e.objects()) {
    const engine::GameObject& o = *op;
    if (o.isDestroyed() || !o.activeInHierarchy() || o.name == "BloodOnScreen") continue;
    const auto* rect = o.getComponent<engine::Rect>();
    const auto* img = o.getComponent<engine::Image>();
    if (!rect || !img || !img->isActiveAndEnabled() || img->fillAmount() < 1.0f || scrollViewOf(o)) continue;
    // What draw() paints opaquely: the built-in backdrop (its own colours, whatever
    // the tint), or a plain rectangle of a fully opaque colour. Pictures from files
    // may hold transparency and never count.
    const auto* button = o.getComponent<engine::Button>();
    const float dim = button && !button->interactable ? 0.55f : 1.0f;
    const bool plain = img->sprite.empty() || !sprites_;
    const bool opaque =
        plain ? ((rgba(img->color, dim) >> IM_COL32_A_SHIFT) & 0xFF) == 0xFF : img->sprite == "menu_background";
    if (!opaque) continue;
    const PixelRect r = scaledRect(o, *rect, canvas);
    // Every pixel centre inside (a letterboxed window shows the world at its sides).
    if (r.min.x <= 0.25f && r.min.y <= 0.25f && r.max.x >= canvas.pixelsWidth - 0.25f &&
        r.max.y >= canvas.pixelsHeight - 0.25f)
      return true;
  }
  return false;
}

bool UiLayer::overUi(engine::Engine& e, const Canvas& canvas, engine::Vec2 pixel) const {
  return app::pickAt(e, canvas.toCanvas(pixel)).overUi();
}

bool UiLayer::pointerDown(engine::Engine& e, const Canvas& canvas, engine::Vec2 pixel) {
  pointer_ = pixel;
  app::PointerTarget t = app::pickAt(e, canvas.toCanvas(pixel));
  if (t.top && !t.button && lockedLevelNumber(*t.top) > 0) {
    lockTapped_ = t.top;
    lockTappedAt_ = e.time().realTime;
  }
  // A press anywhere but on the field being edited ends that edit (focus loss).
  if (editing_.get() && t.inputField != editing_.get()) endEdit();
  if (t.button && t.button->interactable) pressed_ = t.button;
  if (t.slider && t.slider->getComponent<ToggleSwitch>()) {
    switch_ = t.slider;  // flips on release over it, as a button
  } else if (t.slider) {
    dragging_ = t.slider;
    pointerMove(canvas, pixel);
  }
  if (t.inputField && t.inputField->interactable && editing_.get() != t.inputField) {
    editing_ = t.inputField;
    editBuffer_ = t.inputField->text;
    focusEditor_ = true;
  }
  // A press inside a snapping list may become a drag of its panel.
  scroll_ = nullptr;
  scrolling_ = false;
  const engine::Vec2 at = canvas.toCanvas(pixel);
  for (auto& op : e.objects()) {
    if (op->isDestroyed() || !op->activeInHierarchy()) continue;
    auto* list = op->getComponent<ScrollReactSnap>();
    auto* view = op->getComponent<engine::Rect>();
    if (list && list->isActiveAndEnabled() && view && view->contains(at) && list->panel.get()) {
      scroll_ = list;
      scrollStart_ = pixel;
      panelStartX_ = list->panel->anchoredPosition.x;
    }
  }
  return t.overUi() || scroll_.get();
}

void UiLayer::pointerMove(const Canvas& canvas, engine::Vec2 pixel) {
  pointer_ = pixel;
  if (ScrollReactSnap* list = scroll_.get()) {
    const float dx = pixel.x - scrollStart_.x;
    if (!scrolling_ && std::fabs(dx) > kDragTravel) {
      scrolling_ = true;
      pressed_ = nullptr;  // a drag is not a press of the button it started on
      list->StartDrag();
    }
    if (scrolling_) {
      if (engine::Rect* panel = list->panel.get()) panel->anchoredPosition.x = panelStartX_ + dx / canvas.scale();
      return;
    }
  }
  engine::Slider* s = dragging_.get();
  if (!s) return;
  auto* rect = s->getComponent<engine::Rect>();
  if (!rect) return;
  PixelRect r = pixelRect(*rect, canvas);
  float t = r.width() > 0 ? std::clamp((pixel.x - r.min.x) / r.width(), 0.0f, 1.0f) : 0;
  s->setValue(s->minValue + (s->maxValue - s->minValue) * t);
}

void UiLayer::pointerUp(engine::Engine& e, const Canvas& canvas, engine::Vec2 pixel) {
  pointer_ = pixel;
  dragging_ = nullptr;
  if (ScrollReactSnap* list = scroll_.get(); list && scrolling_) list->EndingDrag();  // the list snaps from here
  scroll_ = nullptr;
  scrolling_ = false;
  if (engine::Slider* sw = switch_.get()) {
    switch_ = nullptr;
    if (app::pickAt(e, canvas.toCanvas(pixel)).slider == sw)
      if (auto* look = sw->getComponent<ToggleSwitch>()) ToggleSwitch::flip(*sw, *look);
  }
  engine::Button* b = pressed_.get();
  pressed_ = nullptr;
  if (!b) return;
  // A click is a press and a release over the same button, as on a touch screen.
  if (app::pickAt(e, canvas.toCanvas(pixel)).button != b) return;
  if (b->click()) events_.push_back({UiEvent::Kind::Click, b->name(), {}});
}

std::vector<UiEvent> UiLayer::takeEvents() {
  std::vector<UiEvent> out;
  out.swap(events_);
  return out;
}

}  // namespace frontend

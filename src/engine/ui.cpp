#include "engine/ui.hpp"

#include <utf8cpp/utf8.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "engine/engine.hpp"

namespace engine {

void UiEvent::raise(const InvokeArg& value) const {
  // Copies, because a callback may add or clear listeners on this same event; such changes count
  // from the next raise.
  auto bindings = bindings_;
  auto listeners = listeners_;
  for (auto& b : bindings)
    if (auto* t = b.target.get()) t->callOperation(b.operation, b.dynamic ? value : b.arg);
  for (auto& l : listeners) l(value);
}

namespace {

// One axis of a Rect placed in its parent: `room` is the parent's laid-out length,
// `laid` its length as laid out in the reference canvas.
struct AxisPlace {
  float offset, length;
};

// `anchor`: the place the Rect asks for, or NaN for one by its position.
AxisPlace placeAxis(float position, float length, float anchor, float laid, float room) {
  const float extra = room - laid;
  const bool asked = !std::isnan(anchor);
  if (length == laid && !asked) return {position, room};  // stretches with its parent
  float share = 0;
  if (asked) {
    share = anchor;
  } else if (laid > length) {
    share = std::clamp(position / (laid - length), -0.5f, 0.5f);
  }
  return {position + share * extra, length};
}

}  // namespace

Rect::Placed Rect::placed() const {
  const Rect* chain[32];
  int n = 0;
  for (const GameObject* o = &gameObject(); o && n < 32; o = o->parent())
    if (auto* r = o->getComponent<Rect>()) chain[n++] = r;
  // The canvas as shown holds the roots.
  Vec2 centre{0, 0}, room = engine().uiCanvas, laid = kUiReferenceCanvas;
  Placed p{{0, 0}, room, {0, 0}};
  for (int i = n - 1; i >= 0; --i) {
    const Rect& r = *chain[i];
    if (r.fillsCanvas) {
      const Vec2 whole = engine().uiCanvas;
      p = {{0, 0}, whole, {-centre.x, -centre.y}};
      centre = p.centre;
      room = whole;
      laid = r.size;
      continue;
    }
    const float byPosition = std::numeric_limits<float>::quiet_NaN();
    const AxisPlace x = placeAxis(r.anchoredPosition.x, r.size.x, r.anchor ? r.anchor->x : byPosition, laid.x, room.x);
    const AxisPlace y = placeAxis(r.anchoredPosition.y, r.size.y, r.anchor ? r.anchor->y : byPosition, laid.y, room.y);
    p = {{centre.x + x.offset, centre.y + y.offset}, {x.length, y.length}, {x.offset, y.offset}};
    centre = p.centre;
    room = p.size;
    laid = r.size;
  }
  return p;
}

bool Rect::contains(Vec2 p) const {
  const Placed at = placed();
  return std::fabs(p.x - at.centre.x) <= at.size.x * 0.5f && std::fabs(p.y - at.centre.y) <= at.size.y * 0.5f;
}

bool Button::click() {
  if (!interactable || !isActiveAndEnabled()) return false;
  onClick.raise();
  return true;
}

void Slider::setValue(float v) {
  float c = v < minValue ? minValue : (v > maxValue ? maxValue : v);
  // Compared after clamping: a slider already at its maximum of 1 raises nothing for setValue(5).
  if (c == value_) return;
  value_ = c;
  onValueChanged.raise(value_);
}

void Slider::setValueWithoutNotify(float v) { value_ = v < minValue ? minValue : (v > maxValue ? maxValue : v); }

void InputField::type(const std::string& t) {
  if (!interactable) return;
  // Typed text may come from anywhere (a script, a paste): keep it valid
  // UTF-8, and count the limit in characters, never cutting one in half.
  std::string valid;
  // Must come before the cut below, as unchecked::next does not validate what it steps over.
  utf8::replace_invalid(t.begin(), t.end(), std::back_inserter(valid));
  // A limit of 2 on "aéb" keeps "aé", which is three bytes.
  if (characterLimit > 0) {
    auto end = valid.begin();
    for (size_t n = 0; n < characterLimit && end != valid.end(); ++n) utf8::unchecked::next(end);
    valid.erase(end, valid.end());
  }
  text = std::move(valid);
  onValueChanged.raise(text);
  onEndEdit.raise(text);
}

// An object counts as its own descendant, so a button that is itself on top passes the coverage
// test.
static bool isDescendant(const GameObject* o, const GameObject* ancestor) {
  for (; o; o = o->parent())
    if (o == ancestor) return true;
  return false;
}

ClickResult clickAsPointer(Button& button) {
  if (!button.isActiveAndEnabled()) return {false, "button '" + button.name() + "' is not active"};
  if (!button.interactable) return {false, "button '" + button.name() + "' is not interactable"};
  auto* rect = button.getComponent<Rect>();
  if (rect) {
    Vec2 at = rect->screenCenter();
    // The topmost catcher: the last one in hierarchy (creation) order containing the point,
    // sought from the last object down (a bot retries a covered button every frame).
    const GameObject* top = nullptr;
    const auto& objects = button.engine().objects();
    for (auto it = objects.rbegin(); it != objects.rend() && !top; ++it) {
      const GameObject& o = **it;
      if (o.isDestroyed() || !o.activeInHierarchy()) continue;
      auto* r = o.getComponent<Rect>();
      if (!r) continue;
      bool catches = o.getComponent<Button>() != nullptr;
      if (auto* img = o.getComponent<Image>()) catches = catches || (img->raycastTarget && img->isActiveAndEnabled());
      if (auto* txt = o.getComponent<Text>()) catches = catches || (txt->raycastTarget && txt->isActiveAndEnabled());
      if (catches && r->contains(at)) top = &o;
    }
    if (top && !isDescendant(top, &button.gameObject()) && !isDescendant(&button.gameObject(), top))
      return {false, "button '" + button.name() + "' is covered by '" + top->name + "'"};
  }
  button.click();
  return {true, {}};
}

std::vector<Button*> buttonsNamed(Engine& engine, std::string_view name) {
  std::vector<Button*> out;
  for (auto& o : engine.objects())
    if (!o->isDestroyed() && o->name == name)
      if (auto* b = o->getComponent<Button>()) out.push_back(b);
  return out;
}

}  // namespace engine

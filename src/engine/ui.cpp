/*
 * Carries out value changes, notifications and presses for the widget models. A widget's method
 * checks or clamps its input and then raises an event, which reaches bindings first and listeners
 * after them. A pointer click is resolved from positions summed up the parent chain, and a covered
 * button is refused before its own click method runs.
 */
#include "engine/ui.hpp"

#include <utf8cpp/utf8.h>

#include <cmath>
#include <iterator>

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

Vec2 Rect::screenCenter() const {
  Vec2 c = anchoredPosition;
  // A Rect at (10, -5) under a parent at (100, 50) lands at (110, 45). Ancestors without a Rect
  // add nothing.
  for (GameObject* p = gameObject().parent(); p; p = p->parent())
    if (auto* r = p->getComponent<Rect>()) c = c + r->anchoredPosition;
  return c;
}

bool Rect::contains(Vec2 p) const {
  Vec2 c = screenCenter();
  return std::fabs(p.x - c.x) <= size.x * 0.5f && std::fabs(p.y - c.y) <= size.y * 0.5f;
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
  // A button without a Rect has no position to test and is pressed directly.
  if (rect) {
    Vec2 at = rect->screenCenter();
    // The topmost catcher: the last one in hierarchy (creation) order containing the point.
    const GameObject* top = nullptr;
    for (auto& o : button.engine().objects()) {
      if (o->isDestroyed() || !o->activeInHierarchy()) continue;
      auto* r = o->getComponent<Rect>();
      if (!r || !r->contains(at)) continue;
      bool catches = o->getComponent<Button>() != nullptr;
      if (auto* img = o->getComponent<Image>()) catches = catches || (img->raycastTarget && img->isActiveAndEnabled());
      if (auto* txt = o->getComponent<Text>()) catches = catches || (txt->raycastTarget && txt->isActiveAndEnabled());
      // No early exit: each later match replaces the earlier one, leaving the topmost.
      if (catches) top = o.get();
    }
    // Both directions are allowed: a label inside the button may catch the pointer, and so may a
    // panel that contains the button.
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

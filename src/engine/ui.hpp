#pragma once
// UI widget models: plain components the front end draws and the input
// layer (a pointer, the bot, a script) presses. They hold state only.
//
// Layout: every widget object may carry a Rect (anchored position and size in
// a 1280 × 720 reference canvas, relative to the parent Rect's centre). The
// canvas as shown (Engine::uiCanvas) is that canvas widened or heightened to
// the window's shape, never smaller; a Rect follows its parent's extra room:
//   - a side as long as the parent's laid-out side stretches with it (the
//     canvas roots, backdrops, shades, full-width headers and strips);
//   - otherwise it keeps its place within the parent's free room (left,
//     centre, right; bottom, centre, top): one at an edge stays at that edge,
//     one centred stays centred, one between moves in proportion, so
//     widgets apart never come to overlap. `anchor` overrides the place
//     (-0.5 left / bottom .. 0.5 right / top), e.g. to keep a label beside
//     the field it names; `fillsCanvas` lays a Rect over the whole canvas as
//     shown wherever its parent sits (its own position and size then do not
//     count).
// Headless runs keep the reference canvas: every Rect is then where its
// numbers say.
// Pointer coverage: a widget whose `raycastTarget` is set catches the
// pointer; of overlapping widgets the later one in hierarchy order is on top.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"

namespace engine {

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr bool operator==(const Color&) const = default;
};

// A listener list: persistent bindings (target + operation name + fixed
// argument, as a level designer sets them) and runtime callbacks.
class UiEvent {
 public:
  struct Binding {
    Ref<Component> target;
    std::string operation;
    InvokeArg arg;         // passed when `dynamic` is false
    bool dynamic = false;  // pass the event's own value (slider value, typed text)
  };
  void bind(Component* target, std::string operation, InvokeArg arg = {}) {
    bindings_.push_back({Ref<Component>(target), std::move(operation), std::move(arg), false});
  }
  void bindDynamic(Component* target, std::string operation) {
    bindings_.push_back({Ref<Component>(target), std::move(operation), {}, true});
  }
  void addListener(std::function<void(const InvokeArg&)> f) { listeners_.push_back(std::move(f)); }
  void removeAllListeners() { listeners_.clear(); }  // runtime ones; bindings stay, as in the editor
  void raise(const InvokeArg& value = {}) const;
  const std::vector<Binding>& bindings() const { return bindings_; }

 private:
  std::vector<Binding> bindings_;
  std::vector<std::function<void(const InvokeArg&)>> listeners_;
};

inline constexpr Vec2 kUiReferenceCanvas{1280, 720};  // the canvas widgets are laid out in

class Rect : public Behaviour<Rect> {
 public:
  Vec2 anchoredPosition;  // centre relative to the parent Rect's centre, canvas units, y up
  Vec2 size{100, 30};
  std::optional<Vec2> anchor;  // the place in the parent's free room per axis (-0.5..0.5); unset: by position
  bool fillsCanvas = false;    // lies over the whole canvas as shown, whatever its parent (a dialog's shade)
  // Where the Rect lies in the canvas as shown: its centre (origin: canvas centre),
  // its size, and its centre relative to its parent Rect's.
  struct Placed {
    Vec2 centre, size, offset;
  };
  Placed placed() const;
  Vec2 screenCenter() const { return placed().centre; }
  Vec2 screenSize() const { return placed().size; }
  bool contains(Vec2 canvasPoint) const;
};

class Text : public Behaviour<Text> {
 public:
  std::string text;
  Color color;
  float fontSize = 24;
  bool raycastTarget = false;
};

class Image : public Behaviour<Image> {
 public:
  Color color;
  std::string sprite;  // picture name (assets/ or generated)
  bool raycastTarget = true;
  float fillAmount() const { return fill_; }
  void setFillAmount(float f) { fill_ = f < 0 ? 0 : (f > 1 ? 1 : f); }  // clamped to 0..1
 private:
  float fill_ = 1;
};

class Button : public Behaviour<Button> {
 public:
  bool interactable = true;
  std::string label;
  UiEvent onClick;
  // Raises onClick when the button can be pressed (active, enabled, interactable).
  // Coverage by other widgets is the pointer's concern (see UiPointer).
  bool click();
};

class Slider : public Behaviour<Slider> {
 public:
  float minValue = 0, maxValue = 1;
  UiEvent onValueChanged;
  float value() const { return value_; }
  void setValue(float v);  // clamps; raises onValueChanged when it changes
  void setValueWithoutNotify(float v);

 private:
  float value_ = 0;
};

class InputField : public Behaviour<InputField> {
 public:
  std::string text;
  size_t characterLimit = 0;  // characters (code points) kept of a typed text; 0: none
  UiEvent onEndEdit;          // raised with the text when editing ends
  UiEvent onValueChanged;
  bool interactable = true;
  void type(const std::string& newText);  // sets the text (valid UTF-8, at most characterLimit characters) and ends the
                                          // edit, as a player would
};

class VideoPlayer : public Behaviour<VideoPlayer> {
 public:
  std::string clip;  // file name of the clip (assets/)
  bool loop = true;
  void play() { playing_ = true; }
  void stop() { playing_ = false; }
  bool isPlaying() const { return playing_; }

 private:
  bool playing_ = false;
};

// Clicking as a pointer would: finds the topmost pointer-catching widget at
// a button's centre and presses the button only when it is that widget (or
// inside it). Returns false with a reason when the click reaches no button.
struct ClickResult {
  bool clicked = false;
  std::string reason;
};
ClickResult clickAsPointer(Button& button);
std::vector<Button*> buttonsNamed(Engine& engine, std::string_view name);  // active ones, hierarchy order

}  // namespace engine

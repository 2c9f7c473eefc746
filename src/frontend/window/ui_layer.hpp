#pragma once
// The scene's UI drawn with Dear ImGui over the 3D view, generically from each widget's
// Rect, in hierarchy order (later on top); and the pointer on it.
//
//   draw(engine, canvas)          every frame between Window::beginUi and renderUi
//   pointerDown/Move/Up(...)      from the input feed; pointerDown returns false when the
//                                 pointer is over no UI (then it is the gun's: fire, look)
//   takeEvents()                  clicks and typed texts since the last call (for --record)
//
// Widgets: Image (its sprite, see sprites.hpp, tinted by its colour, else the colour; a
// fill amount below 1 as a left-to-right bar), Text (centred, wrapped), Button (pressed
// by a press and release over it; its label is drawn when it has no Text child; a "*"
// label is an empty star), Slider (dragged; with a ToggleSwitch drawn as a switch and
// flipped by a click), InputField (edited with ImGui's InputText;
// Enter or a click elsewhere ends the edit through InputField::type), VideoPlayer (its
// clip's frames while playing). Sizes follow the objects' scale (the pulsing play
// button). An Animator's "drag_*" bools move an animated hand the way to swipe.
// A press inside a ScrollReactSnap's view that moves further than a tap drags its panel
// (StartDrag ... EndingDrag) instead of pressing the button under it; its content is
// clipped to the view. A press on a level's lock shakes the lock and says it is locked.
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/ref.hpp"
#include "engine/ui.hpp"
#include "frontend/window/canvas.hpp"
#include "frontend/window/sprites.hpp"

struct ImFont;
class ScrollReactSnap;
class ToggleSwitch;

namespace frontend {

struct UiEvent {
  enum class Kind { Click, Text } kind = Kind::Click;
  std::string name;  // the button's or input field's object name
  std::string text;  // typed text
};

class UiLayer {
 public:
  // Fonts of one face at a few sizes, smallest first; each text uses the nearest.
  void setFonts(std::vector<ImFont*> fonts) { fonts_ = std::move(fonts); }
  void setSprites(SpriteBook* sprites) { sprites_ = sprites; }
  void draw(engine::Engine& engine, const Canvas& canvas);
  void setFocused(engine::Button* button) { focused_ = button; }  // the keyboard's focus, ringed
  bool pointerDown(engine::Engine& engine, const Canvas& canvas, engine::Vec2 pixel);
  void pointerMove(const Canvas& canvas, engine::Vec2 pixel);
  void pointerUp(engine::Engine& engine, const Canvas& canvas, engine::Vec2 pixel);
  bool editing() const { return editing_.get() != nullptr; }  // an InputField has the keyboard
  bool overUi(engine::Engine& engine, const Canvas& canvas, engine::Vec2 pixel) const;
  // An opaque widget that draw() would paint over every pixel of the window (a menu's
  // backdrop): nothing under the UI can show, so the 3D world need not be drawn.
  bool coversScreen(engine::Engine& engine, const Canvas& canvas) const;
  std::vector<UiEvent> takeEvents();

 private:
  // draw's steps for one widget (Paint: where it lies and how it is drawn there).
  struct Paint;
  void drawFace(const Paint& p);
  void drawButtonFrame(const Paint& p);
  void drawSwitch(const Paint& p, const engine::Slider& slider, const ToggleSwitch& sw);
  void drawSlider(const Paint& p, const engine::Slider& slider);
  void drawField(const Paint& p, const engine::InputField& field);
  void drawVideo(const Paint& p, engine::VideoPlayer& video);
  void drawLockedNotice(const Paint& p);
  void drawEditor(const Canvas& canvas);
  void endEdit();
  ImFont* fontFor(float pixels) const;
  std::vector<ImFont*> fonts_;
  SpriteBook* sprites_ = nullptr;
  engine::Ref<ScrollReactSnap> scroll_;  // the list a press landed in
  bool scrolling_ = false;               // ... and it moved past a tap: a drag
  engine::Vec2 scrollStart_;             // pointer pixel at the press
  float panelStartX_ = 0;                // the panel's anchored x at the press
  engine::Ref<engine::Button> pressed_;
  engine::Ref<engine::Slider> dragging_;
  engine::Ref<engine::Slider> switch_;  // a switch pressed, flipped on release
  engine::Ref<engine::InputField> editing_;
  std::string editBuffer_;
  bool focusEditor_ = false;
  engine::Vec2 pointer_{-1e6f, -1e6f};  // pixels, for hover highlights
  std::vector<UiEvent> events_;
  engine::Ref<engine::Button> focused_;
  engine::Ref<engine::GameObject> lockTapped_;  // a locked level pressed: shown as locked a moment
  double lockTappedAt_ = -1e9;                  // real seconds
};

}  // namespace frontend

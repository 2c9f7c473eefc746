#pragma once
// Which widget a pointer at a canvas point reaches, by the rule the engine's
// clickAsPointer uses: of the active pointer-catching widgets (a Button, Slider or
// InputField, or an Image / Text with raycastTarget) whose Rect contains the point, the
// last in hierarchy order is on top. The event then goes to the nearest handler at or
// above that widget (Button, Slider, InputField), as a UI event system bubbles it.
#include "engine/engine.hpp"
#include "engine/ui.hpp"

namespace app {

struct PointerTarget {
  engine::GameObject* top = nullptr;  // topmost catcher; null: the pointer is over the 3D view
  engine::Button* button = nullptr;   // at most one of these three is set
  engine::Slider* slider = nullptr;
  engine::InputField* inputField = nullptr;
  bool overUi() const { return top != nullptr; }
};

bool catchesPointer(const engine::GameObject& object);
PointerTarget pickAt(engine::Engine& engine, engine::Vec2 canvasPoint);

}  // namespace app

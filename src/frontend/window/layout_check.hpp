#pragma once
// The layout check: what one screen shows, as boxes in window pixels in drawing order,
// and the faults a player would see in it.
//
//   sceneLayout(engine, canvas)   the scene's UI widgets, as UiLayer draws them
//   AdOverlay / ReviewDialog / gui areas add their own boxes (layout(...) on each)
//   layoutProblems(items, measure)
//       - covered: a guarded item (an interactive widget, a text, a counter) with a later
//         covering item over it, neither inside the other, and no modal drawn between
//         (a modal shown on purpose hides what lies under it); an overlay laid exactly
//         on its widget (a lock on its level, a filled star on its star) is by design;
//         an invisible tap area clashes only with interactive widgets it lies on
//       - cut text: a text that does not fit its box at the size it is drawn (one that
//         shrinks to its width: too tall, or shrunk below kMinLegiblePixels)
//   placementProblems(reference, shown, canvas)
//       the same screen laid out at 1280 x 720 and in another window, item by item:
//       - strip: what covers the whole reference window leaves part of this one bare
//       - off centre: what is centred (on an axis) in the reference window is not here
// One line per fault, naming both items, so a failing test says what to move.
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "frontend/window/canvas.hpp"
#include "frontend/window/widget_rect.hpp"

namespace frontend {

struct LayoutItem {
  std::string name;
  PixelBox box;
  bool guarded = false;                        // nothing may cover it
  bool interactive = false;                    // ... nor catch the pointer over it (a button, slider, field)
  bool covers = false;                         // drawn over what came before
  bool catches = false;                        // catches the pointer there (drawn or not: a card's tap area)
  bool modal = false;                          // shown on purpose above everything drawn before it
  const engine::GameObject* object = nullptr;  // scene widgets: parents and children never clash
  std::string text;                            // a text that must fit `box` at textPixels
  float textPixels = 0;
  bool wraps = true;     // the text wraps at the box's width (else one line per line break)
  bool shrinks = false;  // one line drawn smaller until it fits the width (a typed name)
};

inline constexpr float kMinLegiblePixels = 9.0f;  // a shrunk text smaller than this is lost

// Width and height of `text` at `pixels`, wrapped at `wrapWidth` (0: no wrapping).
using TextMeasure = std::function<engine::Vec2(const std::string& text, float pixels, float wrapWidth)>;

std::vector<LayoutItem> sceneLayout(engine::Engine& engine, const Canvas& canvas);
std::vector<std::string> layoutProblems(const std::vector<LayoutItem>& items, const TextMeasure& measure);
std::vector<std::string> placementProblems(const std::vector<LayoutItem>& reference,
                                           const std::vector<LayoutItem>& shown, const Canvas& canvas);

}  // namespace frontend

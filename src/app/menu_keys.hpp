#pragma once
// The keys (and gamepad buttons) players expect on the scene's screens, decided from
// scene state alone so that the rules are testable headless:
//
//   backStep(engine)        what Escape / B does when no ad or store dialog is up: with a
//                           dialog of the scene on top (sceneDialogs), its close button, or
//                           the key is held until it has one; else the screen's close /
//                           resume / back button (one a pointer could press), else pause a
//                           level in play, else nothing (the key then goes to the game:
//                           the main menu quits on it)
//   scrollLevelList(e, n)   moves the snapping level list n buttons on (n < 0: back),
//                           clamped to its ends; false when no list is shown
//   MenuFocus               Tab / arrows move a focus over the pressable buttons in
//                           reading order; Enter / Space / A press the focused one
//   lockedLevelAt(e, p)     the level number of a lock under a canvas point (0: none)
//   waitingStepButton(e)    the tutorial's on-screen button that waits for a press
//                           ("Next", "Shoot"), if one is shown: the mouse is let go while
//                           it waits and Enter / Space press it
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/ref.hpp"
#include "engine/ui.hpp"

namespace app {

struct BackStep {
  enum class Kind { None, Click, Pause, Held } kind = Kind::None;  // Held: a dialog keeps the key
  engine::Button* button = nullptr;                                // Click
};

BackStep backStep(engine::Engine& engine);
// The scene's dialogs in drawing order (the last on top): active objects of the scene's
// UI that stand over their screen, a full-canvas widget that catches the pointer (a
// backdrop, the loading screens, a house ad, the after-level dialog; not a panel's own
// shade) or an enabled ModalPanel marked `dialog` (the rating dialog, the pause panel).
std::vector<engine::GameObject*> sceneDialogs(engine::Engine& engine);
bool scrollLevelList(engine::Engine& engine, int buttons);
int lockedLevelAt(engine::Engine& engine, engine::Vec2 canvasPoint);
engine::Button* waitingStepButton(engine::Engine& engine);

// The buttons a player could press now: active, interactable, labelled and on top at
// their centre (not under another widget), in reading order (top to bottom, then left
// to right).
std::vector<engine::Button*> pressableButtons(engine::Engine& engine);

class MenuFocus {
 public:
  void move(engine::Engine& engine, int by);        // +1 next, -1 previous (wraps)
  bool press(engine::Engine& engine);               // clicks the focused button; false: none
  engine::Button* focused(engine::Engine& engine);  // null when it went away or is not pressable
  void clear() { focused_ = nullptr; }

 private:
  engine::Ref<engine::Button> focused_;
};

}  // namespace app

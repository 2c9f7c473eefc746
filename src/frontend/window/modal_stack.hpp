#pragma once
// The window's modals as one stack, in drawing order (the last is on top):
//
//   scene dialogs   active objects of the scene's UI that stand over their screen: a
//                   full-canvas widget that catches the pointer (a backdrop, the loading
//                   screens, a house ad, the after-level dialog) or an enabled ModalPanel
//                   marked `dialog` (the rating dialog, the pause panel), in creation order
//   network ad      the simulated network's full-screen ad (ad_overlay), over the UI
//   store dialog    the review dialog (review_dialog), over everything
//
// One rule for all of them: only the modal on top takes input. A press or release
// outside it reaches nothing (no widget beneath, no shot, no mouse capture); the back
// key closes it (its close button once it can be pressed, else the key is kept); the
// others wait their turn. The back key's rule lives below the window (app/back_key:
// the network's ads, the scene's dialogs, then the screen's back step); back() here
// is its hook for the store's dialog, which only the window has. With no modal up the
// level may be in play.
#include <string>

#include "app/menu_keys.hpp"
#include "engine/engine.hpp"
#include "frontend/window/ad_overlay.hpp"
#include "frontend/window/canvas.hpp"
#include "frontend/window/review_dialog.hpp"

namespace frontend {

struct ModalTop {
  enum class Kind { None, Scene, Ad, Review } kind = Kind::None;
  engine::GameObject* object = nullptr;  // Scene: the dialog's root object
  std::string name() const;              // for messages and tests
};

using app::sceneDialogs;  // the scene's dialogs in drawing order (app/menu_keys)

class ModalStack {
 public:
  ModalStack(AdOverlay& ads, ReviewDialog& review) : ads_(ads), review_(review) {}
  ModalTop top(engine::Engine& engine) const;
  // A press (down) or release over the window: true when a modal took it, so that
  // the scene's UI and the gun do not see it.
  bool pointer(engine::Engine& engine, const Canvas& canvas, engine::Vec2 pixel, bool down);
  // The back key over the store's dialog: true when it was up (it closed).
  bool back(engine::Engine& engine);
  // Whether the level takes the player's look and shots: a player is shown, time
  // runs, the level has not ended and no modal is up.
  bool inPlay(engine::Engine& engine, bool playerFound) const;

 private:
  AdOverlay& ads_;
  ReviewDialog& review_;
};

}  // namespace frontend

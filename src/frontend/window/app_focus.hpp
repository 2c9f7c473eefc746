#pragma once
// Leaving the app means leaving it. On a desktop the app goes to the background when
// its window is minimised or hidden (unmapped: another workspace, a hidden window), and
// comes back when it is restored or shown again: each change is told once to the run's
// ad network (notifyAppState), which is where an app-open ad comes from on a return.
//
// Focus is not that. Another window taking the focus (alt-tab, a dialog, a click on
// another window) pauses a level in play and is no app switch; getting the focus back
// does nothing, and neither does the window manager's first focus of a new window.
//
//   handle(event)   one SDL window event; returns what it means for the game
union SDL_Event;

namespace frontend {

class AppFocus {
 public:
  enum class Change {
    None,
    FocusLost,   // pause a level in play; the app stays in the foreground
    Background,  // minimised or hidden: told to the ad network (pause a level in play too)
    Foreground,  // restored or shown after Background: told to the ad network
  };
  Change handle(const SDL_Event& event);
  bool background() const { return background_; }

 private:
  bool set(bool background);  // true when the state changed (and was told)
  bool background_ = false;
};

}  // namespace frontend

#include "frontend/window/app_focus.hpp"

#include <SDL.h>

#include "platform/adnet/network.hpp"
#include "platform/services.hpp"

namespace frontend {

bool AppFocus::set(bool background) {
  if (background == background_) return false;
  background_ = background;
  if (auto& net = platform::services().adNetwork)
    net->notifyAppState(background ? platform::ads::AppState::Background : platform::ads::AppState::Foreground);
  return true;
}

AppFocus::Change AppFocus::handle(const SDL_Event& ev) {
  if (ev.type != SDL_WINDOWEVENT) return Change::None;
  switch (ev.window.event) {
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      return set(true) ? Change::Background : Change::None;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
      return set(false) ? Change::Foreground : Change::None;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      // Only a window on screen takes the focus: a manager that restores without
      // saying so has brought the app back. Otherwise focus is no return.
      return background_ && set(false) ? Change::Foreground : Change::None;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      return background_ ? Change::None : Change::FocusLost;
    default:
      return Change::None;
  }
}

}  // namespace frontend

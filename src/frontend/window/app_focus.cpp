/*
 * Turns SDL window events into background and foreground notices for the ad network; minimising
 * can raise several events, and set() passes on only the first.
 */
#include "frontend/window/app_focus.hpp"

#include <SDL.h>

#include "platform/adnet/network.hpp"
#include "platform/services.hpp"

namespace frontend {

void AppFocus::set(bool background) {
    if (background == background_) return;
    background_ = background;
    // The state is stored even without an ad network, so one added later hears only the next
    // change.
    if (auto& net = platform::services().adNetwork)
        net->notifyAppState(background ? platform::ads::AppState::Background : platform::ads::AppState::Foreground);
}

void AppFocus::handle(const SDL_Event& ev) {
    if (ev.type != SDL_WINDOWEVENT) return;
    switch (ev.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST: case SDL_WINDOWEVENT_MINIMIZED: case SDL_WINDOWEVENT_HIDDEN: set(true); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: case SDL_WINDOWEVENT_RESTORED: case SDL_WINDOWEVENT_SHOWN: set(false); break;
        default: break;
    }
}

}  // namespace frontend

#pragma once
// The window leaving and regaining the player's attention is the app going to the
// background and coming back: focus lost or minimised -> Background; focus gained or
// restored -> Foreground, told once per change to the run's ad network
// (notifyAppState), which is where an app-open ad comes from.
union SDL_Event;

namespace frontend {

class AppFocus {
public:
    void handle(const SDL_Event& event);
    bool background() const { return background_; }

private:
    void set(bool background);
    bool background_ = false;
};

}  // namespace frontend

#pragma once
// SDL events -> the engine's input layer (and the UI pointer).
//
//   mouse      over a UI widget: the UI's (press, drag, release). Over the 3D view while
//              a player is in play: the first click captures the mouse (relative mode);
//              captured, motion looks (input().addLook, degrees), left is "Fire", right
//              "Zoom", the wheel scrolls. Escape, losing focus, a paused game (time scale
//              0) or a scene without a player releases the capture; Tab toggles it.
//   touch      a finger on a widget is the UI pointer; elsewhere a drag looks and a short
//              tap fires.
//   keys       Escape, LeftShift, letters (Q, F, ...) by name; P also taps "Pause".
//              None while an InputField is being edited (ImGui has the keyboard).
// Every fed action is also kept as a script line's action for --record, at the frame
// that will see it (the engine's next frame).
#include <cstdint>
#include <functional>
#include <vector>

#include "app/input_script.hpp"
#include "engine/engine.hpp"
#include "frontend/window/canvas.hpp"
#include "frontend/window/ui_layer.hpp"

union SDL_Event;
struct SDL_Window;

namespace frontend {

struct InputContext {
    engine::Engine* engine = nullptr;
    UiLayer* ui = nullptr;
    Canvas canvas;
    SDL_Window* window = nullptr;
    bool playerInPlay = false;   // a player camera is shown and time runs
    engine::Vec2 look;           // the player's look angles (horizontal, vertical), for recorded look lines
    // Ads and dialogs over the UI: true when they took the press (down) or release.
    std::function<bool(engine::Vec2 pixel, bool down)> overlayPointer;
};

class InputFeed {
public:
    void handle(const SDL_Event& event, const InputContext& context);
    void endFrame(const InputContext& context);   // releases the capture when play stops
    bool captured() const { return captured_; }
    std::vector<app::ScriptAction> takeRecorded();

private:
    void setCaptured(SDL_Window* window, bool on);
    void lookBy(const InputContext& c, float dxPixels, float dyPixels);
    void record(const InputContext& c, app::ScriptAction::Kind kind, std::string name = {});
    bool captured_ = false;
    bool fingerOnUi_ = false;
    bool fingerOnOverlay_ = false;
    long long fingerId_ = -1;
    float fingerTravel_ = 0;
    bool lookMoved_ = false;    // look motion fed since the last recorded look
    uint64_t lookFrame_ = 0;    // the frame whose look is still to be recorded (0: none)
    std::vector<app::ScriptAction> recorded_;
};

// The input layer's name for an SDL key; empty when the game has no use for it.
const char* keyName(int sdlKeycode);

}  // namespace frontend

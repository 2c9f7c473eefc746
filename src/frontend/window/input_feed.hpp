#pragma once
// SDL events -> the engine's input layer (and the UI pointer).
//
//   mouse      over a UI widget: the UI's (press, drag, release). Over the 3D view while
//              a player is in play: the first click captures the mouse (relative mode);
//              captured, motion looks (input().addLook, degrees), the buttons do what
//              the key bindings put on them (left "Fire", right "Zoom" by default), the
//              wheel scrolls. Escape, losing focus, a paused game (time scale 0) or a
//              scene without a player releases the capture; Tab toggles it.
//   touch      a finger on a widget is the UI pointer; elsewhere a drag looks and a short
//              tap fires.
//   keys       Escape is the back key and the pause key (P by default) pauses, by the
//              rules every input shares (app/back_key): Escape closes the ad or dialog
//              on top, presses the screen's close / resume / back button, pauses a level
//              in play, and only else reaches the game as "Escape" (the main menu quits
//              on it); the pause key pauses, or resumes from the pause panel. Both are
//              recorded as the keys they are. In play, Enter and Space press the
//              tutorial's waiting button (the mouse is let go while one waits). F11 and
//              Alt+Enter toggle full screen. Outside play Tab / Shift+Tab and the arrows
//              move the menu focus, Enter and Space press the focused button; on the
//              level list the arrows, Page Up / Down and the wheel scroll it. The
//              rebindable actions (fire, zoom, hold breath, switch gun, camera, pause;
//              menus/KeyBindings) come from the keys they are on, under the game's names
//              ("Fire", "Zoom", "LeftShift", "Q", "F"); other letters go by name. While
//              the settings' keys page listens, the next key or button goes to it.
//              None while an InputField is being edited (ImGui has the keyboard).
//   look       mouse motion times "MouseSensitivity" ("ZoomSensitivity" while zoomed)
//              percent, up/down flipped with "InvertY"; with "HoldToZoom" the right
//              button zooms while held (the kit toggles on each Zoom press, so the
//              release presses again).
// Every fed action is also kept as a script line's action for --record, at the frame
// that will see it (the engine's next frame).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/back_key.hpp"
#include "app/input_script.hpp"
#include "app/menu_keys.hpp"
#include "engine/engine.hpp"
#include "frontend/window/canvas.hpp"
#include "frontend/window/ui_layer.hpp"
#include "menus/KeyBindings.hpp"

union SDL_Event;
struct SDL_Window;

namespace frontend {

struct InputContext {
  engine::Engine* engine = nullptr;
  UiLayer* ui = nullptr;
  Canvas canvas;
  SDL_Window* window = nullptr;
  bool playerInPlay = false;  // a player camera is shown and time runs
  engine::Vec2 look;          // the player's look angles (horizontal, vertical), for recorded look lines
  // Ads and dialogs over the UI: true when they took the press (down) or release.
  std::function<bool(engine::Vec2 pixel, bool down)> overlayPointer;
  // What lies over the scene for the back key: the store's dialog, the network's ads.
  app::BackOverlays overlays;
  std::function<void()> toggleFullscreen;
  bool zoomed = false;  // the scope is up (zoomed look speed)
};

class InputFeed {
 public:
  void handle(const SDL_Event& event, const InputContext& context);
  void endFrame(const InputContext& context);  // releases the capture when play stops
  bool captured() const { return captured_; }
  app::MenuFocus& focus() { return focus_; }
  // The back key (Escape, a gamepad's B) and the pause key (P, a gamepad's Start), by
  // the shared rules; each is recorded as the key, so a replay runs the same rule.
  app::BackResult back(const InputContext& context);
  bool pause(const InputContext& context);
  // A rebindable action's key or button went down / up (KeyBindings).
  void actionDown(const InputContext& context, BoundAction action);
  void actionUp(const InputContext& context, BoundAction action);
  // The window lost the player's attention: a level in play pauses, as the back key
  // would pause it (nothing else on screen is pressed). True when it paused.
  bool pauseLevelInPlay(const InputContext& context);
  // Hold-to-zoom: a Zoom press once the frame that sees the zoom button's release has run.
  void zoomOutNextFrame(const InputContext& context);
  std::vector<app::ScriptAction> takeRecorded();

 private:
  void setCaptured(SDL_Window* window, bool on);
  void lookBy(const InputContext& c, float dxPixels, float dyPixels);
  void record(const InputContext& c, app::ScriptAction::Kind kind, std::string name = {});
  void offerKey(const InputContext& c, KeyBindings& bindings, const std::string& key);
  // handle's steps, one per kind of event.
  void noteDevice(const SDL_Event& ev, const InputContext& c);
  void mouseDown(const SDL_Event& ev, const InputContext& c);
  void mouseUp(const SDL_Event& ev, const InputContext& c);
  void mouseMotion(const SDL_Event& ev, const InputContext& c);
  void fingerDown(const SDL_Event& ev, const InputContext& c);
  void fingerMotion(const SDL_Event& ev, const InputContext& c);
  void fingerUp(const SDL_Event& ev, const InputContext& c);
  void keyDown(const SDL_Event& ev, const InputContext& c);
  bool menuKey(int sdlKeycode, bool pressKey, const InputContext& c);
  void keyUp(const SDL_Event& ev, const InputContext& c);
  bool captured_ = false;
  bool zoomHeld_ = false;      // hold-to-zoom: the right button went down zooming
  uint64_t zoomOutAfter_ = 0;  // hold-to-zoom: press Zoom once this frame has run (0: none)
  app::MenuFocus focus_;
  bool fingerOnUi_ = false;
  bool fingerOnOverlay_ = false;
  long long fingerId_ = -1;
  float fingerTravel_ = 0;
  bool lookMoved_ = false;  // look motion fed since the last recorded look
  uint64_t lookFrame_ = 0;  // the frame whose look is still to be recorded (0: none)
  std::vector<app::ScriptAction> recorded_;
};

// The input layer's name for an SDL key; empty when the game has no use for it.
const char* keyName(int sdlKeycode);
// A mouse button's key name for the bindings ("Mouse Left").
std::string mouseButtonName(int sdlButton);
// True for the game's names of the rebindable actions ("Q", "F", "LeftShift", "P"):
// those come only from the keys the actions are on.
bool actionNamed(std::string_view inputName);

}  // namespace frontend

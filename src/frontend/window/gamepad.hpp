#pragma once
// A gamepad through SDL's game-controller API, on the same input layer as the mouse:
//
//   right stick     looks (degrees per second at full tilt, times "PadSensitivity";
//                   up/down flipped with "InvertY")
//   left trigger    zooms (as the right mouse button: a pull presses "Zoom"; with
//                   "HoldToZoom" letting go zooms out again)
//   right trigger   fires ("Fire" held while pulled)
//   A               presses the focused button, else the tutorial's waiting one; with no
//                   focus yet it focuses the first button
//   B               the back key (as Escape)
//   Start           pauses a level in play, resumes from the pause panel
//   left bumper     holds the breath while held ("LeftShift")
//   Y / X           switch guns ("Q") / change the camera preset ("F"), in play
//   d-pad           moves the menu focus, scrolls the level list; in play up and down
//                   scale the zoom (as the wheel)
// Hot-plug: a controller added (SDL_CONTROLLERDEVICEADDED) is opened, one removed is
// closed and what it held (fire, zoom, stick) is let go.
#include <cstdint>
#include <map>

#include "frontend/window/input_feed.hpp"

union SDL_Event;
struct _SDL_GameController;  // NOLINT(bugprone-reserved-identifier): SDL's own name for its opaque type

namespace frontend {

inline constexpr float kStickDegreesPerSecond = 150.0f;  // full tilt, at 100 % look speed
inline constexpr float kStickDeadZone = 0.18f;           // of full tilt
inline constexpr float kTriggerPull = 0.5f;              // of a full pull

class Gamepad {
 public:
  ~Gamepad();
  // Starts SDL's game-controller subsystem and opens the controllers already plugged in;
  // later ones arrive as SDL_CONTROLLERDEVICEADDED. The window calls it once its first
  // frame is shown: the subsystem maps libudev and scans the devices, which the first
  // frame does not need. False when SDL has no controller support (the window then plays
  // with mouse and keys); later calls give the first call's answer.
  bool start();
  void openAttached();  // the controllers present now (start() does it)
  void handle(const SDL_Event& event, const InputContext& context, InputFeed& feed);
  void update(const InputContext& context, double seconds);  // the stick's look over a frame
  int connected() const { return static_cast<int>(pads_.size()); }

 private:
  void open(int deviceIndex);
  void close(int32_t instanceId, const InputContext& context);
  void axisMotion(int sdlAxis, float value, const InputContext& context, InputFeed& feed);  // value -1..1
  void buttonDown(int sdlButton, const InputContext& context, InputFeed& feed);
  std::map<int32_t, _SDL_GameController*> pads_;  // by joystick instance id
  int started_ = 0;                               // 0: not yet; 1: running; -1: unavailable
  float stickX_ = 0, stickY_ = 0;                 // -1..1 after the dead zone
  bool fireHeld_ = false, zoomPulled_ = false, zoomedByPull_ = false, breathHeld_ = false;
};

}  // namespace frontend

/*
 * Turns SDL controller events into presses, releases, taps, scrolling and look on the engine's
 * input layer, and into menu actions through InputFeed. handle() routes an event by its type:
 * buttons and triggers act at once, while a stick's tilt is only stored until update() turns it
 * into look over the frame. The held flags remember what was pressed from here, so a release goes
 * out only for a press that was made here. They and the stored tilt are shared by all open
 * controllers, not kept per controller.
 */
#include "frontend/window/gamepad.hpp"

#include <SDL.h>

#include <cmath>

#include "app/menu_keys.hpp"
#include "engine/prefs.hpp"
#include "menus/DesktopSettings.hpp"
#include "shared/PrefsKeys.hpp"

namespace frontend {

namespace {

// Sticks and triggers both pass through here. A raw 16384 is about 0.5, which becomes (0.5 - 0.18)
// / 0.82 = 0.39.
float axis(int16_t raw) {
  const float v = static_cast<float>(raw) / 32767.0f;
  if (std::fabs(v) < kStickDeadZone) return 0;
  // Rescaled past the dead zone, so small tilts start from zero.
  const float sign = v < 0 ? -1.0f : 1.0f;
  // The cap matters at the negative end: -32768 / 32767 lies slightly beyond -1.
  return sign * std::fmin(1.0f, (std::fabs(v) - kStickDeadZone) / (1.0f - kStickDeadZone));
}

}  // namespace

Gamepad::~Gamepad() {
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
}

bool Gamepad::start() {
  if (started_ == 0) {
    // A failure is stored as -1, so later calls don't try the subsystem again.
    started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0 ? 1 : -1;
    if (started_ > 0) openAttached();
  }
  return started_ > 0;
}

void Gamepad::openAttached() {
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_IsGameController(i)) open(i);
}

void Gamepad::open(int index) {
  SDL_GameController* pad = SDL_GameControllerOpen(index);
  if (!pad) return;
  // The map is keyed by instance id because device indices shift as controllers come and go, and a
  // removal event carries the instance id.
  const int32_t id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
  if (pads_.count(id)) {
    // SDL counts opens of the same controller, so this undoes only the second one; the handle in
    // pads_ stays open.
    SDL_GameControllerClose(pad);  // already open (an add event for a pad opened at start)
    return;
  }
  pads_[id] = pad;
}

void Gamepad::close(int32_t id, const InputContext& c) {
  auto it = pads_.find(id);
  if (it == pads_.end()) return;
  SDL_GameControllerClose(it->second);
  pads_.erase(it);
  // What the pad held is let go.
  if (fireHeld_) c.engine->input().release("Fire");
  if (zoomPulled_) c.engine->input().release("Zoom");
  if (breathHeld_) c.engine->input().release("LeftShift");
  fireHeld_ = zoomPulled_ = zoomedByPull_ = breathHeld_ = false;
  stickX_ = stickY_ = 0;
}

void Gamepad::handle(const SDL_Event& ev, const InputContext& c, InputFeed& feed) {
  engine::Input& in = c.engine->input();
  // A stick or trigger must pass half of its rescaled range to make the gamepad the current
  // device, so slight drift doesn't take over from mouse and keys.
  if (ev.type == SDL_CONTROLLERBUTTONDOWN ||
      (ev.type == SDL_CONTROLLERAXISMOTION && std::fabs(axis(ev.caxis.value)) > 0.5f))
    in.setDevice(engine::Input::Device::Gamepad);
  switch (ev.type) {
    case SDL_CONTROLLERDEVICEADDED:
      // In an added event "which" is a device index; in a removed event it is an instance id.
      open(ev.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      close(ev.cdevice.which, c);
      break;
    case SDL_CONTROLLERAXISMOTION:
      axisMotion(ev.caxis.axis, axis(ev.caxis.value), c, feed);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
      buttonDown(ev.cbutton.button, c, feed);
      break;
    case SDL_CONTROLLERBUTTONUP:
      // Doesn't ask for playerInPlay: a bumper let go after play has stopped must still release
      // its key.
      if (ev.cbutton.button == SDL_CONTROLLER_BUTTON_LEFTSHOULDER && breathHeld_) {
        in.release("LeftShift");
        breathHeld_ = false;
      }
      break;
    default:
      break;
  }
}

// The right stick looks (in update); the triggers fire and zoom while pulled past kTriggerPull.
void Gamepad::axisMotion(int which, float v, const InputContext& c, InputFeed& feed) {
  engine::Input& in = c.engine->input();
  switch (which) {
    case SDL_CONTROLLER_AXIS_RIGHTX:
      stickX_ = v;
      break;
    case SDL_CONTROLLER_AXIS_RIGHTY:
      stickY_ = v;
      break;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: {
      // The value is already rescaled past the dead zone, so 0.5 is reached at 0.18 + 0.5 * 0.82 =
      // 0.59 of the raw travel.
      const bool pulled = v >= kTriggerPull;
      // A pull sends many motion events; the flag lets only the first past the threshold press.
      // Starting needs a player in play, letting go doesn't.
      if (pulled && !fireHeld_ && c.playerInPlay) {
        in.press("Fire");
        fireHeld_ = true;
      } else if (!pulled && fireHeld_) {
        in.release("Fire");
        fireHeld_ = false;
      }
      break;
    }
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: {
      const bool pulled = v >= kTriggerPull;
      if (pulled && !zoomPulled_ && c.playerInPlay) {
        in.press("Zoom");
        zoomPulled_ = true;
        // Remembers whether the view was unzoomed when the pull began. A pull begun while zoomed
        // leaves this false, so letting go asks for no zoom out.
        zoomedByPull_ = !c.zoomed;
      } else if (!pulled && zoomPulled_) {
        in.release("Zoom");
        zoomPulled_ = false;
        const bool hold =
            c.engine->prefs().getInt(prefs_keys::HoldToZoom, prefs_keys::kHoldToZoomDefault) != 0;
        // The zoom may have ended during the pull, so the current state is checked too.
        if (hold && zoomedByPull_ && c.zoomed) feed.zoomOutNextFrame(c);
        zoomedByPull_ = false;
      }
      break;
    }
    default:
      break;
  }
}

// A presses (the focused button, else the tutorial's waiting one), B is back, Start
// pauses; in play the bumper holds the breath, Y and X switch the gun and the camera,
// the d-pad's up and down scale the zoom; elsewhere the d-pad moves along the level
// list or the focus.
void Gamepad::buttonDown(int button, const InputContext& c, InputFeed& feed) {
  engine::Engine& e = *c.engine;
  engine::Input& in = e.input();
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      if (feed.focus().press(e)) break;
      if (engine::Button* next = app::waitingStepButton(e)) {
        engine::clickAsPointer(*next);
        break;
      }
      // Reached only when nothing was focused and no tutorial step waits.
      if (!c.playerInPlay) feed.focus().move(e, 1);
      break;
    case SDL_CONTROLLER_BUTTON_B:
      feed.back(c);
      break;
    case SDL_CONTROLLER_BUTTON_START:
      feed.pause(c);
      break;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      if (c.playerInPlay && !breathHeld_) {
        in.press("LeftShift");
        breathHeld_ = true;
      }
      break;
    case SDL_CONTROLLER_BUTTON_Y:
      if (c.playerInPlay) in.tap("Q");
      break;
    case SDL_CONTROLLER_BUTTON_X:
      if (c.playerInPlay) in.tap("F");
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      if (c.playerInPlay) {
        in.addScroll(button == SDL_CONTROLLER_BUTTON_DPAD_UP ? 1.0f : -1.0f);
        break;
      }
      [[fallthrough]];
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: {
      const bool back = button == SDL_CONTROLLER_BUTTON_DPAD_LEFT || button == SDL_CONTROLLER_BUTTON_DPAD_UP;
      // The level list gets the move first; the focus moves only when the list didn't take it.
      if (!app::scrollLevelList(e, back ? -1 : 1)) feed.focus().move(e, back ? -1 : 1);
      break;
    }
    default:
      break;
  }
}

void Gamepad::update(const InputContext& c, double seconds) {
  // A stick held still sends no events, so the stored tilt is applied again each frame.
  if (!c.playerInPlay || (stickX_ == 0 && stickY_ == 0)) return;
  engine::Prefs& prefs = c.engine->prefs();
  // Scaling by the frame's seconds keeps the turn rate independent of frame rate: full tilt at
  // sensitivity 100 over 1/60 s gives 150 / 60 = 2.5 degrees.
  const float k =
      kStickDegreesPerSecond * static_cast<float>(seconds) * static_cast<float>(padSensitivity(prefs)) / 100.0f;
  const float up = prefs.getInt(prefs_keys::InvertY, prefs_keys::kInvertYDefault) != 0 ? 1.0f : -1.0f;
  // The stick's y grows downward, as the screen's.
  c.engine->input().addLook({stickX_ * k, up * stickY_ * k});
}

}  // namespace frontend

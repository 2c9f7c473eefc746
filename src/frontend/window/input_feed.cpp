#include "frontend/window/input_feed.hpp"

#include <SDL.h>

#include <cmath>

#include "engine/prefs.hpp"
#include "menus/DesktopSettings.hpp"
#include "menus/KeyBindings.hpp"
#include "shared/PrefsKeys.hpp"

namespace frontend {

namespace {
constexpr float kDegreesPerPixel = 0.12f;  // look degrees per pixel of mouse or finger motion
constexpr float kTapTravel = 12.0f;        // pixels a finger may move and still tap
}  // namespace

std::string mouseButtonName(int button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return "Mouse Left";
    case SDL_BUTTON_RIGHT:
      return "Mouse Right";
    case SDL_BUTTON_MIDDLE:
      return "Mouse Middle";
    case SDL_BUTTON_X1:
      return "Mouse X1";
    case SDL_BUTTON_X2:
      return "Mouse X2";
    default:
      return "Mouse " + std::to_string(button);
  }
}

bool actionNamed(std::string_view inputName) {
  for (const auto& info : kBoundActions)
    if (!info.inputName.empty() && info.inputName == inputName) return true;
  return inputName == "P";  // the pause key's own name
}

const char* keyName(int key) {
  switch (key) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      return "Escape";
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return "LeftShift";
    case SDLK_SPACE:
      return "Space";
    case SDLK_RETURN:
      return "Return";
    default:
      break;
  }
  static const char* letters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                  "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
  if (key >= SDLK_a && key <= SDLK_z) return letters[key - SDLK_a];
  return "";
}

void InputFeed::setCaptured(SDL_Window* window, bool on) {
  if (captured_ == on) return;
  captured_ = on;
  SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
  if (!on && window) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_WarpMouseInWindow(window, w / 2, h / 2);  // the pointer comes back where the crosshair was
  }
}

void InputFeed::record(const InputContext& c, app::ScriptAction::Kind kind, std::string name) {
  app::ScriptAction a;
  a.frame = c.engine->frame() + 1;
  a.kind = kind;
  a.name = std::move(name);
  recorded_.push_back(std::move(a));
}

void InputFeed::lookBy(const InputContext& c, float dx, float dy) {
  // The kit scales look deltas by the scope's zoom itself; screen y grows downward.
  engine::Prefs& prefs = c.engine->prefs();
  const float k = kDegreesPerPixel * static_cast<float>(desktopSensitivity(prefs, c.zoomed)) / 100.0f;
  const float up = prefs.getInt(prefs_keys::InvertY, prefs_keys::kInvertYDefault) != 0 ? 1.0f : -1.0f;
  c.engine->input().addLook({dx * k, up * dy * k});
  lookMoved_ = true;
}

app::BackResult InputFeed::back(const InputContext& c) {
  app::BackResult r = app::pressBack(*c.engine, c.overlays);
  // The dialog records what it did itself.
  if (r.kind != app::BackResult::Kind::Dialog) record(c, app::ScriptAction::Kind::Key, "Escape");
  return r;
}

void InputFeed::offerKey(const InputContext& c, KeyBindings& bindings, const std::string& key) {
  bindings.offer(key);
  record(c, app::ScriptAction::Kind::Key, key);  // a replay offers it to the same page
}

void InputFeed::actionDown(const InputContext& c, BoundAction a) {
  engine::Input& in = c.engine->input();
  switch (a) {
    case BoundAction::Fire:
      in.press("Fire");
      record(c, app::ScriptAction::Kind::Fire);
      break;
    case BoundAction::Zoom:
      in.press("Zoom");
      record(c, app::ScriptAction::Kind::Zoom);
      zoomHeld_ = !c.zoomed;  // a press that zooms in; its release zooms out again
      break;
    case BoundAction::Pause:
      pause(c);
      break;
    default: {
      const std::string name(boundActionInfo(a).inputName);
      in.press(name);
      record(c, app::ScriptAction::Kind::Key, name);
      break;
    }
  }
}

void InputFeed::actionUp(const InputContext& c, BoundAction a) {
  engine::Input& in = c.engine->input();
  if (a == BoundAction::Pause) return;
  in.release(boundActionInfo(a).inputName);
  if (a == BoundAction::Zoom) {
    const bool hold = c.engine->prefs().getInt(prefs_keys::HoldToZoom, prefs_keys::kHoldToZoomDefault) != 0;
    if (hold && zoomHeld_ && c.zoomed) zoomOutNextFrame(c);
    zoomHeld_ = false;
  }
}

bool InputFeed::pause(const InputContext& c) {
  record(c, app::ScriptAction::Kind::Key, "P");
  return app::pressPause(*c.engine);
}

bool InputFeed::pauseLevelInPlay(const InputContext& c) {
  if (app::backStep(*c.engine).kind != app::BackStep::Kind::Pause) return false;
  c.engine->input().tap("Pause");
  record(c, app::ScriptAction::Kind::Press, "Pause");
  return true;
}

void InputFeed::handle(const SDL_Event& ev, const InputContext& c) {
  noteDevice(ev, c);
  switch (ev.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (ev.button.which != SDL_TOUCH_MOUSEID) mouseDown(ev, c);
      break;
    case SDL_MOUSEBUTTONUP:
      if (ev.button.which != SDL_TOUCH_MOUSEID) mouseUp(ev, c);
      break;
    case SDL_MOUSEMOTION:
      if (ev.motion.which != SDL_TOUCH_MOUSEID) mouseMotion(ev, c);
      break;
    case SDL_MOUSEWHEEL:
      // On the level list the wheel moves along it (away from you: back); else it scales the zoom.
      if (ev.wheel.y != 0 && !app::scrollLevelList(*c.engine, ev.wheel.y > 0 ? -1 : 1))
        c.engine->input().addScroll(static_cast<float>(ev.wheel.y));
      break;
    case SDL_FINGERDOWN:
      fingerDown(ev, c);
      break;
    case SDL_FINGERMOTION:
      if (static_cast<long long>(ev.tfinger.fingerId) == fingerId_) fingerMotion(ev, c);
      break;
    case SDL_FINGERUP:
      if (static_cast<long long>(ev.tfinger.fingerId) == fingerId_) fingerUp(ev, c);
      break;
    case SDL_KEYDOWN:
      if (!c.ui->editing() && !ev.key.repeat) keyDown(ev, c);
      break;
    case SDL_KEYUP:
      keyUp(ev, c);
      break;
    case SDL_WINDOWEVENT:
      if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) setCaptured(c.window, false);
      break;
    default:
      break;
  }
}

// The device the captions name: the last one pressed.
void InputFeed::noteDevice(const SDL_Event& ev, const InputContext& c) {
  engine::Input& in = c.engine->input();
  switch (ev.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_KEYDOWN:
      if (ev.type == SDL_KEYDOWN || ev.button.which != SDL_TOUCH_MOUSEID)
        in.setDevice(engine::Input::Device::MouseAndKeys);
      break;
    case SDL_FINGERDOWN:
      in.setDevice(engine::Input::Device::Touch);
      break;
    default:
      break;
  }
}

void InputFeed::mouseDown(const SDL_Event& ev, const InputContext& c) {
  engine::Engine& e = *c.engine;
  engine::Vec2 p{static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)};
  const std::string button = mouseButtonName(ev.button.button);
  if (KeyBindings* kb = listeningKeyBindings(e)) {
    offerKey(c, *kb, button);  // the next button is the new binding
    return;
  }
  if (captured_) {
    if (auto a = actionOnKey(e.prefs(), button)) actionDown(c, *a);
    return;
  }
  if (ev.button.button == SDL_BUTTON_LEFT) {
    if (c.overlayPointer && c.overlayPointer(p, true)) return;
    if (c.ui->pointerDown(e, c.canvas, p)) return;
    // Not while a tutorial button waits for its click: the pointer stays free for it.
    if (c.playerInPlay && !app::waitingStepButton(e)) setCaptured(c.window, true);
  } else if (actionOnKey(e.prefs(), button) == BoundAction::Zoom && !c.ui->overUi(e, c.canvas, p)) {
    e.input().tap("Zoom");
    record(c, app::ScriptAction::Kind::Zoom);
  }
}

void InputFeed::mouseUp(const SDL_Event& ev, const InputContext& c) {
  engine::Vec2 p{static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)};
  if (captured_) {
    if (auto a = actionOnKey(c.engine->prefs(), mouseButtonName(ev.button.button))) actionUp(c, *a);
    return;
  }
  if (ev.button.button == SDL_BUTTON_LEFT && !(c.overlayPointer && c.overlayPointer(p, false)))
    c.ui->pointerUp(*c.engine, c.canvas, p);
}

void InputFeed::mouseMotion(const SDL_Event& ev, const InputContext& c) {
  if (captured_)
    lookBy(c, static_cast<float>(ev.motion.xrel), static_cast<float>(ev.motion.yrel));
  else
    c.ui->pointerMove(c.canvas, {static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y)});
}

// One finger at a time drives the pointer; the first one down is it.
void InputFeed::fingerDown(const SDL_Event& ev, const InputContext& c) {
  engine::Vec2 p{ev.tfinger.x * c.canvas.pixelsWidth, ev.tfinger.y * c.canvas.pixelsHeight};
  if (fingerId_ != -1) return;
  fingerId_ = static_cast<long long>(ev.tfinger.fingerId);
  fingerTravel_ = 0;
  fingerOnOverlay_ = c.overlayPointer && c.overlayPointer(p, true);
  fingerOnUi_ = !fingerOnOverlay_ && c.ui->pointerDown(*c.engine, c.canvas, p);
}

void InputFeed::fingerMotion(const SDL_Event& ev, const InputContext& c) {
  float dx = ev.tfinger.dx * c.canvas.pixelsWidth, dy = ev.tfinger.dy * c.canvas.pixelsHeight;
  fingerTravel_ += std::fabs(dx) + std::fabs(dy);
  engine::Vec2 p{ev.tfinger.x * c.canvas.pixelsWidth, ev.tfinger.y * c.canvas.pixelsHeight};
  if (fingerOnUi_)
    c.ui->pointerMove(c.canvas, p);
  else if (c.playerInPlay)
    lookBy(c, dx, dy);
}

// The finger's release: the widget's or the ad's, else a short tap fires.
void InputFeed::fingerUp(const SDL_Event& ev, const InputContext& c) {
  fingerId_ = -1;
  const engine::Vec2 p{ev.tfinger.x * c.canvas.pixelsWidth, ev.tfinger.y * c.canvas.pixelsHeight};
  if (fingerOnOverlay_) {
    c.overlayPointer(p, false);
  } else if (fingerOnUi_) {
    c.ui->pointerUp(*c.engine, c.canvas, p);
  } else if (fingerTravel_ < kTapTravel) {
    c.engine->input().tap("Fire");
    record(c, app::ScriptAction::Kind::Fire);
  }
}

// A key going down, first come first served: the keys page listening, full screen,
// Tab, the back key, a bound action, the tutorial's waiting button, the menu focus,
// then the key by its name.
void InputFeed::keyDown(const SDL_Event& ev, const InputContext& c) {
  engine::Engine& e = *c.engine;
  const SDL_Keycode key = ev.key.keysym.sym;
  const bool alt = (ev.key.keysym.mod & KMOD_ALT) != 0;
  if (KeyBindings* kb = listeningKeyBindings(e)) {
    offerKey(c, *kb, SDL_GetKeyName(key));  // Escape cancels
    return;
  }
  if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER))) {
    if (c.toggleFullscreen) c.toggleFullscreen();
    return;
  }
  // Tab takes or lets go of the mouse in play, also where a full-screen widget
  // covers the view; elsewhere it moves the focus.
  if (key == SDLK_TAB) {
    if (c.playerInPlay || captured_)
      setCaptured(c.window, !captured_ && c.playerInPlay);
    else
      focus_.move(e, (ev.key.keysym.mod & KMOD_SHIFT) ? -1 : 1);
    return;
  }
  if (key == SDLK_ESCAPE || key == SDLK_AC_BACK) {
    setCaptured(c.window, false);
    back(c);
    return;
  }
  // A key the player put an action on does that action (in play, for the gun's).
  if (auto a = actionOnKey(e.prefs(), SDL_GetKeyName(key))) {
    const bool gun = *a == BoundAction::Fire || *a == BoundAction::Zoom;
    if (!gun || c.playerInPlay) {
      actionDown(c, *a);
      return;
    }
  }
  const bool press = key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_SPACE;
  if (press && c.playerInPlay)
    if (engine::Button* next = app::waitingStepButton(e)) {
      const std::string name = next->name();
      if (engine::clickAsPointer(*next).clicked) record(c, app::ScriptAction::Kind::Click, name);
      return;
    }
  if (!c.playerInPlay && menuKey(key, press, c)) return;
  const char* name = keyName(key);
  // The game's names of the rebindable actions come only from their keys.
  if (!*name || actionNamed(name)) return;
  e.input().press(name);
  record(c, app::ScriptAction::Kind::Key, name);
}

// Outside play: the arrows and Page Up / Down scroll the level list or move the focus,
// Enter and Space press the focused button. True when the key was used so.
bool InputFeed::menuKey(int key, bool press, const InputContext& c) {
  engine::Engine& e = *c.engine;
  int scroll = 0, move = 0;
  switch (key) {
    case SDLK_LEFT:
    case SDLK_UP:
      scroll = move = -1;
      break;
    case SDLK_RIGHT:
    case SDLK_DOWN:
      scroll = move = 1;
      break;
    case SDLK_PAGEUP:
      scroll = -5;
      break;
    case SDLK_PAGEDOWN:
      scroll = 5;
      break;
    default:
      break;
  }
  if (scroll && app::scrollLevelList(e, scroll)) return true;
  if (move) {
    focus_.move(e, move);
    return true;
  }
  if (press && focus_.focused(e)) {
    engine::Button* b = focus_.focused(e);
    const std::string name = b->name();
    if (focus_.press(e)) record(c, app::ScriptAction::Kind::Click, name);
    return true;
  }
  return false;
}

void InputFeed::keyUp(const SDL_Event& ev, const InputContext& c) {
  if (auto a = actionOnKey(c.engine->prefs(), SDL_GetKeyName(ev.key.keysym.sym))) {
    actionUp(c, *a);
    return;
  }
  const char* name = keyName(ev.key.keysym.sym);
  if (*name && !actionNamed(name)) c.engine->input().release(name);
}

void InputFeed::zoomOutNextFrame(const InputContext& c) {
  zoomOutAfter_ = c.engine->frame() + 1;  // the frame that sees the button's release
}

void InputFeed::endFrame(const InputContext& c) {
  // A press in the frame that sees the release would be lost (the button still counts
  // as held there), so the zoom-out press waits for the frame after.
  if (zoomOutAfter_ != 0 && c.engine->frame() >= zoomOutAfter_) {
    c.engine->input().tap("Zoom");
    record(c, app::ScriptAction::Kind::Zoom);
    zoomOutAfter_ = 0;
  }
  // A tutorial button that waits for its click gets the pointer back.
  if (!c.playerInPlay || c.ui->editing() || (captured_ && app::waitingStepButton(*c.engine)))
    setCaptured(c.window, false);
  for (auto& ev : c.ui->takeEvents()) {
    app::ScriptAction a;
    a.frame = c.engine->frame() + 1;
    a.kind = ev.kind == UiEvent::Kind::Click ? app::ScriptAction::Kind::Click : app::ScriptAction::Kind::Text;
    a.name = ev.name;
    a.text = ev.text;
    recorded_.push_back(std::move(a));
  }
  // Scripts hold absolute look angles: the frame that saw the motion is recorded with
  // the angles the player's controller reached in it, once that frame has run.
  if (lookFrame_ != 0 && c.engine->frame() >= lookFrame_) {
    app::ScriptAction a;
    a.frame = lookFrame_;
    a.kind = app::ScriptAction::Kind::Look;
    a.look = c.look;
    recorded_.push_back(a);
    lookFrame_ = 0;
  }
  if (lookMoved_ && lookFrame_ == 0) {
    lookFrame_ = c.engine->frame() + 1;
    lookMoved_ = false;
  }
}

std::vector<app::ScriptAction> InputFeed::takeRecorded() {
  std::vector<app::ScriptAction> out;
  out.swap(recorded_);
  return out;
}

}  // namespace frontend

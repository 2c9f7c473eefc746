#pragma once
// The input layer: virtual buttons and keys by name, look deltas and the
// scroll wheel. Fed by tests, the bot, a replayed script or the window;
// read by components.
//
// A press fed during frame N is seen from frame N+1 on: buttonDown() is true
// in exactly that frame, button() while it is held. tap() is a press and a
// release that still counts as "went down" in the next frame.
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "engine/math.hpp"

namespace engine {

class Input {
 public:
  // Feeding (main thread).
  void press(std::string_view name);  // virtual button or key, e.g. "Pause", "Escape", "F"
  void release(std::string_view name);
  void tap(std::string_view name) {
    press(name);
    release(name);
  }
  void addLook(Vec2 degrees);  // look motion since the last frame, degrees
  void addScroll(float amount);

  // Reading, valid for the current frame.
  bool buttonDown(std::string_view name) const { return down_.count(std::string(name)) > 0; }
  bool button(std::string_view name) const { return held_.count(std::string(name)) > 0 || buttonDown(name); }
  bool keyDown(std::string_view key) const { return buttonDown(key); }
  bool key(std::string_view key) const { return button(key); }
  Vec2 lookDelta() const { return look_; }
  float scroll() const { return scroll_; }

  void beginFrame();  // the engine samples queued input

  // What the player used last, for captions that name its controls (set by the feeder).
  enum class Device { MouseAndKeys, Gamepad, Touch };
  void setDevice(Device d) { device_ = d; }
  Device device() const { return device_; }

 private:
  std::set<std::string> queuedDown_, queuedUp_, down_, held_;
  Vec2 queuedLook_, look_;
  float queuedScroll_ = 0, scroll_ = 0;
  Device device_ = Device::MouseAndKeys;
};

}  // namespace engine

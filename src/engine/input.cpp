/*
 * Feeding calls only fill queues; beginFrame() turns them into the state that readers see until
 * the next call.
 */
#include "engine/input.hpp"

namespace engine {

void Input::press(std::string_view name) { queuedDown_.insert(std::string(name)); }
void Input::release(std::string_view name) { queuedUp_.insert(std::string(name)); }
void Input::addLook(Vec2 d) { queuedLook_ = queuedLook_ + d; }
void Input::addScroll(float a) { queuedScroll_ += a; }

void Input::beginFrame() {
  down_.clear();
  // Compared with held_ before the presses join it, so pressing a held button again is no new
  // "down".
  for (auto& n : queuedDown_)
    if (!held_.count(n)) down_.insert(n);
  for (auto& n : queuedDown_) held_.insert(n);
  for (auto& n : queuedUp_) held_.erase(n);
  queuedDown_.clear();
  queuedUp_.clear();
  look_ = queuedLook_;
  queuedLook_ = {};
  scroll_ = queuedScroll_;
  queuedScroll_ = 0;
}

}  // namespace engine

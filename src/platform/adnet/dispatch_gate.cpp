/*
 * Tracks the thread of each running dispatch under one mutex, so close can refuse newcomers and
 * wait until only its own thread's entries remain.
 */
#include "platform/adnet/dispatch_gate.hpp"

#include <algorithm>

namespace platform::ads {

bool DispatchGate::enter() {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  inside_.push_back(std::this_thread::get_id());
  return true;
}

void DispatchGate::leave() {
  std::lock_guard lock(mutex_);
  auto it = std::find(inside_.begin(), inside_.end(), std::this_thread::get_id());
  // Erases one entry only: a thread with nested dispatches is listed once per level.
  if (it != inside_.end()) inside_.erase(it);
  idle_.notify_all();
}

void DispatchGate::close() {
  std::unique_lock lock(mutex_);
  closed_ = true;
  const auto self = std::this_thread::get_id();
  idle_.wait(lock, [&] { return std::all_of(inside_.begin(), inside_.end(), [&](auto id) { return id == self; }); });
}

bool DispatchGate::isClosed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

}  // namespace platform::ads

#pragma once
// Event<Args...>: a list of handlers that an ad object raises.
//
// - attach/detach/raise are safe from any thread.
// - raise calls the handlers attached when it began, in attach order, on the
//   raising thread, outside the event's lock: a handler may attach, detach or
//   raise other events. A handler detached while a raise is running may still
//   be called by that raise.
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace platform::ads {

template <typename... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;
  using HandlerId = std::uint64_t;

  HandlerId attach(Handler handler) {  // any thread; returns an id for detach
    std::lock_guard lock(mutex_);
    handlers_.emplace_back(nextId_, std::move(handler));
    return nextId_++;
  }
  bool detach(HandlerId id) {  // any thread; false when the id is unknown
    std::lock_guard lock(mutex_);
    for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
      if (it->first == id) {
        handlers_.erase(it);
        return true;
      }
    }
    return false;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    handlers_.clear();
  }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return handlers_.size();
  }

  void raise(Args... args) const {  // calls a snapshot of the handlers in attach order
    std::vector<std::pair<HandlerId, Handler>> snapshot;
    {
      std::lock_guard lock(mutex_);
      snapshot = handlers_;
    }
    for (auto& [id, handler] : snapshot) {
      if (handler) handler(args...);
    }
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<HandlerId, Handler>> handlers_;
  HandlerId nextId_ = 1;
};

}  // namespace platform::ads

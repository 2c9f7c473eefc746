#pragma once
// Failure injection for the analytics stand-ins: a test makes the next call
// (or every call) throw, the way a real SDK call can, to check that callers
// catch it. Thread-safe; a throwing call records nothing.
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

namespace platform {

class FailureSwitch {
 public:
  void failNext(std::string message) {  // the next call throws std::runtime_error(message)
    std::lock_guard g(lock_);
    next_ = std::move(message);
  }
  void failAlways(std::string message) {  // every call throws until clear()
    std::lock_guard g(lock_);
    always_ = std::move(message);
  }
  void clear() {
    std::lock_guard g(lock_);
    next_.reset();
    always_.reset();
  }
  void throwIfArmed() {  // called by the service at the start of each call
    std::unique_lock g(lock_);
    std::optional<std::string> message = next_ ? next_ : always_;
    next_.reset();
    g.unlock();
    if (message) throw std::runtime_error(*message);
  }

 private:
  std::mutex lock_;
  std::optional<std::string> next_, always_;
};

}  // namespace platform

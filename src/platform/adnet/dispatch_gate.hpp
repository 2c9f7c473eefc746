#pragma once
// DispatchGate: lets events through until it is closed, and makes close()
// wait for every dispatch in progress on other threads.
//
// After close() returns, no dispatch is running on another thread and none
// will start. A dispatch on the closing thread itself (destroy() from inside a
// handler) is not waited for: it finishes after close() returns. Do not close
// from a thread that a running dispatch is blocked on (deadlock).
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::ads {

class DispatchGate {
 public:
  bool enter();  // false once closed; otherwise pair with leave()
  void leave();  // ends a dispatch begun by enter()
  void close();  // closes and waits for other threads' dispatches
  bool isClosed() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable idle_;
  bool closed_ = false;
  std::vector<std::thread::id> inside_;  // one entry per dispatch in progress
};

// Enters a gate for a scope.
class GatePass {
 public:
  explicit GatePass(DispatchGate& gate) : gate_(gate), entered_(gate.enter()) {}
  ~GatePass() {
    if (entered_) gate_.leave();
  }
  GatePass(const GatePass&) = delete;
  GatePass& operator=(const GatePass&) = delete;
  explicit operator bool() const { return entered_; }

 private:
  DispatchGate& gate_;
  bool entered_;
};

}  // namespace platform::ads

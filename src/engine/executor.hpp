#pragma once
// The main-thread executor: the one queue other threads hand work to the main
// thread through.
//
// post() is thread-safe. At the start of each frame the engine takes every
// action posted so far; the executor step of that frame runs them in posting
// order. An action posted after the frame began (also one posted by an action
// while the step runs) waits for the next frame.
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainThreadExecutor {
 public:
  void post(std::function<void()> action);  // any thread
  void beginFrame();                        // main thread: takes what was posted so far
  void runReady();                          // main thread: runs what beginFrame took
  size_t pending() const;                   // posted, not yet taken

 private:
  mutable std::mutex lock_;
  std::vector<std::function<void()>> posted_;
  std::vector<std::function<void()>> ready_;
};

}  // namespace engine

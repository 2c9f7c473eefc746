/*
 * Two queues keep posters apart from the main thread: post() fills one under the lock,
 * beginFrame() moves it across, and runReady() works through the other with the lock free, so an
 * action may itself post.
 */
#include "engine/executor.hpp"

#include <exception>
#include <string>

#include "engine/log.hpp"

namespace engine {

void MainThreadExecutor::post(std::function<void()> action) {
  std::lock_guard g(lock_);
  posted_.push_back(std::move(action));
}

void MainThreadExecutor::beginFrame() {
  std::lock_guard g(lock_);
  ready_.insert(ready_.end(), std::make_move_iterator(posted_.begin()), std::make_move_iterator(posted_.end()));
  posted_.clear();
}

void MainThreadExecutor::runReady() {
  auto batch = std::move(ready_);
  ready_.clear();
  for (auto& action : batch) {
    // One action throwing a std::exception does not stop those after it.
    try {
      action();
    } catch (const std::exception& e) {
      log().error(std::string("posted action failed: ") + e.what());
    }
  }
}

size_t MainThreadExecutor::pending() const {
  std::lock_guard g(lock_);
  return posted_.size();
}

}  // namespace engine

/*
 * Remembers one thread's id atomically so that any thread can compare itself with it.
 */
#include "engine/thread.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace engine {
namespace {
std::atomic<std::thread::id> mainId{};
}

void markMainThread() { mainId.store(std::this_thread::get_id()); }

bool isMainThread() {
  // A default-constructed id belongs to no running thread and means nothing was marked.
  auto id = mainId.load();
  return id == std::thread::id{} || id == std::this_thread::get_id();
}

void failMainThread(const char* where) {
  std::fprintf(stderr, "fatal: %s is main-thread only; post the work with engine::MainThreadExecutor::post\n", where);
  std::abort();
}

}  // namespace engine

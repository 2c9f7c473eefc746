#include "engine/thread.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace engine {
namespace {
std::atomic<bool> anyMarked{false};
thread_local bool markedHere = false;
}  // namespace

void markMainThread() {
  markedHere = true;
  anyMarked.store(true);
}

bool isMainThread() { return markedHere || !anyMarked.load(); }

void failMainThread(const char* where) {
  std::fprintf(stderr, "fatal: %s is main-thread only; post the work with engine::MainThreadExecutor::post\n", where);
  std::abort();
}

}  // namespace engine

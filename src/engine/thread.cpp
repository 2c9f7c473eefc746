/*
 * Tells whether the calling thread may do main-thread work, from thread-local state and one
 * process-wide flag that markMainThread() sets and nothing clears.
 */
#include "engine/thread.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace engine {
namespace {
std::atomic<bool> anyMarked{false};
thread_local bool markedHere = false;
thread_local int foreignDepth = 0;
}  // namespace

void markMainThread() {
  markedHere = true;
  anyMarked.store(true);
}

ForeignThreadScope::ForeignThreadScope() { ++foreignDepth; }
ForeignThreadScope::~ForeignThreadScope() { --foreignDepth; }

bool isMainThread() {
  // Checked first, so a scope overrides even a marked thread.
  if (foreignDepth > 0) return false;
  return markedHere || !anyMarked.load();
}

void failMainThread(const char* where) {
  std::fprintf(stderr, "fatal: %s is main-thread only; post the work with engine::MainThreadExecutor::post\n", where);
  std::abort();
}

}  // namespace engine

#pragma once
// The main thread: everything in a scene is touched on it only.
// A thread that calls markMainThread() (the engine does, when it is created)
// is a main thread: the one of the engines it runs. Several engines on
// several threads make several main threads; a worker thread never is one. ENGINE_ASSERT_MAIN_THREAD() aborts with a
// message naming the fix when called from any other thread.
#include <thread>

namespace engine {

void markMainThread();  // the calling thread becomes a main thread
bool isMainThread();    // true on a marked thread, and anywhere before any thread was marked
[[noreturn]] void failMainThread(const char* where);

// For its lifetime the calling thread counts as not the main thread: work
// that stands for another thread (a stand-in network running its callbacks
// inline, on the thread that drives it) meets the same checks and takes the
// same posting paths as on a thread of its own. Scopes nest.
class ForeignThreadScope {
 public:
  ForeignThreadScope();
  ~ForeignThreadScope();
  ForeignThreadScope(const ForeignThreadScope&) = delete;
  ForeignThreadScope& operator=(const ForeignThreadScope&) = delete;
};

}  // namespace engine

#if SKYREACH_THREAD_ASSERTS
#define ENGINE_ASSERT_MAIN_THREAD()                                    \
  do {                                                                 \
    if (!::engine::isMainThread()) ::engine::failMainThread(__func__); \
  } while (0)
#else
#define ENGINE_ASSERT_MAIN_THREAD() \
  do {                              \
  } while (0)
#endif

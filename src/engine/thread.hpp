#pragma once
// The main thread: everything in a scene is touched on it only.
// The thread that first calls markMainThread() (the engine does, when it is
// created) is the main thread. ENGINE_ASSERT_MAIN_THREAD() aborts with a
// message naming the fix when called from any other thread.
#include <thread>

namespace engine {

void markMainThread();                  // the calling thread becomes the main thread
bool isMainThread();                    // true before any thread was marked
[[noreturn]] void failMainThread(const char* where);

}  // namespace engine

#if SKYREACH_THREAD_ASSERTS
#define ENGINE_ASSERT_MAIN_THREAD() \
  do { if (!::engine::isMainThread()) ::engine::failMainThread(__func__); } while (0)
#else
#define ENGINE_ASSERT_MAIN_THREAD() do {} while (0)
#endif

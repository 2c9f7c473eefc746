#include "engine/thread.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace engine {
namespace {
std::atomic<std::thread::id> mainId{};
thread_local int foreignDepth = 0;
}

void markMainThread() { mainId.store(std::this_thread::get_id()); }

ForeignThreadScope::ForeignThreadScope() { ++foreignDepth; }
ForeignThreadScope::~ForeignThreadScope() { --foreignDepth; }

bool isMainThread() {
  if (foreignDepth > 0) return false;
  auto id = mainId.load();
  return id == std::thread::id{} || id == std::this_thread::get_id();
}

void failMainThread(const char* where) {
  std::fprintf(stderr, "fatal: %s is main-thread only; post the work with engine::MainThreadExecutor::post\n", where);
  std::abort();
}

}  // namespace engine

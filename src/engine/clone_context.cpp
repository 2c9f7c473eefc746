#include "engine/clone_context.hpp"

#include <vector>

namespace engine {
namespace {
thread_local CloneContext* current = nullptr;
}

CloneContext::CloneContext() : previous_(current) { current = this; }
CloneContext::~CloneContext() {
  if (!resolved_) current = previous_;
}
CloneContext* CloneContext::active() { return current; }

void CloneContext::resolve() {
  current = previous_;  // fix-ups assign refs; they must not register again
  resolved_ = true;
  auto fixups = std::move(fixups_);
  for (auto& [ref, fix] : fixups) fix();
}

}  // namespace engine

#pragma once
// Internal: what the engine keeps of a started routine.
#include <memory>

#include "engine/routine.hpp"

namespace engine {

class Component;

struct RoutineState {
  Routine::Handle handle;
  const Component* owner = nullptr;
  std::weak_ptr<Component> ownerRef;
  bool stopped = false;
  bool running = false;  // being resumed now: destroy after it suspends
  bool finished = false;
  void destroyFrame() {
    if (handle) handle.destroy();
    handle = nullptr;
    finished = true;
  }
};

}  // namespace engine

#pragma once
// State the game reaches by a static name (the level's `Instance`, a
// `Singleton<T>`, the ad facade's seams, the platform services) lives in the
// current engine, not in the process, so several engines can run side by side
// on different threads (the simulator's and the person model's sessions) and
// a new engine starts from nothing (no reset between tests).
//
//   struct GameController { static inline engine::EngineRef<GameController> Instance; };
//   GameController::Instance = this;           // this thread's current engine's slot
//   if (auto* gc = GameController::Instance.get()) ...
//
//   engine::PerEngine<Services> store;         // any value type, default-constructed
//   store->eventLog = ...;                     // on first use in each engine
//
// The slot read is the one of Engine::current() on the calling thread. A
// worker thread that serves an engine (an ad network's callbacks) binds to the
// store of the thread that created it (bindThreadSlots). A thread with neither
// uses its own store, which the next engine created on that thread takes over
// (so services installed before the engine exists belong to it). An engine
// empties its slots when it is destroyed. The store's map is locked; a value
// read from a worker must be safe to read there (atomics, or its own lock).
#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "engine/ref.hpp"

namespace engine {

class SlotStore {
 public:
  // The value stored under `key`, default-constructed on first use.
  template <class V>
  V& get(const void* key) {
    std::lock_guard hold(lock_);
    auto it = slots_.find(key);
    if (it == slots_.end()) it = slots_.emplace(key, std::static_pointer_cast<void>(std::make_shared<V>())).first;
    return *static_cast<V*>(it->second.get());
  }
  void clear();  // the values are released outside the lock (their destructors may read slots)
  size_t size() const {
    std::lock_guard hold(lock_);
    return slots_.size();
  }

 private:
  mutable std::recursive_mutex lock_;
  std::unordered_map<const void*, std::shared_ptr<void>> slots_;
};

// The calling thread's slots: its current engine's, else the ones it is bound
// to, else its own store.
SlotStore& currentSlots();
std::shared_ptr<SlotStore> currentSlotsShared();
// A worker thread reads `slots` from now on (until it binds to others or ends).
void bindThreadSlots(std::shared_ptr<SlotStore> slots);

// A value of type V per engine, named by a static object of this type.
template <class V>
class PerEngine {
 public:
  PerEngine() = default;
  PerEngine(const PerEngine&) = delete;  // the object's address is its key
  V& get() const { return currentSlots().template get<V>(this); }
  V& operator*() const { return get(); }
  V* operator->() const { return &get(); }
};

// A weak handle per engine: reads like an engine::Ref<T> held in a static.
template <class T>
class EngineRef {
 public:
  EngineRef() = default;
  EngineRef(const EngineRef&) = delete;  // the object's address is its key
  T* get() const { return ref().get(); }
  T* operator->() const { return get(); }
  T& operator*() const { return *ref(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const T* other) const { return get() == other; }
  EngineRef& operator=(T* target) {
    ref() = target;
    return *this;
  }
  EngineRef& operator=(std::nullptr_t) {
    ref() = nullptr;
    return *this;
  }
  Ref<T>& ref() const { return currentSlots().template get<Ref<T>>(this); }
};

}  // namespace engine

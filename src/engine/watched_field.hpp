#pragma once
// WatchedField<T>: a plain value field (assign it, read it, compare it) whose
// every write bumps one process-wide count. Code that must notice changes to
// many such fields spread over memory (the physics world and its colliders'
// layers) compares the count with the one it last saw instead of reading every
// field every frame. Reads cost what the bare field costs; writes add one
// relaxed atomic increment.
#include <atomic>
#include <cstdint>

namespace engine {

namespace watched_detail {
inline std::atomic<uint64_t> writes{0};
}

// Writes to any WatchedField so far (only ever grows).
inline uint64_t watchedFieldWrites() { return watched_detail::writes.load(std::memory_order_relaxed); }

template <typename T>
class WatchedField {
 public:
  constexpr WatchedField() = default;
  constexpr WatchedField(T v) : value_(v) {}  // NOLINT(google-explicit-constructor): a field's initialiser
  WatchedField(const WatchedField&) = default;
  WatchedField& operator=(const WatchedField& other) { return *this = other.value_; }
  WatchedField& operator=(T v) {
    value_ = v;
    watched_detail::writes.fetch_add(1, std::memory_order_relaxed);
    return *this;
  }
  WatchedField& operator|=(T v) { return *this = value_ | v; }
  WatchedField& operator&=(T v) { return *this = value_ & v; }
  operator T() const { return value_; }  // NOLINT(google-explicit-constructor): reads as the value

 private:
  T value_{};
};

}  // namespace engine

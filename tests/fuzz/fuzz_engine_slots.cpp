// The fuzz targets run the parsers without an engine: every thread reads
// its own slots, as a thread does in the game before an engine exists
// (engine.cpp holds the full version, which needs the whole engine).
#include <memory>
#include <unordered_map>
#include <utility>

#include "engine/engine_slots.hpp"

namespace engine {
namespace {
thread_local std::shared_ptr<SlotStore> boundSlots;
std::shared_ptr<SlotStore>& threadSlots() {
  thread_local std::shared_ptr<SlotStore> own = std::make_shared<SlotStore>();
  return own;
}
}  // namespace

SlotStore& currentSlots() { return *currentSlotsShared(); }
std::shared_ptr<SlotStore> currentSlotsShared() { return boundSlots ? boundSlots : threadSlots(); }
void bindThreadSlots(std::shared_ptr<SlotStore> slots) { boundSlots = std::move(slots); }

void SlotStore::clear() {
  std::unordered_map<const void*, std::shared_ptr<void>> released;
  {
    std::lock_guard hold(lock_);
    released.swap(slots_);
  }
}

}  // namespace engine

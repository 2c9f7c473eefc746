/*
 * Holds the reachability in one atomic per engine, so threads sharing an engine can read and set
 * it without a lock. It reports the local network until set() stores something else.
 */
#include "platform/reachability.hpp"

#include <atomic>

#include "engine/engine_slots.hpp"

namespace platform {

namespace {
struct State {
  std::atomic<NetworkReachability> value{NetworkReachability::ReachableViaLocalAreaNetwork};
};
engine::PerEngine<State> state;  // per engine: each simulated session goes offline on its own
}  // namespace

const char* reachabilityName(NetworkReachability reachability) {
  switch (reachability) {
    case NetworkReachability::NotReachable:
      return "NotReachable";
    case NetworkReachability::ReachableViaCarrierDataNetwork:
      return "ReachableViaCarrierDataNetwork";
    case NetworkReachability::ReachableViaLocalAreaNetwork:
      return "ReachableViaLocalAreaNetwork";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "?";
}

NetworkReachability Reachability::current() { return state->value.load(); }
void Reachability::set(NetworkReachability reachability) { state->value.store(reachability); }

}  // namespace platform

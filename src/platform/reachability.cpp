/*
 * Holds one process-wide reachability value in an atomic, so a set() on one thread is seen by
 * later current() calls on others without a lock.
 */
#include "platform/reachability.hpp"

#include <atomic>

namespace platform {

namespace {
std::atomic<NetworkReachability> state{NetworkReachability::ReachableViaLocalAreaNetwork};
}

const char* reachabilityName(NetworkReachability reachability) {
  switch (reachability) {
    case NetworkReachability::NotReachable: return "NotReachable";
    case NetworkReachability::ReachableViaCarrierDataNetwork: return "ReachableViaCarrierDataNetwork";
    case NetworkReachability::ReachableViaLocalAreaNetwork: return "ReachableViaLocalAreaNetwork";
  }
  // Reached only when a number outside the enumerators was cast to the type.
  return "?";
}

NetworkReachability Reachability::current() { return state.load(); }
void Reachability::set(NetworkReachability reachability) { state.store(reachability); }

}  // namespace platform

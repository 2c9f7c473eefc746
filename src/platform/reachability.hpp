#pragma once
// Internet reachability as the device reports it. A desktop has no carrier
// network, so the default is the local network; tests and the command line
// set it to exercise the offline paths. One state per engine (engine_slots.hpp), so
// sessions on several threads go offline on their own. Any thread.
namespace platform {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };
const char* reachabilityName(NetworkReachability reachability);  // the enumerator's name

class Reachability {
 public:
  static NetworkReachability current();
  static void set(NetworkReachability reachability);
  static bool online() { return current() != NetworkReachability::NotReachable; }
};

}  // namespace platform

/*
 * Names ad calls for display and keeps the call log, which a mutex guards because ads and the
 * Network append from different threads.
 */
#include "platform/adnet/network_link.hpp"

namespace platform::ads {

const char* adCallKindName(AdCallKind kind) {
  switch (kind) {
    case AdCallKind::Create:
      return "create";
    case AdCallKind::Load:
      return "load";
    case AdCallKind::Show:
      return "show";
    case AdCallKind::Hide:
      return "hide";
    case AdCallKind::Destroy:
      return "destroy";
  }
  // Reached only by a value outside the enumerators, since each listed case returns.
  return "unknown";
}

namespace detail {

void NetworkLink::record(std::string line) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(line));
}

std::vector<std::string> NetworkLink::calls() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so the caller can walk it while other threads go on recording.
  return calls_;
}

}  // namespace detail
}  // namespace platform::ads

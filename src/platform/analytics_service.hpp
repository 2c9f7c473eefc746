#pragma once
// The analytics service (Firebase Analytics in the shipped game): events with
// a name and an ordered list of parameters, or with a name only.
//
// Every event goes to the shared EventLog under the service name "firebase".
// Any thread may call (the SDK's logging is thread-safe); a call may throw,
// as the real one can: tests arm that with failures().
#include <memory>
#include <string_view>
#include <vector>

#include "platform/event_log.hpp"
#include "platform/failure_switch.hpp"

namespace platform {

class AnalyticsService {
 public:
  static constexpr const char* serviceName = "firebase";

  explicit AnalyticsService(std::shared_ptr<EventLog> log);

  void logEvent(std::string_view name, std::vector<Parameter> parameters);  // may throw (failure injection)
  void logEvent(std::string_view name);                                     // name only; may throw

  FailureSwitch& failures() { return failures_; }
  EventLog& eventLog() { return *log_; }

 private:
  std::shared_ptr<EventLog> log_;
  FailureSwitch failures_;
};

}  // namespace platform

#pragma once
// The engine's own analytics service: custom events with a name and a
// dictionary of entries (text key and value, in the order given), or with a
// name only. The result is not reported: callers never look at it.
//
// Every event goes to the shared EventLog under the service name "engine".
// Any thread may call; a call may throw when a test arms failures().
#include <memory>
#include <string_view>
#include <vector>

#include "platform/event_log.hpp"
#include "platform/failure_switch.hpp"

namespace platform {

class EngineAnalytics {
 public:
  static constexpr const char* serviceName = "engine";

  explicit EngineAnalytics(std::shared_ptr<EventLog> log);

  // Entries with a repeated key keep the last value, as a dictionary would.
  void customEvent(std::string_view name, std::vector<Parameter> entries);  // may throw (failure injection)
  void customEvent(std::string_view name);                                  // no entries; may throw

  FailureSwitch& failures() { return failures_; }
  EventLog& eventLog() { return *log_; }

 private:
  std::shared_ptr<EventLog> log_;
  FailureSwitch failures_;
};

}  // namespace platform

#include "platform/analytics_service.hpp"

namespace platform {

AnalyticsService::AnalyticsService(std::shared_ptr<EventLog> log) : log_(std::move(log)) {
  if (!log_) log_ = std::make_shared<EventLog>();  // memory only, rather than a null to trip over
}

void AnalyticsService::logEvent(std::string_view name, std::vector<Parameter> parameters) {
  failures_.throwIfArmed();
  log_->append(serviceName, name, std::move(parameters));
}

void AnalyticsService::logEvent(std::string_view name) { logEvent(name, {}); }

}  // namespace platform

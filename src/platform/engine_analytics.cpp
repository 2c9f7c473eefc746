#include "platform/engine_analytics.hpp"

#include <algorithm>

namespace platform {

EngineAnalytics::EngineAnalytics(std::shared_ptr<EventLog> log) : log_(std::move(log)) {
  if (!log_) log_ = std::make_shared<EventLog>();
}

void EngineAnalytics::customEvent(std::string_view name, std::vector<Parameter> entries) {
  failures_.throwIfArmed();
  // A dictionary holds each key once: a later entry replaces the earlier one in place.
  std::vector<Parameter> unique;
  for (auto& e : entries) {
    auto it = std::find_if(unique.begin(), unique.end(), [&](const Parameter& u) { return u.name == e.name; });
    if (it != unique.end())
      it->value = std::move(e.value);
    else
      unique.push_back(std::move(e));
  }
  log_->append(serviceName, name, std::move(unique));
}

void EngineAnalytics::customEvent(std::string_view name) { customEvent(name, {}); }

}  // namespace platform

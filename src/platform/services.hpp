#pragma once
// Where game and plugin components find the platform stand-ins of this run.
//
// The executable (or a test) installs the run's services once, before the
// first scene. They belong to the engine of the installing thread (one set per
// engine; installed before the engine exists, they go to the next one created
// on that thread); anything not installed falls back to a quiet default
// (memory-only event log, recording link opener, local-network reachability,
// headless review, a scripted-free simulated ad network is NOT defaulted:
// adNetwork stays null until installed). Main thread only for installing.
#include <memory>

#include "platform/analytics_service.hpp"
#include "platform/app.hpp"
#include "platform/dependency_check.hpp"
#include "platform/engine_analytics.hpp"
#include "platform/event_log.hpp"
#include "platform/link_opener.hpp"
#include "platform/local_notifications.hpp"
#include "platform/review_service.hpp"
#include "platform/store_page_opener.hpp"

namespace platform {
namespace ads {
class Network;
}

struct Services {
  std::shared_ptr<EventLog> eventLog;
  std::shared_ptr<AnalyticsService> analytics;       // the Firebase-like service
  std::shared_ptr<EngineAnalytics> engineAnalytics;  // the engine's own analytics service
  std::shared_ptr<LinkOpener> links;
  std::shared_ptr<StorePageOpener> storePage;
  std::shared_ptr<LocalNotifications> notifications;
  std::shared_ptr<ReviewService> review;
  std::shared_ptr<DependencyCheck> dependencyCheck;
  std::shared_ptr<App> app;
  std::shared_ptr<ads::Network> adNetwork;  // null until the run installs one
};

Services& services();              // the run's services, defaults filled in on first use
void installServices(Services s);  // replaces them; empty members get the defaults
void resetServices();              // back to defaults

}  // namespace platform

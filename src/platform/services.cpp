/*
 * Keeps one set of services per engine and fills gaps with defaults. services() does so on first
 * use, installServices() completes the given set before storing it, and resetServices() empties
 * the set so that the next services() call builds a fresh one.
 */
#include "platform/services.hpp"

#include "engine/engine_slots.hpp"
#include "platform/adnet/network.hpp"

namespace platform {
namespace {

void fillDefaults(Services& s) {
  // Order matters: both analytics services are given the log, and the store page opener
  // dereferences links. Members already set are kept.
  if (!s.eventLog) s.eventLog = std::make_shared<EventLog>();
  if (!s.analytics) s.analytics = std::make_shared<AnalyticsService>(s.eventLog);
  if (!s.engineAnalytics) s.engineAnalytics = std::make_shared<EngineAnalytics>(s.eventLog);
  if (!s.links) s.links = std::make_shared<LinkOpener>(LinkMode::Record);
  if (!s.storePage) s.storePage = std::make_shared<StorePageOpener>(*s.links);
  if (!s.notifications) s.notifications = std::make_shared<LocalNotifications>();
  if (!s.review) s.review = std::make_shared<ReviewService>();
  if (!s.dependencyCheck) s.dependencyCheck = std::make_shared<DependencyCheck>();
  if (!s.app) s.app = std::make_shared<App>();
}

engine::PerEngine<Services> current;  // each engine's own (engine_slots.hpp)

Services& storage() { return *current; }

}  // namespace

Services& services() {
  auto& s = storage();
  // The event log stands for the whole set, since fillDefaults() never leaves it null.
  if (!s.eventLog) fillDefaults(s);
  return s;
}

void installServices(Services s) {
  fillDefaults(s);
  storage() = std::move(s);
}

void resetServices() { storage() = Services{}; }

}  // namespace platform

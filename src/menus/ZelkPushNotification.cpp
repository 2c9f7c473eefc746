/*
 * Converts a unit and a count into seconds and hands the platform's notification service one
 * reminder built from the product name.
 */
#include "menus/ZelkPushNotification.hpp"

#include <string>

#include "platform/services.hpp"

namespace {
constexpr const char* kAppIcon = "app_icon";
constexpr const char* kBellIcon = "icon_bell";
constexpr platform::Colour kBellColour{0.f, 0.6f, 1.f, 1.f};
}  // namespace

void ZelkPushNotification::start() {
  if (sendOnStart) PushNotify();
}

std::optional<int64_t> ZelkPushNotification::timeSpanSeconds(Timer timer, int32_t delay) {
  // Widened before multiplying: 30000 days make 2,592,000,000 seconds, more than an int32_t holds.
  const int64_t d = delay;
  switch (timer) {
    case Timer::Seconds:
      return d;
    case Timer::Minutes:
      return d * 60;
    case Timer::Hours:
      return d * 60 * 60;
    case Timer::Days:
      return d * 24 * 60 * 60;
  }
  return std::nullopt;
}

void ZelkPushNotification::PushNotify() {
  auto& services = platform::services();
  // Runs before the unit is checked, so a timer outside the enum still clears the pending
  // reminders.
  services.notifications->cancelAll();
  auto span = timeSpanSeconds(timer, delay);
  if (!span) return;
  const std::string& product = services.app->productName();
  services.notifications->schedule(*span, product, "Play " + product + " now!!!", kAppIcon, kBellIcon, kBellColour);
}

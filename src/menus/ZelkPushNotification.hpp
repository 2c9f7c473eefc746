#pragma once
// ZelkPushNotification: the local reminder that invites the player back.
//
//   start        PushNotify() when sendOnStart is set
//   PushNotify   cancels every reminder of the app, then schedules one after
//                `delay` units of `timer`: title the product name, text
//                "Play <product> now!!!", bell small icon tinted (0, 0.6, 1, 1).
//                A timer outside Seconds..Days schedules nothing.
// Each start of its scene thus replaces the pending reminder.
#include <cstdint>
#include <optional>

#include "engine/component.hpp"

class ZelkPushNotification : public engine::Behaviour<ZelkPushNotification> {
 public:
  enum class Timer : int32_t { Seconds = 0, Minutes = 1, Hours = 2, Days = 3 };

  bool sendOnStart = true;
  Timer timer = Timer::Seconds;  // unit of delay
  int32_t delay = 1;             // time until the reminder, in units of timer

  static void declareOperations(engine::Operations<ZelkPushNotification>& ops) {
    ops.add("PushNotify", &ZelkPushNotification::PushNotify);
  }

  void start() override;
  void PushNotify();

  // The reminder's time span in seconds; none for a timer outside 0..3.
  static std::optional<int64_t> timeSpanSeconds(Timer timer, int32_t delay);
};

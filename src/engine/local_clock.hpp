#pragma once
// Local wall time and the process-wide local clock.
//
// DateTime is naive local time (no zone, no daylight-saving jumps): its
// arithmetic goes through a days-from-civil count, so adding a day always
// lands on the same wall time the next calendar day. Valid range: years
// 1..9999 (what the saved date texts can hold).
//
// LocalClock::now() reads the machine's local time unless a test or the
// headless runner installed an override. The override belongs to the current
// engine (engine_slots.hpp), so sessions on several threads keep their own
// simulated time. It is safe from any thread (the event log stamps events on
// the analytics stand-ins' threads, which read the engine they serve).
#include <compare>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace engine {

// Days since 1970-01-01 of a proleptic Gregorian date; month 1..12.
int64_t daysFromCivil(int year, int month, int day);
// Inverse of daysFromCivil.
void civilFromDays(int64_t days, int& year, int& month, int& day);
bool isLeapYear(int year);
int daysInMonth(int year, int month);  // 0 for a month outside 1..12

struct DateTime {
  int year = 1970, month = 1, day = 1;   // calendar date, local
  int hour = 0, minute = 0, second = 0;  // 24-hour wall time

  bool isValid() const;  // every field in range, day within its month, year 1..9999

  int64_t toSeconds() const;                     // seconds since 1970-01-01 00:00:00 (naive)
  static DateTime fromSeconds(int64_t seconds);  // inverse of toSeconds
  DateTime addSeconds(int64_t seconds) const;
  DateTime addDays(int64_t days) const;
  int64_t secondsSince(const DateTime& earlier) const { return toSeconds() - earlier.toSeconds(); }

  std::string toIsoString() const;  // "2026-12-22T23:55:43"

  friend bool operator==(const DateTime&, const DateTime&) = default;
  friend std::strong_ordering operator<=>(const DateTime& a, const DateTime& b) {
    return a.toSeconds() <=> b.toSeconds();
  }
};

// A signed span split like a countdown shows it: every part carries the
// span's sign and truncates toward zero (-90 s is 0 days, -0 h, -1 min, -30 s).
struct TimeSpanParts {
  int64_t days;
  int hours, minutes, seconds;
  static TimeSpanParts fromSeconds(int64_t totalSeconds);
};

class LocalClock {
 public:
  static DateTime now();                                      // override if set, else the machine's local time
  static DateTime systemNow();                                // the machine's local time, ignoring any override
  static void setOverride(std::function<DateTime()> source);  // any thread; empty function clears
  static void clearOverride();
};

// A clock a test moves by hand; thread-safe. Install it with ScopedLocalClock.
class ManualLocalClock {
 public:
  explicit ManualLocalClock(DateTime start = {2026, 1, 1, 12, 0, 0}) : now_(start) {}
  DateTime now() const;
  void set(DateTime t);
  void advance(int64_t seconds);

 private:
  mutable std::mutex lock_;
  DateTime now_;
};

// Installs `clock` as the LocalClock override for the object's lifetime;
// restores the system clock when it goes.
class ScopedLocalClock {
 public:
  explicit ScopedLocalClock(ManualLocalClock& clock);
  ~ScopedLocalClock();
  ScopedLocalClock(const ScopedLocalClock&) = delete;
  ScopedLocalClock& operator=(const ScopedLocalClock&) = delete;
};

}  // namespace engine

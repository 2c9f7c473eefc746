/*
 * Converts between calendar dates and a linear count of days or seconds, and supplies the current
 * local time on top of that. DateTime arithmetic turns the fields into seconds, adds, and splits
 * the sum again, so carries across days, months and leap years need no code of their own.
 * LocalClock::now() takes a replaceable source if one is installed and the machine's time
 * otherwise. ManualLocalClock is such a source, and ScopedLocalClock ties its installation to a
 * scope.
 */
#include "engine/local_clock.hpp"

#include "engine/engine_slots.hpp"

#include <cstdio>
#include <ctime>
#include <memory>

namespace engine {

// Howard Hinnant's days_from_civil / civil_from_days: exact for every
// proleptic Gregorian date, no library time zone involved.
int64_t daysFromCivil(int year, int month, int day) {
  // January and February count toward the previous year, which puts the leap day at the very end
  // of the shifted year. 1970-01-01 gives y 1969, era 4, yoe 369, doy 306 and doe 135080; 4 *
  // 146097 + 135080 is 719468, so the result is 0.
  const int64_t y = static_cast<int64_t>(year) - (month <= 2 ? 1 : 0);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;                          // [0, 399]
  const int64_t mp = (month + 9) % 12;                        // March = 0
  // With March as month 0, (153 * mp + 2) / 5 gives the days before each month: 0, 31, 61, 92 and
  // so on.
  const int64_t doy = (153 * mp + 2) / 5 + day - 1;           // [0, 365]
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;  // [0, 146096]
  return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t days, int& year, int& month, int& day) {
  days += 719468;
  // Division truncates toward zero, so negative counts are shifted first to get the floor: -1
  // belongs to era -1, not 0.
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  // The corrections take out the leap days so that dividing by 365 gives the year. The last term
  // matters on the final day of an era: doe 146096 becomes 145999 and year 399, where 146000 would
  // give 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
}

bool DateTime::isValid() const {
  // The month is tested before daysInMonth is asked; the day limit then depends on the year, so
  // February 29 passes in 2000 and fails in 2100.
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month) &&
         hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

int64_t DateTime::toSeconds() const {
  return daysFromCivil(year, month, day) * 86400 + int64_t{hour} * 3600 + int64_t{minute} * 60 + second;
}

DateTime DateTime::fromSeconds(int64_t seconds) {
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  // For -1 the division gives day 0 and rest -1; the adjustment makes that day -1 and rest 86399,
  // which is 1969-12-31 23:59:59.
  if (rest < 0) {  // floor, so times before 1970 keep a positive time of day
    rest += 86400;
    --days;
  }
  DateTime t;
  civilFromDays(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest % 3600 / 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

DateTime DateTime::addSeconds(int64_t seconds) const { return fromSeconds(toSeconds() + seconds); }
DateTime DateTime::addDays(int64_t days) const { return addSeconds(days * 86400); }

std::string DateTime::toIsoString() const {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute, second);
  return buf;
}

TimeSpanParts TimeSpanParts::fromSeconds(int64_t total) {
  // C++ division truncates toward zero, which is what keeps each part's sign.
  return {total / 86400, static_cast<int>(total / 3600 % 24), static_cast<int>(total / 60 % 60),
          static_cast<int>(total % 60)};
}

namespace {

std::mutex overrideLock;
// Per engine (engine_slots.hpp): each session's simulated time is its own.
engine::PerEngine<std::shared_ptr<const std::function<DateTime()>>> overrideSource;  // guarded by overrideLock

}  // namespace

DateTime LocalClock::systemNow() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
  DateTime d{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
  if (d.second > 59) d.second = 59;  // a leap second reads as the last second of the minute
  return d;
}

DateTime LocalClock::now() {
  std::shared_ptr<const std::function<DateTime()>> source;
  {
    // The copied pointer keeps the function alive for the call below, even if another thread
    // replaces or clears the override meanwhile.
    std::lock_guard g(overrideLock);
    source = *overrideSource;
  }
  // Called outside the lock so that an override may itself read the clock.
  return source ? (*source)() : systemNow();
}

void LocalClock::setOverride(std::function<DateTime()> source) {
  // An empty function is stored as a null pointer, the state now() takes as no override; wrapping
  // it instead would make now() throw when calling it.
  auto shared = source ? std::make_shared<const std::function<DateTime()>>(std::move(source)) : nullptr;
  std::lock_guard g(overrideLock);
  *overrideSource = std::move(shared);
}

void LocalClock::clearOverride() { setOverride(nullptr); }

DateTime ManualLocalClock::now() const {
  std::lock_guard g(lock_);
  return now_;
}

void ManualLocalClock::set(DateTime t) {
  std::lock_guard g(lock_);
  now_ = t;
}

void ManualLocalClock::advance(int64_t seconds) {
  std::lock_guard g(lock_);
  // Works on now_ directly, because calling now() or set() here would lock the same non-recursive
  // mutex twice. A negative value moves the clock back.
  now_ = now_.addSeconds(seconds);
}

ScopedLocalClock::ScopedLocalClock(ManualLocalClock& clock) {
  // The source holds a reference, so the clock must outlive this object and any call to now()
  // still running through it.
  LocalClock::setOverride([&clock] { return clock.now(); });
}

ScopedLocalClock::~ScopedLocalClock() { LocalClock::clearOverride(); }

}  // namespace engine

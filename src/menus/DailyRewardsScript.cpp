#include "menus/DailyRewardsScript.hpp"

#include <cstdio>
#include <string>

#include "engine/culture.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "shared/PrefsKeys.hpp"
#include "shared/StoredText.hpp"

namespace {
constexpr int64_t kSecondsPerDay = int64_t{24} * 60 * 60;
constexpr engine::Color kWaitingTint{0.5f, 0.5f, 0.5f, 1.f};
constexpr engine::Color kAvailableTint{1.f, 1.f, 1.f, 1.f};

// `text` in the current culture, the invariant one or the one it was written
// in; `fallback` (with a warning naming the key) when none reads it, so an
// edited date never stops the screen.
engine::DateTime parseOr(const engine::Prefs& prefs, const std::string& text, std::string_view key,
                         const engine::DateTime& fallback, const char* fallbackMeaning) {
  if (auto parsed = StoredText::read<engine::DateTime>(
          prefs, key, text, [](const engine::Culture& c, std::string_view t) { return c.parseDateTime(t); }))
    return *parsed;
  engine::log().warning("DailyRewardsScript: \"" + std::string(key) + "\" holds \"" + text +
                        "\", which is not a date in the current culture (" +
                        engine::Culture::current().dateTimePattern() +
                        "), the invariant one or the one it was written in; using " + fallbackMeaning);
  return fallback;
}
// When a waiting challenge opens, in words: "Opens today at 9:05", "Opens tomorrow at
// 10:00", else its date ("Opens on 2026-03-12 at 10:00").
std::string opensAtWords(const engine::DateTime& now, const engine::DateTime& opens) {
  auto sameDay = [](const engine::DateTime& a, const engine::DateTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
  };
  char clock[8];
  std::snprintf(clock, sizeof clock, "%d:%02d", opens.hour, opens.minute);
  if (sameDay(now, opens)) return std::string("Opens today at ") + clock;
  if (sameDay(now.addDays(1), opens)) return std::string("Opens tomorrow at ") + clock;
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", opens.year, opens.month, opens.day);
  return std::string("Opens on ") + date + " at " + clock;
}
}  // namespace

void DailyRewardsScript::declareOperations(engine::Operations<DailyRewardsScript>& ops) {
  ops.add("dayCheck", &DailyRewardsScript::dayCheck);
  ops.add("playDailyChallengeButton", &DailyRewardsScript::playDailyChallengeButton);
  ops.add("clearAllRewardsData", &DailyRewardsScript::clearAllRewardsData);
}

void DailyRewardsScript::start() {
  // A press before the first late update stores a real moment, not the epoch.
  newDate = engine::LocalClock::now();
  setButtonEnabled(false);
  // Without a play date every opening would count a fresh day from that moment and the
  // button, greyed until then, could never be pressed: the first moment this screen was
  // seen becomes the play date, once, so the challenge opens a day after the first start.
  auto& prefs = engine().prefs();
  if (!prefs.hasKey(prefs_keys::PlayDate))
    StoredText::write(prefs, prefs_keys::PlayDate, engine::Culture::current().formatDateTime(newDate));
  dayCheck();
}

void DailyRewardsScript::dayCheck() {
  auto& prefs = engine().prefs();
  const auto culture = engine::Culture::current();
  const auto now = engine::LocalClock::now();
  stringDate = prefs.getString(prefs_keys::PlayDate, culture.formatDateTime(now));
  oldDate = parseOr(prefs, stringDate, prefs_keys::PlayDate, now, "the current moment");
  stringNextDate = prefs.getString(prefs_keys::NextDate, culture.formatDateTime(oldDate.addDays(1)));
  nextDate = parseOr(prefs, stringNextDate, prefs_keys::NextDate, oldDate.addDays(1), "the play date plus one day");
}

void DailyRewardsScript::lateUpdate() {
  newDate = engine::LocalClock::now();
  auto* image = dailyChallengeButton ? dailyChallengeButton->getComponent<engine::Image>() : nullptr;
  // Whole days truncate toward zero, so a clock set back (negative) also waits.
  const int64_t wholeDays = newDate.secondsSince(oldDate) / kSecondsPerDay;
  if (wholeDays < 1) {
    setButtonEnabled(false);
    if (image) image->color = kWaitingTint;
    // Only the hours, minutes and seconds parts are shown; whole days are not.
    const int64_t secondsLeft = nextDate.secondsSince(newDate);
    auto left = engine::TimeSpanParts::fromSeconds(secondsLeft);
    // Whole days left show as 24 hours: a waiting button never reads as no time left.
    if (secondsLeft > 0 && left.hours == 0 && left.minutes == 0 && left.seconds == 0) left.hours = 24;
    if (remainingTime)
      remainingTime->text = "Time : " + std::to_string(left.hours) + " : " + std::to_string(left.minutes) + " : " +
                            std::to_string(left.seconds);
    if (opensAt) opensAt->text = opensAtWords(newDate, nextDate);
  } else {
    setButtonEnabled(true);
    if (image) image->color = kAvailableTint;
    if (remainingTime) remainingTime->text = "Reward Available";
    if (opensAt) opensAt->text.clear();
  }
}

void DailyRewardsScript::playDailyChallengeButton() {
  engine::log().info(std::string("Challenge Accepted : ") + (challengeAccepted ? "True" : "False"));
  challengeAccepted = true;
  StoredText::write(engine().prefs(), prefs_keys::PlayDate, engine::Culture::current().formatDateTime(newDate));
  dayCheck();
}

void DailyRewardsScript::clearAllRewardsData() {
  auto& prefs = engine().prefs();
  StoredText::erase(prefs, prefs_keys::PlayDate);
  StoredText::erase(prefs, prefs_keys::NextDate);
  dayCheck();
}

void DailyRewardsScript::setButtonEnabled(bool on) {
  if (!dailyChallengeButton) return;
  if (auto* button = dailyChallengeButton->getComponent<engine::Button>()) button->setEnabled(on);
}

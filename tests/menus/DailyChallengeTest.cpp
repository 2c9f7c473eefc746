// The daily challenge across simulated days on an injected local clock, and
// the player header.
#include <gtest/gtest.h>

#include "engine/culture.hpp"
#include "engine/local_clock.hpp"
#include "engine/log.hpp"
#include "menu_rig.hpp"
#include "menus/DailyRewardsScript.hpp"
#include "menus/headerPanel.hpp"
#include "shared/PrefsKeys.hpp"

namespace k = prefs_keys;
using engine::DateTime;

namespace {

// The moment the clock starts at; most expected dates and countdowns below are offsets from it.
constexpr DateTime kTenOClock{2026, 3, 10, 10, 0, 0};
constexpr engine::Color kGrey{0.5f, 0.5f, 0.5f, 1};
constexpr engine::Color kWhite{1, 1, 1, 1};

// Member order matters: the clock must exist before the scope that installs it, and the
// constructor body opens the menu only after clock and culture are in place. The script reads the
// stored dates in the frame that start() runs, so a test writes prefs and sets the clock between
// construction and start().
struct Daily : MenuRig {
  engine::ManualLocalClock clock{kTenOClock};
  engine::ScopedLocalClock useClock{clock};
  engine::ScopedCulture culture;
  // Null until start(), which must be called again after each open() to pick up the new scene's
  // script.
  DailyRewardsScript* daily = nullptr;

  explicit Daily(engine::Culture c = engine::Culture::invariant()) : culture(std::move(c)) { open("MainMenu"); }
  void start() {
    daily = component<DailyRewardsScript>();
    e.step();
  }
  // Hides the rig's button(name), hence the qualified call inside.
  engine::Button& button() { return *MenuRig::button("playDailyChallengeButton"); }
  std::string label() { return object("RemainingTime")->getComponent<engine::Text>()->text; }
  std::string opensAt() { return object("DailyOpensAt")->getComponent<engine::Text>()->text; }
  // Formats in the culture current at the call, so the expected text changes along with what the
  // script writes.
  std::string text(DateTime t) { return engine::Culture::current().formatDateTime(t); }
  // Sets the clock and runs one frame.
  void at(DateTime t) {
    clock.set(t);
    e.step();
  }
  // Checks the refusal by really clicking: a disabled button must return false.
  void expectWaiting(const std::string& countdown) {
    EXPECT_EQ(label(), countdown);
    EXPECT_FALSE(button().enabled()) << "ignores presses";
    EXPECT_FALSE(button().click());
    EXPECT_EQ(button().getComponent<engine::Image>()->color, kGrey);
  }
  // Does not click, because a click would accept the challenge and start the next wait.
  void expectAvailable() {
    EXPECT_EQ(label(), "Reward Available");
    EXPECT_TRUE(button().enabled());
    EXPECT_EQ(button().getComponent<engine::Image>()->color, kWhite);
  }
};

}  // namespace

// The first opening on 10 March at 10:00 becomes the play date, so the button opens on 11 March at
// 10:00. The countdown is not zero-padded: one second in, 86399 seconds are left, shown as 23 : 59
// : 59.
TEST(DailyChallenge, WithoutAPlayDateItWaitsAWholeDayFromTheFirstOpening) {
  Daily d;
  d.start();
  // A whole day left reads as 24 hours, never as nothing left; and says when it opens.
  d.expectWaiting("Time : 24 : 0 : 0");
  EXPECT_EQ(d.opensAt(), "Opens tomorrow at 10:00");
  d.at(kTenOClock.addSeconds(1));
  d.expectWaiting("Time : 23 : 59 : 59");
  d.at(kTenOClock.addSeconds(86399));
  d.expectWaiting("Time : 0 : 0 : 1");
  // 09:00 on 11 March: the opening now falls on the current calendar day, so the text changes from
  // "tomorrow" to "today".
  d.at(kTenOClock.addDays(1).addSeconds(-3600));
  EXPECT_EQ(d.opensAt(), "Opens today at 10:00");
  d.at(kTenOClock.addDays(1));
  d.expectAvailable();
  EXPECT_EQ(d.opensAt(), "");
  EXPECT_EQ(d.prefs().getString(k::PlayDate), d.text(kTenOClock)) << "the first opening is the play date";
}

TEST(DailyChallenge, ReopeningTheMenuKeepsCountingFromTheFirstOpening) {
  // Each opening used to count a new day from its own moment, so the button never opened.
  Daily d;
  d.start();
  // An hour passes before the menu is reopened. Counting from the stored play date leaves 23
  // hours; counting from the reopening would show 24 again.
  d.at(kTenOClock.addSeconds(3600));
  d.open("MainMenu");
  d.start();
  d.expectWaiting("Time : 23 : 0 : 0");
  d.at(kTenOClock.addDays(1).addSeconds(-1));
  d.open("MainMenu");
  d.start();
  d.expectWaiting("Time : 0 : 0 : 1");
  d.at(kTenOClock.addDays(1));
  d.open("MainMenu");
  d.start();
  d.expectAvailable();
  // Cleared data starts over at the next opening, from that moment.
  d.daily->clearAllRewardsData();
  EXPECT_FALSE(d.prefs().hasKey(k::PlayDate));
  // Clearing leaves the key absent; it is the next opening that writes the current moment, here 11
  // March at 10:00.
  d.open("MainMenu");
  d.start();
  EXPECT_EQ(d.prefs().getString(k::PlayDate), d.text(kTenOClock.addDays(1)));
}

TEST(DailyChallenge, AcceptedAtTenItOpensAtTenTheNextDayInEveryCulture) {
  for (auto culture :
       {engine::Culture::invariant(), engine::Culture::enUS(), engine::Culture::deDE(), engine::Culture::frFR()}) {
    SCOPED_TRACE(culture.name());
    Daily d(culture);
    // Three days old, so the button is available at once and the click below can be the
    // acceptance.
    d.prefs().setString(k::PlayDate, d.text(kTenOClock.addDays(-3)));
    d.start();
    d.expectAvailable();
    engine::ScopedLogCapture log;
    ASSERT_TRUE(d.button().click());
    // The flag is logged before it is set, so the first press reports False and the second one,
    // further down, True.
    EXPECT_TRUE(log->contains("Challenge Accepted : False"));
    EXPECT_TRUE(d.daily->challengeAccepted);
    EXPECT_EQ(d.prefs().getString(k::PlayDate), d.text(kTenOClock));
    EXPECT_FALSE(d.prefs().hasKey(k::NextDate)) << "never written";
    d.e.step();
    d.expectWaiting("Time : 24 : 0 : 0");
    d.at({2026, 3, 11, 9, 59, 59});
    d.expectWaiting("Time : 0 : 0 : 1");
    d.at({2026, 3, 11, 10, 0, 0});
    d.expectAvailable();
    // Calls the handler directly on 11 March at 10:00, which moves the next date to 12 March at
    // the same time.
    d.daily->playDailyChallengeButton();
    EXPECT_TRUE(log->contains("Challenge Accepted : True"));
    EXPECT_EQ(d.daily->nextDate, DateTime(2026, 3, 12, 10, 0, 0));
  }
}

// Accepted under one culture, the next opening under another: the play date
// is read as written (never replaced by now), every way round.
TEST(DailyChallenge, APlayDateSurvivesAChangeOfCultureEitherWay) {
  const engine::Culture cultures[] = {engine::Culture::invariant(), engine::Culture::enUS(), engine::Culture::deDE(),
                                      engine::Culture::fromLocaleName("de_CH.UTF-8"), engine::Culture::frFR()};
  // Every writer is paired with every reader, itself included: 5 x 5 = 25 combinations.
  for (const auto& writer : cultures)
    for (const auto& reader : cultures) {
      SCOPED_TRACE("written in \"" + writer.name() + "\", read in \"" + reader.name() + "\"");
      Daily d(writer);
      d.prefs().setString(k::PlayDate, d.text(kTenOClock.addDays(-3)));
      d.start();
      ASSERT_TRUE(d.button().click());  // accepted at ten: written in the writer's culture
      ASSERT_EQ(d.prefs().getString(k::PlayDate), d.text(kTenOClock));
      engine::Culture::setCurrent(reader);
      // Only moves the clock, without running a frame, so the old scene's script does not run at
      // the new time before the menu is reopened.
      d.clock.set(kTenOClock.addSeconds(3600));
      engine::ScopedLogCapture log;
      d.open("MainMenu");
      d.start();
      // Now is 11:00, so an oldDate of 10:00 proves that the text was parsed. A fallback to the
      // current moment would give 11:00, a countdown of 24 hours and a warning, which the loop
      // below also rules out.
      EXPECT_EQ(d.daily->oldDate, kTenOClock);
      EXPECT_EQ(d.daily->nextDate, kTenOClock.addDays(1));
      d.expectWaiting("Time : 23 : 0 : 0");
      for (auto& line : log->lines()) EXPECT_NE(line.level, engine::LogLevel::Warning) << line.text;
    }
}

// The countdown has no field for days. Exactly one day reads as 24 hours, but beyond that the
// whole days are dropped: from 9 March 08:00 to 11 March 10:00 is 2 days and 2 hours, shown as 2 :
// 0 : 0.
TEST(DailyChallenge, AClockSetBackBeforeThePlayDateWaitsAndHidesTheWholeDays) {
  struct Case {
    DateTime now;
    const char* countdown;  // to 2026-03-11 10:00:00
  };
  const Case cases[] = {
      {{2026, 3, 10, 9, 59, 59}, "Time : 0 : 0 : 1"},      // 1 day 0:00:01 left
      {{2026, 3, 9, 8, 0, 0}, "Time : 2 : 0 : 0"},         // 2 days 2:00:00 left
      {{2025, 3, 10, 10, 30, 15}, "Time : 23 : 29 : 45"},  // a year back
  };
  for (const Case& c : cases) {
    Daily d;
    d.prefs().setString(k::PlayDate, d.text(kTenOClock));
    // Must come before start(), whose frame compares the stored date with the clock.
    d.clock.set(c.now);
    d.start();
    SCOPED_TRACE(c.countdown);
    d.expectWaiting(c.countdown);
  }
}

TEST(DailyChallenge, ClearingTheDataDeletesBothDatesAndWaitsADayFromThen) {
  Daily d;
  d.prefs().setString(k::PlayDate, d.text(kTenOClock.addDays(-5)));
  d.prefs().setString(k::NextDate, d.text(kTenOClock.addDays(-4)));
  d.start();
  d.expectAvailable();
  d.clock.set({2026, 3, 10, 12, 0, 0});
  d.daily->clearAllRewardsData();
  EXPECT_FALSE(d.prefs().hasKey(k::PlayDate));
  EXPECT_FALSE(d.prefs().hasKey(k::NextDate));
  // Clearing also resets the running script: it counts from this moment in memory although no key
  // is stored, so 30 seconds later it shows 23 : 59 : 30 without a reopening.
  EXPECT_EQ(d.daily->oldDate, DateTime(2026, 3, 10, 12, 0, 0));
  d.at({2026, 3, 10, 12, 0, 30});
  d.expectWaiting("Time : 23 : 59 : 30");
  d.at({2026, 3, 11, 12, 0, 0});
  d.expectAvailable();
}

TEST(DailyChallenge, AStoredNextDateIsReadButNeverWritten) {
  Daily d;
  d.prefs().setString(k::PlayDate, d.text(kTenOClock.addDays(-1)));
  // Still 90 seconds ahead, yet the button is available: the play date decides that, while the
  // stored next date is only loaded into nextDate.
  d.prefs().setString(k::NextDate, d.text(kTenOClock.addSeconds(90)));
  d.start();
  d.expectAvailable();  // a whole day since the play date
  EXPECT_EQ(d.daily->nextDate, kTenOClock.addSeconds(90));
}

TEST(DailyChallenge, AnUnreadablePlayDateCountsAsMissingWithAWarning) {
  // Written by another culture that was not recorded, edited by hand, or empty.
  for (const char* stored : {"10.03.2026 10:00:00", "3/10/2026 10:00:00 AM", "yesterday", ""}) {
    SCOPED_TRACE(stored);
    Daily d;  // invariant culture: "MM/dd/yyyy HH:mm:ss"
    d.prefs().setString(k::PlayDate, stored);
    engine::ScopedLogCapture log;
    // Nine days on, the outcomes differ clearly: had a stored 10 March been understood, the button
    // would be available, whereas the fallback to now gives a full day's wait until 20 March.
    d.clock.set(kTenOClock.addDays(9));
    d.start();
    EXPECT_EQ(d.daily->oldDate, kTenOClock.addDays(9)) << "the current moment";
    EXPECT_EQ(d.daily->nextDate, kTenOClock.addDays(10));
    d.expectWaiting("Time : 24 : 0 : 0");
    bool warned = false;
    // One line must be both a warning and mention the key, so an unrelated warning does not pass.
    for (auto& line : log->lines())
      warned = warned || (line.level == engine::LogLevel::Warning && line.text.find("PlayDate") != std::string::npos);
    EXPECT_TRUE(warned);
  }
}

TEST(DailyChallenge, AnUnreadableNextDateFallsBackToThePlayDatePlusOneDay) {
  Daily d;
  d.prefs().setString(k::PlayDate, d.text(kTenOClock));
  d.prefs().setString(k::NextDate, "soon");
  engine::ScopedLogCapture log;
  d.start();
  // Play date plus one day, the same value as when no next date is stored.
  EXPECT_EQ(d.daily->nextDate, kTenOClock.addDays(1));
  EXPECT_TRUE(log->containsSubstring("NextDate"));
}

namespace {

// The constructor opens the menu but runs no frame, so a test can store a name and coins first;
// the header shows them after the first step.
struct Header : MenuRig {
  headerPanel* header = nullptr;
  Header() {
    open("MainMenu");
    header = component<headerPanel>();
  }
  engine::InputField& name() { return *header->nameInputs; }
};

}  // namespace

TEST(Header, ShowsTheCoinsAndTheStoredNameWithYouOnlyWhenTheNameIsMissing) {
  struct Case {
    std::optional<std::string> storedName;
    std::optional<int> coins;
    std::string shownName, coinText;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, "You", "0"},
      {"Ann", 150, "Ann", "150"},
      {"", 5, "", "5"},  // an empty name is a name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shownName);
    Header h;
    // A nullopt leaves the key unset, which differs from storing an empty string: only the unset
    // name turns into "You".
    if (c.storedName) h.prefs().setString(k::player_name, *c.storedName);
    if (c.coins) h.prefs().setInt(k::Reward_Coins, *c.coins);
    h.e.step();
    EXPECT_EQ(h.name().text, c.shownName);
    EXPECT_EQ(h.header->headerCoinText->text, c.coinText);
    EXPECT_TRUE(h.prefs().hasKey(k::player_name));
    // The default "missing" tells a stored empty name from an absent key. In the first row this
    // also shows that "You" is written back to the prefs and not merely displayed.
    EXPECT_EQ(h.prefs().getString(k::player_name, "missing"), c.shownName);
  }
}

TEST(Header, TypingANameStoresItAsTypedEmptyIncluded) {
  Header h;
  h.e.step();
  // One header takes all the names in turn, so the empty one has to overwrite "Robin" and is not
  // just a field left blank.
  for (std::string typed : {"Robin", "", "@KMW", "Robin Hood"}) {
    SCOPED_TRACE(typed);
    h.name().type(typed);  // the field's end of edit calls editName
    EXPECT_EQ(h.prefs().getString(k::player_name, "missing"), typed);
    EXPECT_EQ(h.name().text, typed);
  }
}

TEST(Header, ShowCoinsRereadsTheTotal) {
  Header h;
  h.e.step();
  h.prefs().setInt(k::Reward_Coins, 250);
  // Changing the pref alone does not touch the text; it stays at the old total until show_coins()
  // reads it again.
  EXPECT_EQ(h.header->headerCoinText->text, "0");
  h.header->show_coins();
  EXPECT_EQ(h.header->headerCoinText->text, "250");
}

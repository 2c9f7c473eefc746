// Culture, DateTime and the local clock. The cultures × values tables are
// the point: a comma culture must read back what it writes as well as the
// dot one does, and must refuse the other culture's texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>

#include "engine/culture.hpp"
#include "engine/local_clock.hpp"

using engine::Culture;
using engine::DateTime;

namespace {

// Mixes cultures from the named factories with cultures built from locale names, so the round-trip
// tests cover both ways of making one. A culture added here is picked up by the date and the
// number round trips alike.
std::vector<Culture> allCultures() {
  return {Culture::invariant(),
          Culture::enUS(),
          Culture::deDE(),
          Culture::frFR(),
          Culture::fromLocaleName("pl_PL.UTF-8"),
          Culture::fromLocaleName("ja_JP.UTF-8"),
          Culture::fromLocaleName("ru_RU.UTF-8"),
          Culture::fromLocaleName("nl_NL.UTF-8")};
}

std::string show(const DateTime& t) { return t.toIsoString(); }

}  // namespace

// ---------------------------------------------------------------------------
// DateTime
// ---------------------------------------------------------------------------

TEST(DateTime, DaysFromCivilMatchesKnownDates) {
  struct Case {
    int y, m, d;
    int64_t days;
  };
  // Day 0 is 1970-01-01 and earlier dates count below zero. The neighbours 2000-02-29 (11016) and
  // 2000-03-01 (11017) pin the leap day of a century year that does have one, and the year 1 and
  // year 9999 rows sit at both ends of the valid range.
  const Case cases[] = {
      {1970, 1, 1, 0},    {1969, 12, 31, -1},      {2000, 3, 1, 11017},   {2000, 2, 29, 11016},
      {1, 1, 1, -719162}, {9999, 12, 31, 2932896}, {2026, 12, 22, 20809},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
    EXPECT_EQ(engine::daysFromCivil(c.y, c.m, c.d), c.days);
    int y, m, d;
    // The inverse starts from the expected count, not from what daysFromCivil returned, so
    // matching mistakes in the two functions cannot cancel out.
    engine::civilFromDays(c.days, y, m, d);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
  }
}

TEST(DateTime, AddingCrossesDayMonthAndLeapBoundaries) {
  struct Case {
    DateTime from;
    int64_t seconds;
    DateTime to;
  };
  // The second column is a signed number of seconds. 86400 is one day, so 2024-02-28 10:00 moves
  // to the 29th, while the same step in 2023 lands on March 1 with the time of day unchanged.
  const Case cases[] = {
      {{2026, 12, 31, 23, 59, 59}, 1, {2027, 1, 1, 0, 0, 0}},
      {{2024, 2, 28, 10, 0, 0}, 86400, {2024, 2, 29, 10, 0, 0}},
      {{2023, 2, 28, 10, 0, 0}, 86400, {2023, 3, 1, 10, 0, 0}},
      {{2100, 2, 28, 0, 0, 0}, 86400, {2100, 3, 1, 0, 0, 0}},  // century, not leap
      {{2026, 3, 1, 0, 0, 0}, -1, {2026, 2, 28, 23, 59, 59}},
      {{1970, 1, 1, 0, 0, 0}, -1, {1969, 12, 31, 23, 59, 59}},  // before the count's origin
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(show(c.from) + " + " + std::to_string(c.seconds));
    EXPECT_EQ(c.from.addSeconds(c.seconds), c.to);
    // The difference is signed and undoes the addition: for the 1970 row, one second before
    // midnight gives -1, not 1.
    EXPECT_EQ(c.to.secondsSince(c.from), c.seconds);
  }
  // Stepping by days keeps the time of day, here 10:00, while the date carries over a month end
  // and back over a year start. The extra parentheses are needed because the preprocessor would
  // otherwise split the macro arguments at the commas inside the braces.
  EXPECT_EQ((DateTime{2026, 1, 31, 10, 0, 0}.addDays(1)), (DateTime{2026, 2, 1, 10, 0, 0}));
  EXPECT_EQ((DateTime{2026, 1, 1, 10, 0, 0}.addDays(-1)), (DateTime{2025, 12, 31, 10, 0, 0}));
}

TEST(DateTime, ComparesByMomentAndValidatesFields) {
  EXPECT_LT((DateTime{2026, 1, 1, 0, 0, 0}), (DateTime{2026, 1, 1, 0, 0, 1}));
  // The year outweighs the fields below it: January 1 at 00:00:00 has a smaller month, day, hour,
  // minute and second than December 31 at 23:59:59, yet it is the later moment.
  EXPECT_GT((DateTime{2027, 1, 1, 0, 0, 0}), (DateTime{2026, 12, 31, 23, 59, 59}));
  EXPECT_TRUE((DateTime{2024, 2, 29, 23, 59, 59}).isValid());
  // Each value has a single field just outside its range. Days are judged against their month and
  // year, hour 24, minute 60 and second 60 are refused (so there is no leap second), and years
  // must lie in 1 to 9999.
  const DateTime invalid[] = {{2023, 2, 29, 0, 0, 0}, {2026, 13, 1, 0, 0, 0}, {2026, 0, 1, 0, 0, 0},
                              {2026, 4, 31, 0, 0, 0}, {2026, 1, 1, 24, 0, 0}, {2026, 1, 1, 0, 60, 0},
                              {2026, 1, 1, 0, 0, 60}, {0, 1, 1, 0, 0, 0},     {10000, 1, 1, 0, 0, 0}};
  for (const auto& t : invalid) EXPECT_FALSE(t.isValid()) << show(t);
}

TEST(DateTime, TimeSpanPartsKeepTheSpanSign) {
  struct Case {
    int64_t seconds;
    int64_t d;
    int h, m, s;
  };
  // Splitting truncates toward zero, so no part has the opposite sign to the span. 90061 is 86400
  // + 3600 + 60 + 1 and gives 1, 1, 1, 1; -90 gives minus one minute and minus thirty seconds,
  // where rounding down would give minus one day and large positive parts.
  const Case cases[] = {
      {86399, 0, 23, 59, 59}, {1, 0, 0, 0, 1},          {90061, 1, 1, 1, 1},
      {-90, 0, 0, -1, -30},   {-90061, -1, -1, -1, -1}, {0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    const auto p = engine::TimeSpanParts::fromSeconds(c.seconds);
    EXPECT_EQ(p.days, c.d);
    EXPECT_EQ(p.hours, c.h);
    EXPECT_EQ(p.minutes, c.m);
    EXPECT_EQ(p.seconds, c.s);
  }
}

// ---------------------------------------------------------------------------
// Dates as text
// ---------------------------------------------------------------------------

TEST(CultureDates, FormatsInEachCulturesPattern) {
  struct Case {
    Culture culture;
    DateTime t;
    const char* text;
  };
  // The en-US rows cover both ends of the 12-hour clock: hour 0 is written as 12 AM and hour 12 as
  // 12 PM. Month, day and hour are unpadded there, but minutes and seconds keep two digits. The
  // invariant form pads them all, and pads the year to four digits, so year 5 becomes 0005.
  const Case cases[] = {
      {Culture::enUS(), {2026, 12, 22, 23, 55, 43}, "12/22/2026 11:55:43 PM"},
      {Culture::enUS(), {2026, 1, 2, 0, 5, 9}, "1/2/2026 12:05:09 AM"},
      {Culture::enUS(), {2026, 1, 2, 12, 0, 0}, "1/2/2026 12:00:00 PM"},
      {Culture::invariant(), {2026, 12, 22, 23, 55, 43}, "12/22/2026 23:55:43"},
      {Culture::invariant(), {5, 1, 2, 3, 4, 5}, "01/02/0005 03:04:05"},
      {Culture::deDE(), {2026, 12, 22, 23, 55, 43}, "22.12.2026 23:55:43"},
      {Culture::frFR(), {2026, 3, 4, 5, 6, 7}, "04/03/2026 05:06:07"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.culture.name() + " " + show(c.t));
    EXPECT_EQ(c.culture.formatDateTime(c.t), c.text);
    // The literal is parsed, not the formatter's output, so a failure here points at the parser
    // even when formatting is broken as well.
    EXPECT_EQ(c.culture.parseDateTime(c.text), c.t);
  }
}

TEST(CultureDates, EveryCultureReadsBackWhatItWrites) {
  // The values sit where a pattern could lose information: noon and the second before it need the
  // right AM/PM designator, midnight needs hour 0 to survive a 12-hour clock, and years 1 and 9999
  // need all four year digits.
  const DateTime dates[] = {{2026, 12, 22, 23, 55, 43}, {2024, 2, 29, 0, 0, 0}, {2026, 7, 1, 12, 0, 0},
                            {2026, 7, 1, 11, 59, 59},   {1, 1, 1, 0, 0, 0},     {9999, 12, 31, 23, 59, 59}};
  for (const auto& culture : allCultures()) {
    for (const auto& t : dates) {
      SCOPED_TRACE("'" + culture.name() + "' " + show(t));
      const std::string text = culture.formatDateTime(t);
      EXPECT_EQ(culture.parseDateTime(text), t) << text;
    }
  }
}

TEST(CultureDates, ParseRefusesMalformedTexts) {
  struct Case {
    Culture culture;
    const char* text;
  };
  // Parsing is strict: the whole text has to fit the pattern, with no blanks around it, and the
  // result has to be a real date. 31.04.2026 has the right shape for German but April ends on the
  // 30th. With a designator the hour must be 1 to 12, so both 13 PM and 0 AM are refused.
  const Case cases[] = {
      {Culture::invariant(), ""},
      {Culture::invariant(), "garbage"},
      {Culture::invariant(), "12/22/2026 23:55:43 "},  // trailing junk
      {Culture::invariant(), " 12/22/2026 23:55:43"},
      {Culture::invariant(), "12/22/2026 23:55"},     // cut short
      {Culture::invariant(), "13/22/2026 23:55:43"},  // month
      {Culture::invariant(), "02/29/2023 10:00:00"},  // not a leap year
      {Culture::invariant(), "12/22/2026 24:00:00"},
      {Culture::invariant(), "12/22/2026 23:60:00"},
      {Culture::invariant(), "12/22/2026 23:59:60"},
      {Culture::invariant(), "1/22/2026 23:55:43"},  // two digits required
      {Culture::invariant(), "12/22/26 23:55:43"},
      {Culture::invariant(), "22.12.2026 23:55:43"},  // another culture's text
      {Culture::enUS(), "12/22/2026 23:55:43"},       // 24-hour without designator
      {Culture::enUS(), "12/22/2026 13:55:43 PM"},
      {Culture::enUS(), "12/22/2026 0:55:43 AM"},
      {Culture::enUS(), "12/22/2026 11:55:43 XM"},
      {Culture::enUS(), "123/22/2026 11:55:43 PM"},
      {Culture::deDE(), "12/22/2026 23:55:43"},
      {Culture::deDE(), "22.12.2026 23:55:43x"},
      {Culture::deDE(), "31.04.2026 10:00:00"},
      {Culture::frFR(), "22.12.2026 23:55:43"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.culture.parseDateTime(c.text), std::nullopt) << "'" << c.culture.name() << "' " << c.text;
  }
}

// ---------------------------------------------------------------------------
// Numbers as text
// ---------------------------------------------------------------------------

TEST(CultureNumbers, FloatsUseShortestDigitsAndTheCulturesSeparator) {
  struct Case {
    float value;
    const char* dot;
  };
  // The expected text is the shortest run of digits that still identifies the float: 1.1f is
  // stored as roughly 1.10000002, yet prints as 1.1. Exponents have at least two digits and a
  // sign. Small values switch to exponent form between 0.0001 and 1E-05. At the large end size
  // alone does not decide, since 1e7f becomes 1E+07 while the larger 16777216 stays plain.
  const Case cases[] = {
      {0.012f, "0.012"},
      {0.004f, "0.004"},
      {1e-05f, "1E-05"},
      {0.0001f, "0.0001"},
      {123.5f, "123.5"},
      {-0.5f, "-0.5"},
      {0.0f, "0"},
      {1.1f, "1.1"},
      {1234567.0f, "1234567"},
      {1e7f, "1E+07"},
      {16777216.0f, "16777216"},
      {1.5e-7f, "1.5E-07"},
      {std::numeric_limits<float>::max(), "3.4028235E+38"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dot);
    EXPECT_EQ(Culture::invariant().formatFloat(c.value), c.dot);
    // The comma form is derived from the dot form, so the two cultures may differ in the separator
    // and nothing else: 1.5E-07 becomes 1,5E-07, and a text without a point, such as 1E+07, must
    // be the same in both.
    std::string comma = c.dot;
    for (char& ch : comma)
      if (ch == '.') ch = ',';
    EXPECT_EQ(Culture::deDE().formatFloat(c.value), comma);
  }
}

TEST(CultureNumbers, DoublesUseShortestRoundTripDigits) {
  struct Case {
    double value;
    const char* text;
  };
  // The sum 0.1 + 0.2 needs 17 digits to be told apart from 0.3, whereas 5e-324, the smallest
  // positive double, needs one. Plain digits last up to 1e14 and 1e15 switches to an exponent.
  // Comparing texts lets the NaN row work, although NaN never equals itself.
  const Case cases[] = {
      {0.1 + 0.2, "0.30000000000000004"},
      {0.012, "0.012"},
      {1e14, "100000000000000"},
      {1e15, "1E+15"},
      {1.5e300, "1.5E+300"},
      {5e-324, "5E-324"},
      {-2.5, "-2.5"},
      {std::nan(""), "NaN"},
      {-HUGE_VAL, "-Infinity"},
  };
  for (const auto& c : cases) EXPECT_EQ(Culture::invariant().formatDouble(c.value), c.text);
  EXPECT_EQ(Culture::frFR().formatDouble(0.1 + 0.2), "0,30000000000000004");
}

TEST(CultureNumbers, EveryCultureReadsBackWhatItWrites) {
  // The awkward inputs are a sum that goes through rounding, a fraction with no finite decimal
  // form, and the largest and smallest positive doubles. The comparison below is exact, so losing
  // a single bit on the way through text fails.
  const double doubles[] = {0.012,    0.004 + 0.004 + 0.004,
                            1e-05,    123456.789,
                            -0.5,     0.0,
                            1e15,     1.5e300,
                            5e-324,   std::numeric_limits<double>::max(),
                            2.0 / 3.0};
  // There is no separate float parser in this loop: the short float text is read as a double and
  // then narrowed, which must give back the same float. The list reaches from the smallest
  // positive float, 1.4e-45f, to the largest.
  const float floats[] = {0.012f, 0.004f, 1e-05f, 123456.79f, -0.5f, 1e7f, 3.4028235e38f, 1.4e-45f};
  for (const auto& culture : allCultures()) {
    SCOPED_TRACE("'" + culture.name() + "'");
    for (double v : doubles) {
      const std::string text = culture.formatDouble(v);
      const auto back = culture.parseDouble(text);
      // This has to be an ASSERT, because the next line dereferences the optional and that is
      // undefined when parsing failed.
      ASSERT_TRUE(back.has_value()) << text;
      EXPECT_EQ(*back, v) << text;
    }
    for (float v : floats) {
      const std::string text = culture.formatFloat(v);
      const auto back = culture.parseDouble(text);
      ASSERT_TRUE(back.has_value()) << text;
      EXPECT_EQ(static_cast<float>(*back), v) << text;
    }
  }
}

TEST(CultureNumbers, ParseAcceptsSignsBlanksAndExponents) {
  struct Case {
    Culture culture;
    const char* text;
    double value;
  };
  // Numbers are read more leniently than dates: blanks and tabs around the number, a leading plus,
  // and a missing digit group on one side of the separator are all accepted, as are both cases of
  // the exponent letter with or without a sign.
  const Case cases[] = {
      {Culture::invariant(), "  1.5\t", 1.5},
      {Culture::invariant(), "+2", 2},
      {Culture::invariant(), "-0.25", -0.25},
      {Culture::invariant(), ".5", 0.5},
      {Culture::invariant(), "5.", 5},
      {Culture::invariant(), "1e3", 1000},
      {Culture::invariant(), "1E-3", 0.001},
      {Culture::invariant(), "1.5e+2", 150},
      {Culture::deDE(), "0,012", 0.012},
      {Culture::deDE(), "-1,5E-05", -1.5e-05},
      {Culture::deDE(), " 7 ", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto v = c.culture.parseDouble(c.text);
    ASSERT_TRUE(v.has_value());
    EXPECT_DOUBLE_EQ(*v, c.value);
  }
  // NaN compares unequal to everything, so isnan is the only usable check here. The German row
  // shows that the word for infinity is the same in a comma culture.
  EXPECT_TRUE(std::isnan(*Culture::invariant().parseDouble("NaN")));
  EXPECT_EQ(*Culture::deDE().parseDouble("-Infinity"), -HUGE_VAL);
}

TEST(CultureNumbers, ParseRefusesGarbageAndTheOtherSeparator) {
  struct Case {
    Culture culture;
    const char* text;
  };
  // The refusals fall into groups: no digits at all, an exponent without digits, doubled signs,
  // and grouped thousands in any style. Hexadecimal and "inf", which strtod would take, are
  // refused too. 1e999 is too large for a double and counts as a failure instead of turning into
  // infinity.
  const Case cases[] = {
      {Culture::invariant(), ""},      {Culture::invariant(), "  "},   {Culture::invariant(), "abc"},
      {Culture::invariant(), "1.5x"},  {Culture::invariant(), "0,5"},  {Culture::invariant(), "1,000.5"},
      {Culture::invariant(), "e5"},    {Culture::invariant(), "1e"},   {Culture::invariant(), "1e+"},
      {Culture::invariant(), "--1"},   {Culture::invariant(), "+-1"},  {Culture::invariant(), "1 000"},
      {Culture::invariant(), "1..5"},  {Culture::invariant(), "0x10"}, {Culture::invariant(), "inf"},
      {Culture::invariant(), "1e999"}, {Culture::invariant(), "."},    {Culture::invariant(), "-"},
      {Culture::deDE(), "0.5"},        {Culture::deDE(), "1.000,5"},   {Culture::deDE(), "0,5,"},
      {Culture::frFR(), "0.004"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.culture.parseDouble(c.text), std::nullopt) << "'" << c.culture.name() << "' [" << c.text << "]";
  }
}

// ---------------------------------------------------------------------------
// Which culture
// ---------------------------------------------------------------------------

TEST(CultureSelection, LocaleNamesMapToCultures) {
  struct Case {
    const char* locale;
    const char* name;
    const char* decimal;
    const char* pattern;
  };
  // The charset and modifier are dropped and the underscore becomes a hyphen, so de_AT.UTF-8@euro
  // gives de-AT. The region matters within a language: de_CH differs from de_DE in the separator,
  // en_GB from en_US in the date pattern. A language without a pattern of its own still keeps its
  // name, and names that are not a locale fall back to the month-first 24-hour form.
  const Case cases[] = {
      {"de_DE.UTF-8", "de-DE", ",", "dd.MM.yyyy HH:mm:ss"},
      {"de_AT.UTF-8@euro", "de-AT", ",", "dd.MM.yyyy HH:mm:ss"},
      {"de_CH.UTF-8", "de-CH", ".", "dd.MM.yyyy HH:mm:ss"},  // Swiss German writes a decimal point
      {"en_US", "en-US", ".", "M/d/yyyy h:mm:ss tt"},
      {"en_GB.UTF-8", "en-GB", ".", "dd/MM/yyyy HH:mm:ss"},
      {"fr_FR.UTF-8", "fr-FR", ",", "dd/MM/yyyy HH:mm:ss"},
      {"pl_PL.UTF-8", "pl-PL", ",", "dd.MM.yyyy HH:mm:ss"},  // unknown comma language
      {"zh_CN.UTF-8", "zh-CN", ".", "MM/dd/yyyy HH:mm:ss"},  // unknown dot language
      {"C", "", ".", "MM/dd/yyyy HH:mm:ss"},
      {"C.UTF-8", "", ".", "MM/dd/yyyy HH:mm:ss"},
      {"POSIX", "", ".", "MM/dd/yyyy HH:mm:ss"},
      {"", "", ".", "MM/dd/yyyy HH:mm:ss"},
      {"x1_??", "", ".", "MM/dd/yyyy HH:mm:ss"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    const Culture culture = Culture::fromLocaleName(c.locale);
    EXPECT_EQ(culture.name(), c.name);
    EXPECT_EQ(culture.decimalSeparator(), c.decimal);
    EXPECT_EQ(culture.dateTimePattern(), c.pattern);
  }
}

TEST(CultureSelection, EnvironmentIsReadInPriorityOrder) {
  using Env = std::map<std::string, std::string>;
  struct Case {
    Env env;
    const char* name;
  };
  // The rows build up the order LC_ALL, LC_NUMERIC, LC_TIME, LANG, highest first. In the fourth
  // row three variables disagree and LC_NUMERIC wins with en-US; in the fifth, LC_ALL set to C
  // hides both a German LANG and a French LC_NUMERIC.
  const Case cases[] = {
      {{}, ""},
      {{{"LANG", "de_DE.UTF-8"}}, "de-DE"},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_TIME", "fr_FR.UTF-8"}}, "fr-FR"},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_TIME", "fr_FR.UTF-8"}, {"LC_NUMERIC", "en_US.UTF-8"}}, "en-US"},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_NUMERIC", "fr_FR"}, {"LC_ALL", "C"}}, ""},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_ALL", ""}}, "de-DE"},  // empty means unset
  };
  for (const auto& c : cases) {
    // The lookup follows getenv's contract, with a null pointer for a missing variable, so the
    // real environment is neither read nor changed. The returned pointer belongs to the row's map
    // and stays valid throughout the call.
    const Culture culture = Culture::fromEnvironment([&](const char* var) -> const char* {
      auto it = c.env.find(var);
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(culture.name(), c.name);
  }
}

TEST(CultureSelection, ScopedCultureReplacesAndRestoresTheCurrentOne) {
  // The starting culture is recorded instead of assumed, since it may vary with the machine the
  // tests run on.
  const std::string before = Culture::current().name();
  {
    engine::ScopedCulture scope(Culture::deDE());
    EXPECT_EQ(Culture::current().name(), "de-DE");
    EXPECT_EQ(Culture::current().formatDouble(0.5), "0,5");
    {
      engine::ScopedCulture inner(Culture::enUS());
      EXPECT_EQ(Culture::current().name(), "en-US");
    }
    // Scopes nest: ending the inner one brings back the culture that was current when it began,
    // which is German and not the one from before the test.
    EXPECT_EQ(Culture::current().name(), "de-DE");
  }
  EXPECT_EQ(Culture::current().name(), before);
}

TEST(CultureCase, UpperCaseTouchesAsciiLettersOnly) {
  // In the last row the bytes above the ASCII range must pass through untouched while the t
  // between them changes. A hex escape runs on as long as hex digits follow, so putting a letter
  // from a to f right after one would change the byte.
  const std::pair<const char*, const char*> cases[] = {{"Interstitial", "INTERSTITIAL"},
                                                       {"REWARDED_Interstitial", "REWARDED_INTERSTITIAL"},
                                                       {"a1_b-z", "A1_B-Z"},
                                                       {"", ""},
                                                       {"\xc3\xa9t\xc3\xa9", "\xc3\xa9T\xc3\xa9"}};
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(engine::toUpperInvariant(in), out);
    // The culture's own method has to agree with the invariant function on the same rows.
    EXPECT_EQ(Culture::deDE().toUpper(in), out);
  }
}

// ---------------------------------------------------------------------------
// Local clock
// ---------------------------------------------------------------------------

TEST(LocalClock, ManualClockOverridesNowUntilItsScopeEnds) {
  // Declared outside the block so that the clock outlives the scope that refers to it.
  engine::ManualLocalClock clock({1999, 12, 31, 23, 59, 30});
  {
    engine::ScopedLocalClock scope(clock);
    EXPECT_EQ(engine::LocalClock::now(), (DateTime{1999, 12, 31, 23, 59, 30}));
    // The scope follows later changes to the clock: 45 seconds after 23:59:30 is 00:00:15 on the
    // next day, which here is also the next year. set then jumps to an unrelated moment.
    clock.advance(45);
    EXPECT_EQ(engine::LocalClock::now(), (DateTime{2000, 1, 1, 0, 0, 15}));
    clock.set({2026, 6, 1, 8, 0, 0});
    EXPECT_EQ(engine::LocalClock::now(), (DateTime{2026, 6, 1, 8, 0, 0}));
  }
  EXPECT_NE(engine::LocalClock::now().year, 1999);
  EXPECT_TRUE(engine::LocalClock::now().isValid());
}

TEST(LocalClock, AnyFunctionCanStandInForTheClock) {
  int calls = 0;
  // The function captures a local by reference, so the override must be cleared before this test
  // returns. The checks in between are EXPECTs, which carry on after a failure and so still reach
  // clearOverride.
  engine::LocalClock::setOverride([&] {
    ++calls;
    return DateTime{2030, 5, 5, 5, 5, 5};
  });
  EXPECT_EQ(engine::LocalClock::now(), (DateTime{2030, 5, 5, 5, 5, 5}));
  EXPECT_EQ(calls, 1);
  engine::LocalClock::clearOverride();
  EXPECT_NE(engine::LocalClock::now().year, 2030);
  // An unchanged count shows that now() no longer goes through the function once it is cleared;
  // the year check alone would not prove that.
  EXPECT_EQ(calls, 1);
}

#pragma once
// Culture: how decimal numbers and dates are written as text on this device.
//
// Saved texts (play dates, revenue totals) are written and read in the
// current culture, so a culture must read back everything it writes. Digits
// always come from std::to_chars / std::from_chars (never the C locale);
// only the separators and the date pattern differ between cultures.
//
// Culture::current() is taken once from the environment (LC_ALL, then
// LC_NUMERIC, LC_TIME, LANG; "C"/"POSIX"/unset is the invariant culture)
// and may be replaced with setCurrent() or, in tests, ScopedCulture. Reading
// and replacing it are safe from any thread; current() returns a copy.
//
// Date patterns understand yyyy, M, MM, d, dd, H, HH, h, hh, mm, ss, tt
// (AM/PM); any other character is a literal.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/local_clock.hpp"

namespace engine {

class Culture {
 public:
  // The built-in cultures.
  static Culture invariant();  // "."  "MM/dd/yyyy HH:mm:ss"
  static Culture enUS();       // "."  "M/d/yyyy h:mm:ss tt"
  static Culture deDE();       // ","  "dd.MM.yyyy HH:mm:ss"
  static Culture frFR();       // ","  "dd/MM/yyyy HH:mm:ss"

  // A culture of any shape (tests, tools). Separators are one character or more.
  Culture(std::string name, std::string decimalSeparator, std::string groupSeparator, std::string dateTimePattern,
          std::string amDesignator = "AM", std::string pmDesignator = "PM");

  // A POSIX locale name ("de_DE.UTF-8", "fr_CA", "C") to a culture. A known
  // language keeps its own conventions; an unknown one gets the comma or the
  // dot by a table of comma-decimal languages.
  static Culture fromLocaleName(std::string_view locale);
  // The culture the environment asks for; `getenv` is injectable for tests.
  static Culture fromEnvironment(const std::function<const char*(const char*)>& getenv = {});

  static Culture current();  // a copy of the process-wide culture
  static void setCurrent(Culture culture);

  const std::string& name() const { return name_; }  // "de-DE", "" for invariant
  const std::string& decimalSeparator() const { return decimal_; }
  const std::string& groupSeparator() const { return group_; }  // never written by formatDouble
  const std::string& dateTimePattern() const { return pattern_; }

  std::string formatDateTime(const DateTime& t) const;                 // general pattern, to the second
  std::optional<DateTime> parseDateTime(std::string_view text) const;  // strict: this pattern only

  // Shortest text that reads back to the same value, laid out as .NET's
  // general format: plain digits while the exponent is small ("0.012",
  // "123.5"), else "1E-05", "1.5E+20". Float switches above 7 integer
  // digits, double above 15. NaN, "Infinity", "-Infinity".
  std::string formatFloat(float value) const;
  std::string formatDouble(double value) const;
  // [blanks][sign]digits[sep digits][e[sign]digits][blanks], with this
  // culture's separator only (no group separators). Also NaN / Infinity.
  // None for anything else, including values beyond double's range.
  std::optional<double> parseDouble(std::string_view text) const;

  std::string toUpper(std::string_view text) const;  // ASCII letters only, as toUpperInvariant

 private:
  std::string name_, decimal_, group_, pattern_, am_, pm_;
};

// Replaces the current culture for the object's lifetime (tests).
class ScopedCulture {
 public:
  explicit ScopedCulture(Culture culture);
  ~ScopedCulture();
  ScopedCulture(const ScopedCulture&) = delete;
  ScopedCulture& operator=(const ScopedCulture&) = delete;

 private:
  Culture previous_;
};

// ASCII upper case ("Interstitial" -> "INTERSTITIAL"); other bytes unchanged,
// so identifiers built from it are the same on every device.
std::string toUpperInvariant(std::string_view text);

}  // namespace engine

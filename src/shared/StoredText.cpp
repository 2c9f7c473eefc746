/*
 * Keeps a culture record beside each saved text, so that the text can still be parsed after the
 * device's culture changes. write stores the pair and erase removes it, while recordedCulture
 * turns the record back into a culture. readingCultures puts that culture behind the current and
 * invariant ones, for the read template to try in turn.
 */
#include "shared/StoredText.hpp"

namespace StoredText {

std::string cultureKey(std::string_view key) {
  std::string k(key);
  k += "Culture";
  return k;
}

std::string describe(const engine::Culture& culture) {
  return culture.name() + "|" + culture.decimalSeparator() + "|" + culture.dateTimePattern();
}

std::optional<engine::Culture> fromDescription(std::string_view text) {
  const size_t a = text.find('|');
  if (a == std::string_view::npos) return std::nullopt;
  const size_t b = text.find('|', a + 1);
  if (b == std::string_view::npos) return std::nullopt;
  const std::string_view name = text.substr(0, a), decimal = text.substr(a + 1, b - a - 1),
                         pattern = text.substr(b + 1);
  // An empty name passes, since the invariant culture has none: "|.|MM/dd/yyyy" gives name "",
  // decimal "." and the rest as pattern.
  if (decimal.empty() || pattern.empty()) return std::nullopt;
  // The group separator is never read; the one that differs from the decimal keeps the two apart.
  return engine::Culture(std::string(name), std::string(decimal), decimal == "," ? "." : ",", std::string(pattern));
}

void write(engine::Prefs& prefs, std::string_view key, std::string_view text) {
  prefs.setString(key, text);
  prefs.setString(cultureKey(key), describe(engine::Culture::current()));
}

void erase(engine::Prefs& prefs, std::string_view key) {
  prefs.deleteKey(key);
  prefs.deleteKey(cultureKey(key));
}

std::optional<engine::Culture> recordedCulture(const engine::Prefs& prefs, std::string_view key) {
  const std::string recordedKey = cultureKey(key);
  // With no record, or a malformed one, the result is empty and only the current and invariant
  // cultures are tried.
  if (!prefs.hasKey(recordedKey)) return std::nullopt;
  return fromDescription(prefs.getString(recordedKey));
}

std::vector<engine::Culture> readingCultures(const engine::Prefs& prefs, std::string_view key) {
  std::vector<engine::Culture> cultures{engine::Culture::current(), engine::Culture::invariant()};
  if (auto recorded = recordedCulture(prefs, key)) cultures.push_back(*recorded);
  std::vector<engine::Culture> unique;
  for (auto& c : cultures) {
    bool seen = false;
    // Names are not compared: cultures with equal decimal separator and date pattern count as one,
    // and the earlier keeps its place.
    for (auto& u : unique)
      seen = seen || (u.decimalSeparator() == c.decimalSeparator() && u.dateTimePattern() == c.dateTimePattern());
    if (!seen) unique.push_back(c);
  }
  return unique;
}

}  // namespace StoredText

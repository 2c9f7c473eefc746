#pragma once
// Saved texts that hold numbers or dates (the revenue totals, the daily
// challenge's dates) survive a change of the device's culture.
//
// They are written in the current culture, as before, and the culture they
// were written in is recorded beside them (under cultureKey(key)). Reading
// accepts the current culture, then the invariant one, then the recorded one,
// so a total written as "0,004" under de-DE still reads as 0.004 under C or
// de-CH, and "0.004" written under C still reads under de-DE. A text that no
// culture reads is reported by the caller; it is never silently zero.
//
//   StoredText::write(prefs, key, culture.formatDateTime(t));
//   auto t = StoredText::read<engine::DateTime>(prefs, key, text,
//       [](const engine::Culture& c, std::string_view s) { return c.parseDateTime(s); });
// Main thread (the prefs are the main thread's).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/culture.hpp"
#include "engine/prefs.hpp"

namespace StoredText {

// Where the culture of the text under `key` is recorded: `key` + "Culture".
std::string cultureKey(std::string_view key);

// The recorded form of a culture: name, decimal separator and date pattern,
// joined by '|' ("de-CH|.|dd.MM.yyyy HH:mm:ss"; the invariant culture's name is empty).
std::string describe(const engine::Culture& culture);
std::optional<engine::Culture> fromDescription(std::string_view text);

// Writes `text` (formatted in the current culture) and records that culture.
void write(engine::Prefs& prefs, std::string_view key, std::string_view text);
// Deletes the text and its recorded culture.
void erase(engine::Prefs& prefs, std::string_view key);

// The cultures to read the text under `key` in, in order, without repeats:
// the current one, the invariant one, the recorded one.
std::vector<engine::Culture> readingCultures(const engine::Prefs& prefs, std::string_view key);
std::optional<engine::Culture> recordedCulture(const engine::Prefs& prefs, std::string_view key);

// `text` (the value stored under `key`, or its default) read by `parse` in
// the first culture of readingCultures that reads it. A text that reads as
// another value in the culture recorded with it ("03/10/2026" is 10 March
// under the invariant culture, 3 October under fr-FR) is taken as written.
template <class T, class Parse>
std::optional<T> read(const engine::Prefs& prefs, std::string_view key, std::string_view text, Parse parse) {
  std::optional<T> first;
  for (const engine::Culture& culture : readingCultures(prefs, key))
    if ((first = parse(culture, text))) break;
  if (!first) return std::nullopt;
  if (auto recorded = recordedCulture(prefs, key))
    if (std::optional<T> asWritten = parse(*recorded, text); asWritten && !(*asWritten == *first)) return asWritten;
  return first;
}

}  // namespace StoredText

/*
 * Converts numbers and date-times to text and back under a set of separators and one date pattern,
 * and keeps the process-wide choice of that set. A locale name is cut into language and territory,
 * then matched against a table of full names, then by language alone, then against a list of comma
 * languages. Formatting and parsing a date walk the same token list made from the pattern. Numbers
 * go through to_chars and from_chars with a '.', and the culture's separator is put in or taken
 * out by hand. The current culture sits behind one mutex, is filled on first read and is handed
 * out as a copy.
 */
#include "engine/culture.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace engine {

// ---------------------------------------------------------------------------
// [SECTION] Built-in cultures and locale names
// ---------------------------------------------------------------------------

namespace {

struct KnownCulture {
  const char* name;  // language-TERRITORY
  const char* decimal;
  const char* group;
  const char* pattern;
};

// The first row of a language is its default for territories not listed.
constexpr std::array<KnownCulture, 11> knownCultures{{
    {"en-US", ".", ",", "M/d/yyyy h:mm:ss tt"},
    {"en-GB", ".", ",", "dd/MM/yyyy HH:mm:ss"},
    {"de-DE", ",", ".", "dd.MM.yyyy HH:mm:ss"},
    {"fr-FR", ",", " ", "dd/MM/yyyy HH:mm:ss"},
    {"es-ES", ",", ".", "dd/MM/yyyy H:mm:ss"},
    {"it-IT", ",", ".", "dd/MM/yyyy HH:mm:ss"},
    {"pt-BR", ",", ".", "dd/MM/yyyy HH:mm:ss"},
    {"ru-RU", ",", " ", "dd.MM.yyyy H:mm:ss"},
    {"nl-NL", ",", ".", "dd-MM-yyyy HH:mm:ss"},
    {"ja-JP", ".", ",", "yyyy/MM/dd H:mm:ss"},
    {"de-CH", ".", "'", "dd.MM.yyyy HH:mm:ss"},  // Swiss German: a decimal point
}};

// Languages that write a decimal comma, for locales not in the table above.
constexpr std::array<std::string_view, 33> commaLanguages{
    "af", "az", "be", "bg", "ca", "cs", "da", "el", "et", "eu", "fi", "gl", "hr", "hu", "id", "is", "kk",
    "lt", "lv", "mk", "nb", "nn", "no", "pl", "ro", "sk", "sl", "sq", "sr", "sv", "tr", "uk", "vi"};

constexpr std::string_view invariantPattern = "MM/dd/yyyy HH:mm:ss";

// The name is passed apart from the row because a territory can borrow another's row: "de-AT"
// takes the de-DE conventions but stays "de-AT".
Culture fromKnown(const KnownCulture& k, std::string name) {
  return Culture(std::move(name), k.decimal, k.group, k.pattern);
}

// Plain range checks, so the C locale has no say and bytes above 127 never count as letters.
bool isAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

Culture::Culture(std::string name, std::string decimalSeparator, std::string groupSeparator,
                 std::string dateTimePattern, std::string amDesignator, std::string pmDesignator)
    : name_(std::move(name)),
      decimal_(std::move(decimalSeparator)),
      group_(std::move(groupSeparator)),
      pattern_(std::move(dateTimePattern)),
      am_(std::move(amDesignator)),
      pm_(std::move(pmDesignator)) {}

Culture Culture::invariant() { return Culture("", ".", ",", std::string(invariantPattern)); }
// The indexes here and in the next two functions are tied to the row order of knownCultures;
// moving a row means changing them.
Culture Culture::enUS() { return fromKnown(knownCultures[0], "en-US"); }
Culture Culture::deDE() { return fromKnown(knownCultures[2], "de-DE"); }
Culture Culture::frFR() { return fromKnown(knownCultures[3], "fr-FR"); }

// Example: "de_AT.UTF-8" loses its codeset, splits into "de" and "AT", becomes "de-AT", finds no
// exact row and takes the de-DE one.
Culture Culture::fromLocaleName(std::string_view locale) {
  // language[_territory][.codeset][@modifier]
  locale = locale.substr(0, locale.find_first_of(".@"));
  const size_t cut = locale.find_first_of("_-");
  const std::string_view lang = locale.substr(0, cut);
  // Without the test, npos + 1 would wrap to 0 and a bare "de" would get "de" as its territory
  // too.
  const std::string_view territory = cut == std::string_view::npos ? "" : locale.substr(cut + 1);
  if (lang.size() < 2 || lang.size() > 3 || !std::all_of(lang.begin(), lang.end(), isAsciiAlpha) ||
      !std::all_of(territory.begin(), territory.end(), isAsciiAlpha))
    return invariant();  // "C", "POSIX", "" and anything malformed

  // The table comparison is case-sensitive, so "DE_de" is first brought to the form "de-DE".
  std::string language, name;
  for (char c : lang) language += asciiLower(c);
  name = language;
  if (!territory.empty()) {
    name += '-';
    for (char c : territory) name += asciiUpper(c);
  }

  // Exact names go first: the language pass alone would give "de-CH" the de-DE row and with it a
  // decimal comma.
  for (const auto& k : knownCultures)
    if (name == k.name) return fromKnown(k, name);
  // Takes the first row of the language, so row order matters; the hyphen makes the whole language
  // part match. A bare "fr" ends here as well.
  for (const auto& k : knownCultures)
    if (std::string_view(k.name).substr(0, language.size() + 1) == language + "-") return fromKnown(k, name);

  const bool comma = std::find(commaLanguages.begin(), commaLanguages.end(), language) != commaLanguages.end();
  return comma ? Culture(name, ",", ".", "dd.MM.yyyy HH:mm:ss")
               : Culture(name, ".", ",", std::string(invariantPattern));
}

// The first variable with a value decides, whatever it holds: LC_ALL=C gives the invariant culture
// even when LANG names a German locale.
Culture Culture::fromEnvironment(const std::function<const char*(const char*)>& getenv) {
  // Numbers come before dates: the revenue totals are the texts that must not misread.
  for (const char* var : {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LANG"}) {
    // An empty std::function tests false, and the process environment is read instead.
    const char* value = getenv ? getenv(var) : std::getenv(var);
    if (value && *value) return fromLocaleName(value);
  }
  return invariant();
}

// ---------------------------------------------------------------------------
// [SECTION] The current culture
// ---------------------------------------------------------------------------

namespace {

std::mutex currentLock;
std::optional<Culture> currentCulture;  // guarded by currentLock; taken from the environment on first use

}  // namespace

// The lock is held through the first environment read, so the culture is filled in once, and the
// copy is finished before the lock is released.
Culture Culture::current() {
  std::lock_guard g(currentLock);
  if (!currentCulture) currentCulture = fromEnvironment();
  return *currentCulture;
}

// Called before the first current(), this keeps the environment from being read at all.
void Culture::setCurrent(Culture culture) {
  std::lock_guard g(currentLock);
  currentCulture = std::move(culture);
}

// The old culture is saved in the initializer list, before the body replaces it. The change
// reaches every thread, and nested scopes must end in reverse order for the first culture to come
// back.
ScopedCulture::ScopedCulture(Culture culture) : previous_(Culture::current()) {
  Culture::setCurrent(std::move(culture));
}
ScopedCulture::~ScopedCulture() { Culture::setCurrent(std::move(previous_)); }

// ---------------------------------------------------------------------------
// [SECTION] Dates
// ---------------------------------------------------------------------------

namespace {

// One pattern token: a run of one letter, or a single literal character.
struct Token {
  char letter;  // 0 for a literal
  // Length of the run; the formatter pads to it where one or two letters are allowed, and the
  // parser requires at least that many digits.
  size_t count;
  char literal;
};

// Example: "M/d/yyyy" gives M with count 1, '/', d with count 1, '/', y with count 4.
std::vector<Token> tokenize(std::string_view pattern) {
  std::vector<Token> tokens;
  for (size_t i = 0; i < pattern.size();) {
    const char c = pattern[i];
    size_t n = 1;
    while (i + n < pattern.size() && pattern[i + n] == c) ++n;
    // Run lengths not listed here are literal text: "yy" stands for two 'y' characters and a lone
    // "m" for itself. The switches on the letter rely on this and check no lengths.
    const bool field = (c == 'y' && n == 4) || ((c == 'M' || c == 'd' || c == 'H' || c == 'h') && n <= 2) ||
                       ((c == 'm' || c == 's') && n == 2) || (c == 't' && n == 2);
    if (field) {
      tokens.push_back({c, n, 0});
    } else {
      for (size_t k = 0; k < n; ++k) tokens.push_back({0, 1, c});
    }
    i += n;
  }
  return tokens;
}

// Pads but never cuts: 7 with two digits gives "07", 12 with one digit gives "12".
void appendNumber(std::string& out, int value, size_t minDigits) {
  std::string digits = std::to_string(value);
  if (digits.size() < minDigits) out.append(minDigits - digits.size(), '0');
  out += digits;
}

// Sizes are compared first because std::equal reads as many characters from b as a has.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

}  // namespace

std::string Culture::formatDateTime(const DateTime& t) const {
  std::string out;
  for (const Token& tok : tokenize(pattern_)) {
    switch (tok.letter) {
      case 0:
        out += tok.literal;
        break;
      case 'y':
        appendNumber(out, t.year, 4);
        break;
      case 'M':
        appendNumber(out, t.month, tok.count);
        break;
      case 'd':
        appendNumber(out, t.day, tok.count);
        break;
      case 'H':
        appendNumber(out, t.hour, tok.count);
        break;
      case 'h':
        // Twelve-hour clock: 0 and 12 both show as 12, 13 shows as 1.
        appendNumber(out, t.hour % 12 == 0 ? 12 : t.hour % 12, tok.count);
        break;
      case 'm':
        appendNumber(out, t.minute, 2);
        break;
      case 's':
        appendNumber(out, t.second, 2);
        break;
      case 't':
        out += t.hour < 12 ? am_ : pm_;
        break;
    }
  }
  return out;
}

// Matches the text token by token and gives up at the first mismatch. Fields the pattern lacks
// keep the values a new DateTime starts with.
std::optional<DateTime> Culture::parseDateTime(std::string_view text) const {
  DateTime t;
  // Kept aside until the end, because the AM/PM mark may follow the hour; -1 means the pattern had
  // no 'h' field.
  int hour12 = -1;
  std::optional<bool> pm;
  size_t pos = 0;
  for (const Token& tok : tokenize(pattern_)) {
    if (tok.letter == 0) {
      if (pos >= text.size() || text[pos] != tok.literal) return std::nullopt;
      ++pos;
      continue;
    }
    if (tok.letter == 't') {
      // pos moves only past characters already matched, so it never exceeds the text size and
      // substr cannot throw.
      const std::string_view rest = text.substr(pos);
      if (rest.size() >= am_.size() && !am_.empty() && equalsIgnoreCase(rest.substr(0, am_.size()), am_)) {
        pm = false;
        pos += am_.size();
      } else if (rest.size() >= pm_.size() && !pm_.empty() && equalsIgnoreCase(rest.substr(0, pm_.size()), pm_)) {
        pm = true;
        pos += pm_.size();
      } else {
        return std::nullopt;
      }
      continue;
    }
    // A one-letter field takes one or two digits; a longer one exactly its length.
    const size_t minDigits = tok.count;
    // At most four digits are taken, so value stays within 9999 and cannot overflow. Reading is
    // greedy: "M" takes both digits of "12".
    const size_t maxDigits = tok.letter == 'y' ? 4 : 2;
    int value = 0;
    size_t n = 0;
    while (n < maxDigits && pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      value = value * 10 + (text[pos] - '0');
      ++pos;
      ++n;
    }
    if (n < minDigits) return std::nullopt;
    switch (tok.letter) {
      case 'y':
        t.year = value;
        break;
      case 'M':
        t.month = value;
        break;
      case 'd':
        t.day = value;
        break;
      case 'H':
        t.hour = value;
        break;
      case 'h':
        hour12 = value;
        break;
      case 'm':
        t.minute = value;
        break;
      case 's':
        t.second = value;
        break;
    }
  }
  if (pos != text.size()) return std::nullopt;  // trailing junk
  // The remainder turns 12 into 0 before the afternoon is added: 12 AM gives 0, 12 PM gives 12, 3
  // PM gives 15. Without a mark the hour counts as morning.
  if (hour12 >= 0) {
    if (hour12 < 1 || hour12 > 12) return std::nullopt;
    t.hour = hour12 % 12 + (pm.value_or(false) ? 12 : 0);
  }
  // Digits were only counted so far; a month of 13 gets this far and is left to isValid().
  if (!t.isValid()) return std::nullopt;
  return t;
}

// ---------------------------------------------------------------------------
// [SECTION] Numbers
// ---------------------------------------------------------------------------

namespace {

// Lays out to_chars' shortest scientific digits the way .NET's general
// format does: scientific when the decimal point would sit more than
// max(digits, integerDigits) places right, or more than 3 places left, of
// the first digit.
template <class T>
std::string formatShortest(T value, int integerDigits, const std::string& separator) {
  // NaN and infinity must leave before the parsing below, which relies on an 'e' in to_chars'
  // output.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  // Runs on T itself: a float widened to double first would need more digits to read back, and
  // 0.1f would no longer give "0.1".
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));  // "-1.25e-05"

  const bool negative = sci.front() == '-';
  const size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(negative ? 1 : 0, e - (negative ? 1 : 0)))
    if (c != '.') digits += c;
  int exponent = 0;
  // from_chars accepts a minus but no plus, so a '+' is stepped over. "-1.25e-05" gives digits
  // "125" and exponent -5.
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);

  const int count = static_cast<int>(digits.size());
  const int scale = exponent + 1;  // digits before the decimal point
  std::string out = negative ? "-" : "";
  // For doubles, 0.0001 has scale -3 and stays plain, while 0.00001 has -4 and becomes "1E-05".
  // 1e15 has one digit and scale 16, so it turns scientific, but 1234567890123456 has 16 digits at
  // scale 16 and is written out in full.
  if (scale > std::max(count, integerDigits) || scale < -3) {
    out += digits[0];
    if (count > 1) out += separator + digits.substr(1);
    out += exponent < 0 ? "E-" : "E+";
    const std::string exp = std::to_string(std::abs(exponent));
    if (exp.size() < 2) out += '0';
    out += exp;
  } else if (scale <= 0) {
    // 0.012 has digits "12" and scale -1, so one zero goes between separator and digits.
    out += "0" + separator + std::string(static_cast<size_t>(-scale), '0') + digits;
  } else if (scale >= count) {
    // 1500 has digits "15" and scale 4, so two zeros follow; zero itself has scale 1 and comes out
    // as "0".
    out += digits + std::string(static_cast<size_t>(scale - count), '0');
  } else {
    out += digits.substr(0, static_cast<size_t>(scale)) + separator + digits.substr(static_cast<size_t>(scale));
  }
  return out;
}

bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string Culture::formatFloat(float value) const { return formatShortest(value, 7, decimal_); }
std::string Culture::formatDouble(double value) const { return formatShortest(value, 15, decimal_); }

// Under a comma culture "-1,5" is rebuilt as "-1.5" and handed to from_chars.
std::optional<double> Culture::parseDouble(std::string_view text) const {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);

  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // The sign is already removed, so "-NaN" is read as NaN too.
  if (equalsIgnoreCase(text, "NaN")) return std::nan("");
  if (equalsIgnoreCase(text, "Infinity")) return negative ? -HUGE_VAL : HUGE_VAL;

  // Rebuild the number with '.' for from_chars, checking the shape as we go.
  std::string plain = negative ? "-" : "";
  size_t pos = 0;
  // Copies a run of digits and returns its length, so the callers can refuse an empty run.
  auto takeDigits = [&] {
    size_t n = 0;
    for (; pos < text.size() && isDigit(text[pos]); ++pos, ++n) plain += text[pos];
    return n;
  };
  size_t mantissaDigits = takeDigits();
  // An empty separator would match at any position, hence the first test.
  if (!decimal_.empty() && text.substr(pos, decimal_.size()) == decimal_) {
    pos += decimal_.size();
    plain += '.';
    mantissaDigits += takeDigits();
  }
  // Digits on either side of the separator are enough: ",5" and "5," pass under a comma culture,
  // "," alone does not.
  if (mantissaDigits == 0) return std::nullopt;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    plain += text[pos++];
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) plain += text[pos++];
    if (takeDigits() == 0) return std::nullopt;
  }
  // With a decimal comma "1.234,5" stops at the dot and is refused, rather than read as 1 or
  // 1234.5.
  if (pos != text.size()) return std::nullopt;  // another separator, group marks, junk

  double value = 0;
  const auto res = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  // An out-of-range value such as "1e999" comes back as an error and gives none, not infinity.
  if (res.ec != std::errc() || res.ptr != plain.data() + plain.size()) return std::nullopt;
  return value;
}

// ---------------------------------------------------------------------------
// [SECTION] Case
// ---------------------------------------------------------------------------

std::string toUpperInvariant(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = asciiUpper(c);
  return out;
}

// The culture has no effect here: 'i' becomes plain 'I' under a Turkish culture as well.
std::string Culture::toUpper(std::string_view text) const { return toUpperInvariant(text); }

}  // namespace engine

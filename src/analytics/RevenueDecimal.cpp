/*
 * Holds an amount as an integer and a count of decimal places, so 0.012 is 12 with scale 3, and
 * adds and compares in integers. Construction, parsing and addition end in normalize, which gives
 * each value one form; align undoes that on copies when two scales differ. Floating point enters
 * and leaves as decimal text, through parse and toString.
 */
#include "analytics/RevenueDecimal.hpp"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace ZelkPlugin {

namespace {

constexpr int kMaxScale = 28;

__int128 pow10(int n) {
  __int128 p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

const __int128 kMaxUnits = pow10(29);  // keeps sums and alignments far from overflow

// Builds the text by hand, lowest digit first, because std::to_string has no __int128 overload.
std::string digitsOf(__int128 v) {  // v >= 0
  if (v == 0) return "0";
  std::string s;
  while (v > 0) {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  }
  return s;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

RevenueDecimal RevenueDecimal::fromUnits(int64_t units, int scale) {
  RevenueDecimal d;
  d.units_ = units;
  // A scale out of range is clamped, not refused, which changes the value: 5 with scale -2 becomes
  // 5, not 500.
  d.scale_ = scale < 0 ? 0 : (scale > kMaxScale ? kMaxScale : scale);
  d.normalize();
  return d;
}

RevenueDecimal RevenueDecimal::fromMicrosSinglePrecision(int64_t micros) {
  const float value = static_cast<float>(micros) / 1000000.0f;
  // Seven significant digits, as a decimal conversion of a float keeps.
  char text[64];
  // One digit before the point and six after make the seven. 4000 micros print as 4.000000e-03,
  // parse reads 4000000 with scale 9, and normalize leaves 4 with scale 3, so the binary error of
  // the float is gone.
  std::snprintf(text, sizeof text, "%.6e", static_cast<double>(value));
  auto parsed = parse(text, engine::Culture::invariant());
  return parsed ? *parsed : RevenueDecimal{};
}

std::optional<RevenueDecimal> RevenueDecimal::parse(std::string_view text, const engine::Culture& culture) {
  size_t i = 0, n = text.size();
  while (i < n && isBlank(text[i])) ++i;
  while (n > i && isBlank(text[n - 1])) --n;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  __int128 units = 0;
  int scale = 0, digits = 0, significant = 0;
  // Leading zeros do not count towards the 30 digits, but those after the separator still raise
  // the scale: 0.004 gives units 4, scale 3. Thirty digits fit easily in an __int128.
  auto takeDigit = [&](char c, bool fractional) {
    ++digits;
    if (units == 0 && c == '0') {
      if (fractional) ++scale;
      return true;
    }
    if (++significant > 30) return false;
    units = units * 10 + (c - '0');
    if (fractional) ++scale;
    return true;
  };
  while (i < n && std::isdigit(static_cast<unsigned char>(text[i])))
    if (!takeDigit(text[i++], false)) return std::nullopt;
  const std::string& sep = culture.decimalSeparator();
  // Digits are needed on only one side of the separator, so "5." and ".5" both pass; a separator
  // alone fails the digit count below.
  if (!sep.empty() && text.substr(i, sep.size()) == sep) {
    i += sep.size();
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i])))
      if (!takeDigit(text[i++], true)) return std::nullopt;
  }
  if (digits == 0) return std::nullopt;

  int exponent = 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool expNegative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) expNegative = text[i++] == '-';
    if (i >= n || !std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) {
      exponent = exponent * 10 + (text[i++] - '0');
      // Stopping here keeps a long run of exponent digits from overflowing the int.
      if (exponent > 1000) return std::nullopt;
    }
    if (expNegative) exponent = -exponent;
  }
  if (i != n) return std::nullopt;

  // A positive exponent can push the scale below zero, and the loop then moves it into the units:
  // 1.5e3 is 15 with scale -2, which becomes 1500 with scale 0. The limit is tested at each step,
  // before the product can overflow.
  scale -= exponent;
  if (units == 0) return RevenueDecimal{};
  while (scale < 0) {
    units *= 10;
    ++scale;
    if (units >= kMaxUnits) return std::nullopt;
  }
  RevenueDecimal d;
  d.units_ = negative ? -units : units;
  d.scale_ = scale;
  d.normalize();
  // Tested after normalize, so trailing zeros do not count: 0.1 followed by 29 more zeros is
  // accepted as 1 with scale 1.
  if (d.scale_ > kMaxScale || d.units_ >= kMaxUnits || d.units_ <= -kMaxUnits) return std::nullopt;
  return d;
}

void RevenueDecimal::normalize() {
  // Only zeros after the decimal point go; 100 with scale 0 stays as it is.
  while (scale_ > 0 && units_ % 10 == 0) {
    units_ /= 10;
    --scale_;
  }
  if (units_ == 0) scale_ = 0;
}

void RevenueDecimal::align(RevenueDecimal& a, RevenueDecimal& b) {
  // The smaller scale is raised, never the larger one lowered, so no digit is lost: to compare
  // 0.01 with 0.012, 1 becomes 10 and is set against 12.
  if (a.scale_ < b.scale_) {
    a.units_ *= pow10(b.scale_ - a.scale_);
    a.scale_ = b.scale_;
  } else if (b.scale_ < a.scale_) {
    b.units_ *= pow10(a.scale_ - b.scale_);
    b.scale_ = a.scale_;
  }
}

RevenueDecimal operator+(RevenueDecimal a, RevenueDecimal b) {
  RevenueDecimal::align(a, b);
  RevenueDecimal sum;
  sum.units_ = a.units_ + b.units_;
  sum.scale_ = a.scale_;
  sum.normalize();
  return sum;
}

int RevenueDecimal::compare(RevenueDecimal a, RevenueDecimal b) {
  align(a, b);
  return a.units_ < b.units_ ? -1 : (a.units_ > b.units_ ? 1 : 0);
}

std::string RevenueDecimal::toString(const engine::Culture& culture) const {
  const bool negative = units_ < 0;
  std::string digits = digitsOf(negative ? -units_ : units_);
  if (scale_ > 0) {
    // Pads so that a digit remains before the separator: 12 with scale 3 becomes 0012, then 0.012.
    if (static_cast<int>(digits.size()) <= scale_)
      digits.insert(0, static_cast<size_t>(scale_) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<size_t>(scale_), culture.decimalSeparator());
  }
  return negative ? "-" + digits : digits;
}

double RevenueDecimal::toDouble() const {
  const std::string text = toString(engine::Culture::invariant());
  double value = 0;
  // Reading the whole decimal text rounds once, to the nearest double; dividing the units by a
  // power of ten could round more than once.
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace ZelkPlugin

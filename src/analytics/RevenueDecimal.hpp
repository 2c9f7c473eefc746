#pragma once
// RevenueDecimal: an exact decimal number for revenue totals, so that sums
// and the 0.01 threshold never suffer binary rounding (0.004 + 0.004 + 0.004
// is exactly 0.012, and exactly 0.01 reaches the threshold).
//
// Range: up to 28 decimal places and about 29 significant digits, far more
// than any revenue total needs; parse() refuses anything outside it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/culture.hpp"

namespace ZelkPlugin {

class RevenueDecimal {
 public:
  RevenueDecimal() = default;
  static RevenueDecimal fromUnits(int64_t units, int scale);  // units × 10^-scale, scale 0..28

  // One impression's value: the micros converted to single precision, divided
  // by 1,000,000 in single precision, then kept to 7 significant digits.
  static RevenueDecimal fromMicrosSinglePrecision(int64_t micros);

  // [blanks][sign]digits[separator digits][e|E[sign]digits][blanks], with the
  // culture's decimal separator (no group separators). None when not a number
  // this type can hold.
  static std::optional<RevenueDecimal> parse(std::string_view text, const engine::Culture& culture);

  std::string toString(const engine::Culture& culture) const;  // "0.012" / "0,012"; no exponent, no trailing zeros
  double toDouble() const;                                     // the nearest double

  friend RevenueDecimal operator+(RevenueDecimal a, RevenueDecimal b);
  friend bool operator==(const RevenueDecimal& a, const RevenueDecimal& b) { return compare(a, b) == 0; }
  friend bool operator<(const RevenueDecimal& a, const RevenueDecimal& b) { return compare(a, b) < 0; }
  friend bool operator>=(const RevenueDecimal& a, const RevenueDecimal& b) { return compare(a, b) >= 0; }

 private:
  static int compare(RevenueDecimal a, RevenueDecimal b);
  static void align(RevenueDecimal& a, RevenueDecimal& b);
  void normalize();
  __int128 units_ = 0;  // value = units_ × 10^-scale_
  int scale_ = 0;
};

}  // namespace ZelkPlugin

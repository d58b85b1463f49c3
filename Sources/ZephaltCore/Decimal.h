#pragma once

#include <compare>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace zephalt {

/// A decimal number for money and prices: a coefficient of at most 38 decimal digits times a
/// power of ten. Made from decimal text or integers, never from `double`, so "0.1" is exactly one
/// tenth.
///
/// Every result is the exact result rounded to 38 significant digits, a half rounded away from
/// zero (the rounding the platform's decimal type uses for its operators). So a result is exact
/// whenever it has at most 38 significant digits: "0.00099" ÷ 30 × 30 is "0.00099" again, and
/// whole GiB counts come back whole from bytes ÷ 1,073,741,824. Equality and ordering are on that
/// value: 1.5 == 1.50, and no hidden digits beyond the 38 tell two numbers apart.
///
/// Magnitudes run from 10^-128 (smaller results round to 0 there) to below 10^165; a result
/// beyond that throws std::overflow_error, and division by zero throws std::domain_error.
///
/// A plain value: cheap to copy, safe to use from any thread.
class Decimal {
 public:
  /// Zero.
  Decimal() = default;
  /// Integers convert exactly.
  Decimal(std::int64_t integer);                                         // NOLINT(google-explicit-constructor)
  Decimal(int integer) : Decimal(static_cast<std::int64_t>(integer)) {}  // NOLINT

  /// Signed 128-bit integers, for exact integer sums that outgrow 64 bits (byte-microseconds). A
  /// compiler extension, which -Wpedantic accepts this way.
  __extension__ using Int128 = __int128;
  /// `integer` as a decimal: exact up to 38 digits, rounded like every result beyond.
  static Decimal fromInt128(Int128 integer);

  /// Parses decimal text such as "12.5", "-0.0023" or "1e-3" (more than 38 significant digits are
  /// rounded); throws std::invalid_argument otherwise.
  explicit Decimal(std::string_view text);

  /// Parses decimal text; absent when it is not a finite decimal number or lies out of range.
  static std::optional<Decimal> parse(std::string_view text);

  /// Plain text without exponent and without trailing zeros: "0.0009902056884765625", "5", "-12.5".
  std::string text() const;

  /// Rounded to `places` decimal places, halves away from zero (1.005 → 1.01, −0.125 → −0.13).
  /// A negative `places` rounds to tens, hundreds and so on.
  Decimal rounded(int places) const;

  /// The nearest double, for drawing and layout only, never for further money arithmetic.
  double toDouble() const;

  bool isZero() const { return coefficient_ == 0; }
  /// −1, 0 or 1.
  int sign() const { return isZero() ? 0 : negative_ ? -1 : 1; }

  Decimal operator-() const;
  Decimal& operator+=(const Decimal& other) { return *this = *this + other; }
  Decimal& operator-=(const Decimal& other) { return *this = *this - other; }
  Decimal& operator*=(const Decimal& other) { return *this = *this * other; }
  Decimal& operator/=(const Decimal& other) { return *this = *this / other; }
  friend Decimal operator+(const Decimal& a, const Decimal& b);
  friend Decimal operator-(const Decimal& a, const Decimal& b);
  friend Decimal operator*(const Decimal& a, const Decimal& b);
  /// Correctly rounded: the exact quotient rounded once to 38 significant digits.
  friend Decimal operator/(const Decimal& a, const Decimal& b);

  // Every value has one form (no trailing zeros in the coefficient, zero is +0 × 10^0), so
  // member-wise equality is equality of value.
  friend bool operator==(const Decimal& a, const Decimal& b) = default;
  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);

 private:
  // 38 digits fit: 10^38 − 1 < 2^127. A compiler extension, which -Wpedantic accepts this way.
  __extension__ using Coefficient = unsigned __int128;

  Decimal(bool negative, Coefficient coefficient, std::int32_t exponent)
      : coefficient_(coefficient), exponent_(exponent), negative_(negative) {}

  friend struct DecimalArithmetic;

  Coefficient coefficient_ = 0;  ///< below 10^38, not a multiple of 10 unless 0
  std::int32_t exponent_ = 0;    ///< value = ± coefficient × 10^exponent
  bool negative_ = false;        ///< never set for 0
};

/// JSON numbers in and out through their shortest round-trip text, so 0.1 stays 0.1.
void to_json(nlohmann::json& json, const Decimal& decimal);
void from_json(const nlohmann::json& json, Decimal& decimal);

}  // namespace zephalt

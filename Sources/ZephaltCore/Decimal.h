#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace zephalt {

/// An exact decimal number for money and prices (50 significant digits). Made from decimal text
/// or integers, never from `double`, so "0.1" is exactly one tenth.
///
/// The arithmetic is Boost's `cpp_dec_float_50`, kept inside Decimal.cpp: this header is included
/// by most of the program (prices, costs, the storage-service contract), and Boost's header cost
/// several seconds of compile time in every file that saw it.
class Decimal {
 public:
  /// Zero.
  Decimal();
  Decimal(std::int64_t integer);  // NOLINT: integers convert exactly
  Decimal(int integer);           // NOLINT
  /// Parses decimal text such as "12.5", "-0.0023" or "1e-3"; throws std::invalid_argument otherwise.
  explicit Decimal(std::string_view text);
  Decimal(const Decimal& other);
  Decimal& operator=(const Decimal& other);
  ~Decimal();

  /// Parses decimal text; absent when it is not a finite decimal number.
  static std::optional<Decimal> parse(std::string_view text);

  /// Plain text without exponent and without trailing zeros: "0.0009902056884765625", "5", "-12.5".
  std::string text() const;

  /// Rounded to `places` decimal places, halves away from zero (1.005 → 1.01, −0.125 → −0.13).
  Decimal rounded(int places) const;

  /// The nearest double, for drawing and layout only, never for further money arithmetic.
  double toDouble() const;

  /// Whether the number is zero (of either sign).
  bool isZero() const;
  /// −1, 0 or 1.
  int sign() const;

  Decimal operator-() const;
  Decimal& operator+=(const Decimal& other);
  Decimal& operator-=(const Decimal& other);
  Decimal& operator*=(const Decimal& other);
  /// Division by zero gives an infinite or undefined value, as Boost's type does.
  Decimal& operator/=(const Decimal& other);
  friend Decimal operator+(Decimal a, const Decimal& b) { return a += b; }
  friend Decimal operator-(Decimal a, const Decimal& b) { return a -= b; }
  friend Decimal operator*(Decimal a, const Decimal& b) { return a *= b; }
  friend Decimal operator/(Decimal a, const Decimal& b) { return a /= b; }
  friend bool operator==(const Decimal& a, const Decimal& b);
  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);

 private:
  struct Access;  // reaches the Boost value; defined in Decimal.cpp
  // Room for the Boost value, which Decimal.cpp constructs here and checks the size of.
  alignas(8) std::byte storage_[56];
};

/// JSON numbers in and out through their shortest round-trip text, so 0.1 stays 0.1.
void to_json(nlohmann::json& json, const Decimal& decimal);
void from_json(const nlohmann::json& json, Decimal& decimal);

}  // namespace zephalt

#include "ZephaltCore/Decimal.h"

#include <algorithm>
#include <array>
#include <boost/multiprecision/cpp_int.hpp>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "ZephaltCore/Date.h"
#include "ZephaltCore/JsonDocument.h"

namespace zephalt {

namespace {

// Room for every exact intermediate result: a sum aligned over at most `farApart` + 38 digits, a
// product of 76 digits, a dividend of at most 115 digits.
using Wide = boost::multiprecision::uint512_t;

constexpr int maxDigits = 38;
// The smallest exponent of the last kept digit: finer digits are rounded away, as by the platform.
constexpr std::int64_t minExponent = -128;
// Every magnitude stays below 10^165 (38 digits at the platform's largest exponent, 127).
constexpr std::int64_t magnitudeLimit = 165;
// An addend whose exponent lies this far below the other's cannot change the rounded sum.
constexpr std::int64_t farApart = 80;
// Powers of ten a Wide can hold; 10^154 < 2^512.
constexpr int widePowers = 155;

const std::array<Wide, widePowers>& powersOfTen() {
  static const std::array<Wide, widePowers> powers = [] {
    std::array<Wide, widePowers> table;
    table[0] = 1;
    for (int i = 1; i < widePowers; ++i) table[i] = table[i - 1] * 10;
    return table;
  }();
  return powers;
}

const Wide& powerOfTen(std::int64_t exponent) { return powersOfTen()[static_cast<std::size_t>(exponent)]; }

/// How many decimal digits `n` has (1 for 0).
int digitCount(const Wide& n) {
  const auto& powers = powersOfTen();
  return std::max<int>(1, static_cast<int>(std::upper_bound(powers.begin(), powers.end(), n) - powers.begin()));
}

bool isDecimalText(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool digits = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, digits = true;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, digits = true;
  }
  if (!digits) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    bool exponentDigits = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, exponentDigits = true;
    if (!exponentDigits) return false;
  }
  return i == text.size();
}

}  // namespace

/// The one place where exact results become decimals: every operation computes its result exactly
/// as a wide integer times a power of ten and hands it to `make`.
struct DecimalArithmetic {
  using Coefficient = Decimal::Coefficient;

  /// ± `n` × 10^`exponent` rounded to 38 significant digits (and to the smallest exponent),
  /// halves away from zero, in its one normal form. Throws std::overflow_error beyond the range.
  static Decimal make(bool negative, Wide n, std::int64_t exponent) {
    if (n == 0) return {};
    const int digits = digitCount(n);
    const std::int64_t drop = std::max<std::int64_t>({digits - maxDigits, minExponent - exponent, 0});
    if (drop > digits) return {};  // n < 10^(drop − 1): below half of the last kept digit
    if (drop > 0) {
      const Wide& unit = powerOfTen(drop);
      Wide rest;
      divide_qr(Wide(n), unit, n, rest);
      if (rest * 2 >= unit) ++n;  // the discarded part is at least half a unit
      exponent += drop;
      if (n == 0) return {};
    }
    while (n % 10 == 0) n /= 10, ++exponent;
    if (digitCount(n) + exponent > magnitudeLimit) throw std::overflow_error("decimal result out of range");
    return Decimal(negative, narrow(n), static_cast<std::int32_t>(exponent));
  }

  static Coefficient narrow(const Wide& n) {
    const Wide lowBits = std::numeric_limits<std::uint64_t>::max();
    return (static_cast<Coefficient>(static_cast<std::uint64_t>((n >> 64) & lowBits)) << 64) |
           static_cast<std::uint64_t>(n & lowBits);
  }

  static Wide wide(Coefficient coefficient) {
    Wide n = static_cast<std::uint64_t>(coefficient >> 64);
    n <<= 64;
    n |= static_cast<std::uint64_t>(coefficient);
    return n;
  }

  static int digitsOf(Coefficient coefficient) {
    int digits = 1;
    for (Coefficient limit = 10; digits < maxDigits + 1 && coefficient >= limit; limit *= 10) ++digits;
    return digits;
  }

  static Decimal add(const Decimal& x, bool xNegative, const Decimal& y, bool yNegative) {
    if (y.isZero()) return x.isZero() ? Decimal() : Decimal(xNegative, x.coefficient_, x.exponent_);
    if (x.isZero()) return Decimal(yNegative, y.coefficient_, y.exponent_);
    const bool xAbove = x.exponent_ >= y.exponent_;
    const Decimal& high = xAbove ? x : y;
    const Decimal& low = xAbove ? y : x;
    const bool highNegative = xAbove ? xNegative : yNegative;
    const bool lowNegative = xAbove ? yNegative : xNegative;
    const std::int64_t shift = static_cast<std::int64_t>(high.exponent_) - low.exponent_;
    // `low` is below 10^(high's exponent − 42): no 38-digit number or rounding midpoint lies
    // between `high` and the exact result, which therefore rounds to `high` itself.
    if (shift > farApart) return Decimal(highNegative, high.coefficient_, high.exponent_);
    const Wide a = wide(high.coefficient_) * powerOfTen(shift);
    const Wide b = wide(low.coefficient_);
    if (highNegative == lowNegative) return make(highNegative, a + b, low.exponent_);
    return a >= b ? make(highNegative, a - b, low.exponent_) : make(lowNegative, b - a, low.exponent_);
  }

  static Decimal multiply(const Decimal& x, const Decimal& y) {
    if (x.isZero() || y.isZero()) return {};
    return make(x.negative_ != y.negative_, wide(x.coefficient_) * wide(y.coefficient_),
                static_cast<std::int64_t>(x.exponent_) + y.exponent_);
  }

  static Decimal divide(const Decimal& x, const Decimal& y) {
    if (y.isZero()) throw std::domain_error("decimal division by zero");
    if (x.isZero()) return {};
    // Scale the dividend so the quotient has at least 39 digits: one beyond those kept. With
    // halves rounded away from zero, that digit alone decides, whatever the remainder is.
    const std::int64_t scale = maxDigits + 1 + digitsOf(y.coefficient_) - digitsOf(x.coefficient_);
    const Wide quotient = wide(x.coefficient_) * powerOfTen(scale) / wide(y.coefficient_);
    return make(x.negative_ != y.negative_, quotient, static_cast<std::int64_t>(x.exponent_) - y.exponent_ - scale);
  }

  static std::strong_ordering compareMagnitudes(const Decimal& x, const Decimal& y) {
    const int xDigits = digitsOf(x.coefficient_);
    const int yDigits = digitsOf(y.coefficient_);
    // Where the leading digit sits decides, unless it sits at the same place in both.
    const std::int64_t xLead = xDigits + static_cast<std::int64_t>(x.exponent_);
    const std::int64_t yLead = yDigits + static_cast<std::int64_t>(y.exponent_);
    if (xLead != yLead) return xLead <=> yLead;
    Coefficient a = x.coefficient_;
    Coefficient b = y.coefficient_;
    for (int i = xDigits; i < maxDigits; ++i) a *= 10;
    for (int i = yDigits; i < maxDigits; ++i) b *= 10;
    return a < b ? std::strong_ordering::less : a > b ? std::strong_ordering::greater : std::strong_ordering::equal;
  }

  static std::optional<Decimal> parse(std::string_view text) {
    if (!isDecimalText(text)) return std::nullopt;
    std::size_t i = 0;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    // Up to 40 significant digits are kept: the 39th decides the rounding, the rest cannot.
    Wide n = 0;
    int kept = 0;
    std::int64_t exponent = 0;
    bool afterPoint = false;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
      if (text[i] == '.') {
        afterPoint = true;
        continue;
      }
      const int digit = text[i] - '0';
      if (kept < maxDigits + 2) {
        if (digit != 0 || kept > 0) ++kept;
        n = n * 10 + digit;
        if (afterPoint) --exponent;
      } else if (!afterPoint) {
        ++exponent;
      }
    }
    if (i < text.size()) {
      ++i;
      bool exponentNegative = false;
      if (text[i] == '+' || text[i] == '-') exponentNegative = text[i++] == '-';
      // Far beyond the range either way; capping keeps the sum below from overflowing.
      std::int64_t written = 0;
      for (; i < text.size(); ++i) written = std::min<std::int64_t>(written * 10 + (text[i] - '0'), 1'000'000);
      exponent += exponentNegative ? -written : written;
    }
    try {
      return make(negative, n, exponent);
    } catch (const std::overflow_error&) {
      return std::nullopt;
    }
  }

  static std::string digitsText(Coefficient coefficient) {
    std::string digits;
    do {
      digits += static_cast<char>('0' + static_cast<int>(coefficient % 10));
      coefficient /= 10;
    } while (coefficient != 0);
    std::reverse(digits.begin(), digits.end());
    return digits;
  }

  static Decimal rounded(const Decimal& x, int places) {
    if (x.isZero() || x.exponent_ >= -static_cast<std::int64_t>(places)) return x;
    const std::int64_t drop = -static_cast<std::int64_t>(places) - x.exponent_;
    // A coefficient below 10^38 is less than half of 10^40.
    if (drop > maxDigits + 1) return {};
    const Wide& unit = powerOfTen(drop);
    Wide whole;
    Wide rest;
    divide_qr(wide(x.coefficient_), unit, whole, rest);
    if (rest * 2 >= unit) ++whole;
    return make(x.negative_, whole, -static_cast<std::int64_t>(places));
  }
};

Decimal::Decimal(std::int64_t integer)
    : Decimal(DecimalArithmetic::make(
          integer < 0,
          integer < 0 ? Wide(0 - static_cast<std::uint64_t>(integer)) : Wide(static_cast<std::uint64_t>(integer)), 0)) {
}

Decimal Decimal::fromInt128(Int128 integer) {
  // The magnitude of the most negative value fits too, as an unsigned number.
  const Coefficient magnitude =
      integer < 0 ? Coefficient(0) - static_cast<Coefficient>(integer) : static_cast<Coefficient>(integer);
  return DecimalArithmetic::make(integer < 0, DecimalArithmetic::wide(magnitude), 0);
}

Decimal::Decimal(std::string_view text) {
  auto parsed = parse(text);
  if (!parsed) throw std::invalid_argument("not a decimal number: " + std::string(text));
  *this = *parsed;
}

std::optional<Decimal> Decimal::parse(std::string_view text) { return DecimalArithmetic::parse(text); }

std::string Decimal::text() const {
  const std::string digits = DecimalArithmetic::digitsText(coefficient_);
  std::string plain;
  const auto size = static_cast<std::int64_t>(digits.size());
  if (exponent_ >= 0) {
    plain = digits + std::string(static_cast<std::size_t>(exponent_), '0');
  } else if (-exponent_ >= size) {
    plain = "0." + std::string(static_cast<std::size_t>(-exponent_ - size), '0') + digits;
  } else {
    const auto point = static_cast<std::size_t>(size + exponent_);
    plain = digits.substr(0, point) + "." + digits.substr(point);
  }
  return negative_ ? "-" + plain : plain;
}

Decimal Decimal::rounded(int places) const { return DecimalArithmetic::rounded(*this, places); }

double Decimal::toDouble() const { return std::strtod(text().c_str(), nullptr); }

Decimal Decimal::operator-() const { return isZero() ? *this : Decimal(!negative_, coefficient_, exponent_); }

Decimal operator+(const Decimal& a, const Decimal& b) { return DecimalArithmetic::add(a, a.negative_, b, b.negative_); }

Decimal operator-(const Decimal& a, const Decimal& b) {
  return DecimalArithmetic::add(a, a.negative_, b, !b.negative_ && !b.isZero());
}

Decimal operator*(const Decimal& a, const Decimal& b) { return DecimalArithmetic::multiply(a, b); }

Decimal operator/(const Decimal& a, const Decimal& b) { return DecimalArithmetic::divide(a, b); }

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
  if (a.sign() != b.sign()) return a.sign() <=> b.sign();
  if (a.isZero()) return std::strong_ordering::equal;
  const auto magnitudes = DecimalArithmetic::compareMagnitudes(a, b);
  return a.negative_ ? 0 <=> magnitudes : magnitudes;
}

void to_json(nlohmann::json& json, const Decimal& decimal) {
  const std::string text = decimal.text();
  if (text.find('.') == std::string::npos && text.size() < 18) {
    json = std::stoll(text);
  } else {
    json = std::strtod(text.c_str(), nullptr);
  }
}

void from_json(const nlohmann::json& json, Decimal& decimal) {
  if (json.is_number_integer()) {
    decimal = json.is_number_unsigned() ? Decimal(std::to_string(json.get<std::uint64_t>()))
                                        : Decimal(json.get<std::int64_t>());
  } else if (json.is_number_float()) {
    decimal = Decimal(shortestDoubleText(json.get<double>()));
  } else {
    throw nlohmann::json::type_error::create(302, "a decimal number must be a JSON number", &json);
  }
}

}  // namespace zephalt

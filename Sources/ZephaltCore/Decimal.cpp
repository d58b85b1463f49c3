#include "ZephaltCore/Decimal.h"

#include <boost/multiprecision/cpp_dec_float.hpp>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "ZephaltCore/Date.h"
#include "ZephaltCore/JsonDocument.h"

namespace zephalt {

namespace {

// Digits kept when printing: the type's own precision, so guard digits never show as noise.
constexpr int printedDigits = 50;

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

using Value = boost::multiprecision::cpp_dec_float_50;

}  // namespace

struct Decimal::Access {
  static_assert(sizeof(Value) <= sizeof(Decimal::storage_) && alignof(Value) <= alignof(Decimal),
                "the storage of Decimal must fit Boost's value");

  static Value& of(Decimal& decimal) { return *std::launder(reinterpret_cast<Value*>(decimal.storage_)); }
  static const Value& of(const Decimal& decimal) {
    return *std::launder(reinterpret_cast<const Value*>(decimal.storage_));
  }
  static Decimal from(const Value& value) {
    Decimal decimal;
    of(decimal) = value;
    return decimal;
  }
};

Decimal::Decimal() { new (storage_) Value(); }
Decimal::Decimal(std::int64_t integer) { new (storage_) Value(integer); }
Decimal::Decimal(int integer) { new (storage_) Value(integer); }
Decimal::Decimal(const Decimal& other) { new (storage_) Value(Access::of(other)); }
Decimal& Decimal::operator=(const Decimal& other) {
  Access::of(*this) = Access::of(other);
  return *this;
}
Decimal::~Decimal() { Access::of(*this).~Value(); }

Decimal::Decimal(std::string_view text) {
  new (storage_) Value();
  auto parsed = parse(text);
  if (!parsed) throw std::invalid_argument("not a decimal number: " + std::string(text));
  Access::of(*this) = Access::of(*parsed);
}

std::optional<Decimal> Decimal::parse(std::string_view text) {
  if (!isDecimalText(text)) return std::nullopt;
  return Access::from(Value(std::string(text)));
}

bool Decimal::isZero() const { return Access::of(*this).is_zero(); }
int Decimal::sign() const { return Access::of(*this).sign(); }

Decimal Decimal::operator-() const { return Access::from(Value(-Access::of(*this))); }
Decimal& Decimal::operator+=(const Decimal& other) {
  Access::of(*this) += Access::of(other);
  return *this;
}
Decimal& Decimal::operator-=(const Decimal& other) {
  Access::of(*this) -= Access::of(other);
  return *this;
}
Decimal& Decimal::operator*=(const Decimal& other) {
  Access::of(*this) *= Access::of(other);
  return *this;
}
Decimal& Decimal::operator/=(const Decimal& other) {
  Access::of(*this) /= Access::of(other);
  return *this;
}

bool operator==(const Decimal& a, const Decimal& b) { return Decimal::Access::of(a) == Decimal::Access::of(b); }

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
  const Value& x = Decimal::Access::of(a);
  const Value& y = Decimal::Access::of(b);
  return x < y ? std::strong_ordering::less : x > y ? std::strong_ordering::greater : std::strong_ordering::equal;
}

std::string Decimal::text() const {
  const Value& value = Access::of(*this);
  if (value.is_zero()) return "0";
  // Scientific text "-d.ddddde+XX" with all printed digits, rebuilt as plain text.
  const std::string scientific = value.str(printedDigits, std::ios_base::scientific);
  const bool negative = scientific.front() == '-';
  const auto ePos = scientific.find('e');
  const int exponent = std::atoi(scientific.c_str() + ePos + 1);
  std::string digits;
  for (std::size_t i = negative ? 1 : 0; i < ePos; ++i)
    if (scientific[i] != '.') digits += scientific[i];
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string plain;
  const int pointAt = exponent + 1;  // digits before the decimal point
  if (pointAt <= 0) {
    plain = "0." + std::string(static_cast<std::size_t>(-pointAt), '0') + digits;
  } else if (static_cast<std::size_t>(pointAt) >= digits.size()) {
    plain = digits + std::string(static_cast<std::size_t>(pointAt) - digits.size(), '0');
  } else {
    plain = digits.substr(0, static_cast<std::size_t>(pointAt)) + "." + digits.substr(static_cast<std::size_t>(pointAt));
  }
  return negative ? "-" + plain : plain;
}

Decimal Decimal::rounded(int places) const {
  const Value scale = boost::multiprecision::pow(Value(10), places);
  // Round the exact value printed at full precision, so guard digits beyond it never tip a half.
  const Value exact(text());
  const Value scaled = exact * scale;
  const Value whole = scaled.sign() < 0 ? Value(-boost::multiprecision::floor(-scaled + Value("0.5")))
                                        : Value(boost::multiprecision::floor(scaled + Value("0.5")));
  return Access::from(Value(whole / scale));
}

double Decimal::toDouble() const { return std::strtod(text().c_str(), nullptr); }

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

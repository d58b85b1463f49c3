#include "ZephaltCore/Decimal.h"

#include <cstdlib>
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

}  // namespace

Decimal::Decimal(std::string_view text) {
  auto parsed = parse(text);
  if (!parsed) throw std::invalid_argument("not a decimal number: " + std::string(text));
  value_ = parsed->value_;
}

std::optional<Decimal> Decimal::parse(std::string_view text) {
  if (!isDecimalText(text)) return std::nullopt;
  return Decimal(Value(std::string(text)));
}

std::string Decimal::text() const {
  if (value_.is_zero()) return "0";
  // Scientific text "-d.ddddde+XX" with all printed digits, rebuilt as plain text.
  const std::string scientific = value_.str(printedDigits, std::ios_base::scientific);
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
  return Decimal(Value(whole / scale));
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

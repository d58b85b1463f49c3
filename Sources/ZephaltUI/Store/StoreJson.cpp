/*
 * Writes decimals as JSON numbers with exactly their digits, and reads them back after first
 * refusing any number whose exponent has more than three significant digits.
 */
#include "ZephaltUI/Store/StoreJson.h"

#include <cstdlib>

namespace zephalt {

namespace {

/// Whether the exponent part of a JSON number token (if any) lies within ±999.
bool hasModestExponent(std::string_view token) {
  const auto e = token.find_first_of("eE");
  if (e == std::string_view::npos) return true;
  auto digits = token.substr(e + 1);
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  return digits.size() <= 3;
}

}  // namespace

void writeJson(JsonWriter& writer, const Decimal& value, DateForm) { writer.numberText(value.text()); }

template <>
Decimal readJson<Decimal>(JsonReader& reader, DateForm) {
  const auto token = reader.readNumberText("decimal");
  if (!hasModestExponent(token)) throw JsonShapeError("decimal", "number out of range");
  auto value = Decimal::parse(token);
  if (!value) throw JsonShapeError("decimal", "expected a decimal number");
  return *value;
}

}  // namespace zephalt

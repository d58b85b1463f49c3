/*
 * Every typed read starts with `member`, which treats a null member the same as a missing one, and
 * then checks the type. The integer reads of every width share `integerIn` and differ only in the
 * bounds they pass to it. Errors carry the key, or the caller's name for the value, so the
 * `JsonShapeError` message points at it. `date2001` reads any number and rejects only what
 * `dateFromSecondsSince2001` cannot represent.
 */
#include "ZephaltCore/Json.h"

#include <cmath>
#include <limits>

#include "ZephaltCore/JsonDocument.h"

namespace zephalt {

namespace strictjson {

namespace {

// nlohmann holds a number as unsigned, signed or float, and each kind is checked in its own type
// before the narrowing cast. The unsigned case checks only the upper bound, because every caller's
// lower bound is 0 or negative. For example, 4294967296 read as a UInt32 is unsigned, exceeds
// 4294967295, and throws "number out of range".
std::int64_t integerIn(const nlohmann::json& value, std::string_view what, long double low, long double high) {
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    if (static_cast<long double>(v) > high) throw JsonShapeError(std::string(what), "number out of range");
    return static_cast<std::int64_t>(v);
  }
  if (value.is_number_integer()) {
    const auto v = value.get<std::int64_t>();
    if (v < low || v > high) throw JsonShapeError(std::string(what), "number out of range");
    return v;
  }
  if (value.is_number_float()) {
    const double v = value.get<double>();
    // A float must be whole before its range is checked: 3.0 passes and returns 3, while 1.5 fails
    // here even if it is within range.
    if (std::trunc(v) != v) throw JsonShapeError(std::string(what), "expected an integer");
    if (v < low || v > high) throw JsonShapeError(std::string(what), "number out of range");
    return static_cast<std::int64_t>(v);
  }
  throw JsonShapeError(std::string(what), "expected an integer");
}

}  // namespace

const nlohmann::json& object(const nlohmann::json& value, std::string_view what) {
  if (!value.is_object()) throw JsonShapeError(std::string(what), "expected an object");
  return value;
}

const nlohmann::json& array(const nlohmann::json& value, std::string_view what) {
  if (!value.is_array()) throw JsonShapeError(std::string(what), "expected an array");
  return value;
}

const nlohmann::json& member(const nlohmann::json& object, std::string_view key) {
  if (!object.is_object()) throw JsonShapeError(std::string(key), "expected an object around it");
  const auto found = object.find(key);
  // A null member counts as missing, so `has` and `member` agree on which keys exist.
  if (found == object.end() || found->is_null()) throw JsonShapeError(std::string(key), "missing");
  return *found;
}

bool has(const nlohmann::json& object, std::string_view key) {
  if (!object.is_object()) return false;
  const auto found = object.find(key);
  return found != object.end() && !found->is_null();
}

std::string asString(const nlohmann::json& value, std::string_view what) {
  if (!value.is_string()) throw JsonShapeError(std::string(what), "expected a string");
  return value.get<std::string>();
}

std::string string(const nlohmann::json& object, std::string_view key) { return asString(member(object, key), key); }

bool boolean(const nlohmann::json& object, std::string_view key) {
  const auto& value = member(object, key);
  if (!value.is_boolean()) throw JsonShapeError(std::string(key), "expected true or false");
  return value.get<bool>();
}

double number(const nlohmann::json& object, std::string_view key) {
  const auto& value = member(object, key);
  if (!value.is_number()) throw JsonShapeError(std::string(key), "expected a number");
  return value.get<double>();
}

std::int64_t asInt64(const nlohmann::json& value, std::string_view what) {
  return integerIn(value, what, static_cast<long double>(std::numeric_limits<std::int64_t>::min()),
                   static_cast<long double>(std::numeric_limits<std::int64_t>::max()));
}

std::uint64_t asUInt64(const nlohmann::json& value, std::string_view what) {
  // Unsigned values skip `integerIn`, so the full range up to 2^64-1 is accepted. Signed or float
  // forms are capped at the Int64 maximum because `integerIn` returns an Int64.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  return static_cast<std::uint64_t>(
      integerIn(value, what, 0, static_cast<long double>(std::numeric_limits<std::int64_t>::max())));
}

std::int64_t int64(const nlohmann::json& object, std::string_view key) { return asInt64(member(object, key), key); }
std::uint64_t uint64(const nlohmann::json& object, std::string_view key) { return asUInt64(member(object, key), key); }

std::uint32_t uint32(const nlohmann::json& object, std::string_view key) {
  // The range check keeps the cast from wrapping: 4294967295 is kept and 4294967296 throws.
  return static_cast<std::uint32_t>(integerIn(member(object, key), key, 0, 4294967295.0L));
}

std::uint16_t uint16(const nlohmann::json& object, std::string_view key) {
  return static_cast<std::uint16_t>(integerIn(member(object, key), key, 0, 65535.0L));
}

int int32(const nlohmann::json& object, std::string_view key) {
  return static_cast<int>(integerIn(member(object, key), key, -2147483648.0L, 2147483647.0L));
}

Date date2001(const nlohmann::json& object, std::string_view key) {
  // `number` accepts integer and float members alike. An empty result from the conversion is
  // reported as a range problem on this key.
  const auto date = dateFromSecondsSince2001(number(object, key));
  if (!date) throw JsonShapeError(std::string(key), "date out of range");
  return *date;
}

}  // namespace strictjson

// The double converts implicitly to a JSON number.
nlohmann::json date2001Json(Date date) { return secondsSince2001(date); }

}  // namespace zephalt

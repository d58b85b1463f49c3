#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "ZephaltCore/Date.h"
#include "ZephaltCore/JsonShapeError.h"

namespace zephalt {

/// Strict typed reads of one member of a JSON object. Each throws `JsonShapeError` naming the key
/// when the member is missing or has the wrong type or range: 1.5 is not an integer, 2^32 is not
/// a UInt32, "1" is not a number. An integral float such as 3.0 is accepted as an integer.
namespace strictjson {

const nlohmann::json& member(const nlohmann::json& object, std::string_view key);
bool has(const nlohmann::json& object, std::string_view key);  ///< present and not null

std::string string(const nlohmann::json& object, std::string_view key);
bool boolean(const nlohmann::json& object, std::string_view key);
double number(const nlohmann::json& object, std::string_view key);
std::int64_t int64(const nlohmann::json& object, std::string_view key);
std::uint64_t uint64(const nlohmann::json& object, std::string_view key);
std::uint32_t uint32(const nlohmann::json& object, std::string_view key);
std::uint16_t uint16(const nlohmann::json& object, std::string_view key);
int int32(const nlohmann::json& object, std::string_view key);
/// A date written as seconds since 1 January 2001.
Date date2001(const nlohmann::json& object, std::string_view key);

/// The same checks on a value that is not a member (array elements); `what` names it in errors.
std::int64_t asInt64(const nlohmann::json& value, std::string_view what);
std::uint64_t asUInt64(const nlohmann::json& value, std::string_view what);
std::string asString(const nlohmann::json& value, std::string_view what);

/// Throws unless `value` is an object / an array.
const nlohmann::json& object(const nlohmann::json& value, std::string_view what);
const nlohmann::json& array(const nlohmann::json& value, std::string_view what);

}  // namespace strictjson

/// A date as JSON seconds since 1 January 2001 (a double in shortest round-trip form).
nlohmann::json date2001Json(Date date);

}  // namespace zephalt

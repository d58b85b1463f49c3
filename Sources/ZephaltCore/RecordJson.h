#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "ZephaltCore/Date.h"
#include "ZephaltCore/JsonStream.h"
#include "ZephaltCore/Shared.h"

namespace zephalt {

/// How the JSON form of a record writes its dates. The records of the archive core (scanned and
/// skipped files, plans, catalog entries) have one key structure but two date forms, chosen by
/// the file that holds them.
enum class DateForm {
  /// The catalog's own form: a string such as "2024-03-05T14:07:09.120Z" (see `CatalogDates`).
  /// A string that does not parse throws `CatalogError` (kind `badDate`) carrying the text.
  catalog,
  /// A JSON number of seconds since 1 January 2001, as the local store, the upload queue and
  /// the uploader's resume and done files write them.
  secondsSince2001,
};

/// Writes `date` as the next value in the given form.
void writeDate(JsonWriter& writer, Date date, DateForm form);

/// Reads the next value as a date in the given form; `what` names the key in errors.
Date readDate(JsonReader& reader, std::string_view what, DateForm form);

/// Reads one record of type `T` from the next value. Each record type of the archive core
/// declares its specialisation beside its `writeJson` overload; together they are the record's
/// JSON form. Throws `JsonSyntaxError`, `JsonShapeError` (missing key, wrong type, unknown enum
/// text) or, in the catalog date form, `CatalogError` for a bad date.
template <typename T>
T readJson(JsonReader& reader, DateForm form);

/// Writes a list of records as a JSON array.
template <typename T>
void writeJson(JsonWriter& writer, const std::vector<T>& items, DateForm form) {
  writer.beginArray();
  for (const auto& item : items) writeJson(writer, item, form);
  writer.endArray();
}

/// Reads a JSON array of records; `what` names the key in errors.
template <typename T>
std::vector<T> readJsonArray(JsonReader& reader, std::string_view what, DateForm form) {
  std::vector<T> items;
  reader.readArray(what, [&] { items.push_back(readJson<T>(reader, form)); });
  return items;
}

namespace detail {
template <typename T>
struct IsList : std::false_type {};
template <typename T>
struct IsList<std::vector<T>> : std::true_type {};
template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
}  // namespace detail

/// Tracks which required members of one object were read, so a missing one is reported by name.
/// Members are numbered from 0 (at most 32); `check` takes their names in that order.
class RequiredKeys {
 public:
  void found(unsigned index) { found_ |= 1u << index; }
  /// Throws `JsonShapeError` naming the first key of `names` that was not found.
  void check(std::initializer_list<std::string_view> names) const;

 private:
  std::uint32_t found_ = 0;
};

/// One member of a record's JSON form: its key and the record's field that holds its value. A
/// record whose form is a flat object states it once as a tuple of members in key order, which
/// `writeJsonMembers` and `readJsonMembers` both follow, so the two directions cannot drift apart.
/// The field's type says how the value is written and read: strings, integers, doubles and
/// booleans as such, dates in the file's `DateForm`, enumerations as their `toString` text, lists
/// (of any of these) as arrays, a `Shared` value as the value it shares, other records by their
/// own `writeJson` and `readJson`.
template <typename Record, typename Value>
struct JsonMember {
  std::string_view key;
  Value Record::*field;
  /// False for a member that may be absent or null on reading; null resets the field to its empty
  /// value. A `std::optional` field is optional and written only when set.
  bool required = true;
  /// For an enumeration: the value of a text, and the problem an unknown text is reported with.
  std::optional<Value> (*fromString)(std::string_view) = nullptr;
  std::string_view unknownText = {};
};

/// A member that must be present on reading.
template <typename Record, typename Value>
constexpr JsonMember<Record, Value> jsonMember(std::string_view key, Value Record::*field) {
  static_assert(!detail::IsOptional<Value>::value, "a std::optional field is an optionalJsonMember");
  return {key, field};
}

/// A member that may be absent or null on reading.
template <typename Record, typename Value>
constexpr JsonMember<Record, Value> optionalJsonMember(std::string_view key, Value Record::*field) {
  return {key, field, false};
}

/// A required enumeration member; reading a text that `fromString` does not know throws
/// `JsonShapeError` naming the key, with `unknownText` as the problem.
template <typename Record, typename Enum>
constexpr JsonMember<Record, Enum> enumJsonMember(std::string_view key, Enum Record::*field,
                                                  std::optional<Enum> (*fromString)(std::string_view),
                                                  std::string_view unknownText) {
  return {key, field, true, fromString, unknownText};
}

namespace detail {

template <typename Value>
void writeJsonValue(JsonWriter& writer, const Value& value, DateForm form) {
  if constexpr (std::is_same_v<Value, std::string>)
    writer.string(value);
  else if constexpr (std::is_same_v<Value, bool>)
    writer.boolean(value);
  else if constexpr (std::is_same_v<Value, std::uint32_t>)
    writer.unsignedInteger(value);
  else if constexpr (std::is_same_v<Value, int> || std::is_same_v<Value, std::int64_t>)
    writer.integer(value);
  else if constexpr (std::is_same_v<Value, double>)
    writer.number(value);
  else if constexpr (std::is_same_v<Value, Date>)
    writeDate(writer, value, form);
  else if constexpr (std::is_enum_v<Value>)
    writer.string(toString(value));
  else if constexpr (IsList<Value>::value) {
    writer.beginArray();
    for (const auto& item : value) writeJsonValue(writer, item, form);
    writer.endArray();
  } else if constexpr (IsShared<Value>::value)
    // A shared value is the same text every time: the writer may take it from its fragments.
    writer.fragment(value.owner(), [&](JsonWriter& nested) { writeJsonValue(nested, value.get(), form); });
  else
    writeJson(writer, value, form);
}

template <typename Value>
Value readJsonValue(JsonReader& reader, std::string_view key, DateForm form) {
  if constexpr (std::is_same_v<Value, std::string>)
    return reader.readString(key);
  else if constexpr (std::is_same_v<Value, bool>)
    return reader.readBool(key);
  else if constexpr (std::is_same_v<Value, std::uint32_t>)
    return reader.readUInt32(key);
  else if constexpr (std::is_same_v<Value, int>)
    return reader.readInt32(key);
  else if constexpr (std::is_same_v<Value, std::int64_t>)
    return reader.readInt64(key);
  else if constexpr (std::is_same_v<Value, double>)
    return reader.readDouble(key);
  else if constexpr (std::is_same_v<Value, Date>)
    return readDate(reader, key, form);
  else if constexpr (IsList<Value>::value) {
    Value items;
    reader.readArray(key, [&] { items.push_back(readJsonValue<typename Value::value_type>(reader, key, form)); });
    return items;
  } else if constexpr (IsShared<Value>::value)
    return Value(readJsonValue<typename IsShared<Value>::Type>(reader, key, form));
  else
    return readJson<Value>(reader, form);
}

template <typename Record, typename Value>
void writeJsonMember(JsonWriter& writer, const JsonMember<Record, Value>& member, const Record& record, DateForm form) {
  const auto& value = record.*member.field;
  if constexpr (IsOptional<Value>::value) {
    if (!value) return;
    writer.key(member.key);
    writeJsonValue(writer, *value, form);
  } else {
    writer.key(member.key);
    writeJsonValue(writer, value, form);
  }
}

template <typename Record, typename Value>
void readJsonMember(JsonReader& reader, const JsonMember<Record, Value>& member, Record& record, DateForm form) {
  auto& value = record.*member.field;
  if (!member.required && reader.skipNull()) {
    value = Value{};
  } else if constexpr (std::is_enum_v<Value>) {
    const auto known = member.fromString(reader.readString(member.key));
    if (!known) throw JsonShapeError(std::string(member.key), std::string(member.unknownText));
    value = *known;
  } else if constexpr (IsOptional<Value>::value) {
    value = readJsonValue<typename Value::value_type>(reader, member.key, form);
  } else {
    value = readJsonValue<Value>(reader, member.key, form);
  }
}

/// Reads the member whose key is `key` and marks it in `found`; false when no member has that key.
template <typename Record, typename Members, std::size_t... I>
bool readKnownMember(JsonReader& reader, std::string_view key, const Members& members, Record& record, DateForm form,
                     std::uint32_t& found, std::index_sequence<I...>) {
  const auto readIfKey = [&](const auto& member, std::size_t index) {
    if (key != member.key) return false;
    readJsonMember(reader, member, record, form);
    found |= 1u << index;
    return true;
  };
  return (readIfKey(std::get<I>(members), I) || ...);
}

template <typename Members, std::size_t... I>
void checkRequiredMembers(const Members& members, std::uint32_t found, std::index_sequence<I...>) {
  const auto check = [&](const auto& member, std::size_t index) {
    if (member.required && (found & (1u << index)) == 0) throw JsonShapeError(std::string(member.key), "missing");
  };
  (check(std::get<I>(members), I), ...);
}

}  // namespace detail

/// Writes `record` as an object of `members`, which must be in key order; an unset optional
/// member is left out.
template <typename Record, typename... Members>
void writeJsonMembers(JsonWriter& writer, const Record& record, DateForm form, const std::tuple<Members...>& members) {
  writer.beginObject();
  std::apply([&](const auto&... member) { (detail::writeJsonMember(writer, member, record, form), ...); }, members);
  writer.endObject();
}

/// Reads an object of `members` as a `Record`; `what` names the object in errors. Unknown keys
/// are skipped. Throws as `readJson`; a missing required member throws `JsonShapeError` naming
/// the first such member in order.
template <typename Record, typename... Members>
Record readJsonMembers(JsonReader& reader, std::string_view what, DateForm form,
                       const std::tuple<Members...>& members) {
  static_assert(sizeof...(Members) <= 32, "members are tracked in 32 bits");
  Record record;
  std::uint32_t found = 0;
  reader.readObject(what, [&](std::string_view key) {
    if (!detail::readKnownMember(reader, key, members, record, form, found, std::index_sequence_for<Members...>{}))
      reader.skipValue();
  });
  detail::checkRequiredMembers(members, found, std::index_sequence_for<Members...>{});
  return record;
}

}  // namespace zephalt

#pragma once

// The local store's JSON form, shared by "settings.json", "upload-queue.json", "restores.json"
// and "downloads.json" (catalogs have the catalog codec's form instead): UTF-8, pretty-printed
// with keys sorted, dates as a JSON number of seconds since 1 January 2001 with a fraction,
// decimals as JSON numbers with exactly the decimal's digits ("0.1", "12.5", "5"), absent
// optional fields left out. Readers ignore keys they do not know. Include it only where a file is
// encoded or decoded: it brings in the JSON machinery.

#include <string>
#include <string_view>

#include "ZephaltCore/Decimal.h"
#include "ZephaltCore/RecordJson.h"

namespace zephalt {

/// A decimal as a JSON number holding exactly its digits.
void writeJson(JsonWriter& writer, const Decimal& value, DateForm form);

/// A JSON number read exactly as written (0.1 is one tenth, not the double nearest to it). Throws
/// `JsonShapeError` for anything but a number, and for a number whose exponent lies beyond ±999,
/// which no amount of money has and whose plain text would take megabytes.
template <>
Decimal readJson<Decimal>(JsonReader& reader, DateForm form);

/// The store's text of `value` (a record with a `writeJson`, or a list of them). With
/// `fragments`, the texts of its `Shared` parts are taken from there when it has them, and kept
/// there when not (forgetting those of parts it no longer has): the same bytes, encoded once.
/// Throws std::invalid_argument for a text that is not valid UTF-8.
template <typename T>
std::string encodeStoreJson(const T& value, JsonFragments* fragments = nullptr) {
  JsonWriter writer(JsonWriter::Style::pretty);
  writer.useFragments(fragments);
  // A text mostly made of the last one's fragments is about as long as the last one.
  if (fragments != nullptr) writer.reserve(fragments->lastLength() + fragments->lastLength() / 16);
  writeJson(writer, value, DateForm::secondsSince2001);
  if (fragments == nullptr) return writer.takeText();
  fragments->sweep();
  fragments->noteLength(writer.text().size());
  return writer.takeText();
}

/// Reads the store's text as a `T` (a record with a `readJson`, or a list of them), strictly: one
/// bad element fails the whole list. Throws `JsonSyntaxError` or `JsonShapeError` (or the
/// element type's own decoding errors).
template <typename T>
T decodeStoreJson(std::string_view text) {
  JsonReader reader(text);
  T value = [&] {
    if constexpr (detail::IsList<T>::value)
      return readJsonArray<typename T::value_type>(reader, "list", DateForm::secondsSince2001);
    else
      return readJson<T>(reader, DateForm::secondsSince2001);
  }();
  reader.expectEnd();
  return value;
}

}  // namespace zephalt

#pragma once

#include <string>

#include "ZephaltCore/JsonDocument.h"
#include "ZephaltCore/JsonStream.h"
#include "ZephaltCore/RecordJson.h"

// The bridge between the records' JSON form and nlohmann documents lives apart from RecordJson.h,
// which the record headers include, so that only the files that build documents pay for the full
// nlohmann header.

namespace zephalt {

/// A record's JSON form as an nlohmann document, for files that are built as documents (the
/// local store). Goes through compact text, so the form has one implementation.
template <typename T>
nlohmann::json toJsonDocument(const T& value, DateForm form) {
  JsonWriter writer(JsonWriter::Style::compact);
  writeJson(writer, value, form);
  return nlohmann::json::parse(writer.text());
}

/// Reads a record, or a list of records, from an nlohmann document holding its JSON form;
/// throws as `readJson`.
template <typename T>
T fromJsonDocument(const nlohmann::json& document, DateForm form) {
  const std::string text = document.dump();
  JsonReader reader(text);
  T value = [&] {
    if constexpr (detail::IsList<T>::value)
      return readJsonArray<typename T::value_type>(reader, "list", form);
    else
      return readJson<T>(reader, form);
  }();
  reader.expectEnd();
  return value;
}

}  // namespace zephalt

#pragma once

// The JSON form of an enumeration whose cases may carry values: an object with exactly one key,
// the case's name, whose value is an object holding the case's fields ({"paused" : {}},
// {"failed" : {"message" : "…"}}, {"available" : {"until" : 726161229.12}}). The thaw state of a
// stored object and the state of a queued upload are written this way.

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ZephaltCore/JsonStream.h"

namespace zephalt {

/// An object in the one-key-per-case form that names no case or more than one. Its description
/// is `message`.
class CaseKeyCountError : public std::runtime_error {
 public:
  static constexpr std::string_view message = "Invalid number of keys found, expected one.";
  CaseKeyCountError() : std::runtime_error(std::string(message)) {}
};

/// Writes {"<caseName>" : {…}}; `writeFields(writer)` writes the case's fields as keys and values
/// (in ascending key order), or nothing for a case without fields.
template <typename WriteFields>
void writeOneCaseObject(JsonWriter& writer, std::string_view caseName, WriteFields&& writeFields) {
  writer.beginObject();
  writer.key(caseName);
  writer.beginObject();
  writeFields(writer);
  writer.endObject();
  writer.endObject();
}

/// Reads an object in the one-key-per-case form. `isCase(key)` says whether a key names a case;
/// other members are skipped. Only keys that name a case count, a key repeated counting once:
/// unless exactly one case is named, throws `CaseKeyCountError`. The cases are counted before
/// any case's value is read, so an object naming two cases fails so even when a value is
/// malformed. Then `readCase(key)` is called for each member naming a case and reads its value
/// object. `what` names the object in the reader's own errors.
template <typename IsCase, typename ReadCase>
void readOneCaseObject(JsonReader& reader, std::string_view what, IsCase&& isCase, ReadCase&& readCase) {
  JsonReader counting = reader;
  std::vector<std::string> cases;
  counting.readObject(what, [&](std::string_view key) {
    if (isCase(key) && std::find(cases.begin(), cases.end(), key) == cases.end()) cases.emplace_back(key);
    counting.skipValue();
  });
  if (cases.size() != 1) throw CaseKeyCountError();
  reader.readObject(what, [&](std::string_view key) {
    const std::string name(key);  // the reader reuses the key's storage while the value is read
    if (isCase(std::string_view(name))) {
      readCase(std::string_view(name));
    } else {
      reader.skipValue();
    }
  });
}

/// Reads a case's value object, ignoring every member except those `readField(key)` consumes; it
/// returns false for a key it does not know (the value is then skipped).
template <typename ReadField>
void readCaseFields(JsonReader& reader, std::string_view what, ReadField&& readField) {
  reader.readObject(what, [&](std::string_view key) {
    if (!readField(key)) reader.skipValue();
  });
}

}  // namespace zephalt

/*
 * Writes and reads a restore status in the one-key-per-case JSON form, using the shared helpers
 * for the outer object and for the case's fields. Writing emits an "until" field only for the
 * available case. Reading accepts the three case names, skips any fields of the two cases that
 * carry none, and requires a date under "until" for available.
 */
#include "ZephaltUI/Services/RestoreStatusUIJson.h"

#include <optional>

#include "ZephaltUI/Services/OneCaseJson.h"

namespace zephalt {

namespace {

std::string_view caseName(RestoreStatusUI::Case kind) {
  switch (kind) {
    case RestoreStatusUI::Case::notRequested:
      return "notRequested";
    case RestoreStatusUI::Case::inProgress:
      return "inProgress";
    case RestoreStatusUI::Case::available:
      return "available";
  }
  // Reached only with a value outside the enumeration, which falls back to notRequested.
  return "notRequested";
}

}  // namespace

void writeJson(JsonWriter& writer, const RestoreStatusUI& status, DateForm form) {
  writeOneCaseObject(writer, caseName(status.kind()), [&](JsonWriter& fields) {
    if (const auto until = status.availableUntil()) {
      fields.key("until");
      writeDate(fields, *until, form);
    }
  });
}

template <>
RestoreStatusUI readJson<RestoreStatusUI>(JsonReader& reader, DateForm form) {
  std::optional<RestoreStatusUI> status;
  const auto isCase = [](std::string_view key) {
    return key == "notRequested" || key == "inProgress" || key == "available";
  };
  readOneCaseObject(reader, "restore status", isCase, [&](std::string_view key) {
    if (key == "notRequested" || key == "inProgress") {
      // Cases without fields still have to consume their value object; returning false skips every
      // member in it.
      readCaseFields(reader, key, [](std::string_view) { return false; });
      status = key == "notRequested" ? RestoreStatusUI::notRequested() : RestoreStatusUI::inProgress();
      return;
    }
    std::optional<Date> until;
    readCaseFields(reader, key, [&](std::string_view field) {
      if (field != "until") return false;
      until = readDate(reader, field, form);
      return true;
    });
    // An available value with no "until" field is rejected rather than given a default date.
    if (!until) throw JsonShapeError("until", "missing");
    status = RestoreStatusUI::available(*until);
  });
  // readOneCaseObject throws unless exactly one case is named, and every callback path either sets
  // `status` or throws, so `status` holds a value here.
  return *status;
}

}  // namespace zephalt

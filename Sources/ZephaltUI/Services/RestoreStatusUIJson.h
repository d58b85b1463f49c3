#pragma once

// The JSON form of a thaw state. Nothing persists it, but the form is fixed so that every side
// that might write one agrees: {"notRequested" : {}}, {"inProgress" : {}} or
// {"available" : {"until" : <date>}}, the date in the given form (the local store's files use
// seconds since 2001).

#include "ZephaltCore/RecordJson.h"
#include "ZephaltUI/Services/Services.h"

namespace zephalt {

void writeJson(JsonWriter& writer, const RestoreStatusUI& status, DateForm form);

/// Reads one of the three forms; other keys beside the case are ignored, as are other keys inside
/// the value. Throws `CaseKeyCountError` for no case or more than one, `JsonShapeError` when the
/// value is not an object or "until" is missing or not a date, `JsonSyntaxError` for bad text.
template <>
RestoreStatusUI readJson<RestoreStatusUI>(JsonReader& reader, DateForm form);

}  // namespace zephalt

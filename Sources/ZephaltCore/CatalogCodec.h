#pragma once

#include <string>
#include <string_view>

#include "ZephaltCore/Catalog.h"
#include "ZephaltCore/CatalogError.h"

namespace zephalt {

/// The catalog file format: one JSON object in UTF-8, pretty-printed (two spaces per level,
/// `"key" : value`), keys sorted at every level, "/" unescaped, every date in the catalog form
/// ("2024-03-05T14:07:09.120Z"), optional fields left out when empty. Written by a streaming
/// writer and read by a pull reader, so a catalog of a million files never exists as a
/// document. Both functions are reentrant.
namespace CatalogCodec {

/// The schema version this build writes and reads.
inline constexpr int currentVersion = 1;

/// The catalog text of `record`. Throws std::invalid_argument only for text that JSON cannot
/// carry (a string that is not valid UTF-8), which no scanned record holds.
std::string encode(const ArchiveRecord& record);

/// Reads a catalog: first only its integer "schemaVersion" (malformed JSON, a missing or
/// non-integer version fail here with `JsonSyntaxError` or `JsonShapeError`), then, when the
/// version is `currentVersion`, the whole record. Throws `CatalogError` for another version
/// (nothing else is read) and for a date not in the catalog form; `JsonSyntaxError` or
/// `JsonShapeError` for malformed text, missing keys, wrong types and unknown enum strings.
ArchiveRecord decode(std::string_view bytes);

}  // namespace CatalogCodec
}  // namespace zephalt

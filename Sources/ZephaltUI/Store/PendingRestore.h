#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ZephaltCore/Date.h"
#include "ZephaltCore/RecordJson.h"
#include "ZephaltUI/Services/Services.h"

namespace zephalt {

/// One restore request as the app remembers it: which archive and files, which objects were asked
/// to thaw, at what speed and for how long, and how far it has come. A plain value, kept in
/// "restores.json" of the local store; made once the storage service accepted the request and
/// kept until the user removes it. Only the restore tracker changes one: `ready` and `notified`
/// only go from false to true, `availableUntil` is set with `ready`, `downloadedAt` after each
/// successful download.
struct PendingRestore {
  std::string id;           ///< a fresh UUID's upper-case text; the record's identity
  std::string archiveID;    ///< the archive holding the files
  std::string archiveName;  ///< the archive's name at the time of the request
  /// Relative paths of the catalog files to fetch (never a folder), in ascending order.
  std::vector<std::string> paths;
  /// The distinct object keys holding those files, in order of first use.
  std::vector<std::string> objectKeys;
  RestoreTierUI tier = RestoreTierUI::economy;
  std::int64_t days = 0;               ///< days the thawed copies stay readable
  Date requestedAt{};                  ///< when the restore sheet was opened
  std::int64_t downloadBytes = 0;      ///< total size of the files in `paths`
  bool ready = false;                  ///< every object has been reported thawed
  bool notified = false;               ///< "Ready to download" has been shown for it
  std::optional<Date> availableUntil;  ///< the earliest expiry of the thawed copies, once ready
  std::optional<Date> downloadedAt;    ///< when the last successful download finished

  /// All thirteen fields equal.
  bool operator==(const PendingRestore&) const = default;
};

/// The JSON form of a record (an element of "restores.json"): an object whose keys are the field
/// names, the tier as "economy" or "standard", dates in `form`; "availableUntil" and
/// "downloadedAt" written only when present and read as absent when missing or null; every other
/// key required (a missing one, a wrong type or another tier text throws `JsonShapeError`). Other
/// keys are ignored.
void writeJson(JsonWriter& writer, const PendingRestore& restore, DateForm form);
template <>
PendingRestore readJson<PendingRestore>(JsonReader& reader, DateForm form);

}  // namespace zephalt

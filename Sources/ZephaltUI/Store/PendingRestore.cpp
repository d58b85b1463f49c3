/*
 * Gives PendingRestore its JSON form by describing each stored field once, in one member table.
 * The same table feeds both the writer and the reader, so the two always agree on key names and on
 * which keys may be missing.
 */
#include "ZephaltUI/Store/PendingRestore.h"

#include <tuple>

namespace zephalt {

namespace {

// Each entry pairs a JSON key with the field it holds, keys in alphabetical order.
// optionalJsonMember marks the two dates that may be absent, and enumJsonMember maps tier text to
// RestoreTierUI, rejecting other text with the message given.
constexpr auto pendingRestoreMembers = std::tuple{
    jsonMember("archiveID", &PendingRestore::archiveID),
    jsonMember("archiveName", &PendingRestore::archiveName),
    optionalJsonMember("availableUntil", &PendingRestore::availableUntil),
    jsonMember("days", &PendingRestore::days),
    jsonMember("downloadBytes", &PendingRestore::downloadBytes),
    optionalJsonMember("downloadedAt", &PendingRestore::downloadedAt),
    jsonMember("id", &PendingRestore::id),
    jsonMember("notified", &PendingRestore::notified),
    jsonMember("objectKeys", &PendingRestore::objectKeys),
    jsonMember("paths", &PendingRestore::paths),
    jsonMember("ready", &PendingRestore::ready),
    jsonMember("requestedAt", &PendingRestore::requestedAt),
    enumJsonMember("tier", &PendingRestore::tier, restoreTierUIFromString, "unknown restore tier"),
};

}  // namespace

void writeJson(JsonWriter& writer, const PendingRestore& restore, DateForm form) {
  writeJsonMembers(writer, restore, form, pendingRestoreMembers);
}

template <>
PendingRestore readJson<PendingRestore>(JsonReader& reader, DateForm form) {
  return readJsonMembers<PendingRestore>(reader, "pending restore", form, pendingRestoreMembers);
}

}  // namespace zephalt

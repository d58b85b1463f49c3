#include "ZephaltCore/ScanResult.h"

namespace zephalt {

std::string_view toString(SkipReason reason) {
  switch (reason) {
    case SkipReason::symlink:
      return "symlink";
    case SkipReason::unreadable:
      return "unreadable";
    case SkipReason::vanished:
      return "vanished";
  }
  return "";
}

std::optional<SkipReason> skipReasonFromString(std::string_view text) {
  for (const auto reason : {SkipReason::symlink, SkipReason::unreadable, SkipReason::vanished})
    if (toString(reason) == text) return reason;
  return std::nullopt;
}

namespace {

constexpr auto scannedFileMembers = std::tuple{
    jsonMember("isCloudOnly", &ScannedFile::isCloudOnly),
    jsonMember("modified", &ScannedFile::modified),
    jsonMember("relativePath", &ScannedFile::relativePath),
    jsonMember("size", &ScannedFile::size),
};

constexpr auto skippedFileMembers = std::tuple{
    enumJsonMember("reason", &SkippedFile::reason, skipReasonFromString, "not a skip reason"),
    jsonMember("relativePath", &SkippedFile::relativePath),
};

}  // namespace

void writeJson(JsonWriter& writer, const ScannedFile& file, DateForm form) {
  writeJsonMembers(writer, file, form, scannedFileMembers);
}

void writeJson(JsonWriter& writer, const SkippedFile& file, DateForm form) {
  writeJsonMembers(writer, file, form, skippedFileMembers);
}

template <>
ScannedFile readJson<ScannedFile>(JsonReader& reader, DateForm form) {
  return readJsonMembers<ScannedFile>(reader, "ScannedFile", form, scannedFileMembers);
}

template <>
SkippedFile readJson<SkippedFile>(JsonReader& reader, DateForm form) {
  return readJsonMembers<SkippedFile>(reader, "SkippedFile", form, skippedFileMembers);
}

}  // namespace zephalt

#include "ZephaltCore/Catalog.h"

#include <tuple>

namespace zephalt {

bool ArchiveRecord::operator==(const ArchiveRecord& other) const {
  return std::tie(schemaVersion, id, name, sourcePath, sourceKind, mode, createdAt, status, previousArchiveID) ==
             std::tie(other.schemaVersion, other.id, other.name, other.sourcePath, other.sourceKind, other.mode,
                      other.createdAt, other.status, other.previousArchiveID) &&
         objects == other.objects && skipped == other.skipped && amazonPhotos == other.amazonPhotos &&
         files == other.files;
}

std::string_view toString(ArchiveStatus status) {
  switch (status) {
    case ArchiveStatus::uploading:
      return "uploading";
    case ArchiveStatus::complete:
      return "complete";
    case ArchiveStatus::failed:
      return "failed";
  }
  return "";
}

std::optional<ArchiveStatus> archiveStatusFromString(std::string_view text) {
  for (const auto status : {ArchiveStatus::uploading, ArchiveStatus::complete, ArchiveStatus::failed})
    if (toString(status) == text) return status;
  return std::nullopt;
}

const std::string& StoredLocation::objectKey() const {
  return std::visit([](const auto& location) -> const std::string& { return location.objectKey; }, value);
}

namespace {

constexpr auto bundleMembers = std::tuple{
    jsonMember("crc32", &BundleLocation::crc32),
    jsonMember("dataOffset", &BundleLocation::dataOffset),
    jsonMember("length", &BundleLocation::length),
    jsonMember("objectKey", &BundleLocation::objectKey),
};

constexpr auto objectMembers = std::tuple{jsonMember("objectKey", &ObjectLocation::objectKey)};

constexpr auto catalogFileMembers = std::tuple{
    jsonMember("location", &CatalogFile::location),
    jsonMember("modified", &CatalogFile::modified),
    jsonMember("relativePath", &CatalogFile::relativePath),
    jsonMember("size", &CatalogFile::size),
};

constexpr auto storedObjectMembers = std::tuple{
    jsonMember("bytes", &StoredObject::bytes),
    optionalJsonMember("deletedAt", &StoredObject::deletedAt),
    jsonMember("key", &StoredObject::key),
    jsonMember("superseded", &StoredObject::superseded),
    jsonMember("uploadedAt", &StoredObject::uploadedAt),
};

constexpr auto amazonPhotosFileMembers = std::tuple{
    jsonMember("copyPath", &AmazonPhotosFile::copyPath),
    jsonMember("modified", &AmazonPhotosFile::modified),
    jsonMember("relativePath", &AmazonPhotosFile::relativePath),
    jsonMember("size", &AmazonPhotosFile::size),
};

constexpr auto archiveRecordMembers = std::tuple{
    optionalJsonMember("amazonPhotos", &ArchiveRecord::amazonPhotos),
    jsonMember("createdAt", &ArchiveRecord::createdAt),
    jsonMember("files", &ArchiveRecord::files),
    jsonMember("id", &ArchiveRecord::id),
    enumJsonMember("mode", &ArchiveRecord::mode, planModeFromString, "unknown value"),
    jsonMember("name", &ArchiveRecord::name),
    jsonMember("objects", &ArchiveRecord::objects),
    optionalJsonMember("previousArchiveID", &ArchiveRecord::previousArchiveID),
    jsonMember("schemaVersion", &ArchiveRecord::schemaVersion),
    jsonMember("skipped", &ArchiveRecord::skipped),
    enumJsonMember("sourceKind", &ArchiveRecord::sourceKind, sourceKindFromString, "unknown value"),
    jsonMember("sourcePath", &ArchiveRecord::sourcePath),
    enumJsonMember("status", &ArchiveRecord::status, archiveStatusFromString, "unknown value"),
};

}  // namespace

void writeJson(JsonWriter& writer, const StoredLocation& location, DateForm form) {
  writer.beginObject();
  if (const auto* bundle = std::get_if<StoredLocation::Bundle>(&location.value)) {
    writer.key("bundle");
    writeJsonMembers(writer, *bundle, form, bundleMembers);
  } else {
    writer.key("object");
    writeJsonMembers(writer, std::get<StoredLocation::Object>(location.value), form, objectMembers);
  }
  writer.endObject();
}

template <>
StoredLocation readJson<StoredLocation>(JsonReader& reader, DateForm form) {
  std::optional<StoredLocation> location;
  int cases = 0;
  reader.readObject("location", [&](std::string_view key) {
    if (key == "bundle") {
      location = StoredLocation{readJsonMembers<StoredLocation::Bundle>(reader, "bundle", form, bundleMembers)};
      ++cases;
    } else if (key == "object") {
      location = StoredLocation{readJsonMembers<StoredLocation::Object>(reader, "object", form, objectMembers)};
      ++cases;
    } else {
      reader.skipValue();
    }
  });
  if (cases != 1) throw JsonShapeError("location", "Invalid number of keys found, expected one.");
  return std::move(*location);
}

void writeJson(JsonWriter& writer, const CatalogFile& file, DateForm form) {
  writeJsonMembers(writer, file, form, catalogFileMembers);
}

template <>
CatalogFile readJson<CatalogFile>(JsonReader& reader, DateForm form) {
  return readJsonMembers<CatalogFile>(reader, "CatalogFile", form, catalogFileMembers);
}

void writeJson(JsonWriter& writer, const StoredObject& object, DateForm form) {
  writeJsonMembers(writer, object, form, storedObjectMembers);
}

template <>
StoredObject readJson<StoredObject>(JsonReader& reader, DateForm form) {
  return readJsonMembers<StoredObject>(reader, "StoredObject", form, storedObjectMembers);
}

void writeJson(JsonWriter& writer, const AmazonPhotosFile& photo, DateForm form) {
  writeJsonMembers(writer, photo, form, amazonPhotosFileMembers);
}

template <>
AmazonPhotosFile readJson<AmazonPhotosFile>(JsonReader& reader, DateForm form) {
  return readJsonMembers<AmazonPhotosFile>(reader, "AmazonPhotosFile", form, amazonPhotosFileMembers);
}

void writeJson(JsonWriter& writer, const ArchiveRecord& record, DateForm form) {
  writeJsonMembers(writer, record, form, archiveRecordMembers);
}

template <>
ArchiveRecord readJson<ArchiveRecord>(JsonReader& reader, DateForm form) {
  return readJsonMembers<ArchiveRecord>(reader, "ArchiveRecord", form, archiveRecordMembers);
}

}  // namespace zephalt

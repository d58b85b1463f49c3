#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ZephaltCore/BundlePlanner.h"
#include "ZephaltCore/Date.h"
#include "ZephaltCore/RecordJson.h"
#include "ZephaltCore/ScanResult.h"
#include "ZephaltCore/SourceKind.h"

namespace zephalt {

/// The state of an archive. Stored as its string.
enum class ArchiveStatus {
  uploading,  ///< "uploading"
  complete,   ///< "complete"
  failed,     ///< "failed"
};

std::string_view toString(ArchiveStatus status);
/// The status for its string, or nothing for any other text.
std::optional<ArchiveStatus> archiveStatusFromString(std::string_view text);

/// A file stored as an entry of a zip bundle, fetchable with one byte range and checkable on its own.
struct BundleLocation {
  std::string objectKey;        ///< the bundle's key
  std::int64_t dataOffset = 0;  ///< offset of the entry's first data byte from the zip's start
  std::int64_t length = 0;      ///< number of data bytes (the file's size; entries are stored)
  std::uint32_t crc32 = 0;      ///< CRC-32 of the file's bytes
  bool operator==(const BundleLocation&) const = default;
};

/// A file stored as an object of its own.
struct ObjectLocation {
  std::string objectKey;
  bool operator==(const ObjectLocation&) const = default;
};

/// Where a file's bytes lie in the bucket: inside a zip bundle, or as an object of its own.
struct StoredLocation {
  using Bundle = BundleLocation;
  using Object = ObjectLocation;

  std::variant<Bundle, Object> value;

  static StoredLocation bundle(std::string objectKey, std::int64_t dataOffset, std::int64_t length,
                               std::uint32_t crc32) {
    return {Bundle{std::move(objectKey), dataOffset, length, crc32}};
  }
  static StoredLocation object(std::string objectKey) { return {Object{std::move(objectKey)}}; }

  /// The key of the object holding the bytes, in either case.
  const std::string& objectKey() const;

  bool operator==(const StoredLocation&) const = default;
};

/// One archived file.
struct CatalogFile {
  std::string relativePath;  ///< as the scan gave it
  std::int64_t size = 0;
  Date modified{};  ///< at catalog precision (`CatalogDates::truncate`)
  StoredLocation location;

  bool operator==(const CatalogFile&) const = default;
};

/// One object uploaded for an archive.
struct StoredObject {
  std::string key;
  std::int64_t bytes = 0;  ///< size of the object as stored
  Date uploadedAt{};
  bool superseded = false;        ///< always false when written; nothing acts on it
  std::optional<Date> deletedAt;  ///< set once the object was deleted from the bucket

  bool operator==(const StoredObject&) const = default;
};

/// One photo copied into the Amazon Photos folder instead of being archived.
struct AmazonPhotosFile {
  std::string relativePath;  ///< as in its `ScannedFile`
  std::int64_t size = 0;     ///< verified on the copy
  Date modified{};           ///< as scanned
  std::string copyPath;      ///< the sub-folder name, "/", and `relativePath`

  bool operator==(const AmazonPhotosFile&) const = default;
};

/// One archive's catalog: the durable description of one upload of one folder.
struct ArchiveRecord {
  int schemaVersion = 1;  ///< `CatalogCodec::currentVersion` for every record the system makes
  std::string id;
  std::string name;        ///< shown to the user: the folder's name
  std::string sourcePath;  ///< absolute path of the archived folder
  SourceKind sourceKind = SourceKind::regularFolder;
  PlanMode mode = PlanMode::smartBundling;
  Date createdAt{};
  ArchiveStatus status = ArchiveStatus::uploading;
  std::optional<std::string> previousArchiveID;  ///< the earlier archive of the same folder it adds to
  std::vector<CatalogFile> files;
  std::vector<StoredObject> objects;
  std::vector<SkippedFile> skipped;
  std::vector<AmazonPhotosFile> amazonPhotos;

  /// Every field equal. The file list, the longest by far, is compared last, so two records that
  /// differ elsewhere (a re-upload's objects, a deletion's dates) are told apart at once.
  bool operator==(const ArchiveRecord& other) const;
};

/// JSON forms, keys written in sorted order (see `CatalogCodec` for the whole catalog):
/// CatalogFile {"location", "modified", "relativePath", "size"}; StoredLocation {"bundle":
/// {"crc32", "dataOffset", "length", "objectKey"}} or {"object": {"objectKey"}}; StoredObject
/// {"bytes", "deletedAt" (when set), "key", "superseded", "uploadedAt"}; AmazonPhotosFile
/// {"copyPath", "modified", "relativePath", "size"}. On reading, unknown keys are ignored and
/// "deletedAt" may be absent or null; a location must hold exactly one of "bundle" and "object".
void writeJson(JsonWriter& writer, const StoredLocation& location, DateForm form);
void writeJson(JsonWriter& writer, const CatalogFile& file, DateForm form);
void writeJson(JsonWriter& writer, const StoredObject& object, DateForm form);
void writeJson(JsonWriter& writer, const AmazonPhotosFile& photo, DateForm form);
void writeJson(JsonWriter& writer, const ArchiveRecord& record, DateForm form);
template <>
StoredLocation readJson<StoredLocation>(JsonReader& reader, DateForm form);
template <>
CatalogFile readJson<CatalogFile>(JsonReader& reader, DateForm form);
template <>
StoredObject readJson<StoredObject>(JsonReader& reader, DateForm form);
template <>
AmazonPhotosFile readJson<AmazonPhotosFile>(JsonReader& reader, DateForm form);
/// The whole record, "amazonPhotos" and "previousArchiveID" being optional; reads
/// "schemaVersion" like any other integer (the version check is `CatalogCodec::decode`'s).
template <>
ArchiveRecord readJson<ArchiveRecord>(JsonReader& reader, DateForm form);

}  // namespace zephalt

/*
 * Sorts scanned files by whether some archive already holds them. `storedFiles` filters each
 * archive's catalog down to entries whose object is present and not deleted. `CoverageIndex` then
 * keys those entries by standardized absolute path together with size and truncated date, and
 * keeps a second set of the same form for Amazon Photos copies. Both sets are filled only during
 * construction and only read afterwards. `coverage` looks each scanned path up, first among stored
 * versions and then among Amazon copies.
 */
#include "ZephaltCore/Coverage.h"

#include <functional>

#include "ZephaltCore/CatalogDates.h"
#include "ZephaltCore/PathText.h"
#include "ZephaltCore/SourceKind.h"

namespace zephalt {

std::string fullPath(std::string_view folder, std::string_view relativePath) {
  return standardizedPath(joinPath(folder, relativePath));
}

namespace {

// An incomplete archive, or one from iCloud Drive, contributes nothing: no stored files and no
// Amazon copies.
bool countsAsStored(const ArchiveRecord& archive) {
  return archive.status == ArchiveStatus::complete && archive.sourceKind != SourceKind::iCloudDrive;
}

/// Calls `each` for every catalog file of `archive` that `storedFiles` would return, in catalog
/// order, without copying any.
template <typename Function>
void forEachStoredFile(const ArchiveRecord& archive, Function each) {
  if (!countsAsStored(archive)) return;
  // The sets hold views into the archive's own strings, so they are valid only while `archive` is
  // alive and unchanged.
  std::unordered_set<std::string_view> objectKeys, deletedKeys, leftOut;
  for (const StoredObject& object : archive.objects) {
    objectKeys.insert(object.key);
    // A key is excluded if any object with it is deleted, even when another object with the same
    // key is not.
    if (object.deletedAt) deletedKeys.insert(object.key);
  }
  for (const AmazonPhotosFile& photo : archive.amazonPhotos) leftOut.insert(photo.relativePath);
  for (const SkippedFile& skipped : archive.skipped) leftOut.insert(skipped.relativePath);
  for (const CatalogFile& file : archive.files) {
    const std::string& key = file.location.objectKey();
    if (objectKeys.contains(key) && !deletedKeys.contains(key) && !leftOut.contains(file.relativePath) &&
        !isInsidePhotosLibrary(file.relativePath))
      each(file);
  }
}

}  // namespace

std::vector<CatalogFile> storedFiles(const ArchiveRecord& archive) {
  std::vector<CatalogFile> stored;
  forEachStoredFile(archive, [&](const CatalogFile& file) { stored.push_back(file); });
  return stored;
}

std::size_t CoverageIndex::VersionHash::operator()(const VersionView& version) const {
  const std::size_t path = std::hash<std::string_view>{}(version.path);
  // Size and date are folded into one integer and hashed, then mixed with the path hash so that
  // one path's different versions spread over buckets.
  const std::size_t stamp =
      std::hash<std::int64_t>{}(version.stamp.size * 31 + version.stamp.modified.time_since_epoch().count());
  return path ^ (stamp + 0x9E3779B97F4A7C15ULL + (path << 6) + (path >> 2));
}

CoverageIndex::CoverageIndex(std::span<const ArchiveRecord> archives) {
  std::size_t files = 0, photos = 0;
  for (const ArchiveRecord& archive : archives) {
    files += archive.files.size();
    photos += archive.amazonPhotos.size();
  }
  // The totals count every catalog entry and photo, including those filtered out later, so they
  // are upper bounds that spare rehashing during `add`.
  reserve(files, photos);
  for (const ArchiveRecord& archive : archives) add(archive);
}

CoverageIndex::CoverageIndex(std::span<const ArchiveRecord* const> archives) {
  std::size_t files = 0, photos = 0;
  for (const ArchiveRecord* archive : archives) {
    files += archive->files.size();
    photos += archive->amazonPhotos.size();
  }
  reserve(files, photos);
  for (const ArchiveRecord* archive : archives) add(*archive);
}

// The pointer vector returned by the lambda lives until the delegated constructor has finished, so
// the span it yields stays valid throughout.
CoverageIndex::CoverageIndex(std::span<const std::shared_ptr<const ArchiveRecord>> archives)
    : CoverageIndex([&] {
        std::vector<const ArchiveRecord*> records;
        records.reserve(archives.size());
        for (const auto& archive : archives) records.push_back(archive.get());
        return records;
      }()) {}

void CoverageIndex::reserve(std::size_t files, std::size_t photos) {
  stamps_.reserve(files);
  amazon_.reserve(photos);
}

void CoverageIndex::add(const ArchiveRecord& archive) {
  forEachStoredFile(archive, [&](const CatalogFile& file) {
    stamps_.insert(
        {fullPath(archive.sourcePath, file.relativePath), {file.size, CatalogDates::truncate(file.modified)}});
  });
  // Amazon copies skip the object, deletion and skip filters that stored files pass through.
  if (!countsAsStored(archive)) return;
  for (const AmazonPhotosFile& photo : archive.amazonPhotos)
    amazon_.insert(
        {fullPath(archive.sourcePath, photo.relativePath), {photo.size, CatalogDates::truncate(photo.modified)}});
}

bool CoverageIndex::contains(const Versions& versions, std::string_view path, std::int64_t size, Date modified) {
  if (versions.empty()) return false;
  const FileStamp stamp{size, CatalogDates::truncate(modified)};
  // A path that is already standard is looked up as a view with no allocation; only other paths
  // are copied and standardized.
  if (isStandardPath(path)) return versions.contains(VersionView{path, stamp});
  return versions.contains(VersionView{standardizedPath(std::string(path)), stamp});
}

bool CoverageIndex::isCovered(std::string_view path, std::int64_t size, Date modified) const {
  return contains(stamps_, path, size, modified);
}

bool CoverageIndex::isSentToAmazon(std::string_view path, std::int64_t size, Date modified) const {
  return contains(amazon_, path, size, modified);
}

FolderCoverage coverage(const ScanResult& scan, const CoverageIndex& index) {
  FolderCoverage result;
  const std::string root = scan.root.string();
  for (const ScannedFile& file : scan.files) {
    // These files land in no list, so the three lists together may be shorter than `scan.files`.
    if (isInsidePhotosLibrary(file.relativePath)) continue;
    const std::string path = fullPath(root, file.relativePath);
    // Stored takes precedence: a version both stored and sent to Amazon counts as covered.
    if (index.isCovered(path, file.size, file.modified))
      result.covered.push_back(file);
    else if (index.isSentToAmazon(path, file.size, file.modified))
      result.sentToAmazon.push_back(file);
    else
      result.uncovered.push_back(file);
  }
  return result;
}

}  // namespace zephalt

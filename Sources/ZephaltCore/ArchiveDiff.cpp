#include "ZephaltCore/ArchiveDiff.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace zephalt {

namespace {

/// A known version of a path: size and date as the catalog stores them.
struct KnownVersion {
  std::int64_t size;
  Date modified;
};

/// Enters one archive into `known`, path by path over what older archives put there.
void learn(const ArchiveRecord& archive, bool amazonPathwayOn,
           std::unordered_map<std::string_view, KnownVersion>& known) {
  std::unordered_set<std::string_view> deletedKeys;
  for (const StoredObject& object : archive.objects)
    if (object.deletedAt) deletedKeys.insert(object.key);
  for (const CatalogFile& file : archive.files) {
    if (deletedKeys.contains(file.location.objectKey()))
      known.erase(file.relativePath);
    else
      known.insert_or_assign(file.relativePath, KnownVersion{file.size, file.modified});
  }
  if (!amazonPathwayOn) return;
  for (const AmazonPhotosFile& photo : archive.amazonPhotos)
    known.insert_or_assign(photo.relativePath, KnownVersion{photo.size, photo.modified});
}

const ArchiveRecord& recordOf(const ArchiveRecord& archive) { return archive; }
const ArchiveRecord& recordOf(const ArchiveRecord* archive) { return *archive; }

/// `previousArchive` over a list of records or of pointers to them.
template <typename Archives>
const ArchiveRecord* latestComplete(std::string_view sourcePath, const Archives& archives) {
  const ArchiveRecord* latest = nullptr;
  for (const auto& entry : archives) {
    const ArchiveRecord& archive = recordOf(entry);
    if (archive.status != ArchiveStatus::complete || archive.sourcePath != sourcePath) continue;
    if (!latest || archive.createdAt > latest->createdAt) latest = &archive;
  }
  return latest;
}

/// `diff` over a list of records or of pointers to them.
template <typename Archives>
ArchiveDiff difference(const ScanResult& scan, const Archives& archives, bool amazonPathwayOn) {
  const std::string root = scan.root.string();
  std::vector<const ArchiveRecord*> earlier;
  for (const auto& entry : archives) {
    const ArchiveRecord& archive = recordOf(entry);
    if (archive.status == ArchiveStatus::complete && archive.sourcePath == root) earlier.push_back(&archive);
  }
  std::stable_sort(earlier.begin(), earlier.end(),
                   [](const ArchiveRecord* a, const ArchiveRecord* b) { return a->createdAt < b->createdAt; });

  // Keys are views into the archives' own paths, which outlive this call.
  std::unordered_map<std::string_view, KnownVersion> known;
  std::size_t catalogued = 0;
  for (const ArchiveRecord* archive : earlier) catalogued += archive->files.size() + archive->amazonPhotos.size();
  known.reserve(catalogued);
  for (const ArchiveRecord* archive : earlier) learn(*archive, amazonPathwayOn, known);

  ArchiveDiff result;
  for (const ScannedFile& file : scan.files) {
    const auto entry = known.find(file.relativePath);
    if (entry == known.end())
      result.newFiles.push_back(file);
    else if (entry->second.size != file.size || entry->second.modified != file.modified)
      result.changedFiles.push_back(file);
  }
  return result;
}

}  // namespace

const ArchiveRecord* previousArchive(std::string_view sourcePath, std::span<const ArchiveRecord> archives) {
  return latestComplete(sourcePath, archives);
}

const ArchiveRecord* previousArchive(std::string_view sourcePath, std::span<const ArchiveRecord* const> archives) {
  return latestComplete(sourcePath, archives);
}

ArchiveDiff diff(const ScanResult& scan, std::span<const ArchiveRecord> archives, bool amazonPathwayOn) {
  return difference(scan, archives, amazonPathwayOn);
}

ArchiveDiff diff(const ScanResult& scan, std::span<const ArchiveRecord* const> archives, bool amazonPathwayOn) {
  return difference(scan, archives, amazonPathwayOn);
}

}  // namespace zephalt

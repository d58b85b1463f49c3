/*
 * Turns an upload job's plan into the catalog record that a completed upload would produce,
 * without touching files or storage. The object specs are read as the bundle objects first, then
 * one object per individual file, both in plan order. Each bundle file's location is computed from
 * the running end of the previous zip entry.
 */
#include "ZephaltUI/Services/RecordBuilder.h"

#include <algorithm>

#include "ZephaltCore/BundlePlanner.h"
#include "ZephaltCore/CatalogCodec.h"
#include "ZephaltCore/ZipLayout.h"

namespace zephalt {

namespace {

/// The root's path as text, without the trailing "/" a folder path may carry ("/" stays "/").
std::string sourcePathOf(const std::filesystem::path& root) {
  std::string path = root.string();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

CatalogFile catalogFile(const ScannedFile& file, StoredLocation location) {
  return {file.relativePath, file.size, file.modified, std::move(location)};
}

}  // namespace

ArchiveRecord makeRecord(const UploadJob& job, Date createdAt, Date uploadedAt) {
  const auto specs = objects(job.plan, job.archiveID);

  ArchiveRecord record;
  record.schemaVersion = CatalogCodec::currentVersion;
  record.id = job.archiveID;
  record.name = job.name;
  record.sourcePath = sourcePathOf(job.scan.root);
  record.sourceKind = job.sourceKind;
  record.mode = job.plan.mode;
  record.createdAt = createdAt;
  record.status = ArchiveStatus::complete;
  record.previousArchiveID = job.previousArchiveID;
  record.skipped = job.skipped;
  record.amazonPhotos = job.amazonPhotos;

  // Guards against fewer specs than bundles; any bundle without a spec adds no files.
  const std::size_t bundleObjects = std::min(job.plan.bundles.size(), specs.size());
  for (std::size_t b = 0; b < bundleObjects; ++b) {
    std::int64_t position = 0;
    for (const auto& file : job.plan.bundles[b].files) {
      const auto nameBytes = static_cast<std::int64_t>(file.relativePath.size());  // UTF-8 bytes
      // Worked example with a 30-byte header: a first file "a.txt" of 100 bytes starts its data at
      // 0+30+5 = 35, and the entry ends at 135. A next file named "bb" then starts at 135+30+2 =
      // 167.
      const std::int64_t dataOffset = position + ZipLayout::localHeaderBytes + nameBytes;
      record.files.push_back(catalogFile(file, StoredLocation::bundle(specs[b].key, dataOffset, file.size, 0)));
      position = dataOffset + file.size;
    }
  }
  const auto& individual = job.plan.individualFiles;
  // Individual file i takes the spec just after all the bundle specs; files without a matching
  // spec are left out.
  for (std::size_t i = 0; i < individual.size() && job.plan.bundles.size() + i < specs.size(); ++i)
    record.files.push_back(catalogFile(individual[i], StoredLocation::object(specs[job.plan.bundles.size() + i].key)));

  record.objects.reserve(specs.size());
  for (const auto& spec : specs) record.objects.push_back({spec.key, spec.bytes, uploadedAt, false, std::nullopt});
  return record;
}

}  // namespace zephalt

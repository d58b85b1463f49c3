// Catalog records shaped like a photo library's archive, shared by the benchmarks that encode,
// decode and store catalogs.
#pragma once

#include <cstdio>
#include <random>
#include <string>

#include "ZephaltCore/BundlePlanner.h"
#include "ZephaltCore/Catalog.h"

namespace zephalt::bench {

/// An archive of `fileCount` files as a photo library's archive holds them: most in bundles of
/// 150, one in two hundred stored alone, one object per bundle and per single file. The same
/// `seed` gives the same record.
inline ArchiveRecord photoLibraryRecord(const std::string& archiveID, int fileCount, unsigned seed,
                                        Date createdAt = Date{std::chrono::milliseconds{1'700'000'000'123}}) {
  std::mt19937_64 random(seed);
  ArchiveRecord record;
  record.id = archiveID;
  record.name = "Pictures";
  record.sourcePath = "/home/ana/Pictures";
  record.createdAt = createdAt;
  record.status = ArchiveStatus::complete;
  record.files.reserve(static_cast<std::size_t>(fileCount));
  std::int64_t offset = 0;
  int bundle = 1;
  for (int i = 0; i < fileCount; ++i) {
    char path[96];
    std::snprintf(path, sizeof path, "Library %03d/Album %04d/IMG_%07d.HEIC", i / 100000, i / 100, i);
    const std::int64_t size = static_cast<std::int64_t>(random() % 8'000'000);
    const Date modified{
        std::chrono::milliseconds{1'600'000'000'000 + static_cast<std::int64_t>(random() % 1'000'000'000)}};
    if (i % 200 == 0) {
      record.files.push_back({path, size, modified, StoredLocation::object(fileObjectKey(archiveID, path))});
      record.objects.push_back({fileObjectKey(archiveID, path), size, record.createdAt, false, std::nullopt});
      continue;
    }
    if (i % 150 == 0) ++bundle, offset = 0;
    record.files.push_back({path, size, modified,
                            StoredLocation::bundle(bundleObjectKey(archiveID, bundle), offset + 30 + 40, size,
                                                   static_cast<std::uint32_t>(random()))});
    offset += 30 + 40 + size;
  }
  for (int b = 1; b <= bundle; ++b)
    record.objects.push_back({bundleObjectKey(archiveID, b), 1'000'000'000, record.createdAt, false, std::nullopt});
  return record;
}

}  // namespace zephalt::bench

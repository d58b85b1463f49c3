#pragma once

// Small helpers for screen-model tests: waiting for posted work by processing events, plain
// catalog records made field by field, and the archives the Costs page is shown with.

#include <QCoreApplication>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Support/TestDates.h"
#include "ZephaltCore/Catalog.h"
#include "ZephaltCore/Date.h"
#include "ZephaltCore/Decimal.h"
#include "ZephaltCore/Ledger.h"
#include "ZephaltCore/Units.h"
#include "ZephaltUITests/EventLoop.h"

namespace zephalt::test {

/// `amount` to 20 decimal places, far below a cent: computed amounts then compare by value,
/// whatever digits a division leaves at the end of the decimal's precision.
inline Decimal settled(const Decimal& amount) { return amount.rounded(20); }

/// A catalog file stored as a whole object under `key` (default: "files/" and the path).
inline CatalogFile catalogFile(std::string path, std::int64_t size = 0, Date modified = {},
                               std::optional<std::string> key = std::nullopt) {
  std::string objectKey = key ? *key : "files/" + path;
  return CatalogFile{std::move(path), size, modified, StoredLocation::object(std::move(objectKey))};
}

/// A live object.
inline StoredObject storedObject(std::string key, std::int64_t bytes, Date uploadedAt = {},
                                 std::optional<Date> deletedAt = std::nullopt) {
  return StoredObject{std::move(key), bytes, uploadedAt, false, deletedAt};
}

/// A complete archive of `files` with one live object per distinct key (sized by its files).
inline ArchiveRecord archiveOf(std::vector<CatalogFile> files, std::string sourcePath = "/nowhere") {
  ArchiveRecord record;
  record.id = "20240301-120000-abcdef";
  record.name = "Holiday";
  record.sourcePath = std::move(sourcePath);
  record.status = ArchiveStatus::complete;
  std::map<std::string, std::size_t> objectOfKey;
  for (const CatalogFile& file : files) {
    const std::string& key = file.location.objectKey();
    const auto [found, added] = objectOfKey.try_emplace(key, record.objects.size());
    if (added) {
      record.objects.push_back(storedObject(key, file.size));
    } else {
      record.objects[found->second].bytes += file.size;
    }
  }
  record.files = std::move(files);
  return record;
}

/// The two archives the Costs page is shown with: "recent", 400 GiB stored on 1 March 2024, and
/// "old" (named `oldName`), 50 GiB stored on 1 January 2023 plus 100 GiB stored on 1 February
/// 2024 and deleted on 2 March 2024, early, with 1,234 photos handed to Amazon Photos. Their
/// download log holds 300 GiB on 2 March 2024 (`costsFixtureDownloads`).
inline std::vector<ArchiveRecord> costsFixtureArchives(const std::string& oldName = "Work 2015-2020") {
  ArchiveRecord recent = archiveOf({catalogFile("a.txt", 400 * Units::GiB)});
  recent.id = "recent";
  recent.name = "Holiday 2019";
  recent.createdAt = utc(2024, 3, 1);
  recent.objects[0].uploadedAt = utc(2024, 3, 1);
  ArchiveRecord old = archiveOf({catalogFile("b.txt", 50 * Units::GiB)});
  old.id = "old";
  old.name = oldName;
  old.createdAt = utc(2023, 1, 1);
  old.objects[0].uploadedAt = utc(2023, 1, 1);
  old.objects.push_back(storedObject("gone", 100 * Units::GiB, utc(2024, 2, 1), utc(2024, 3, 2)));
  old.amazonPhotos.assign(1234, AmazonPhotosFile{"p.jpg", 1, {}, "x/p.jpg"});
  return {recent, old};
}

inline DownloadLog costsFixtureDownloads() { return DownloadLog{{DownloadEntry{utc(2024, 3, 2), 300 * Units::GiB}}}; }

}  // namespace zephalt::test

#pragma once

// Small helpers for screen-model tests: waiting for posted work by processing events, and plain
// catalog records made field by field.

#include <QCoreApplication>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ZephaltCore/Catalog.h"
#include "ZephaltCore/Date.h"
#include "ZephaltCore/Decimal.h"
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

}  // namespace zephalt::test

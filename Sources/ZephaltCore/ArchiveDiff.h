#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "ZephaltCore/Catalog.h"
#include "ZephaltCore/ScanResult.h"

namespace zephalt {

/// What a scan holds beyond the earlier archives of its folder. Each list keeps the scan's order.
struct ArchiveDiff {
  std::vector<ScannedFile> newFiles;      ///< no archive of the folder knows the path
  std::vector<ScannedFile> changedFiles;  ///< known, but with another size or modification date
  bool operator==(const ArchiveDiff&) const = default;
};

/// The latest complete archive (by `createdAt`; the first of equals in list order) whose source
/// path is exactly `sourcePath` (no normalisation: a trailing "/" or other letter case matches
/// nothing). Null when there is none; otherwise it points into `archives`.
const ArchiveRecord* previousArchive(std::string_view sourcePath, std::span<const ArchiveRecord> archives);
/// The same over records held elsewhere (a store's shared snapshots), so none has to be copied
/// into a list first; the result is one of the pointers.
const ArchiveRecord* previousArchive(std::string_view sourcePath, std::span<const ArchiveRecord* const> archives);

/// Compares `scan` with the complete archives whose source path is exactly `scan.root`, oldest
/// first, newer archives overriding older ones path by path: a catalog file is known with its
/// stored size and date unless its object was deleted, which makes the path unknown again until
/// a newer archive lists it. With `amazonPathwayOn`, photos the archives handed to Amazon Photos
/// count as known too. Linear in the number of files (hash look-ups only).
ArchiveDiff diff(const ScanResult& scan, std::span<const ArchiveRecord> archives, bool amazonPathwayOn);
/// The same over records held elsewhere, none copied.
ArchiveDiff diff(const ScanResult& scan, std::span<const ArchiveRecord* const> archives, bool amazonPathwayOn);

}  // namespace zephalt

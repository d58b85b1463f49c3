#pragma once

// The texts of the analysis sheet and the free functions that word them. Each function takes
// plain values, so every sentence can be checked without a folder or a model. Counts follow the
// user's locale (grouped digits), sizes the file-size style of `Format::bytes`, money
// `Format::money`. Pure; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ZephaltCore/BundlePlanner.h"
#include "ZephaltCore/Date.h"
#include "ZephaltCore/Decimal.h"
#include "ZephaltCore/ScanResult.h"
#include "ZephaltCore/SourceKind.h"

namespace zephalt {

/// What the analysis sheet says about a finished analysis. A plain value compared field by field;
/// a default-made summary is the empty one the sheet gets before the analysis is ready.
struct AnalysisSummary {
  std::string headline;                        ///< file count and total size of the scan
  std::optional<std::string> sourceNote;       ///< on an external drive or in iCloud Drive
  std::optional<std::string> previousNote;     ///< what an earlier archive or other archives hold
  std::vector<std::string> planLines;          ///< how the candidate files are packed
  std::optional<std::string> amazonLine;       ///< photos going to Amazon Photos
  std::optional<std::string> deepArchiveLine;  ///< the rest going to Deep Archive
  std::optional<std::string> diskNote;         ///< why photos fall back to Deep Archive
  std::string uploadCost;                      ///< the upload's price
  std::string monthly;                         ///< storage per month
  std::string sixMonthMinimum;                 ///< the shortest time that is billed
  std::string fullRestore;                     ///< getting everything back (economy thaw + thawed copy)
  std::string downloadNote;                    ///< whether downloading it all fits the free allowance
  std::string individualUploadCost;            ///< the upload's price with every file stored on its own
  std::vector<std::string> skippedLines;       ///< one line per file left out
  bool nothingToUpload = false;                ///< no candidate file at all
  std::optional<std::string> libraryNote;      ///< Photos-library contents were left out

  bool operator==(const AnalysisSummary&) const = default;
};

/// "1,204 files, 3.2 GB".
std::string summaryHeadline(std::int64_t fileCount, std::int64_t totalBytes);

/// The note for a folder on an external drive or in iCloud Drive; absent for other kinds.
std::optional<std::string> sourceNote(SourceKind kind);

/// The note that a Photos library inside the folder was left out; absent when `filesLeftOut` < 1.
std::optional<std::string> libraryNote(std::int64_t filesLeftOut);

/// What earlier archives already hold. With `previousArchiveDate` (the folder's earlier archive):
/// "You archived this folder on <day>. Since then, N files are new or changed." (the day in the
/// local zone). Without it, when `coveredElsewhere` ≥ 1: "N files here are already stored in
/// another archive. Only the other M will upload." (M in plain digits, never grouped). Else
/// absent. `changedCount` is the number of files that still need storing (0 when unknown).
std::optional<std::string> previousNote(std::optional<Date> previousArchiveDate, std::int64_t changedCount,
                                        std::int64_t coveredElsewhere);

/// "N photos → Amazon Photos, free with Prime".
std::string amazonLine(std::int64_t photoCount);

/// "N videos and other files → Deep Archive" ("1 video and other file → Deep Archive").
std::string deepArchiveLine(std::int64_t fileCount);

/// Why the photos go to Deep Archive this time: the copies need `extraDiskNeeded` bytes and only
/// `freeDisk` are free; `photoCount` photos are affected.
std::string diskNote(std::int64_t extraDiskNeeded, std::int64_t freeDisk, std::int64_t photoCount);

/// How a plan packs its files: for one-by-one plans "N files uploaded one by one" (none for an
/// empty plan); for smart bundling "N files packed into M bundles" when the bundles hold a file,
/// then "N files over 1 GB stored on their own" when some file goes alone. May be empty.
std::vector<std::string> planLines(const ArchivePlan& plan);

/// What downloading a whole restore costs beyond the free allowance: "download free (fits in
/// your free 1 TB a month)" when `cost` is exactly 0, else "download about $X (more than your
/// free 1 TB a month)".
std::string downloadNote(const Decimal& cost);

/// A skipped file's line: its path and the reason, "a/b.txt (a shortcut to another file)".
std::string skippedLine(const SkippedFile& file);

}  // namespace zephalt

#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "ZephaltCore/Catalog.h"
#include "ZephaltCore/Date.h"
#include "ZephaltCore/ScanResult.h"

namespace zephalt {

/// The catalog entries of `archive` whose bytes are still stored, in catalog order: none unless
/// the archive is complete and not from iCloud Drive; otherwise every file whose object is one of
/// the archive's objects and not deleted, that is not also listed as skipped or as sent to Amazon
/// Photos, and that does not lie inside a ".photoslibrary" folder. Linear in the archive's size.
std::vector<CatalogFile> storedFiles(const ArchiveRecord& archive);

/// One stored version of a file: its size and its modification date at catalog precision.
struct FileStamp {
  std::int64_t size = 0;
  Date modified{};
  bool operator==(const FileStamp&) const = default;
};

/// Which versions of which files (by absolute path) the archives store, and which were handed to
/// Amazon Photos. Built once, then only read; safe to read from any thread.
class CoverageIndex {
 public:
  /// Indexes `storedFiles` of every archive, and the Amazon Photos copies of every complete
  /// archive not from iCloud Drive, under the files' absolute paths below each archive's source.
  /// Linear in the number of files.
  explicit CoverageIndex(std::span<const ArchiveRecord> archives);
  /// The same over records held elsewhere (a store's shared snapshots), none copied.
  explicit CoverageIndex(std::span<const ArchiveRecord* const> archives);
  explicit CoverageIndex(std::span<const std::shared_ptr<const ArchiveRecord>> archives);

  /// Whether some archive stores exactly this version (size and millisecond) of the file at
  /// `path` (an absolute path; "." and ".." are resolved lexically, links are not).
  bool isCovered(std::string_view path, std::int64_t size, Date modified) const;

  /// Whether some archive handed exactly this version of the file at `path` to Amazon Photos.
  bool isSentToAmazon(std::string_view path, std::int64_t size, Date modified) const;

 private:
  /// A path and one of its versions: one hash set of these serves as the map from path to its
  /// set of versions, with a single look-up per question. Look-ups go by view (no copy).
  struct Version {
    std::string path;
    FileStamp stamp;
  };
  struct VersionView {
    std::string_view path;
    FileStamp stamp;
    VersionView(std::string_view path, FileStamp stamp) : path(path), stamp(stamp) {}
    VersionView(const Version& version) : path(version.path), stamp(version.stamp) {}
  };
  struct VersionHash {
    using is_transparent = void;
    std::size_t operator()(const VersionView& version) const;
  };
  struct VersionEqual {
    using is_transparent = void;
    bool operator()(const VersionView& a, const VersionView& b) const { return a.path == b.path && a.stamp == b.stamp; }
  };
  using Versions = std::unordered_set<Version, VersionHash, VersionEqual>;

  static bool contains(const Versions& versions, std::string_view path, std::int64_t size, Date modified);
  void reserve(std::size_t files, std::size_t photos);
  void add(const ArchiveRecord& archive);

  Versions stamps_;
  Versions amazon_;
};

/// How much of one scan is stored already. Each list keeps the scan's order.
struct FolderCoverage {
  std::vector<ScannedFile> covered;       ///< this version is stored in some archive
  std::vector<ScannedFile> sentToAmazon;  ///< not stored, but this version went to Amazon Photos
  std::vector<ScannedFile> uncovered;     ///< neither
  bool operator==(const FolderCoverage&) const = default;
};

/// Sorts every file of `scan` into the three lists by its absolute path below `scan.root`. Files
/// inside a ".photoslibrary" folder go into none, so the lists may hold fewer files than the scan.
FolderCoverage coverage(const ScanResult& scan, const CoverageIndex& index);

/// The absolute path of `relativePath` below `folder`, made lexically standard: no "." or ".."
/// components, no doubled or trailing "/" (links are not resolved). The key of the index.
std::string fullPath(std::string_view folder, std::string_view relativePath);

}  // namespace zephalt

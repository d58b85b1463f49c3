#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ZephaltCore/Cancellation.h"
#include "ZephaltCore/Date.h"
#include "ZephaltCore/FileKind.h"

namespace zephalt {

/// What a whole-disk scan walks and what it knows beforehand.
struct DiskScanOptions {
  /// Folders to scan, in order; each becomes the top of a tree. A trailing "/" is dropped.
  std::vector<std::filesystem::path> roots;
  /// Folders left out entirely (no node, no bytes, no report), compared by their lexically
  /// normalised paths; symbolic links in them are not resolved.
  std::vector<std::filesystem::path> excluded;
  /// File path → date the file was last opened, looked up by the exact path the scan forms.
  std::unordered_map<std::string, Date> lastOpened;
  /// Root path → whether last-opened dates were available for it; copied into the result.
  std::map<std::string, bool> lastOpenedAvailable;
  /// The caller's test whether a folder (by its path) is kept in sync with iCloud; none = never.
  /// Called on the scanning thread.
  std::function<bool(const std::string& folderPath)> isICloudSynced;
  /// How many of its own files each folder lists by name.
  std::int64_t largestFilesPerFolder = 24;
  /// The smallest allocated size of a listed file (1 MiB).
  std::int64_t minimumListedFileBytes = 1'048'576;
};

/// A progress report: files counted so far, their allocated bytes, and the folder being read
/// (empty in the final report).
struct DiskScanProgress {
  std::int64_t files = 0;
  std::int64_t bytes = 0;
  std::string currentFolder;

  bool operator==(const DiskScanProgress&) const = default;
};

/// The scan's only error: it was cancelled. Nothing gathered is returned.
class DiskScanError : public OperationCancelled {
 public:
  enum class Code { cancelled };
  Code code() const { return Code::cancelled; }
};

/// One file listed by name in its folder.
struct DiskFile {
  std::string name;        ///< last path component
  std::int64_t bytes = 0;  ///< allocated size on disk
  FileKind kind = FileKind::other;
  Date newestActivity;  ///< later of its modification and last-opened dates, to the millisecond

  bool operator==(const DiskFile&) const = default;
};

/// One node of the scan's tree. `largestFiles` and `otherFilesBytes` describe the folder's own
/// files; `bytes`, `fileCount`, `kindBytes`, `newestActivity` and `containsICloudSynced` its whole
/// subtree. For a folder that is not a package, `bytes` = children's bytes + listed files' bytes +
/// `otherFilesBytes`; `kindBytes` always adds up to `bytes`.
struct DiskFolder {
  DiskFolder() = default;
  /// An empty node: no children, nothing counted, activity in the distant past, no marks.
  DiskFolder(std::string name, std::optional<std::int64_t> parent) : name(std::move(name)), parent(parent) {}

  std::string name;                    ///< last path component (of the root path for a root)
  std::optional<std::int64_t> parent;  ///< index in `DiskScanResult::folders`; absent for a root
  std::vector<std::int64_t> children;  ///< in name order
  std::int64_t bytes = 0;
  std::int64_t fileCount = 0;
  Date newestActivity = distantPast();         ///< of any counted file below; only files give activity
  std::map<FileKind, std::int64_t> kindBytes;  ///< a kind with no counted file is absent
  std::vector<DiskFile> largestFiles;          ///< up to 24 own files of at least 1 MiB, largest first
  std::int64_t otherFilesBytes = 0;            ///< own files not listed by name
  bool isPackage = false;                      ///< measured whole; no children
  bool isPhotosLibrary = false;                ///< a package with the extension "photoslibrary"
  bool isICloudSynced = false;
  bool containsICloudSynced = false;  ///< some folder strictly below is iCloud-synced

  bool operator==(const DiskFolder&) const = default;
};

/// A folder the scan could not read, with the reason ("No permission" or the system's message).
struct NotScanned {
  std::string path;
  std::string reason;

  bool operator==(const NotScanned&) const = default;
};

/// A whole-disk scan as a tree of folders. Every node's index is greater than its parent's.
struct DiskScanResult {
  Date scannedAt;
  std::vector<std::int64_t> roots;     ///< node index of each root, in the options' order
  std::vector<DiskFolder> folders;     ///< every node, in the order created
  std::vector<std::string> rootPaths;  ///< path of each root, parallel to `roots`
  std::vector<NotScanned> notScanned;  ///< in the order met
  std::map<std::string, bool> lastOpenedAvailable;

  /// The full path of node `index`: its root's path, then the names below it joined with "/"
  /// (never a doubled "/" after a root of "/"). `index` must be a node of this result.
  std::string path(std::int64_t index) const;

  bool operator==(const DiskScanResult&) const = default;
};

/// Called with a progress report every 2,000 items and once at the end.
using DiskScanProgressHandler = std::function<void(const DiskScanProgress&)>;

/// Walks the roots depth-first (the most recently found folder first, with a work stack, so depth
/// is unbounded) and builds the tree. Sizes are allocated bytes (`st_blocks` × 512); a file with
/// several hard links counts once in the whole scan; symbolic links are never followed or counted;
/// folders ending in "app", "photoslibrary", "imovielibrary" or "fcpbundle" (any letter case) are
/// packages, measured whole as one node (every file of an "app" package is `apps`). A folder that
/// cannot be listed stays in the tree with zero totals and gets a `NotScanned` entry. `stop` is
/// checked before any work and at every 1,000th item; when it is set the scan throws
/// `DiskScanError`. Blocking; `progress` and the options' callbacks run on the calling thread.
/// Shares no state, so scans may run in parallel.
DiskScanResult scanDisk(const DiskScanOptions& options, Date now, const DiskScanProgressHandler& progress,
                        std::stop_token stop = {});

/// The result as compact JSON: keys in declaration order, dates as seconds since 1 January 2001,
/// `kindBytes` as a flat array alternating a kind's string value and its bytes, `parent` only for
/// nodes that have one. Names that are not valid UTF-8 are written with replacement characters.
std::string encodeDiskScan(const DiskScanResult& result);

/// Reads what `encodeDiskScan` wrote; every key is required except "parent". Throws
/// `JsonShapeError` (or nlohmann's parse error) for anything else, including an odd-length
/// `kindBytes` array, an unknown kind, a negative size or count, and links that do not form one
/// tree: an index out of range, a parent not before its child, a root listed twice or with a
/// parent, a child whose "parent" names another node, a node listed twice as a child or missing
/// from its parent's children. So a hostile file cannot send a reader out of bounds or round a
/// loop.
DiskScanResult decodeDiskScan(std::string_view json);

}  // namespace zephalt

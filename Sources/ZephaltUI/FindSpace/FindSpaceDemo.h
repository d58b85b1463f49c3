#pragma once

// The whole-disk scan of demonstration mode: a made-up home folder and one made-up drive, and an
// environment whose probes answer from fixed values, so the Find-space model and screen run
// unchanged without reading the disk.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ZephaltCore/Date.h"
#include "ZephaltCore/DiskScan.h"
#include "ZephaltCore/FileKind.h"
#include "ZephaltCore/RecentFiles.h"
#include "ZephaltUI/FindSpace/FindSpaceEnvironment.h"

namespace zephalt::FindSpaceDemo {

/// The demo home folder.
inline constexpr std::string_view homePath = "/Users/demo";
/// The demo drive's volume name, and its path: the one drive the demo environment lists, the
/// second root of the demo scan, and the drive demo mode ticks. No demo queue item lives there.
inline constexpr std::string_view driveName = "Travel Disk";
inline constexpr std::string_view drivePath = "/Volumes/Travel Disk";

/// How the demo scan's progress report reads (96 GiB in 182,431 files, in the home's movies).
inline constexpr std::int64_t progressFiles = 182'431;
inline constexpr std::int64_t progressBytes = 103'079'215'104;
inline constexpr std::string_view progressFolder = "/Users/demo/Movies";

/// One large file listed by name in a demo folder.
struct ListedFile {
  std::string name;
  double gb = 0;  ///< GiB
  FileKind kind = FileKind::other;
};

/// One demo folder, as the tree is written down.
struct Spec {
  std::string name;
  double gb = 0;                                   ///< GiB of its own loose content
  int monthsAgo = 0;                               ///< calendar months since its own newest activity
  std::vector<std::pair<FileKind, double>> kinds;  ///< GiB per kind of its own loose content
  std::vector<Spec> children;                      ///< in order
  std::vector<ListedFile> files;                   ///< listed by name in this folder
  bool iCloud = false;                             ///< kept in sync by iCloud
  bool package = false;                            ///< an application-style bundle
};

/// The two trees, home first: the home folder (named after `homePath`'s last component) and the
/// drive (named `driveName`).
std::vector<Spec> specs();

/// The demo source of last-used dates: none at all, every location indexed.
using NoRecent = DemoRecentFiles;

/// The demo scan dated `now`: the sixteen folders of `specs()` in walk order (each folder before
/// its sub-folders), the two roots 0 and 13, root paths `homePath` and `drivePath`, one
/// not-scanned entry ("/Users/demo/Library/Mail", "No permission"), and last-opened dates
/// available for the home but not the drive. A folder's own newest activity lies `monthsAgo`
/// calendar months (local calendar) before `now`; sizes are GiB × 2^30 and file counts GiB × 400,
/// fractions dropped; a folder adds its children's totals, kinds, latest activity and iCloud
/// marks, and its listed files' bytes (not their count). Pure; never fails.
DiskScanResult scan(Date now);

/// The demo environment for `now`: home `homePath`, one external drive `drivePath`, full access,
/// `NoRecent`, nothing in iCloud, every path existing, a Trash that does nothing, and folder scans
/// that find an empty folder. Its disk scan ignores the options and the stop token, reports one
/// progress value (`progressFiles`, `progressBytes`, `progressFolder`) and returns a copy of
/// `scan(now)`, built once when the environment is made. Any thread; never fails.
FindSpaceEnvironment environment(Date now);

}  // namespace zephalt::FindSpaceDemo

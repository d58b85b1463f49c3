#pragma once

// The data every demo start begins with: four stored archives, two queued uploads, two restore
// requests, one download and the demo's settings, all dated relative to the moment the demo
// started. The builders are pure; the seeders write their result through the store's own caches
// and files (each under the store's lock), so every screen reads it like saved data. No Qt.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ZephaltCore/Catalog.h"
#include "ZephaltCore/Date.h"
#include "ZephaltCore/Ledger.h"
#include "ZephaltCore/ScanResult.h"
#include "ZephaltUI/Store/AppSettings.h"
#include "ZephaltUI/Store/PendingRestore.h"
#include "ZephaltUI/Store/QueuedUpload.h"

namespace zephalt {
class LocalStore;
}

namespace zephalt::Demo {

/// One numbered series of seeded files, such as forty "mov" files in "2015/Videos" from
/// 380,000,000 bytes.
struct Series {
  std::string folder;         ///< the folder below the archive's root, "/"-separated
  std::string extension;      ///< without the dot
  int count = 0;              ///< files numbered 1 to `count`
  std::int64_t baseSize = 0;  ///< the size the sizes grow from
};

/// The files of `series` in number order: "<folder>/<prefix>_<nnnn>.<extension>" with the number
/// in at least four digits with leading zeros, the prefix "IMG" when the extension is "JPG" in
/// any case and "File" otherwise; size = `baseSize` + 1,000 × (number mod 7); modified
/// `modified` cut to whole milliseconds; never cloud-only. Empty for a count below 1.
std::vector<ScannedFile> seriesFiles(const Series& series, Date modified);

/// The files of several series, one after another in the given order.
std::vector<ScannedFile> seriesFiles(const std::vector<Series>& series, Date modified);

/// The two made-up client folders of the archive "Old Client Projects"; the first sorts first,
/// so the first bundle holds the files the first seeded restore picks.
inline constexpr std::string_view firstClientFolder = "Birchwood Bakery";
inline constexpr std::string_view secondClientFolder = "Harbor Lane Florist";

/// The bucket of the seeded settings.
inline constexpr std::string_view seededBucket = "zephalt-123456789012-k3v9qa";
/// The folder in the demo folder that the seeded upload in progress reads (made empty).
inline constexpr std::string_view slidesFolder = "Grandpa's Slides";
/// The source of the queued upload that waits for its drive; no such volume exists.
inline constexpr std::string_view studioDrivePath = "/Volumes/Studio Drive/Archive";
/// Bytes of the seeded download: 84 GiB of this month's free-download allowance.
inline constexpr std::int64_t seededDownloadBytes = 90'194'313'216;

/// The demo's settings: Amazon Photos pathway on, 3 days, $5, `setupComplete` as given, bucket
/// `seededBucket`, region "us-east-1", the fake storage service's example CloudFront domain,
/// stale after 12 months, suggestions from 524,288,000 bytes, no extra drives.
AppSettings seededSettings(bool setupComplete);

/// The four seeded archives in the order "demo-family", "demo-clients", "demo-wedding",
/// "demo-phone", each planned by `planArchive` with the standard limits (smart bundling) and made
/// into a complete record by `makeRecord`, created and uploaded `now` minus 64, 210, 12 and 3 days;
/// their files are dated `now` minus 400 days.
std::vector<ArchiveRecord> seededArchives(Date now);

/// The two queued uploads: "demo-slides" from the folder `slidesFolder` in `root`, uploading at
/// 0.42 with an empty list of copied photos, and "demo-drive" from `studioDrivePath`, waiting for
/// its drive at 0.18; each planned like the archives, created `now`, its files dated `now`.
std::vector<QueuedUpload> seededQueue(const std::filesystem::path& root, Date now);

/// The two restore requests: "demo-r1" (two files of "demo-clients", ready and notified, requested
/// 3 days before `now`, available until 2 days after) and "demo-r2" (one video of "demo-wedding",
/// still thawing, requested a day before); both economy for 3 days, never downloaded.
std::vector<PendingRestore> seededRestores(Date now);

/// The download ledger: one download of `seededDownloadBytes` at `now`.
DownloadLog seededDownloadLog(Date now);

/// Writes `seededSettings(setupComplete)` as the store's settings.
void seedSettings(LocalStore& store, bool setupComplete);
/// Saves every record of `seededArchives(now)` as a catalog of the store (a write failure is the
/// store's to ignore).
void seedArchives(LocalStore& store, Date now);
/// Makes the folder `slidesFolder` in `root` (with the folders above it; a failure is ignored)
/// and writes `seededQueue(root, now)` as the store's upload queue.
void seedQueue(LocalStore& store, const std::filesystem::path& root, Date now);
/// Writes `seededRestores(now)` as the store's restore list.
void seedRestores(LocalStore& store, Date now);
/// Writes `seededDownloadLog(now)` as the store's download ledger.
void seedDownloadLog(LocalStore& store, Date now);

}  // namespace zephalt::Demo

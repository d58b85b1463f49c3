#pragma once

#include "ZephaltCore/DiskScan.h"

namespace zephalt::test {

/// The present moment of the sample scan: 15 June 2025, noon UTC.
Date sampleScanNow();

/// A small hand-made scan of a home folder and an external drive: photo, video, music, code and
/// document folders, some not opened for years, a photo library package, an iCloud-synced folder,
/// large listed files and a long folder name. Sizes are in gigabytes, like a real disk.
DiskScanResult sampleHomeScan();

/// Index of the home folder's "Pictures" in sampleHomeScan() (a stale folder with children).
inline constexpr std::int64_t samplePictures = 1;

}  // namespace zephalt::test

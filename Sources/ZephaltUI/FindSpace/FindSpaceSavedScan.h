#pragma once

// The last successful whole-disk scan, kept in "find-space-scan.json" in the store folder so the
// Find-space screen shows it again after a restart. Read at every start, so whatever the file
// holds must end in "no saved scan" or a scan every reader can walk safely.

#include <filesystem>
#include <memory>

#include "ZephaltCore/DiskScan.h"

namespace zephalt {

/// The scan in `file`, or null when there is none to show: the file is missing, unreadable, not
/// a regular file (of any size: a pipe or a device is neither waited for nor read, a link is
/// not followed), not JSON, or not a scan `decodeDiskScan` accepts (a missing key, a wrong type,
/// links that do not form one tree, a negative size). Never throws, whatever the file holds;
/// safe from any thread.
std::shared_ptr<const DiskScanResult> readSavedScan(const std::filesystem::path& file) noexcept;

/// Writes `scan` to `file` in its compact JSON form (`encodeDiskScan`), atomically: a reader sees
/// the old file or the new one. Throws std::system_error when it cannot be written (the old file
/// stays). Safe from any thread.
void writeSavedScan(const std::filesystem::path& file, const DiskScanResult& scan);

}  // namespace zephalt

#include "ZephaltUI/FindSpace/FindSpaceSavedScan.h"

#include <cstdint>
#include <limits>

#include "ZephaltCore/Files.h"

namespace zephalt {

std::shared_ptr<const DiskScanResult> readSavedScan(const std::filesystem::path& file) noexcept {
  try {
    // The app writes this file itself: whatever size it has, it reads it back.
    return std::make_shared<const DiskScanResult>(
        decodeDiskScan(readRegularFile(file, std::numeric_limits<std::uint64_t>::max(), FollowLinks::no)));
  } catch (...) {
    // A missing or damaged file is no saved scan; the screen then says nothing was scanned yet.
    return nullptr;
  }
}

void writeSavedScan(const std::filesystem::path& file, const DiskScanResult& scan) {
  writeFileAtomically(file, encodeDiskScan(scan));
}

}  // namespace zephalt

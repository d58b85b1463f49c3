#include "ZephaltUI/FindSpace/FindSpaceSavedScan.h"

#include <cstdint>

#include "ZephaltCore/Files.h"

namespace zephalt {

namespace {

/// Far above the scan of any home folder, so only a file that is not a saved scan reaches it.
constexpr std::uint64_t maxSavedScanBytes = std::uint64_t{1} << 30;

}  // namespace

std::shared_ptr<const DiskScanResult> readSavedScan(const std::filesystem::path& file) noexcept {
  try {
    return std::make_shared<const DiskScanResult>(
        decodeDiskScan(readRegularFile(file, maxSavedScanBytes, FollowLinks::no)));
  } catch (...) {
    // A missing or damaged file is no saved scan; the screen then says nothing was scanned yet.
    return nullptr;
  }
}

void writeSavedScan(const std::filesystem::path& file, const DiskScanResult& scan) {
  writeFileAtomically(file, encodeDiskScan(scan));
}

}  // namespace zephalt

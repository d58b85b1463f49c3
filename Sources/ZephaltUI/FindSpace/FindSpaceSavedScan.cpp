#include "ZephaltUI/FindSpace/FindSpaceSavedScan.h"

#include "ZephaltCore/Files.h"

namespace zephalt {

std::shared_ptr<const DiskScanResult> readSavedScan(const std::filesystem::path& file) noexcept {
  try {
    return std::make_shared<const DiskScanResult>(decodeDiskScan(readFileContents(file)));
  } catch (...) {
    // A missing or damaged file is no saved scan; the screen then says nothing was scanned yet.
    return nullptr;
  }
}

void writeSavedScan(const std::filesystem::path& file, const DiskScanResult& scan) {
  writeFileAtomically(file, encodeDiskScan(scan));
}

}  // namespace zephalt

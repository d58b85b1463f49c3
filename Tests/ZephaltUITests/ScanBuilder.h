#pragma once

#include <cstdint>
#include <string>

#include "ZephaltCore/DiskScan.h"

namespace zephalt::test {

/// Builds a whole-disk scan by hand: folders and their own files first, then build() adds up every
/// folder's subtree (bytes, file count, bytes by kind, newest activity) the way the disk scan does.
class ScanBuilder {
 public:
  explicit ScanBuilder(Date scannedAt = {}) { scan_.scannedAt = scannedAt; }

  /// A new root folder at `path`, named by its last component.
  std::int64_t root(const std::string& path);
  /// A new folder named `name` inside `parent`.
  std::int64_t folder(std::int64_t parent, const std::string& name);
  /// A file of `folder` listed by name (append them largest first, as the scan lists them).
  void file(std::int64_t folder, const std::string& name, std::int64_t bytes, FileKind kind, Date activity);
  /// Files of `folder` not listed by name.
  void otherFiles(std::int64_t folder, std::int64_t bytes, FileKind kind, Date activity);

  /// The folder at `index`, for flags (package, iCloud) and deliberate oddities.
  DiskFolder& at(std::int64_t index) { return scan_.folders[static_cast<std::size_t>(index)]; }

  /// The scan with every folder's totals added up from its own files and its children.
  DiskScanResult build() const;

 private:
  struct Own {
    std::int64_t bytes = 0;
    std::int64_t files = 0;
    std::map<FileKind, std::int64_t> kindBytes;
    Date newest = distantPast();
  };
  DiskScanResult scan_;
  std::vector<Own> own_;
};

}  // namespace zephalt::test

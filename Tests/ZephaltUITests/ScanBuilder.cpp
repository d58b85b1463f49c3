#include "ScanBuilder.h"

#include <algorithm>

namespace zephalt::test {

std::int64_t ScanBuilder::root(const std::string& path) {
  const auto index = static_cast<std::int64_t>(scan_.folders.size());
  const auto slash = path.find_last_of('/');
  scan_.folders.emplace_back(slash == std::string::npos ? path : path.substr(slash + 1), std::nullopt);
  own_.emplace_back();
  scan_.roots.push_back(index);
  scan_.rootPaths.push_back(path);
  return index;
}

std::int64_t ScanBuilder::folder(std::int64_t parent, const std::string& name) {
  const auto index = static_cast<std::int64_t>(scan_.folders.size());
  scan_.folders.emplace_back(name, parent);
  own_.emplace_back();
  at(parent).children.push_back(index);
  return index;
}

void ScanBuilder::file(std::int64_t folder, const std::string& name, std::int64_t bytes, FileKind kind, Date activity) {
  at(folder).largestFiles.push_back({name, bytes, kind, activity});
  otherFiles(folder, 0, kind, activity);
  auto& own = own_[static_cast<std::size_t>(folder)];
  own.bytes += bytes;
  own.kindBytes[kind] += bytes;
}

void ScanBuilder::otherFiles(std::int64_t folder, std::int64_t bytes, FileKind kind, Date activity) {
  auto& own = own_[static_cast<std::size_t>(folder)];
  at(folder).otherFilesBytes += bytes;
  own.bytes += bytes;
  own.files += 1;
  if (bytes > 0) own.kindBytes[kind] += bytes;
  own.newest = std::max(own.newest, activity);
}

DiskScanResult ScanBuilder::build() const {
  DiskScanResult result = scan_;
  for (auto i = result.folders.size(); i-- > 0;) {
    DiskFolder& folder = result.folders[i];
    const Own& own = own_[i];
    folder.bytes = own.bytes;
    folder.fileCount = own.files;
    folder.kindBytes = own.kindBytes;
    folder.newestActivity = own.newest;
    for (const std::int64_t c : folder.children) {
      const DiskFolder& child = result.folders[static_cast<std::size_t>(c)];
      folder.bytes += child.bytes;
      folder.fileCount += child.fileCount;
      for (const auto& [kind, bytes] : child.kindBytes) folder.kindBytes[kind] += bytes;
      folder.newestActivity = std::max(folder.newestActivity, child.newestActivity);
      folder.containsICloudSynced = folder.containsICloudSynced || child.isICloudSynced || child.containsICloudSynced;
    }
  }
  return result;
}

}  // namespace zephalt::test

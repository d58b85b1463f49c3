#include "ZephaltCore/SourceKind.h"

#include <string>

#include "ZephaltCore/PathText.h"

namespace zephalt {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view photosLibrarySuffix = ".photoslibrary";

bool endsWithLibrarySuffix(std::string_view component) { return component.ends_with(photosLibrarySuffix); }

/// The lexically standard form of a path, without a trailing "/" (except for "/" itself).
std::string standardised(const fs::path& path) { return standardizedPath(path.string()); }

}  // namespace

std::string_view toString(SourceKind kind) {
  switch (kind) {
    case SourceKind::regularFolder:
      return "regularFolder";
    case SourceKind::externalDrive:
      return "externalDrive";
    case SourceKind::iCloudDrive:
      return "iCloudDrive";
    case SourceKind::photosLibrary:
      return "photosLibrary";
  }
  return "";
}

std::optional<SourceKind> sourceKindFromString(std::string_view text) {
  for (const auto kind :
       {SourceKind::regularFolder, SourceKind::externalDrive, SourceKind::iCloudDrive, SourceKind::photosLibrary})
    if (toString(kind) == text) return kind;
  return std::nullopt;
}

bool isInsidePhotosLibrary(std::string_view relativePath) {
  while (!relativePath.empty()) {
    const auto slash = relativePath.find('/');
    const auto component = relativePath.substr(0, slash);
    if (endsWithLibrarySuffix(component)) return true;
    if (slash == std::string_view::npos) break;
    relativePath.remove_prefix(slash + 1);
  }
  return false;
}

SourceKind classifySource(const fs::path& folder, VolumeInfo volume, const fs::path& homeDirectory) {
  const std::string path = standardised(folder);
  if (isInsidePhotosLibrary(path)) return SourceKind::photosLibrary;
  const std::string iCloud = standardised(fs::path(standardised(homeDirectory)) / "Library/Mobile Documents");
  if (path == iCloud || path.starts_with(iCloud + "/")) return SourceKind::iCloudDrive;
  return volume.isInternal ? SourceKind::regularFolder : SourceKind::externalDrive;
}

}  // namespace zephalt

/*
 * Builds the fixed demo disk. specs describes a home folder and a drive as nested Spec trees. add
 * flattens a tree into the scan's folder vector depth-first, summing each child's bytes, file
 * count, kind bytes and newest activity into its parent. scan wraps both roots with their paths,
 * one not-scanned entry and last-opened flags. environment hands that prepared scan to every
 * scanDisk call and stubs the other hooks, so nothing reads or changes the real disk.
 */
#include "ZephaltUI/FindSpace/FindSpaceDemo.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

#include "ZephaltCore/Calendar.h"

namespace zephalt::FindSpaceDemo {
namespace {

// Bytes in one binary gigabyte, 2^30, used to turn spec sizes given in gb into byte counts.
constexpr double gib = 1'073'741'824.0;

// Truncates toward zero; for example, 0.4 gives 429,496,729 bytes.
std::int64_t bytesOf(double gb) { return static_cast<std::int64_t>(gb * gib); }

/// Adds `spec` and everything below it to `scan` under `parent`; returns its index.
std::int64_t add(DiskScanResult& scan, const Spec& spec, std::optional<std::int64_t> parent, Date now,
                 const Calendar& calendar) {
  DiskFolder folder(spec.name, parent);
  // Each folder starts dated its spec's months before now; parents later take the newest date of
  // their children.
  folder.newestActivity = calendar.addingMonths(now, -spec.monthsAgo);
  for (const auto& [kind, gb] : spec.kinds) folder.kindBytes[kind] = bytesOf(gb);
  folder.bytes = bytesOf(spec.gb);
  // About 400 files per gigabyte; for example, 31 gives 12,400.
  folder.fileCount = static_cast<std::int64_t>(spec.gb * 400);
  folder.isICloudSynced = spec.iCloud;
  folder.isPackage = spec.package;
  folder.isPhotosLibrary = spec.name.ends_with(".photoslibrary");
  for (const auto& file : spec.files)
    folder.largestFiles.push_back({file.name, bytesOf(file.gb), file.kind, folder.newestActivity});

  // The index is taken before the push, so every parent sits before all its descendants in
  // folders.
  const auto index = static_cast<std::int64_t>(scan.folders.size());
  scan.folders.push_back(std::move(folder));
  for (const auto& childSpec : spec.children) {
    const auto child = add(scan, childSpec, index, now, calendar);
    // Indexes, not references: adding the child may have moved every folder.
    const DiskFolder& added = scan.folders[static_cast<std::size_t>(child)];
    DiskFolder& self = scan.folders[static_cast<std::size_t>(index)];
    self.children.push_back(child);
    self.bytes += added.bytes;
    self.fileCount += added.fileCount;
    for (const auto& [kind, bytes] : added.kindBytes) self.kindBytes[kind] += bytes;
    self.newestActivity = std::max(self.newestActivity, added.newestActivity);
    // The flag climbs the tree: a child has finished, contains flag included, before its parent
    // reads it.
    if (added.isICloudSynced || added.containsICloudSynced) self.containsICloudSynced = true;
  }
  DiskFolder& self = scan.folders[static_cast<std::size_t>(index)];
  // Files count on top of the spec's size. For example, 2019 Trip gets 31 + 9 + 7 = 47 GiB, of
  // which 29 + 9 + 7 = 45 are videos.
  for (const auto& file : self.largestFiles) {
    self.bytes += file.bytes;
    self.kindBytes[file.kind] += file.bytes;
  }
  return index;
}

}  // namespace

std::vector<Spec> specs() {
  using enum FileKind;
  Spec home{.name = "demo"};
  home.children = {
      {.name = "Movies",
       .monthsAgo = 1,
       .children = {{.name = "2019 Trip",
                     .gb = 31,
                     .monthsAgo = 50,
                     .kinds = {{videos, 29}, {photos, 2}},
                     .files = {{"Canyon drone 4K.mov", 9, videos}, {"Lake flyover 4K.mov", 7, videos}}},
                    {.name = "iMovie Library.imovielibrary",
                     .gb = 5,
                     .monthsAgo = 3,
                     .kinds = {{videos, 5}},
                     .package = true}}},
      {.name = "Downloads",
       .children =
           {{.name = "Old Projects", .gb = 8.2, .monthsAgo = 26, .kinds = {{documents, 3}, {code, 2.2}, {archives, 3}}},
            {.name = "Installers", .gb = 2.1, .monthsAgo = 15, .kinds = {{archives, 2.1}}}},
       .files = {{"Tax scans 2021.pdf", 0.4, documents}}},
      {.name = "Pictures",
       .children = {{.name = "Wedding RAW", .gb = 18, .monthsAgo = 40, .kinds = {{photos, 18}}},
                    {.name = "Photos Library.photoslibrary", .gb = 10, .kinds = {{photos, 10}}, .package = true}}},
      {.name = "Documents", .gb = 4, .monthsAgo = 20, .kinds = {{documents, 4}}, .iCloud = true},
      {.name = "Music", .gb = 0.4, .monthsAgo = 30, .kinds = {{music, 0.4}}},
      {.name = ".ollama", .gb = 3.5, .monthsAgo = 14, .kinds = {{other, 3.5}}},
  };
  // The drive root is named driveName, so its entry in the tree matches the drive path set in
  // scan.
  Spec drive{.name = std::string(driveName), .monthsAgo = 2};
  drive.children = {
      {.name = "Archive", .gb = 50, .monthsAgo = 30, .kinds = {{photos, 20}, {videos, 25}, {documents, 5}}},
      {.name = "Ollama", .gb = 24, .monthsAgo = 2, .kinds = {{other, 24}}},
  };
  return {home, drive};
}

DiskScanResult scan(Date now) {
  const Calendar calendar(TimeZone::local());
  DiskScanResult result;
  result.scannedAt = now;
  // Roots are added in turn, so home is folder 0 and the drive's index follows the whole home
  // tree.
  for (const auto& root : specs()) result.roots.push_back(add(result, root, std::nullopt, now, calendar));
  // rootPaths line up with roots by position: home first, then the drive.
  result.rootPaths = {std::string(homePath), std::string(drivePath)};
  result.notScanned = {{std::string(homePath) + "/Library/Mail", "No permission"}};
  result.lastOpenedAvailable = {{std::string(homePath), true}, {std::string(drivePath), false}};
  return result;
}

FindSpaceEnvironment environment(Date now) {
  // Built once and shared by the lambda; every scanDisk call returns a copy of the same result,
  // dated at the now passed here.
  auto prepared = std::make_shared<const DiskScanResult>(scan(now));
  FindSpaceEnvironment environment;
  environment.homeDirectory = std::string(homePath);
  environment.externalDrives = [] { return std::vector<std::filesystem::path>{std::string(drivePath)}; };
  environment.hasFullDiskAccess = [] { return true; };
  environment.recent = std::make_shared<const NoRecent>();
  environment.isICloudSynced = [](const std::string&) { return false; };
  environment.scanDisk = [prepared](const DiskScanOptions&, const DiskScanProgressHandler& progress, std::stop_token) {
    // Sends one progress report, when a handler is given, before returning the result.
    if (progress) progress({progressFiles, progressBytes, std::string(progressFolder)});
    return *prepared;
  };
  environment.scanFolder = [](const std::filesystem::path& folder, std::stop_token) {
    // A folder scan gives an empty result rooted at the folder.
    return ScanResult{.root = folder};
  };
  // Trashing does nothing, and fileExists reports every path as present, so demo actions never
  // touch files.
  environment.trash = [](const std::filesystem::path&) {};
  environment.fileExists = [](const std::string&) { return true; };
  return environment;
}

}  // namespace zephalt::FindSpaceDemo

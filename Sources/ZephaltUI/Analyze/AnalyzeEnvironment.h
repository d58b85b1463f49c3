#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "ZephaltCore/ScanResult.h"
#include "ZephaltCore/SourceKind.h"

namespace zephalt {

/// The system probes a folder analysis uses (`AnalyzeModel::Environment`). Each is a replaceable
/// value, so tests pass probes of their own; the application always passes `system()`, demo mode
/// included. The probes never throw. `extraDiskBytes` runs on a worker thread, so it must be safe
/// to call from any thread; the others are called on the GUI thread.
struct AnalyzeEnvironment {
  /// Free bytes on the volume of a folder (which need not exist yet); absent when unknown.
  std::function<std::optional<std::int64_t>(const std::filesystem::path& folder)> freeSpace;
  /// Whether a folder's volume is internal.
  std::function<VolumeInfo(const std::filesystem::path& folder)> volumeInfo;
  /// The user's home folder.
  std::filesystem::path homeDirectory;
  /// The extra disk space copying `files` from below `root` into `target` takes.
  std::function<std::int64_t(const std::vector<ScannedFile>& files, const std::filesystem::path& root,
                             const std::filesystem::path& target)>
      extraDiskBytes;
  /// Whether an item is in iCloud Drive.
  std::function<bool(const std::filesystem::path& item)> isUbiquitous;

  /// The real probes, each failing silently:
  /// - `freeSpace`: drops the last path component while nothing exists at the path and it has at
  ///   least two components, then reads the space available to unprivileged users of what is
  ///   left (statvfs); absent when that fails.
  /// - `volumeInfo`: `probeVolume` (anything unknown counts as internal).
  /// - `homeDirectory`: the current user's home folder ($HOME, else the user database, else "/"), read
  ///   once, now.
  /// - `extraDiskBytes`: `extraDiskBytesForAmazonCopies`; when it throws, the sum of the files'
  ///   sizes.
  /// - `isUbiquitous`: always false; Linux has no iCloud Drive.
  static AnalyzeEnvironment system();
};

}  // namespace zephalt

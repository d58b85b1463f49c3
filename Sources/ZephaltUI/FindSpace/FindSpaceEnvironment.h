#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "ZephaltCore/DiskScan.h"
#include "ZephaltCore/RecentFiles.h"
#include "ZephaltCore/ScanResult.h"
#include "ZephaltCore/VolumeProbe.h"

namespace zephalt {

/// The stop flag of one whole-disk scan, shared by the GUI thread that asks for the stop and the
/// thread that scans: a stop source (its own lock inside), whose token the scan checks. The
/// Find-space model makes a fresh one for every run; setting it twice, or after the run ended,
/// does nothing.
using CancelFlag = std::stop_source;

/// Everything through which the Find-space model reaches the machine: the home folder, the
/// mounted drives, the access probe, last-used dates, the iCloud flag, both scanners, the Trash
/// and an existence check. The model calls nothing of the file system except through this value;
/// `system(home)` is the real one, `FindSpaceDemo::environment(now)` the demo one, and tests
/// script their own.
///
/// A plain value: copying it copies the nine fields. Every operation may be called from any
/// thread, blocks for its duration, and keeps no reference to any model. An operation left empty
/// must not be called; both real and demo environments fill all of them.
struct FindSpaceEnvironment {
  /// Scans the whole disk: the options, a progress handler (called on the scanning thread) and
  /// the stop token of the run's `CancelFlag`. Throws `DiskScanError` when stopped.
  using ScanDisk =
      std::function<DiskScanResult(const DiskScanOptions&, const DiskScanProgressHandler&, std::stop_token)>;
  /// Lists one folder's files (see `scanFolder`); throws when the folder cannot be listed, and
  /// `OperationCancelled` when the token stops it.
  using ScanFolder = std::function<ScanResult(const std::filesystem::path&, std::stop_token)>;

  /// The user's home folder: the first root of every disk scan.
  std::filesystem::path homeDirectory;
  /// The mounted external drives that may be scanned, in the order the system lists them.
  std::function<std::vector<std::filesystem::path>()> externalDrives;
  /// Whether every folder may be read without asking.
  std::function<bool()> hasFullDiskAccess;
  /// Last-used dates under some folders, and whether a location has them at all. Never null.
  std::shared_ptr<const RecentFileSource> recent;
  /// Whether iCloud keeps the folder at this path in sync.
  std::function<bool(const std::string& path)> isICloudSynced;
  ScanDisk scanDisk;
  ScanFolder scanFolder;
  /// Moves one item to the user's Trash; throws when the Trash refuses it (nothing moved then).
  std::function<void(const std::filesystem::path&)> trash;
  /// Whether anything exists at the path, a dangling symbolic link included.
  std::function<bool(const std::string& path)> fileExists;

  /// The real environment for the home folder `home`:
  /// - `externalDrives`: the mounts of /proc/self/mountinfo that `scannableDrives` keeps;
  /// - `hasFullDiskAccess`: always true (this platform has no such gate; unreadable folders still
  ///   come back as not scanned);
  /// - `recent`: the desktop's recent-files list (`SpotlightRecentFiles`);
  /// - `isICloudSynced`: always false (no iCloud here);
  /// - `scanDisk`, `scanFolder`: Core's `scanDisk` at the current wall-clock time, `scanFolder`;
  /// - `trash`: the freedesktop Trash (`moveToTrash`: the home Trash under $XDG_DATA_HOME, or the
  ///   drive's own Trash for an item on another file system); a refusal throws `TrashRefused`
  ///   (a std::filesystem::filesystem_error) with the reason, logs nothing and moves nothing;
  /// - `fileExists`: whether the path can be examined without following a final link.
  static FindSpaceEnvironment system(std::filesystem::path home);
};

/// Whether a file system type has no storage of its own (proc, sysfs, tmpfs, cgroup and their
/// kind, the desktop's virtual FUSE mounts); such mounts count as hidden volumes.
bool isPseudoFileSystem(std::string_view type);

/// Whether a file system type reaches its files over the network: NFS, SMB/CIFS, AFS, 9P, Ceph
/// and the like, and FUSE mounts of network tools (sshfs, rclone, s3fs, davfs…).
bool isNetworkFileSystem(std::string_view type);

/// The drives of `mounts` (in the kernel's order) that Find space offers to scan: a mount is left
/// out when it is hidden (a pseudo file system, or its last path component starts with "."), the
/// root file system ("/"), internal (not `isExternalMount`, judged with `sysDevBlock`),
/// read-only, or not local (`isNetworkFileSystem`). A mount point that a later mount covers
/// counts once, as the later mount. So a USB stick under /run/media/<user> is kept, an NFS share
/// or a mounted CD is not. Pure but for reading `sysDevBlock`.
std::vector<std::filesystem::path> scannableDrives(const std::vector<MountPoint>& mounts,
                                                   const std::filesystem::path& sysDevBlock = "/sys/dev/block");

}  // namespace zephalt

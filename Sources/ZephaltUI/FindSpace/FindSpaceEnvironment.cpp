/*
 * Sorts mount points by file-system type and picks out the external, writable, local drives that a
 * whole-disk scan may offer, then builds the real environment from these probes and Core's
 * scanners. `matchesType` checks a type against a plain list of names and, after a "fuse." or
 * "fuseblk." prefix, against a list of FUSE tool names; the pseudo and network tests are two uses
 * of it. `scannableDrives` walks the mount list once and drops an entry at the first test it
 * fails. `system` wires the home folder, these functions, Core's scanners and the Trash into the
 * environment's fields.
 */
#include "ZephaltUI/FindSpace/FindSpaceEnvironment.h"

#include <sys/stat.h>

#include <algorithm>
#include <span>
#include <system_error>

#include "ZephaltCore/Date.h"
#include "ZephaltCore/FolderScanner.h"
#include "ZephaltUI/SystemTrash.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;

/// Whether `type` is one of `names`, or a FUSE mount ("fuse.<tool>" or "fuseblk.<tool>") of one
/// of `fuseTools`.
bool matchesType(std::string_view type, std::span<const std::string_view> names,
                 std::span<const std::string_view> fuseTools) {
  if (std::find(names.begin(), names.end(), type) != names.end()) return true;
  // "fuseblk." does not start with "fuse.", so at most one prefix matches, and returning from
  // inside the loop is enough. For example, "fuse.sshfs" gives the tool "sshfs".
  for (const std::string_view prefix : {"fuse.", "fuseblk."}) {
    if (!type.starts_with(prefix)) continue;
    const auto tool = type.substr(prefix.size());
    return std::find(fuseTools.begin(), fuseTools.end(), tool) != fuseTools.end();
  }
  return false;
}

std::string_view lastComponent(std::string_view path) {
  // "/Volumes/Travel Disk" gives "Travel Disk". A path without a slash is returned whole, and a
  // trailing slash gives an empty component.
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool isHidden(const MountPoint& mount) {
  return isPseudoFileSystem(mount.type) || lastComponent(mount.path).starts_with('.');
}

/// Whether a later entry of `mounts` is mounted on the same place as the one at `index`.
bool isCovered(const std::vector<MountPoint>& mounts, std::size_t index) {
  // Only entries after `index` are searched, so a path mounted several times is kept only at its
  // last entry.
  return std::any_of(mounts.begin() + static_cast<std::ptrdiff_t>(index) + 1, mounts.end(),
                     [&](const MountPoint& later) { return later.path == mounts[index].path; });
}

bool hasEntryWithoutFollowing(const std::string& path) {
  // `lstat` examines a final symbolic link itself rather than its target, so a dangling link still
  // counts as existing.
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

}  // namespace

bool isPseudoFileSystem(std::string_view type) {
  static constexpr std::string_view pseudo[] = {
      "proc",       "sysfs",  "devtmpfs",    "devpts",   "tmpfs",      "ramfs",    "cgroup",    "cgroup2",
      "securityfs", "pstore", "bpf",         "debugfs",  "tracefs",    "configfs", "fusectl",   "mqueue",
      "hugetlbfs",  "autofs", "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs",     "selinuxfs", "nfsd"};
  static constexpr std::string_view virtualFuse[] = {"gvfsd-fuse", "portal", "xdg-document-portal", "lxcfs"};
  return matchesType(type, pseudo, virtualFuse);
}

bool isNetworkFileSystem(std::string_view type) {
  static constexpr std::string_view network[] = {"nfs",   "nfs4",   "cifs",      "smb3",     "smbfs",
                                                 "ncpfs", "afs",    "9p",        "ceph",     "coda",
                                                 "davfs", "lustre", "glusterfs", "orangefs", "beegfs"};
  static constexpr std::string_view networkFuse[] = {
      "sshfs",  "rclone",  "s3fs",      "davfs2",    "curlftpfs", "smbnetfs",  "gcsfuse",
      "goofys", "juicefs", "ceph-fuse", "glusterfs", "afpfs",     "onedriver", "google-drive-ocamlfuse"};
  return matchesType(type, network, networkFuse);
}

std::vector<fs::path> scannableDrives(const std::vector<MountPoint>& mounts, const fs::path& sysDevBlock) {
  std::vector<fs::path> drives;
  for (std::size_t i = 0; i < mounts.size(); ++i) {
    const auto& mount = mounts[i];
    // The tests that need only the entry come first. `isExternalMount`, which consults
    // `sysDevBlock`, runs only for entries that pass them.
    if (isCovered(mounts, i) || isHidden(mount) || mount.path == "/") continue;
    if (!isExternalMount(mount, sysDevBlock) || mount.readOnly || isNetworkFileSystem(mount.type)) continue;
    drives.emplace_back(mount.path);
  }
  return drives;
}

FindSpaceEnvironment FindSpaceEnvironment::system(fs::path home) {
  FindSpaceEnvironment environment;
  environment.homeDirectory = std::move(home);
  // The mount table is read again at every call, not once when the environment is built, so a
  // drive plugged in later is offered.
  environment.externalDrives = [] { return scannableDrives(listMounts(readMountInfo())); };
  environment.hasFullDiskAccess = [] { return true; };
  environment.recent = std::make_shared<const SpotlightRecentFiles>();
  environment.isICloudSynced = [](const std::string&) { return false; };
  // The scan date is taken from the wall clock when each scan starts, not when the environment was
  // made.
  environment.scanDisk = [](const DiskScanOptions& options, const DiskScanProgressHandler& progress,
                            std::stop_token stop) { return zephalt::scanDisk(options, currentDate(), progress, stop); };
  environment.scanFolder = [](const fs::path& folder, std::stop_token stop) {
    return zephalt::scanFolder(folder, stop);
  };
  environment.trash = moveToTrash;
  environment.fileExists = hasEntryWithoutFollowing;
  return environment;
}

}  // namespace zephalt

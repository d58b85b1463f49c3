#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ZephaltCore/SourceKind.h"

namespace zephalt {

/// One mount of the kernel's mount table, with the parts the volume probes need.
struct MountPoint {
  std::string path;    ///< where it is mounted, escapes of the kernel's table decoded
  unsigned major = 0;  ///< the device numbers of the mounted file system
  unsigned minor = 0;
  std::string type;       ///< the file system type ("ext4", "nfs4", "fuse.sshfs"); empty when unknown
  bool readOnly = false;  ///< mounted read-only, or the file system itself is read-only
  bool operator==(const MountPoint&) const = default;
};

/// Every usable line of a text in the kernel's mountinfo format (/proc/self/mountinfo), in the
/// table's order (the order of mounting). A line without a mount point or device numbers is left
/// out; one without the type part keeps an empty type.
std::vector<MountPoint> listMounts(std::string_view mountInfo);

/// The text of /proc/self/mountinfo; empty when it cannot be read.
std::string readMountInfo();

/// The mount that holds `absolutePath`, from a text in the kernel's mountinfo format: the entry
/// with the longest mount point that is `absolutePath` or a folder above it (component-wise), the
/// later entry winning a tie since it is mounted over the earlier. Absent when none matches or
/// the text has no usable line.
std::optional<MountPoint> mountContaining(std::string_view mountInfo, std::string_view absolutePath);

/// Whether a mount is an external drive: its mount point is /media, /run/media or /mnt or lies
/// below one of them (where desktops and users mount drives they plug in), or sysfs under
/// `sysDevBlock` says its block device, or the disk it is a partition of, is removable. A
/// device that sysfs does not describe (network and virtual file systems) is not removable.
bool isExternalMount(const MountPoint& mount, const std::filesystem::path& sysDevBlock = "/sys/dev/block");

/// Whether the drive that holds `folder` is internal, as the analysis needs it for
/// `classifySource`: links in the path are resolved, the mount is found in
/// /proc/self/mountinfo and judged by `isExternalMount`. Anything that cannot be found out
/// counts as internal. Never throws.
VolumeInfo probeVolume(const std::filesystem::path& folder);

}  // namespace zephalt

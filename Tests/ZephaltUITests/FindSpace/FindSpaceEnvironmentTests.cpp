// Which mounts Find space offers to scan.
#include <gtest/gtest.h>

#include <filesystem>

#include "Support/TemporaryFolder.h"
#include "ZephaltUI/FindSpace/FindSpaceEnvironment.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;

// Builds a fake sysfs under a temporary folder. Disks carry a "removable" file, partitions are
// subfolders with a "partition" file, and block/<major:minor> links point to either. sdb1 has no
// removable file of its own, yet its mount is kept, so the removable flag is read from the disk
// folder above the partition.
TEST(ScannableDrives, KeepsWritableLocalExternalVolumesOnly) {
  test::TemporaryFolder sys;
  // sdb is a removable disk with partition sdb1 (8:17), sdc a removable disk used whole (8:32),
  // sda a fixed disk with partition sda2 (8:2), sr0 a removable optical drive (11:0).
  const fs::path devices = sys / "devices";
  test::writeTextFile(devices / "sda/removable", "0\n");
  test::writeTextFile(devices / "sda/sda2/partition", "2\n");
  test::writeTextFile(devices / "sdb/removable", "1\n");
  test::writeTextFile(devices / "sdb/sdb1/partition", "1\n");
  test::writeTextFile(devices / "sdc/removable", "1\n");
  test::writeTextFile(devices / "sr0/removable", "1\n");
  const fs::path block = sys / "block";
  fs::create_directories(block);
  fs::create_directory_symlink("../devices/sda/sda2", block / "8:2");
  fs::create_directory_symlink("../devices/sdb/sdb1", block / "8:17");
  fs::create_directory_symlink("../devices/sdc", block / "8:32");
  fs::create_directory_symlink("../devices/sr0", block / "11:0");

  // Each line follows the mountinfo layout: the device number is the third field, the mount point
  // the fifth, the mount options the sixth, and after "-" come the file-system type, the source
  // and the file-system options.
  const std::string mountInfo =
      "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"                        // root
      "23 22 8:2 /home /home rw,relatime shared:2 - ext4 /dev/sda2 rw\n"               // internal
      "24 22 0:22 / /proc rw,nosuid - proc proc rw\n"                                  // pseudo
      "25 22 8:17 / /run/media/ana/STICK rw,nosuid shared:3 - vfat /dev/sdb1 rw\n"     // kept
      "26 22 11:0 / /run/media/ana/CD ro,nosuid shared:4 - iso9660 /dev/sr0 ro\n"      // read-only
      "27 22 8:32 / /data rw shared:5 - ext4 /dev/sdc rw\n"                            // removable: kept
      "28 22 8:32 / /media/ana/Frozen rw shared:6 - ext4 /dev/sdc ro\n"                // read-only fs
      "29 22 0:50 / /mnt/nfs rw - nfs4 server:/export rw\n"                            // network
      "30 22 0:51 / /mnt/share rw - cifs //server/share rw\n"                          // network
      "31 22 0:52 / /media/ana/remote rw,nosuid - fuse.sshfs ana@server: rw\n"         // network FUSE
      "32 22 8:17 / /media/ana/.snapshots rw - btrfs /dev/sdb1 rw\n"                   // hidden name
      "33 22 0:53 / /run/media/ana/ramdisk rw - tmpfs tmpfs rw\n"                      // pseudo
      "34 22 0:54 / /mnt/backup rw,relatime - ext4 /dev/mapper/backup rw\n"            // kept: no device,
      "35 22 0:55 / /media/ana/Disk rw - nfs server:/old rw\n"                         // covered by 36
      "36 22 8:17 / /media/ana/Disk rw - exfat /dev/sdb1 rw\n"                         // kept once
      "37 22 0:56 / /run/user/1000/gvfs rw,nosuid - fuse.gvfsd-fuse gvfsd-fuse rw\n";  // pseudo
  // Kept mounts come back in mountinfo order. Several cases are dropped: /home lies on fixed disk
  // sda; /run/media/ana/CD is mounted ro; /media/ana/Frozen is mounted rw but its file-system
  // options are ro; .snapshots has a hidden name. /mnt/backup has a device number with no block
  // entry and is still kept. /media/ana/Disk appears twice, and only the later exfat mount counts,
  // listed once.
  EXPECT_EQ(scannableDrives(listMounts(mountInfo), block),
            (std::vector<fs::path>{"/run/media/ana/STICK", "/data", "/mnt/backup", "/media/ana/Disk"}));
  // An empty mount list gives an empty result without looking at the block folder.
  EXPECT_TRUE(scannableDrives({}, block).empty());
}

TEST(ScannableDrives, FileSystemKinds) {
  // Only the suffix after "fuse." or "fuseblk." decides: plain "fuse" and "fuseblk" count as
  // local, while "fuseblk.s3fs" counts as network.
  for (const char* network : {"nfs", "nfs4", "cifs", "smb3", "fuse.sshfs", "fuse.rclone", "fuseblk.s3fs", "9p"})
    EXPECT_TRUE(isNetworkFileSystem(network)) << network;
  // "nfsd" is not network despite its prefix, so the check must match whole names, not "nfs" as a
  // prefix. The empty string is neither network nor pseudo.
  for (const char* local : {"ext4", "btrfs", "vfat", "exfat", "ntfs3", "fuseblk", "fuse.mergerfs", "fuse", "", "nfsd"})
    EXPECT_FALSE(isNetworkFileSystem(local)) << local;
  // "nfsd" and "fuse.gvfsd-fuse" count as pseudo, while "fuse.sshfs" falls under network only.
  for (const char* pseudo : {"proc", "sysfs", "tmpfs", "cgroup2", "devpts", "autofs", "fuse.gvfsd-fuse", "nfsd"})
    EXPECT_TRUE(isPseudoFileSystem(pseudo)) << pseudo;
  for (const char* real : {"ext4", "xfs", "vfat", "fuseblk", "fuse.sshfs", ""})
    EXPECT_FALSE(isPseudoFileSystem(real)) << real;
}

TEST(ScannableDrives, TheSystemListHasNoRootAndNoPseudoFileSystem) {
  // Runs against the real machine's mounts, whose contents vary, so it only checks that the root
  // and /proc are never offered.
  const auto drives = FindSpaceEnvironment::system("/").externalDrives();
  for (const auto& drive : drives) {
    EXPECT_NE(drive, "/");
    EXPECT_NE(drive, "/proc");
  }
}

}  // namespace
}  // namespace zephalt

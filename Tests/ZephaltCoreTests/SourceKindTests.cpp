#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Support/TemporaryFolder.h"
#include "ZephaltCore/SourceKind.h"
#include "ZephaltCore/VolumeProbe.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;

TEST(SourceKind, ClassifiesByPathThenVolume) {
  const VolumeInfo internal{true}, external{false};
  const fs::path home = "/home/ana";
  const struct {
    const char* folder;
    VolumeInfo volume;
    SourceKind expected;
  } cases[] = {
      {"/home/ana/Pictures/Photos Library.photoslibrary", internal, SourceKind::photosLibrary},
      {"/media/usb/Lib.photoslibrary/originals", external, SourceKind::photosLibrary},
      {"/home/ana/Pictures/Old.PhotosLibrary", internal, SourceKind::regularFolder},
      {"/home/ana/Library/Mobile Documents", internal, SourceKind::iCloudDrive},
      {"/home/ana/Library/Mobile Documents/com~apple~CloudDocs/Trip", external, SourceKind::iCloudDrive},
      {"/home/ana/Library/Mobile Documents/", internal, SourceKind::iCloudDrive},
      {"/home/ana/Documents/../Library/Mobile Documents/x", internal, SourceKind::iCloudDrive},
      {"/home/ana/Library/Mobile Documents Old", internal, SourceKind::regularFolder},
      {"/home/ana/library/mobile documents", external, SourceKind::externalDrive},
      {"/home/ana/Trip", internal, SourceKind::regularFolder},
      {"/media/usb/Trip", external, SourceKind::externalDrive},
  };
  for (const auto& c : cases) EXPECT_EQ(classifySource(c.folder, c.volume, home), c.expected) << c.folder;
  EXPECT_EQ(classifySource("/home/ana/Library/Mobile Documents/x", internal, "/home/ana/"), SourceKind::iCloudDrive);
}

TEST(SourceKind, PhotosLibraryComponentsAndStrings) {
  EXPECT_TRUE(isInsidePhotosLibrary("Lib.photoslibrary/originals/a.jpg"));
  EXPECT_TRUE(isInsidePhotosLibrary("a/b/Lib.photoslibrary"));
  EXPECT_FALSE(isInsidePhotosLibrary("a.photoslibrary.zip"));
  EXPECT_FALSE(isInsidePhotosLibrary("Lib.PhotosLibrary/x"));
  EXPECT_FALSE(isInsidePhotosLibrary(""));
  for (const auto kind :
       {SourceKind::regularFolder, SourceKind::externalDrive, SourceKind::iCloudDrive, SourceKind::photosLibrary})
    EXPECT_EQ(sourceKindFromString(toString(kind)), kind);
  EXPECT_FALSE(sourceKindFromString("RegularFolder"));
}

TEST(VolumeProbe, FindsTheInnermostMount) {
  const std::string mountInfo =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "30 22 0:25 / /home rw shared:2 - ext4 /dev/sda2 rw\n"
      "31 22 8:17 / /media/ana/My\\040Disk rw,nosuid shared:3 - exfat /dev/sdb1 rw\n"
      "32 22 0:40 / /home/ana/mnt rw shared:4 - tmpfs tmpfs rw\n"
      "33 22 0:41 / /home rw shared:5 - ext4 /dev/sdc1 rw\n"
      "garbage line\n";
  const struct {
    const char* path;
    const char* mount;
  } cases[] = {
      {"/etc", "/"},
      {"/home/ana/Trip", "/home"},
      {"/media/ana/My Disk/Trip", "/media/ana/My Disk"},
      {"/media/ana/My DiskX", "/"},
      {"/home/ana/mnt", "/home/ana/mnt"},
      {"/home/ana/mntx", "/home"},
  };
  for (const auto& c : cases) EXPECT_EQ(mountContaining(mountInfo, c.path)->path, c.mount) << c.path;
  EXPECT_EQ(mountContaining(mountInfo, "/home/x")->minor, 41u);  // mounted over the earlier /home
  EXPECT_FALSE(mountContaining("", "/"));
}

TEST(VolumeProbe, ListsMountsWithTypeAndReadOnlyFlag) {
  const std::string mountInfo =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "31 22 8:17 / /media/ana/My\\040Disk ro,nosuid shared:3 master:2 - exfat /dev/sdb1 rw\n"
      "32 22 0:52 / /mnt/share rw - fuse.sshfs ana@host: rw,user_id=1000\n"
      "33 22 7:3 / /snap/core/1 rw,relatime - squashfs /dev/loop3 ro,errors=continue\n"
      "34 22 0:53 / /mnt/rooted rw,relatime - ext4 /dev/sdc1 rw,errors=remount-ro\n"
      "garbage line\n"
      "35 22 0:54 / /no/type rw\n";
  const std::vector<MountPoint> expected = {
      {"/", 8, 1, "ext4", false},
      {"/media/ana/My Disk", 8, 17, "exfat", true},
      {"/mnt/share", 0, 52, "fuse.sshfs", false},
      {"/snap/core/1", 7, 3, "squashfs", true},
      {"/mnt/rooted", 0, 53, "ext4", false},
      {"/no/type", 0, 54, "", false},
  };
  EXPECT_EQ(listMounts(mountInfo), expected);
  EXPECT_TRUE(listMounts("").empty());
  EXPECT_FALSE(listMounts(readMountInfo()).empty());
}

TEST(VolumeProbe, ExternalByMountPlaceOrRemovableDevice) {
  test::TemporaryFolder sys;
  // A removable disk sdb with partition sdb1, a fixed disk sda with partition sda1, a whole-disk
  // removable device sr0; /sys/dev/block holds links to them as the kernel lays it out.
  const fs::path devices = sys / "devices";
  test::writeTextFile(devices / "sdb/removable", "1\n");
  test::writeTextFile(devices / "sdb/sdb1/partition", "1\n");
  test::writeTextFile(devices / "sda/removable", "0\n");
  test::writeTextFile(devices / "sda/sda1/partition", "1\n");
  test::writeTextFile(devices / "sr0/removable", "1\n");
  const fs::path block = sys / "dev/block";
  fs::create_directories(block);
  fs::create_directory_symlink("../../devices/sdb/sdb1", block / "8:17");
  fs::create_directory_symlink("../../devices/sda/sda1", block / "8:1");
  fs::create_directory_symlink("../../devices/sr0", block / "11:0");
  const struct {
    MountPoint mount;
    bool external;
  } cases[] = {
      {{"/data", 8, 17}, true}, {{"/", 8, 1}, false},           {{"/cdrom", 11, 0}, true},
      {{"/mnt", 8, 1}, true},   {{"/mnt/backup", 8, 1}, true},  {{"/run/media/ana/USB", 0, 50}, true},
      {{"/media", 8, 1}, true}, {{"/mediafiles", 8, 1}, false}, {{"/srv/nfs", 0, 51}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(isExternalMount(c.mount, block), c.external) << c.mount.path;
}

TEST(VolumeProbe, UnknownCountsAsInternal) {
  EXPECT_TRUE(probeVolume("/nonexistent/zephalt").isInternal);
  test::TemporaryFolder folder;
  std::ifstream in("/proc/self/mountinfo");
  std::stringstream mountInfo;
  mountInfo << in.rdbuf();
  const auto mount = mountContaining(mountInfo.str(), fs::canonical(folder.path()).string());
  ASSERT_TRUE(mount);
  EXPECT_EQ(probeVolume(folder.path()).isInternal, !isExternalMount(*mount));
}

}  // namespace
}  // namespace zephalt

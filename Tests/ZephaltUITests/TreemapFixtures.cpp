#include "TreemapFixtures.h"

#include "ScanBuilder.h"
#include "Support/TestDates.h"

namespace zephalt::test {
namespace {

constexpr std::int64_t GB = 1'000'000'000;
constexpr std::int64_t MB = 1'000'000;

}  // namespace

Date sampleScanNow() { return utc(2025, 6, 15, 12); }

DiskScanResult sampleHomeScan() {
  using K = FileKind;
  const Date fresh = utc(2025, 6, 10), months3 = utc(2025, 3, 1), years2 = utc(2023, 5, 2), years6 = utc(2019, 8, 20);
  ScanBuilder b(sampleScanNow());
  const auto home = b.root("/home/ana");

  const auto pictures = b.folder(home, "Pictures");
  const auto trip = b.folder(pictures, "2019 Iceland trip");
  b.file(trip, "glacier-timelapse.mov", 9 * GB, K::videos, years6);
  b.otherFiles(trip, 21 * GB, K::photos, years6);
  const auto wedding = b.folder(pictures, "Wedding");
  b.otherFiles(wedding, 14 * GB, K::photos, years2);
  const auto library = b.folder(pictures, "Photos Library.photoslibrary");
  b.otherFiles(library, 11 * GB, K::photos, years2);
  b.at(library).isPackage = true;
  b.at(library).isPhotosLibrary = true;
  const auto scans = b.folder(pictures, "Scans of old family albums from grandmother's attic");
  b.otherFiles(scans, 3 * GB, K::photos, years6);
  b.otherFiles(pictures, 2 * GB, K::photos, years2);

  const auto videos = b.folder(home, "Videos");
  b.file(videos, "Concert 2018.mkv", 18 * GB, K::videos, years6);
  b.file(videos, "Screen recording.webm", 4 * GB, K::videos, months3);
  b.otherFiles(videos, 1 * GB, K::videos, months3);

  const auto projects = b.folder(home, "Projects");
  const auto app = b.folder(projects, "zephalt");
  b.otherFiles(app, 6 * GB, K::code, fresh);
  const auto thesis = b.folder(projects, "thesis");
  b.otherFiles(thesis, 3 * GB, K::documents, years2);
  b.file(projects, "datasets.tar.zst", 5 * GB, K::archives, years2);

  const auto music = b.folder(home, "Music");
  b.otherFiles(b.folder(music, "Vinyl rips"), 7 * GB, K::music, years6);
  b.otherFiles(music, 2 * GB, K::music, years2);

  const auto documents = b.folder(home, "Documents");
  b.otherFiles(documents, 4 * GB, K::documents, fresh);
  b.at(documents).isICloudSynced = true;

  const auto downloads = b.folder(home, "Downloads");
  b.file(downloads, "debian-12-dvd.iso", 4 * GB, K::archives, months3);
  b.otherFiles(downloads, 900 * MB, K::other, months3);

  b.file(home, "old-laptop-backup.img", 12 * GB, K::archives, years6);
  b.otherFiles(home, 300 * MB, K::documents, fresh);

  const auto drive = b.root("/media/ana/Backup");
  const auto raw = b.folder(drive, "Camera RAW");
  b.otherFiles(raw, 40 * GB, K::photos, years6);
  const auto footage = b.folder(drive, "Drone footage");
  b.otherFiles(footage, 25 * GB, K::videos, years2);
  b.otherFiles(drive, 2 * GB, K::other, years2);

  auto scan = b.build();
  scan.lastOpenedAvailable = {{"/home/ana", true}, {"/media/ana/Backup", false}};
  return scan;
}

}  // namespace zephalt::test

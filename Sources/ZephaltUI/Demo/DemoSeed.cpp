/*
 * Builds the demo store's seed data from one clock reading `now`. It makes archive records planned
 * with smart bundling from generated file series, two queued uploads, two restores, one
 * download-log entry and the settings. The seeded* builders return plain values, and the seed*
 * functions hand those values to LocalStore setters; seedQueue also makes the slides folder on
 * disk first. Names and sizes come only from the tables and seriesFiles, so every run yields the
 * same catalogs, shifted only by `now`.
 */
#include "ZephaltUI/Demo/DemoSeed.h"

#include <chrono>
#include <cstdio>
#include <system_error>

#include "ZephaltCore/BundlePlanner.h"
#include "ZephaltCore/TextCase.h"
#include "ZephaltUI/Fakes/FakeStorageService.h"
#include "ZephaltUI/Services/RecordBuilder.h"
#include "ZephaltUI/Store/LocalStore.h"

namespace zephalt::Demo {

namespace fs = std::filesystem;
using std::chrono::days;

namespace {

/// Every archive, file and photo of the seeded catalogs lies this long before the demo start.
constexpr days fileAge{400};

// Shared by the archives and the queue, so both are planned with the same cutoff and bundle
// limits.
ArchivePlan standardPlan(std::vector<ScannedFile> files) {
  return planArchive(std::move(files), PlanMode::smartBundling, standardSmallFileCutoff, standardMaxBundleBytes,
                     standardMaxFilesPerBundle);
}

/// One row of the archive table.
struct ArchiveSeed {
  std::string id;
  std::string name;
  // How long before `now` the archive was created; its files are still dated fileAge back.
  days age;
  std::vector<ScannedFile> stored;
  // Recorded as photo copies rather than stored; each copy path becomes `name`/relativePath.
  std::vector<ScannedFile> photos;
};

std::string sourcePath(const std::string& name) { return "/Users/friend/Pictures/" + name; }

std::vector<ArchiveSeed> archiveTable(Date now) {
  const Date filesDate = now - fileAge;
  const std::string first(firstClientFolder), second(secondClientFolder);
  // 30 psd and 18 ai files, then one video of 3'221'225'472 bytes (3 × 1024³) appended, its date
  // floored like seriesFiles floors, so it matches the rest.
  auto clientFiles = seriesFiles({{first, "psd", 30, 22'000'000}, {second, "ai", 18, 35'000'000}}, filesDate);
  clientFiles.push_back({second + "/Final video.mov", 3'221'225'472, floorToMilliseconds(filesDate), false});
  return {
      {"demo-family", "Family Photos 2015-2020", days{64},
       seriesFiles({{"2015/Videos", "mov", 40, 380'000'000}, {"2019/Videos", "mp4", 25, 520'000'000}}, filesDate),
       seriesFiles({{"2015/Beach", "jpg", 120, 3'200'000}, {"2019/Birthday", "jpg", 80, 3'600'000}}, filesDate)},
      {"demo-clients", "Old Client Projects", days{210}, std::move(clientFiles), {}},
      {"demo-wedding", "Wedding Videos", days{12}, seriesFiles({"Ceremony", "mov", 6, 900'000'000}, filesDate), {}},
      {"demo-phone", "Phone Photos 2023", days{3}, {}, seriesFiles({"Camera Roll", "jpg", 310, 2'800'000}, filesDate)},
  };
}

ArchiveRecord archiveRecord(ArchiveSeed seed, Date now) {
  const Date created = now - seed.age;
  UploadJob job;
  job.scan.root = sourcePath(seed.name);
  job.scan.files = std::move(seed.stored);
  // standardPlan takes its files by value, so this plans from a copy and job.scan.files stays
  // intact.
  job.plan = standardPlan(job.scan.files);
  job.archiveID = std::move(seed.id);
  job.name = seed.name;
  job.sourceKind = SourceKind::regularFolder;
  for (auto& photo : seed.photos) {
    // The copy path is built before relativePath is moved out on the next line.
    std::string copyPath = seed.name + "/" + photo.relativePath;
    job.amazonPhotos.push_back({std::move(photo.relativePath), photo.size, photo.modified, std::move(copyPath)});
  }
  job.createdAt = created;
  return makeRecord(job, created, created);
}

QueuedUpload queuedUpload(std::string id, std::string name, std::string rootPath, SourceKind kind, Series series,
                          Date now) {
  QueuedUpload upload{
      .archiveID = std::move(id), .name = std::move(name), .rootPath = std::move(rootPath), .sourceKind = kind};
  // Queued files are dated `now`, unlike archive files, which lie fileAge back.
  upload.files = seriesFiles(series, now);
  upload.plan = standardPlan(upload.files);
  upload.createdAt = now;
  return upload;
}

}  // namespace

std::vector<ScannedFile> seriesFiles(const Series& series, Date modified) {
  // The prefix test ignores case, so "jpg" and "JPG" both give "IMG_" names; every other extension
  // gives "File_".
  const std::string prefix = lowercased(series.extension) == "jpg" ? "IMG" : "File";
  const Date date = floorToMilliseconds(modified);
  std::vector<ScannedFile> files;
  for (int number = 1; number <= series.count; ++number) {
    char digits[16];
    // %04d pads to four digits: number 3 gives "0003"; the 16-byte buffer holds any int.
    std::snprintf(digits, sizeof digits, "%04d", number);
    // Sizes cycle over seven steps: number 1 gets baseSize + 1,000, number 7 gets baseSize
    // exactly, and number 8 gets + 1,000 again.
    files.push_back({series.folder + "/" + prefix + "_" + digits + "." + series.extension,
                     series.baseSize + 1'000 * (number % 7), date, false});
  }
  return files;
}

// Concatenates the series in the given order, all with the same date.
std::vector<ScannedFile> seriesFiles(const std::vector<Series>& series, Date modified) {
  std::vector<ScannedFile> files;
  for (const auto& one : series) {
    auto more = seriesFiles(one, modified);
    files.insert(files.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  }
  return files;
}

AppSettings seededSettings(bool setupComplete) {
  AppSettings settings;
  settings.amazonPathwayOn = true;
  settings.restoreDays = 3;
  settings.budgetUSD = Decimal(5);
  settings.setupComplete = setupComplete;
  settings.bucket = std::string(seededBucket);
  settings.region = "us-east-1";
  settings.cloudFrontDomain = std::string(FakeStorageService::exampleCloudFrontDomain);
  settings.staleAfterMonths = 12;
  // 524'288'000 bytes is 500 MiB.
  settings.minimumSuggestionBytes = 524'288'000;
  // No drives are ticked here; selecting Find space in demo mode ticks the demo drive itself.
  settings.findSpaceDrives = {};
  return settings;
}

std::vector<ArchiveRecord> seededArchives(Date now) {
  std::vector<ArchiveRecord> records;
  for (auto& seed : archiveTable(now)) records.push_back(archiveRecord(std::move(seed), now));
  return records;
}

std::vector<QueuedUpload> seededQueue(const fs::path& root, Date now) {
  // The root lies under `root`, which seedQueue creates before storing the queue; this upload is
  // shown mid-way, at 42%.
  auto slides = queuedUpload("demo-slides", std::string(slidesFolder), (root / slidesFolder).string(),
                             SourceKind::regularFolder, {"Box 1", "tif", 400, 9'000'000}, now);
  // Set explicitly to an empty list of copied photos.
  slides.copiedPhotos = std::vector<AmazonPhotosFile>{};
  slides.state = QueuedUpload::State::uploading();
  slides.progress = 0.42;

  // The drive upload is left disconnected at 18%, so the queue shows one active and one stalled
  // upload.
  auto drive = queuedUpload("demo-drive", "Studio Drive", std::string(studioDrivePath), SourceKind::externalDrive,
                            {"Projects", "mov", 50, 60'000'000}, now);
  drive.state = QueuedUpload::State::driveDisconnected();
  drive.progress = 0.18;

  std::vector<QueuedUpload> queue;
  queue.push_back(std::move(slides));
  queue.push_back(std::move(drive));
  return queue;
}

std::vector<PendingRestore> seededRestores(Date now) {
  const std::string client(firstClientFolder);
  // Ready and already notified, requested three days ago and still available for two more days.
  PendingRestore ready{.id = "demo-r1",
                       .archiveID = "demo-clients",
                       .archiveName = "Old Client Projects",
                       .paths = {client + "/File_0001.psd", client + "/File_0002.psd"},
                       .objectKeys = {bundleObjectKey("demo-clients", 1)},
                       .tier = RestoreTierUI::economy,
                       .days = 3,
                       .requestedAt = now - days{3},
                       .downloadBytes = 44'000'000,
                       .ready = true,
                       .notified = true,
                       .availableUntil = now + days{2}};
  // Still thawing: neither ready nor notified and with no availableUntil, requested one day ago.
  PendingRestore thawing{.id = "demo-r2",
                         .archiveID = "demo-wedding",
                         .archiveName = "Wedding Videos",
                         .paths = {"Ceremony/File_0003.mov"},
                         .objectKeys = {bundleObjectKey("demo-wedding", 3)},
                         .tier = RestoreTierUI::economy,
                         .days = 3,
                         .requestedAt = now - days{1},
                         .downloadBytes = 900'000'000};
  return {std::move(ready), std::move(thawing)};
}

// A single entry of seededDownloadBytes at `now`.
DownloadLog seededDownloadLog(Date now) { return {{{now, seededDownloadBytes}}}; }

void seedSettings(LocalStore& store, bool setupComplete) { store.setSettings(seededSettings(setupComplete)); }

void seedArchives(LocalStore& store, Date now) {
  for (auto& record : seededArchives(now)) store.save(std::move(record));
}

void seedQueue(LocalStore& store, const fs::path& root, Date now) {
  std::error_code ignored;
  // A failure to make the folder is ignored; the queue is stored either way.
  fs::create_directories(root / slidesFolder, ignored);
  store.setUploadQueue(seededQueue(root, now));
}

void seedRestores(LocalStore& store, Date now) { store.setPendingRestores(seededRestores(now)); }

void seedDownloadLog(LocalStore& store, Date now) { store.setDownloadLog(seededDownloadLog(now)); }

}  // namespace zephalt::Demo

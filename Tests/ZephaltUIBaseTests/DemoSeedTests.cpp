#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DemoTesting.h"
#include "Support/TestDates.h"
#include "ZephaltCore/BundlePlanner.h"
#include "ZephaltUI/Demo/DemoFolder.h"
#include "ZephaltUI/Demo/DemoSeed.h"
#include "ZephaltUI/Demo/DemoStart.h"
#include "ZephaltUI/Fakes/FakeAmazonPhotosHelper.h"
#include "ZephaltUI/Fakes/FakeStorageService.h"
#include "ZephaltUI/Services/RecordBuilder.h"
#include "ZephaltUI/Store/LocalStore.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using std::chrono::days;
using std::chrono::milliseconds;
using test::utc;

/// The demo start of these tests; its milliseconds must survive every file form.
const Date seedNow = utc(2026, 7, 14, 9, 30, 5) + milliseconds{250};

ArchivePlan standardPlan(std::vector<ScannedFile> files) {
  return planArchive(std::move(files), PlanMode::smartBundling, standardSmallFileCutoff, standardMaxBundleBytes,
                     standardMaxFilesPerBundle);
}

std::vector<std::string> namesOf(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  return names;
}

const ArchiveRecord& recordNamed(const std::vector<ArchiveRecord>& records, const std::string& id) {
  const auto found = std::ranges::find(records, id, &ArchiveRecord::id);
  if (found == records.end()) throw std::runtime_error("no archive " + id);
  return *found;
}

/// The key of the object that holds `path` in `record`.
std::string objectKeyOf(const ArchiveRecord& record, const std::string& path) {
  const auto file = std::ranges::find(record.files, path, &CatalogFile::relativePath);
  if (file == record.files.end()) throw std::runtime_error("no file " + path);
  return file->location.objectKey();
}

TEST(DemoSeries, NumbersNamesAndSizesEveryFile) {
  const auto movies =
      Demo::seriesFiles({"2015/Videos", "mov", 40, 380'000'000}, seedNow + std::chrono::microseconds{7});
  ASSERT_EQ(movies.size(), 40u);
  EXPECT_EQ(movies[0], (ScannedFile{"2015/Videos/File_0001.mov", 380'001'000, seedNow, false}));
  EXPECT_EQ(movies[6], (ScannedFile{"2015/Videos/File_0007.mov", 380'000'000, seedNow, false}));  // 7 mod 7 = 0
  EXPECT_EQ(movies[39], (ScannedFile{"2015/Videos/File_0040.mov", 380'005'000, seedNow, false}));

  // "IMG" exactly for JPG in any case; more than 9,999 files take more digits.
  EXPECT_EQ(Demo::seriesFiles({"a", "jpg", 1, 0}, seedNow)[0].relativePath, "a/IMG_0001.jpg");
  EXPECT_EQ(Demo::seriesFiles({"a", "JpG", 1, 0}, seedNow)[0].relativePath, "a/IMG_0001.JpG");
  EXPECT_EQ(Demo::seriesFiles({"a", "jpeg", 1, 0}, seedNow)[0].relativePath, "a/File_0001.jpeg");
  EXPECT_EQ(Demo::seriesFiles({"a", "tif", 10'000, 0}, seedNow).back().relativePath, "a/File_10000.tif");
  EXPECT_TRUE(Demo::seriesFiles({"a", "tif", 0, 0}, seedNow).empty());

  const auto both = Demo::seriesFiles({{"x", "ai", 2, 5}, {"y", "jpg", 1, 9}}, seedNow);
  EXPECT_EQ(both, (std::vector<ScannedFile>{{"x/File_0001.ai", 1'005, seedNow, false},
                                            {"x/File_0002.ai", 2'005, seedNow, false},
                                            {"y/IMG_0001.jpg", 1'009, seedNow, false}}));
}

/// One demo start in a sandbox, with the store read back through a fresh `LocalStore`.
class DemoSeedData : public ::testing::Test {
 protected:
  void SetUp() override {
    location_ = Demo::locate();
    start_ = Demo::start({"zephalt", "--demo"}, location_, seedNow);
    start_.store->flush();  // the seed is on disk
  }
  LocalStore reread() const { return LocalStore(location_.folder / "support"); }

  test::DemoSandbox sandbox_;
  Demo::Location location_;
  Demo::Start start_;
};

TEST_F(DemoSeedData, SettingsAreTheDemoTable) {
  AppSettings expected;
  expected.amazonPathwayOn = true;
  expected.restoreDays = 3;
  expected.budgetUSD = Decimal(5);
  expected.setupComplete = true;
  expected.bucket = "zephalt-123456789012-k3v9qa";
  expected.region = "us-east-1";
  expected.cloudFrontDomain = "d111111abcdef8.cloudfront.net";
  expected.staleAfterMonths = 12;
  expected.minimumSuggestionBytes = 524'288'000;
  expected.findSpaceDrives = {};
  EXPECT_EQ(reread().settings(), expected);
  EXPECT_EQ(start_.store->settings(), expected);
}

TEST_F(DemoSeedData, ArchivesArePlannedAndRecordedLikeRealUploads) {
  struct Row {
    std::string id, name;
    int daysAgo;
    std::vector<ScannedFile> stored, photos;
  };
  const Date filesDate = seedNow - days{400};
  auto clients = Demo::seriesFiles(
      {{"Birchwood Bakery", "psd", 30, 22'000'000}, {"Harbor Lane Florist", "ai", 18, 35'000'000}}, filesDate);
  clients.push_back({"Harbor Lane Florist/Final video.mov", 3'221'225'472, filesDate, false});
  const std::vector<Row> table{
      {"demo-family", "Family Photos 2015-2020", 64,
       Demo::seriesFiles({{"2015/Videos", "mov", 40, 380'000'000}, {"2019/Videos", "mp4", 25, 520'000'000}}, filesDate),
       Demo::seriesFiles({{"2015/Beach", "jpg", 120, 3'200'000}, {"2019/Birthday", "jpg", 80, 3'600'000}}, filesDate)},
      {"demo-clients", "Old Client Projects", 210, clients, {}},
      {"demo-wedding", "Wedding Videos", 12, Demo::seriesFiles({"Ceremony", "mov", 6, 900'000'000}, filesDate), {}},
      {"demo-phone", "Phone Photos 2023", 3, {}, Demo::seriesFiles({"Camera Roll", "jpg", 310, 2'800'000}, filesDate)},
  };

  const auto records = reread().archives();
  // The store lists oldest first.
  std::vector<std::string> ids;
  for (const auto& record : records) ids.push_back(record.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"demo-clients", "demo-family", "demo-wedding", "demo-phone"}));

  for (const auto& row : table) {
    SCOPED_TRACE(row.id);
    const Date created = seedNow - days{row.daysAgo};
    UploadJob job;
    job.scan.root = "/Users/friend/Pictures/" + row.name;
    job.scan.files = row.stored;
    job.plan = standardPlan(row.stored);
    job.archiveID = row.id;
    job.name = row.name;
    for (const auto& photo : row.photos)
      job.amazonPhotos.push_back({photo.relativePath, photo.size, photo.modified, row.name + "/" + photo.relativePath});
    job.createdAt = created;
    EXPECT_EQ(recordNamed(records, row.id), makeRecord(job, created, created));
  }

  // What the table implies, worked out by hand.
  const auto& family = recordNamed(records, "demo-family");
  EXPECT_EQ(family.files.size(), 65u);
  EXPECT_EQ(family.amazonPhotos.size(), 200u);
  EXPECT_EQ(family.objects.size(), 33u);  // two videos to a bundle: 20 bundles of 2015, 13 of 2019
  const auto& clientRecord = recordNamed(records, "demo-clients");
  ASSERT_EQ(clientRecord.objects.size(), 3u);
  EXPECT_EQ(clientRecord.objects[2].key, "archives/demo-clients/files/Harbor Lane Florist/Final video.mov");
  EXPECT_EQ(clientRecord.objects[2].bytes, 3'221'225'472);
  EXPECT_EQ(recordNamed(records, "demo-wedding").objects.size(), 6u);  // each 900 MB video alone
  const auto& phone = recordNamed(records, "demo-phone");
  EXPECT_TRUE(phone.objects.empty());
  EXPECT_TRUE(phone.files.empty());
  ASSERT_EQ(phone.amazonPhotos.size(), 310u);
  EXPECT_EQ(phone.amazonPhotos[0], (AmazonPhotosFile{"Camera Roll/IMG_0001.jpg", 2'801'000, filesDate,
                                                     "Phone Photos 2023/Camera Roll/IMG_0001.jpg"}));
  for (const auto& record : records) {
    EXPECT_EQ(record.status, ArchiveStatus::complete);
    for (const auto& object : record.objects) {
      EXPECT_FALSE(object.deletedAt);
      EXPECT_FALSE(object.superseded);
    }
  }
}

TEST_F(DemoSeedData, QueueHoldsTheInterruptedUploadAndTheOneWaitingForItsDrive) {
  const auto queue = reread().uploadQueue();
  ASSERT_EQ(queue.size(), 2u);

  const auto slidesFiles = Demo::seriesFiles({"Box 1", "tif", 400, 9'000'000}, seedNow);
  QueuedUpload slides{.archiveID = "demo-slides",
                      .name = "Grandpa's Slides",
                      .rootPath = (location_.folder / "Grandpa's Slides").string(),
                      .sourceKind = SourceKind::regularFolder,
                      .files = slidesFiles,
                      .plan = standardPlan(slidesFiles),
                      .copiedPhotos = std::vector<AmazonPhotosFile>{},
                      .createdAt = seedNow,
                      .state = QueuedUpload::State::uploading(),
                      .progress = 0.42};
  EXPECT_EQ(queue[0], slides);
  EXPECT_EQ(queue[0].files[0], (ScannedFile{"Box 1/File_0001.tif", 9'001'000, seedNow, false}));

  const auto driveFiles = Demo::seriesFiles({"Projects", "mov", 50, 60'000'000}, seedNow);
  QueuedUpload drive{.archiveID = "demo-drive",
                     .name = "Studio Drive",
                     .rootPath = "/Volumes/Studio Drive/Archive",
                     .sourceKind = SourceKind::externalDrive,
                     .files = driveFiles,
                     .plan = standardPlan(driveFiles),
                     .createdAt = seedNow,
                     .state = QueuedUpload::State::driveDisconnected(),
                     .progress = 0.18};
  EXPECT_EQ(queue[1], drive);
  EXPECT_FALSE(queue[1].copiedPhotos);

  // The interrupted upload's folder exists, empty; the drive's does not.
  EXPECT_TRUE(fs::is_directory(location_.folder / "Grandpa's Slides"));
  EXPECT_TRUE(fs::is_empty(location_.folder / "Grandpa's Slides"));
}

TEST_F(DemoSeedData, RestoresPointAtTheObjectsTheCatalogsGiveTheirFiles) {
  const auto store = reread();
  const auto restores = store.pendingRestores();
  ASSERT_EQ(restores.size(), 2u);
  const PendingRestore ready{.id = "demo-r1",
                             .archiveID = "demo-clients",
                             .archiveName = "Old Client Projects",
                             .paths = {"Birchwood Bakery/File_0001.psd", "Birchwood Bakery/File_0002.psd"},
                             .objectKeys = {"archives/demo-clients/bundles/bundle-0001.zip"},
                             .tier = RestoreTierUI::economy,
                             .days = 3,
                             .requestedAt = seedNow - days{3},
                             .downloadBytes = 44'000'000,
                             .ready = true,
                             .notified = true,
                             .availableUntil = seedNow + days{2}};
  const PendingRestore thawing{.id = "demo-r2",
                               .archiveID = "demo-wedding",
                               .archiveName = "Wedding Videos",
                               .paths = {"Ceremony/File_0003.mov"},
                               .objectKeys = {"archives/demo-wedding/bundles/bundle-0003.zip"},
                               .tier = RestoreTierUI::economy,
                               .days = 3,
                               .requestedAt = seedNow - days{1},
                               .downloadBytes = 900'000'000};
  EXPECT_EQ(restores[0], ready);
  EXPECT_EQ(restores[1], thawing);

  const auto archives = store.archives();
  for (const auto& restore : restores) {
    const auto& record = recordNamed(archives, restore.archiveID);
    EXPECT_EQ(record.name, restore.archiveName);
    std::vector<std::string> keys;
    for (const auto& path : restore.paths)
      if (const auto key = objectKeyOf(record, path); std::ranges::find(keys, key) == keys.end()) keys.push_back(key);
    EXPECT_EQ(keys, restore.objectKeys) << restore.id;
  }
}

TEST_F(DemoSeedData, DownloadLogUsesEightyFourGiBThisMonth) {
  EXPECT_EQ(reread().downloadLog(), (DownloadLog{{{seedNow, 90'194'313'216}}}));
  EXPECT_EQ(90'194'313'216, 84LL << 30);
}

TEST_F(DemoSeedData, ServicesAreTheFakes) {
  EXPECT_EQ(start_.location.folder, location_.folder);
  EXPECT_EQ(start_.now, seedNow);
  EXPECT_EQ(start_.store->directory(), location_.folder / "support");
  EXPECT_EQ(start_.service->uploadDelay(), std::chrono::seconds{600});
  EXPECT_EQ(start_.service->uploadedArchiveIDs(), std::vector<std::string>{});
  EXPECT_EQ(start_.amazon->folder(), location_.folder / "support/Zephalt for Amazon Photos");
  EXPECT_TRUE(start_.amazon->isAmazonAppInstalled());
  EXPECT_TRUE(start_.amazon->isAmazonAppRunning());
  EXPECT_NE(start_.notifier, nullptr);
  EXPECT_EQ(start_.prices, PriceTable::usEast1());
  EXPECT_EQ(start_.requests, Demo::Requests{});
  EXPECT_FALSE(start_.sampleFolder);
}

TEST_F(DemoSeedData, TouchesNothingButTheDemoFolder) {
  // The private base is the runtime folder, and the demo folder is all that is in it.
  EXPECT_EQ(location_.base, sandbox_.runtime());
  EXPECT_EQ(namesOf(sandbox_.runtime()), std::vector<std::string>{"Zephalt Demo"});
  EXPECT_EQ(namesOf(location_.folder), (std::vector<std::string>{"Grandpa's Slides", "support"}));
  EXPECT_EQ(
      namesOf(location_.folder / "support"),
      (std::vector<std::string>{"archives", "downloads.json", "restores.json", "settings.json", "upload-queue.json"}));
  EXPECT_EQ(
      namesOf(location_.folder / "support/archives"),
      (std::vector<std::string>{"demo-clients.json", "demo-family.json", "demo-phone.json", "demo-wedding.json"}));

  // Neither the real store folder nor an activity log, nor anything else in home or the temporary folder.
  EXPECT_FALSE(fs::exists(LocalStore::defaultDirectory()));
  EXPECT_TRUE(fs::is_empty(sandbox_.home()));
  EXPECT_TRUE(fs::is_empty(sandbox_.tmp()));
  for (const auto& entry : fs::recursive_directory_iterator(sandbox_.root()))
    EXPECT_NE(entry.path().filename(), "activity.log") << entry.path();
}

TEST(DemoStart, WizardOptionLeavesSetupIncomplete) {
  test::DemoSandbox sandbox;
  const auto location = Demo::locate();
  for (const auto* option : {"--demo-wizard", "--demo-wizard=", "--demo-wizard=signIn", "--demo-wizard=nonsense"}) {
    const auto start = Demo::start({"zephalt", "--demo", option}, location, seedNow);
    start.store->flush();
    EXPECT_FALSE(LocalStore(location.folder / "support").settings().setupComplete) << option;
    EXPECT_EQ(start.requests.wizardPage, std::string(option) == "--demo-wizard=signIn" ? "signIn" : "welcome");
  }
}

TEST(DemoStart, SecondStartAfterEditsReseedsFromScratch) {
  test::DemoSandbox sandbox;
  const auto location = Demo::locate();
  const auto first = Demo::start({"zephalt", "--demo", "--demo-analyze"}, location, seedNow);
  ASSERT_TRUE(first.sampleFolder);
  ASSERT_TRUE(fs::exists(*first.sampleFolder));

  // A demo run changes everything it can, and leaves a file of its own.
  auto settings = first.store->settings();
  settings.budgetUSD = Decimal(50);
  settings.findSpaceDrives = {"/Volumes/Other"};
  first.store->setSettings(settings);
  auto family = recordNamed(first.store->archives(), "demo-family");
  for (auto& object : family.objects) object.deletedAt = seedNow + days{1};
  first.store->save(family);
  auto extra = family;
  extra.id = "2026-07-15-extra";
  first.store->save(extra);
  first.store->setUploadQueue({});
  first.store->setPendingRestores({});
  first.store->setDownloadLog({});
  test::writeTextFile(location.folder / "Grandpa's Slides/scan.tif", "x");
  test::writeTextFile(location.folder / "notes.txt", "x");
  first.store->flush();

  const Date later = seedNow + days{30};
  const auto second = Demo::start({"zephalt", "--demo"}, location, later);
  second.store->flush();
  EXPECT_EQ(namesOf(location.folder), (std::vector<std::string>{"Grandpa's Slides", "support"}));
  EXPECT_TRUE(fs::is_empty(location.folder / "Grandpa's Slides"));
  EXPECT_FALSE(second.sampleFolder);

  const LocalStore store(location.folder / "support");
  EXPECT_EQ(store.settings(), Demo::seededSettings(true));
  EXPECT_EQ(store.archives().size(), 4u);
  EXPECT_EQ(recordNamed(store.archives(), "demo-family"), recordNamed(Demo::seededArchives(later), "demo-family"));
  EXPECT_EQ(store.uploadQueue(), Demo::seededQueue(location.folder, later));
  EXPECT_EQ(store.pendingRestores(), Demo::seededRestores(later));
  EXPECT_EQ(store.downloadLog(), Demo::seededDownloadLog(later));
}

}  // namespace
}  // namespace zephalt

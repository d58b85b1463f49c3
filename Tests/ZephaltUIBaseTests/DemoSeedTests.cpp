/*
 * Checks demo mode's seeding: the numbered file series it generates, and everything one demo start
 * writes to its store. That covers settings, four finished archives with their bundle objects and
 * file offsets, a two-entry upload queue, two pending restores, a download log and the fake
 * services. Each fixture test runs inside a test::DemoSandbox, which points HOME, the XDG folders
 * and TMPDIR into a temporary folder, then calls Demo::locate and Demo::start. The store is read
 * back through a fresh LocalStore, so the assertions cover what reached the support folder. Later
 * tests check that only the demo folder is touched, that wizard options leave setup incomplete,
 * and that a second start rebuilds everything.
 */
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
#include "ZephaltUI/Store/LocalStore.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using std::chrono::days;
using std::chrono::milliseconds;
using test::utc;

/// The demo start of these tests; its milliseconds must survive every file form.
const Date seedNow = utc(2026, 7, 14, 9, 30, 5) + milliseconds{250};

// Sorting makes the result independent of directory order. The error code is swallowed, so a
// missing folder yields an empty list and the comparison fails instead of throwing.
std::vector<std::string> namesOf(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  return names;
}

// Throwing with the id makes a missing archive fail the calling test with a readable message
// instead of dereferencing the end iterator.
const ArchiveRecord& recordNamed(const std::vector<ArchiveRecord>& records, const std::string& id) {
  const auto found = std::ranges::find(records, id, &ArchiveRecord::id);
  if (found == records.end()) throw std::runtime_error("no archive " + id);
  return *found;
}

/// The catalog file at `path` in `record`.
const CatalogFile& fileOf(const ArchiveRecord& record, const std::string& path) {
  // Matches on relativePath exactly. A missing path throws with that path, just as recordNamed
  // does for ids.
  const auto file = std::ranges::find(record.files, path, &CatalogFile::relativePath);
  if (file == record.files.end()) throw std::runtime_error("no file " + path);
  return *file;
}

TEST(DemoSeries, NumbersNamesAndSizesEveryFile) {
  // The start is given 7 µs past seedNow, yet every expected date below is seedNow, so the
  // sub-millisecond part must not reach the files' dates.
  const auto movies =
      Demo::seriesFiles({"2015/Videos", "mov", 40, 380'000'000}, seedNow + std::chrono::microseconds{7});
  ASSERT_EQ(movies.size(), 40u);
  // Each size is the base plus 1,000 × (number mod 7). File 1 adds 1,000, file 7 adds nothing, and
  // file 40 adds 1,000 × 5 = 5,000.
  EXPECT_EQ(movies[0], (ScannedFile{"2015/Videos/File_0001.mov", 380'001'000, seedNow, false}));
  EXPECT_EQ(movies[6], (ScannedFile{"2015/Videos/File_0007.mov", 380'000'000, seedNow, false}));  // 7 mod 7 = 0
  EXPECT_EQ(movies[39], (ScannedFile{"2015/Videos/File_0040.mov", 380'005'000, seedNow, false}));

  // "IMG" exactly for JPG in any case; more than 9,999 files take more digits.
  EXPECT_EQ(Demo::seriesFiles({"a", "jpg", 1, 0}, seedNow)[0].relativePath, "a/IMG_0001.jpg");
  // "JpG" keeps its own case in the name but still gets the IMG prefix. "jpeg" is not "jpg", so it
  // falls back to File.
  EXPECT_EQ(Demo::seriesFiles({"a", "JpG", 1, 0}, seedNow)[0].relativePath, "a/IMG_0001.JpG");
  EXPECT_EQ(Demo::seriesFiles({"a", "jpeg", 1, 0}, seedNow)[0].relativePath, "a/File_0001.jpeg");
  // Four digits are a minimum width, not a cap: number 10,000 is written in full.
  EXPECT_EQ(Demo::seriesFiles({"a", "tif", 10'000, 0}, seedNow).back().relativePath, "a/File_10000.tif");
  // A count of zero yields no files rather than an error.
  EXPECT_TRUE(Demo::seriesFiles({"a", "tif", 0, 0}, seedNow).empty());

  // The list form joins the series in order and numbers each from 1. Series x gives 1,000 + 5 and
  // 2,000 + 5, and series y gives 1,000 + 9.
  const auto both = Demo::seriesFiles({{"x", "ai", 2, 5}, {"y", "jpg", 1, 9}}, seedNow);
  EXPECT_EQ(both, (std::vector<ScannedFile>{{"x/File_0001.ai", 1'005, seedNow, false},
                                            {"x/File_0002.ai", 2'005, seedNow, false},
                                            {"y/IMG_0001.jpg", 1'009, seedNow, false}}));
}

/// One demo start in a sandbox, with the store read back through a fresh `LocalStore`.
class DemoSeedData : public ::testing::Test {
 protected:
  // Runs after every member is constructed, so sandbox_ has already redirected the environment
  // that Demo::locate reads. The fixed seedNow makes every seeded date predictable.
  void SetUp() override {
    location_ = Demo::locate();
    start_ = Demo::start({"zephalt", "--demo"}, location_, seedNow);
  }
  // A new LocalStore over the same support folder. Assertions therefore check what loads from
  // disk, independently of the store object the start returned.
  LocalStore reread() const { return LocalStore(location_.folder / "support"); }

  // Declared first, so it is constructed before location_ and start_ and destroyed after them. The
  // environment stays redirected for the whole test.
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
  // Comparing both the reread store and start_.store catches a seeding that updates only one of
  // them.
  EXPECT_EQ(reread().settings(), expected);
  EXPECT_EQ(start_.store->settings(), expected);
}

TEST_F(DemoSeedData, ArchivesArePlannedAndRecordedLikeRealUploads) {
  // Every seeded catalog file is dated exactly 400 days before the start.
  const Date filesDate = seedNow - days{400};
  const auto records = reread().archives();
  // The store lists oldest first.
  std::vector<std::string> ids;
  for (const auto& record : records) ids.push_back(record.id);
  // Oldest first follows the creation ages in the table below: 210, 64, 12 and 3 days ago.
  EXPECT_EQ(ids, (std::vector<std::string>{"demo-clients", "demo-family", "demo-wedding", "demo-phone"}));

  // The objects, worked out by hand. A bundle is its files' bytes + 76 per file + twice the
  // bytes of their names + 22. "demo-family": two videos to a bundle (two 2015 videos are
  // 760,000,000 bytes + 1,000 × their numbers mod 7, a third would pass 1 GiB; two 2019 ones
  // 1,040,000,000 + …), so 20 bundles of 2015 and 13 of 2019, the last with video 25 alone.
  // "demo-clients": the 30 Birchwood files (660,087,000 bytes) and the first 11 Harbor ones
  // (385,031,000) fill 1 GiB; the other 7 (245,021,000) make a second bundle; the 3 GiB video
  // goes alone. "demo-wedding": each 900 MB video alone. "demo-phone": only photos.
  const std::int64_t familyBundleBytes[] = {
      760'003'274,   760'007'274,   760'011'274,   760'001'274,   760'005'274,   760'009'274,   760'006'274,
      760'003'274,   760'007'274,   760'011'274,   760'001'274,   760'005'274,   760'009'274,   760'006'274,
      760'003'274,   760'007'274,   760'011'274,   760'001'274,   760'005'274,   760'009'274,   1'040'003'274,
      1'040'007'274, 1'040'011'274, 1'040'001'274, 1'040'005'274, 1'040'009'274, 1'040'006'274, 1'040'003'274,
      1'040'007'274, 1'040'011'274, 1'040'001'274, 1'040'005'274, 520'004'148};
  std::vector<std::pair<std::string, std::int64_t>> familyObjects;
  // Pads to four digits by hand. For i = 0 the name is "bundle-00" + "0" + "1" = bundle-0001, and
  // for i = 9 it is "bundle-00" + "10" = bundle-0010.
  for (int i = 0; i < 33; ++i)
    familyObjects.emplace_back(
        "archives/demo-family/bundles/bundle-00" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1) + ".zip",
        familyBundleBytes[i]);
  // Traced with the rule above for family bundle 1. Files 1 and 2 hold 760,003,000 bytes; add 2 ×
  // 76 = 152, twice the two 25-byte names = 100, and 22, giving 760,003,274. The clients' first
  // bundle holds 41 files: 30 Birchwood names of 30 bytes and 11 Harbor names of 32 bytes make
  // 1,252, and 1,045,118,000 + 3,116 + 2,504 + 22 = 1,045,123,642.
  const struct {
    std::string id, name;
    int daysAgo;
    std::size_t files, photos;
    std::vector<std::pair<std::string, std::int64_t>> objects;
  } table[] = {
      {"demo-family", "Family Photos 2015-2020", 64, 65, 200, familyObjects},
      {"demo-clients",
       "Old Client Projects",
       210,
       49,
       0,
       {{"archives/demo-clients/bundles/bundle-0001.zip", 1'045'123'642},
        {"archives/demo-clients/bundles/bundle-0002.zip", 245'022'002},
        {"archives/demo-clients/files/Harbor Lane Florist/Final video.mov", 3'221'225'472}}},
      {"demo-wedding",
       "Wedding Videos",
       12,
       6,
       0,
       {{"archives/demo-wedding/bundles/bundle-0001.zip", 900'001'142},
        {"archives/demo-wedding/bundles/bundle-0002.zip", 900'002'142},
        {"archives/demo-wedding/bundles/bundle-0003.zip", 900'003'142},
        {"archives/demo-wedding/bundles/bundle-0004.zip", 900'004'142},
        {"archives/demo-wedding/bundles/bundle-0005.zip", 900'005'142},
        {"archives/demo-wedding/bundles/bundle-0006.zip", 900'006'142}}},
      {"demo-phone", "Phone Photos 2023", 3, 0, 310, {}},
  };
  // Every archive must share the same fixed fields. Only the name, age, counts and object list
  // vary by row.
  for (const auto& row : table) {
    SCOPED_TRACE(row.id);
    const ArchiveRecord& record = recordNamed(records, row.id);
    const Date created = seedNow - days{row.daysAgo};
    EXPECT_EQ(record.schemaVersion, 1);
    EXPECT_EQ(record.name, row.name);
    // The source path is built from the archive's display name, so renaming a row changes both.
    EXPECT_EQ(record.sourcePath, "/Users/friend/Pictures/" + row.name);
    EXPECT_EQ(record.sourceKind, SourceKind::regularFolder);
    EXPECT_EQ(record.mode, PlanMode::smartBundling);
    EXPECT_EQ(record.createdAt, created);
    EXPECT_EQ(record.status, ArchiveStatus::complete);
    EXPECT_EQ(record.previousArchiveID, std::nullopt);
    EXPECT_TRUE(record.skipped.empty());
    EXPECT_EQ(record.files.size(), row.files);
    EXPECT_EQ(record.amazonPhotos.size(), row.photos);
    std::vector<std::pair<std::string, std::int64_t>> objects;
    for (const auto& object : record.objects) {
      objects.emplace_back(object.key, object.bytes);
      // Each object carries its archive's creation date as its upload date, and nothing is
      // superseded or deleted.
      EXPECT_EQ(object.uploadedAt, created);
      EXPECT_FALSE(object.superseded);
      EXPECT_FALSE(object.deletedAt);
    }
    EXPECT_EQ(objects, row.objects);
    for (const auto& file : record.files) {
      EXPECT_EQ(file.modified, filesDate) << file.relativePath;
      // Each file's object key must be among the archive's objects, so no catalog entry points at
      // an object the archive does not list.
      EXPECT_TRUE(std::ranges::any_of(objects, [&](const auto& o) { return o.first == file.location.objectKey(); }))
          << file.relativePath;
    }
  }

  // Where single files lie: a bundle entry's data follows its 30-byte header and its name.
  const auto fileNamed = [&](const std::string& id, const std::string& path) {
    return fileOf(recordNamed(records, id), path);
  };
  const std::string familyBundle = "archives/demo-family/bundles/bundle-0001.zip";
  // The 25-byte name puts file 1's data at 30 + 25 = 55. File 2 follows that data and its own
  // 55-byte header and name.
  EXPECT_EQ(fileNamed("demo-family", "2015/Videos/File_0001.mov"),
            (CatalogFile{"2015/Videos/File_0001.mov", 380'001'000, filesDate,
                         StoredLocation::bundle(familyBundle, 55, 380'001'000, 0)}));
  EXPECT_EQ(fileNamed("demo-family", "2015/Videos/File_0002.mov").location,
            StoredLocation::bundle(familyBundle, 55 + 380'001'000 + 55, 380'002'000, 0));
  EXPECT_EQ(fileNamed("demo-family", "2019/Videos/File_0025.mp4").location,
            StoredLocation::bundle("archives/demo-family/bundles/bundle-0033.zip", 55, 520'004'000, 0));
  // File 1 takes 30 + 30 (its name) + 22,001,000 bytes, then file 2's header and name add 60,
  // giving 22,001,120.
  EXPECT_EQ(fileNamed("demo-clients", "Birchwood Bakery/File_0002.psd").location,
            StoredLocation::bundle("archives/demo-clients/bundles/bundle-0001.zip", 22'001'120, 22'002'000, 0));
  // Harbor file 12 is the first entry of the second bundle, so its offset is only its header plus
  // its 32-byte name: 62.
  EXPECT_EQ(fileNamed("demo-clients", "Harbor Lane Florist/File_0012.ai").location,
            StoredLocation::bundle("archives/demo-clients/bundles/bundle-0002.zip", 62, 35'005'000, 0));
  // The 3 GiB video is too large for any bundle, so it is its own object under files/ and the
  // catalog gives no offset.
  EXPECT_EQ(fileNamed("demo-clients", "Harbor Lane Florist/Final video.mov"),
            (CatalogFile{"Harbor Lane Florist/Final video.mov", 3'221'225'472, filesDate,
                         StoredLocation::object("archives/demo-clients/files/Harbor Lane Florist/Final video.mov")}));
  // Each wedding video is alone in its bundle: 30 + the 22-byte "Ceremony/File_0003.mov" = 52.
  EXPECT_EQ(fileNamed("demo-wedding", "Ceremony/File_0003.mov").location,
            StoredLocation::bundle("archives/demo-wedding/bundles/bundle-0003.zip", 52, 900'003'000, 0));

  const auto& family = recordNamed(records, "demo-family");
  // An Amazon Photos entry's second path is the file's path prefixed by the archive name.
  EXPECT_EQ(family.amazonPhotos.front(), (AmazonPhotosFile{"2015/Beach/IMG_0001.jpg", 3'201'000, filesDate,
                                                           "Family Photos 2015-2020/2015/Beach/IMG_0001.jpg"}));
  EXPECT_EQ(family.amazonPhotos.back(), (AmazonPhotosFile{"2019/Birthday/IMG_0080.jpg", 3'603'000, filesDate,
                                                          "Family Photos 2015-2020/2019/Birthday/IMG_0080.jpg"}));
  const auto& phone = recordNamed(records, "demo-phone");
  EXPECT_EQ(phone.amazonPhotos.front(), (AmazonPhotosFile{"Camera Roll/IMG_0001.jpg", 2'801'000, filesDate,
                                                          "Phone Photos 2023/Camera Roll/IMG_0001.jpg"}));
  EXPECT_EQ(phone.amazonPhotos.back(), (AmazonPhotosFile{"Camera Roll/IMG_0310.jpg", 2'802'000, filesDate,
                                                         "Phone Photos 2023/Camera Roll/IMG_0310.jpg"}));
}

/// The plan of `files` in bundles of the given numbers of files, in order, each with its data
/// bytes as worked out by hand.
ArchivePlan bundledAs(const std::vector<ScannedFile>& files, const std::vector<std::pair<int, std::int64_t>>& bundles) {
  // Cuts files into consecutive ranges in the given order and numbers bundles from 1. The counts
  // must add up to at most files.size().
  ArchivePlan plan;
  auto next = files.begin();
  for (const auto& [count, dataBytes] : bundles) {
    plan.bundles.push_back({static_cast<int>(plan.bundles.size()) + 1, {next, next + count}, dataBytes});
    next += count;
  }
  return plan;
}

TEST_F(DemoSeedData, QueueHoldsTheInterruptedUploadAndTheOneWaitingForItsDrive) {
  const auto queue = reread().uploadQueue();
  ASSERT_EQ(queue.size(), 2u);

  // 119 slides of 9,000,000 bytes + 1,000 × (number mod 7) make 1,071,357,000 bytes; a 120th
  // would pass 1 GiB (1,073,741,824). So three bundles of 119 and the last 43 (387,127,000).
  const auto slidesFiles = Demo::seriesFiles({"Box 1", "tif", 400, 9'000'000}, seedNow);
  ASSERT_EQ(slidesFiles.size(), 400u);
  // The interrupted upload lives inside the demo folder, is in the uploading state at 0.42, and
  // has an empty list of copied photos.
  QueuedUpload slides{
      .archiveID = "demo-slides",
      .name = "Grandpa's Slides",
      .rootPath = (location_.folder / "Grandpa's Slides").string(),
      .sourceKind = SourceKind::regularFolder,
      .files = slidesFiles,
      .plan =
          bundledAs(slidesFiles, {{119, 1'071'357'000}, {119, 1'071'357'000}, {119, 1'071'357'000}, {43, 387'127'000}}),
      .copiedPhotos = std::vector<AmazonPhotosFile>{},
      .createdAt = seedNow,
      .state = QueuedUpload::State::uploading(),
      .progress = 0.42};
  EXPECT_EQ(queue[0], slides);
  EXPECT_EQ(queue[0].files[0], (ScannedFile{"Box 1/File_0001.tif", 9'001'000, seedNow, false}));

  // 17 films of 60,000,000 bytes + … fit in 1 GiB, 18 would not: 17, 17 and the last 16.
  const auto driveFiles = Demo::seriesFiles({"Projects", "mov", 50, 60'000'000}, seedNow);
  ASSERT_EQ(driveFiles.size(), 50u);
  // The drive upload leaves copiedPhotos unset, unlike the slides' empty list; that difference is
  // checked again below.
  QueuedUpload drive{.archiveID = "demo-drive",
                     .name = "Studio Drive",
                     .rootPath = "/Volumes/Studio Drive/Archive",
                     .sourceKind = SourceKind::externalDrive,
                     .files = driveFiles,
                     .plan = bundledAs(driveFiles, {{17, 1'020'048'000}, {17, 1'020'057'000}, {16, 960'043'000}}),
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
  // The ready restore was requested three days before the start, has already notified, and stays
  // available for two more days.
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
  // The thawing restore leaves ready, notified and availableUntil at their defaults.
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
  // Rebuilds each restore's object keys from the catalog, dropping repeats while keeping
  // first-seen order. Both Birchwood files lie in bundle-0001, so demo-r1 expects that one key
  // only.
  for (const auto& restore : restores) {
    const auto& record = recordNamed(archives, restore.archiveID);
    EXPECT_EQ(record.name, restore.archiveName);
    std::vector<std::string> keys;
    for (const auto& path : restore.paths)
      if (const auto key = fileOf(record, path).location.objectKey(); std::ranges::find(keys, key) == keys.end())
        keys.push_back(key);
    EXPECT_EQ(keys, restore.objectKeys) << restore.id;
  }
}

TEST_F(DemoSeedData, DownloadLogUsesEightyFourGiBThisMonth) {
  // A single entry at the start time: 84 × 2^30 = 90,194,313,216 bytes, a figure the next line
  // checks as well.
  EXPECT_EQ(reread().downloadLog(), (DownloadLog{{{seedNow, 90'194'313'216}}}));
  EXPECT_EQ(90'194'313'216, 84LL << 30);
}

TEST_F(DemoSeedData, ServicesAreTheFakes) {
  EXPECT_EQ(start_.location.folder, location_.folder);
  EXPECT_EQ(start_.now, seedNow);
  EXPECT_EQ(start_.store->directory(), location_.folder / "support");
  // The fake service's long upload delay and empty upload list are what a demo start hands over.
  EXPECT_EQ(start_.service->uploadDelay(), std::chrono::seconds{600});
  EXPECT_EQ(start_.service->uploadedArchiveIDs(), std::vector<std::string>{});
  EXPECT_EQ(start_.amazon->folder(), location_.folder / "support/Zephalt for Amazon Photos");
  EXPECT_TRUE(start_.amazon->isAmazonAppInstalled());
  EXPECT_TRUE(start_.amazon->isAmazonAppRunning());
  EXPECT_NE(start_.notifier, nullptr);
  EXPECT_EQ(start_.prices, PriceTable::usEast1());
  EXPECT_EQ(start_.requests, Demo::Requests{});
  // A plain --demo start creates no sample folder; only --demo-analyze does, as a later test
  // shows.
  EXPECT_FALSE(start_.sampleFolder);
}

TEST_F(DemoSeedData, TouchesNothingButTheDemoFolder) {
  // The private base is the runtime folder, and the demo folder is all that is in it.
  EXPECT_EQ(location_.base, sandbox_.runtime());
  EXPECT_EQ(namesOf(sandbox_.runtime()), std::vector<std::string>{"Zephalt Demo"});
  // The demo folder holds only the interrupted upload's empty folder and the store's support
  // folder, with one JSON file per archive id.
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
  // Searches the whole sandbox so an activity log written anywhere is caught.
  for (const auto& entry : fs::recursive_directory_iterator(sandbox_.root()))
    EXPECT_NE(entry.path().filename(), "activity.log") << entry.path();
}

TEST(DemoStart, WizardOptionLeavesSetupIncomplete) {
  test::DemoSandbox sandbox;
  const auto location = Demo::locate();
  // Every start reuses the same demo folder. Only "=signIn" selects the sign-in page; a bare flag,
  // an empty value and an unknown value all fall back to welcome.
  for (const auto* option : {"--demo-wizard", "--demo-wizard=", "--demo-wizard=signIn", "--demo-wizard=nonsense"}) {
    const auto start = Demo::start({"zephalt", "--demo", option}, location, seedNow);
    EXPECT_FALSE(LocalStore(location.folder / "support").settings().setupComplete) << option;
    EXPECT_EQ(start.requests.wizardPage, std::string(option) == "--demo-wizard=signIn" ? "signIn" : "welcome");
  }
}

TEST(DemoStart, SecondStartAfterEditsReseedsFromScratch) {
  test::DemoSandbox sandbox;
  const auto location = Demo::locate();
  // --demo-analyze is what produces the sample folder checked next.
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

  const Date later = seedNow + days{30};
  // Started 30 days later, so the seeded dates must follow the new start time.
  const auto second = Demo::start({"zephalt", "--demo"}, location, later);
  // Both stray files are gone, and only the two seeded entries remain.
  EXPECT_EQ(namesOf(location.folder), (std::vector<std::string>{"Grandpa's Slides", "support"}));
  EXPECT_TRUE(fs::is_empty(location.folder / "Grandpa's Slides"));
  EXPECT_FALSE(second.sampleFolder);

  const LocalStore store(location.folder / "support");
  EXPECT_EQ(store.settings(), Demo::seededSettings(true));
  // Four archives means the extra one saved under a new id was removed, not kept beside the
  // reseeded ones.
  EXPECT_EQ(store.archives().size(), 4u);
  // Family is compared with the seed for `later`, so its objects' deletion dates are gone and its
  // dates have moved with the start time.
  EXPECT_EQ(recordNamed(store.archives(), "demo-family"), recordNamed(Demo::seededArchives(later), "demo-family"));
  EXPECT_EQ(store.uploadQueue(), Demo::seededQueue(location.folder, later));
  EXPECT_EQ(store.pendingRestores(), Demo::seededRestores(later));
  EXPECT_EQ(store.downloadLog(), Demo::seededDownloadLog(later));
}

}  // namespace
}  // namespace zephalt

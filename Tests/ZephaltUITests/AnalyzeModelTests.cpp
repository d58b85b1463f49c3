/*
 * Runs AnalyzeModel over real scans of temporary folders, while a fixture replaces its environment
 * probes with lambdas. These lambdas return values each test sets and record how they were called.
 * A test builds a model for one dropped folder and calls analyze(), which scans and sizes off the
 * event loop. It then spins the loop until the phase leaves scanning before reading the source
 * kind, scan, coverage by earlier archives, photo routing, plan, estimate, summary and queued
 * upload. Archives are saved in the LocalStore beforehand with the model's own planning limits.
 * Settings and the download log are changed mid-test to show that the model rereads them, and the
 * signal tests check which notifications fire, how often and in what order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <latch>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "EventLoop.h"
#include "Support/ScanFixtures.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestDates.h"
#include "ZephaltCore/Ledger.h"
#include "ZephaltCore/PriceTable.h"
#include "ZephaltUI/Analyze/AnalyzeModel.h"
#include "ZephaltUI/Fakes/FakeAmazonPhotosHelper.h"
#include "ZephaltUI/Format/Format.h"
#include "ZephaltUI/Services/RecordBuilder.h"
#include "ZephaltUI/Store/LocalStore.h"
#include "ZephaltUI/Worker.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using Case = AnalyzeModel::Phase::Case;

// fileDate is stamped on every written file, so stored copies can match a scanned file's size and
// date exactly. openedAt is handed to every model and returns as the queued upload's createdAt.
const Date fileDate = test::utc(2025, 6, 1, 8);
const Date openedAt = test::utc(2026, 3, 14, 9, 30, 5);

// Reduces files to their relative paths in order, so expectations can compare lists of names.
std::vector<std::string> pathsOf(const std::vector<ScannedFile>& files) {
  std::vector<std::string> paths;
  for (const auto& file : files) paths.push_back(file.relativePath);
  return paths;
}

/// A temporary home with a store, an Amazon Photos folder and probes the test controls.
class AnalyzeModelTest : public testing::Test {
 protected:
  // Each probe reads a fixture field when it is called, so a test sets internalVolume, ubiquitous,
  // freeSpace or extraDiskBytes before analyzing. The freeSpace and extraDiskBytes probes also
  // record their arguments.
  AnalyzeModelTest() {
    fs::create_directories(home);
    environment.freeSpace = [this](const fs::path& folder) {
      freeSpaceAskedFor.push_back(folder);
      return freeSpace;
    };
    // Every path reports the same volume kind, decided only by internalVolume.
    environment.volumeInfo = [this](const fs::path&) { return VolumeInfo{internalVolume}; };
    environment.homeDirectory = home;
    environment.extraDiskBytes = [this](const std::vector<ScannedFile>& files, const fs::path& root,
                                        const fs::path& target) {
      // sized is a plain struct, so the test may read it only after the result has come back on
      // the event loop. The counter is atomic because the worker thread writes it.
      sized = {pathsOf(files), root, target};  // on the worker; read by the test after the result came back
      ++sizings;
      return extraDiskBytes;
    };
    environment.isUbiquitous = [this](const fs::path&) { return ubiquitous; };
  }

  // Every model shares the fixture's store, fake photo helper, price table and environment. It
  // also gets a fixed archive ID and opening time, so the queued upload's ID and createdAt are
  // predictable.
  std::unique_ptr<AnalyzeModel> makeModel(const fs::path& folder) {
    return std::make_unique<AnalyzeModel>(folder, store, amazon, PriceTable::usEast1(), environment,
                                          "20260314-093005-abcdef", openedAt);
  }

  /// Runs the analysis to its end.
  std::unique_ptr<AnalyzeModel> analyzed(const fs::path& folder) {
    auto model = makeModel(folder);
    model->analyze();
    // Any phase but scanning ends the wait, including failed and refused. A timeout is recorded by
    // the EXPECT without stopping the test.
    EXPECT_TRUE(test::processEventsUntil([&] { return model->phase().kind() != Case::scanning; }));
    return model;
  }

  // Writes content at the relative path below root, stamps it with fileDate, and returns the
  // ScannedFile a scan would report, size included.
  ScannedFile write(const fs::path& root, const std::string& relativePath, std::string_view content = "data") {
    return test::writeScannedFile(root, relativePath, content, fileDate);
  }

  /// Stores a complete archive of `files` below `root`, as an upload would have made it.
  ArchiveRecord storeArchive(const std::string& id, const fs::path& root, std::vector<ScannedFile> files,
                             Date createdAt = test::utc(2026, 1, 10), std::vector<AmazonPhotosFile> photos = {}) {
    // Builds the job a finished upload would hold: the canonical root, the files, any photos
    // already handed over, and a smart-bundling plan made with the model's own limits. makeRecord
    // gets createdAt for both of its dates, and the record is named after the root folder.
    UploadJob job;
    job.amazonPhotos = std::move(photos);
    // The root is stored canonical, like the scan's root, so absolute paths built from a stored
    // archive and from a scan line up.
    job.scan.root = fs::canonical(root);
    job.scan.files = files;
    job.plan = planArchive(std::move(files), PlanMode::smartBundling, AnalyzeModel::smallFileCutoff,
                           AnalyzeModel::maxBundleBytes, AnalyzeModel::maxFilesPerBundle);
    job.archiveID = id;
    job.name = root.filename();
    ArchiveRecord record = makeRecord(job, createdAt, createdAt);
    store.save(record);
    return record;
  }

  // Writes the flag through the store. The model rereads it on each access, as
  // ThePathwaySettingIsReadAtEveryRead shows.
  void setPathway(bool on) {
    AppSettings settings = store.settings();
    settings.amazonPathwayOn = on;
    store.setSettings(settings);
  }

  test::TemporaryFolder temp;
  fs::path home = temp / "home";
  fs::path folder = home / "Taxes";
  LocalStore store{temp / "store"};
  FakeAmazonPhotosHelper amazon{temp / "Amazon Photos", true, true};
  AnalyzeModel::Environment environment;

  // The defaults describe an internal, unsynced volume with 5,000,000,000 bytes free and no extra
  // disk needed for photo copies.
  bool internalVolume = true;
  bool ubiquitous = false;
  std::optional<std::int64_t> freeSpace = 5'000'000'000;
  std::int64_t extraDiskBytes = 0;
  // Every folder the free-space probe was asked about, in order.
  std::vector<fs::path> freeSpaceAskedFor;
  struct Sizing {
    std::vector<std::string> files;
    fs::path root;
    fs::path target;
  } sized;
  // Atomic because the worker increments it while the test thread may read it.
  std::atomic<int> sizings = 0;
};

// MARK: Names and kinds

TEST(AnalyzeModelName, IsTheLastComponentAndNeverEmpty) {
  // Trailing slashes, single or doubled, are ignored. The root stays "/" and a bare relative name
  // returns itself.
  EXPECT_EQ(folderDisplayName("/home/ann/Taxes"), "Taxes");
  EXPECT_EQ(folderDisplayName("/home/ann/Taxes/"), "Taxes");
  EXPECT_EQ(folderDisplayName("/home/ann/Taxes//"), "Taxes");
  EXPECT_EQ(folderDisplayName("/media/ann/My Drive"), "My Drive");
  EXPECT_EQ(folderDisplayName("/"), "/");
  EXPECT_EQ(folderDisplayName("Photos"), "Photos");
}

// The library folder itself, a folder inside it, and a symlink that resolves into it are all
// recognised. Each is refused within analyze(), before any event processing, so no scan or summary
// exists and starting is refused.
TEST_F(AnalyzeModelTest, APhotosLibraryIsRefusedWithoutAScan) {
  fs::create_directories(home / "Lib.photoslibrary/originals");
  write(home / "Lib.photoslibrary/originals", "a.jpg");
  fs::create_directory_symlink(home / "Lib.photoslibrary/originals", home / "Shortcut");
  for (const fs::path& dropped :
       {home / "Lib.photoslibrary", home / "Lib.photoslibrary/originals", home / "Shortcut"}) {
    SCOPED_TRACE(dropped);
    auto model = makeModel(dropped);
    model->analyze();  // refused at once: nothing to wait for
    EXPECT_EQ(model->phase(), AnalyzeModel::Phase::refused(std::string(AnalyzeModel::photosLibraryRefusal)));
    EXPECT_EQ(model->sourceKind(), SourceKind::photosLibrary);
    EXPECT_FALSE(model->scan().has_value());
    // A default AnalysisSummary means nothing has been worked out.
    EXPECT_EQ(model->summary(), AnalysisSummary{});
    EXPECT_FALSE(model->canStart());
  }
}

// The volume probe decides internal or external. A ubiquitous path, or a path under the home's
// Library/Mobile Documents/com~apple~CloudDocs, becomes iCloudDrive even when the volume reports
// external. This also holds when the path is reached through a symlink.
TEST_F(AnalyzeModelTest, SourceKinds) {
  const fs::path iCloud = home / "Library/Mobile Documents/com~apple~CloudDocs/Notes";
  write(iCloud, "n.txt");
  write(folder, "a.txt");
  fs::create_directory_symlink(iCloud, home / "NotesLink");
  const struct {
    fs::path folder;
    bool internal;
    bool ubiquitous;
    SourceKind expected;
  } cases[] = {
      {folder, true, false, SourceKind::regularFolder},
      {folder, false, false, SourceKind::externalDrive},
      {folder, false, true, SourceKind::iCloudDrive},
      {iCloud, false, false, SourceKind::iCloudDrive},
      {home / "NotesLink", false, false, SourceKind::iCloudDrive},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder.string() + (c.internal ? " internal" : " external") + (c.ubiquitous ? " ubiquitous" : ""));
    internalVolume = c.internal;
    ubiquitous = c.ubiquitous;
    auto model = analyzed(c.folder);
    EXPECT_EQ(model->phase(), AnalyzeModel::Phase::ready());
    EXPECT_EQ(model->sourceKind(), c.expected);
  }
}

// A folder that was never made and a regular file both fail with the same message quoting the
// dropped name. The source kind was set from the volume probe before the scan, so it stays
// externalDrive.
TEST_F(AnalyzeModelTest, AFolderThatCannotBeReadFailsWithItsName) {
  internalVolume = false;
  test::writeTextFile(home / "Notes", "a file, not a folder");
  for (const fs::path& dropped : {folder /* never made */, home / "Notes"}) {
    SCOPED_TRACE(dropped);
    auto model = analyzed(dropped);
    EXPECT_EQ(model->phase(),
              AnalyzeModel::Phase::failed(
                  "Zephalt couldn't read \"" + dropped.filename().string() +
                  "\". Check that it's still there and that you can open it in your file manager, then drag it "
                  "in again."));
    EXPECT_EQ(model->sourceKind(), SourceKind::externalDrive);  // set before the scan, kept
    EXPECT_FALSE(model->scan().has_value());
    EXPECT_EQ(model->summary(), AnalysisSummary{});
    EXPECT_FALSE(model->canStart());
  }
}

// MARK: What the scan keeps

TEST_F(AnalyzeModelTest, PhotosLibraryContentsAreLeftOut) {
  // Ten 10-byte documents, forty files inside a .photoslibrary folder, and two symlinks, one of
  // them inside the library. The library's contents, its symlink included, are neither scanned nor
  // listed as skipped, only counted in libraryFilesLeftOut. Only the top-level symlink is skipped.
  std::int64_t otherBytes = 0;
  for (int i = 0; i < 10; ++i) otherBytes += write(folder, "doc" + std::to_string(i) + ".txt", "0123456789").size;
  for (int i = 0; i < 40; ++i) write(folder, "Old.photoslibrary/originals/" + std::to_string(i) + ".heic", "photo");
  fs::create_symlink("/etc/hostname", folder / "Old.photoslibrary/link");
  fs::create_symlink("/etc/hostname", folder / "link");

  auto model = analyzed(folder);
  ASSERT_TRUE(model->scan().has_value());
  EXPECT_EQ(model->scan()->files.size(), 10u);
  EXPECT_EQ(model->scan()->totalBytes, otherBytes);
  EXPECT_EQ(model->libraryFilesLeftOut(), 40);
  EXPECT_THAT(model->scan()->skipped, ElementsAre(SkippedFile{"link", SkipReason::symlink}));
  EXPECT_EQ(model->scan()->root, fs::canonical(folder));
  EXPECT_TRUE(model->summary().libraryNote.has_value());
}

// MARK: What is stored already

TEST_F(AnalyzeModelTest, FirstArchiveWithNothingStoredHasEveryFileAsCandidate) {
  // Files are written out of order and come back sorted by path. An archive of an unrelated folder
  // leaves this one untouched, so changedFiles stays unset and every file is a candidate.
  write(folder, "b.txt");
  write(folder, "a.txt");
  storeArchive("other", temp / "elsewhere", {write(temp / "elsewhere", "a.txt")});
  auto model = analyzed(folder);
  EXPECT_FALSE(model->changedFiles().has_value());
  EXPECT_EQ(model->coveredElsewhereCount(), 0);
  EXPECT_EQ(model->previous(), nullptr);
  EXPECT_THAT(pathsOf(model->candidateFiles()), ElementsAre("a.txt", "b.txt"));
  EXPECT_EQ(model->summary().previousNote, std::nullopt);
}

// Ten files are written in shuffled order. The three whose names sort before "d" are also saved in
// an archive of the parent folder under Taxes/, with the same size and date, so their absolute
// paths coincide.
TEST_F(AnalyzeModelTest, FirstArchiveCountsFilesStoredInAnotherArchive) {
  std::vector<ScannedFile> stored;
  for (const char* name : {"j.txt", "c.txt", "e.txt", "h.txt", "a.txt", "f.txt", "i.txt", "b.txt", "d.txt", "g.txt"}) {
    const ScannedFile file = write(folder, name);
    if (std::string(name) < "d") stored.push_back({std::string("Taxes/") + name, file.size, file.modified, false});
  }
  // The parent folder's archive holds a, b and c at the same absolute paths, sizes and dates.
  storeArchive("parent", home, stored);

  auto model = analyzed(folder);
  // Those three count as covered. changedFiles lists the other seven in path order, and the note
  // reports 3 covered and 7 to upload.
  EXPECT_EQ(model->coveredElsewhereCount(), 3);
  ASSERT_TRUE(model->changedFiles().has_value());
  EXPECT_THAT(pathsOf(*model->changedFiles()),
              ElementsAre("d.txt", "e.txt", "f.txt", "g.txt", "h.txt", "i.txt", "j.txt"));
  EXPECT_EQ(model->summary().previousNote,
            "3 files here are already stored in another archive. Only the other 7 will upload.");

  // Turning only-changes off makes every scanned file a candidate again, covered ones included.
  model->setOnlyChanges(false);
  EXPECT_EQ(model->candidateFiles().size(), 10u);
}

// The parent's archive stored no files but recorded p.jpg as handed to the photo service. The
// photo is left out of changedFiles, yet coveredElsewhereCount stays 0, so no note appears.
TEST_F(AnalyzeModelTest, PhotosHandedToAmazonElsewhereNeedNoStoringButAreNotCounted) {
  const ScannedFile photo = write(folder, "p.jpg");
  write(folder, "b.txt");
  write(folder, "a.txt");
  storeArchive("parent", home, {}, test::utc(2026, 1, 10),
               {{"Taxes/p.jpg", photo.size, photo.modified, "Home (2026-01-10)/Taxes/p.jpg"}});

  auto model = analyzed(folder);
  EXPECT_EQ(model->coveredElsewhereCount(), 0);
  ASSERT_TRUE(model->changedFiles().has_value());
  EXPECT_THAT(pathsOf(*model->changedFiles()), ElementsAre("a.txt", "b.txt"));
  EXPECT_EQ(model->summary().previousNote, std::nullopt);
}

// When every file is covered, the candidate list is empty: starting is refused, the summary
// reports nothingToUpload and it has no plan lines. Choosing all files restores three candidates
// and allows starting.
TEST_F(AnalyzeModelTest, EveryFileStoredElsewhereLeavesNothingToUploadUnlessAllAreChosen) {
  std::vector<ScannedFile> stored;
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    const ScannedFile file = write(folder, name);
    stored.push_back({std::string("Taxes/") + name, file.size, file.modified, false});
  }
  storeArchive("parent", home, stored);

  auto model = analyzed(folder);
  ASSERT_TRUE(model->changedFiles().has_value());
  EXPECT_TRUE(model->changedFiles()->empty());
  EXPECT_TRUE(model->candidateFiles().empty());
  EXPECT_FALSE(model->canStart());
  AnalysisSummary summary = model->summary();
  EXPECT_TRUE(summary.nothingToUpload);
  EXPECT_TRUE(summary.planLines.empty());
  EXPECT_EQ(summary.previousNote, "3 files here are already stored in another archive. Only the other 0 will upload.");

  model->setOnlyChanges(false);
  EXPECT_EQ(model->candidateFiles().size(), 3u);
  EXPECT_TRUE(model->canStart());
  EXPECT_FALSE(model->summary().nothingToUpload);
}

// Two archives of this folder exist: "earlier" holds same and changed, and "older" holds only same
// and is dated before it. The parent's archive holds new-elsewhere. Then changed.txt gets new
// content and b-new.txt appears. The model takes "earlier" as previous and measures changes
// against it. new-elsewhere is left out of changedFiles while coveredElsewhereCount stays 0.
TEST_F(AnalyzeModelTest, SecondArchiveHoldsNewAndChangedFilesNotStoredElsewhere) {
  const ScannedFile same = write(folder, "same.txt");
  const ScannedFile changed = write(folder, "changed.txt", "old");
  const ScannedFile elsewhere = write(folder, "new-elsewhere.txt");
  const ArchiveRecord earlier = storeArchive("earlier", folder, {same, changed}, test::utc(2026, 1, 5, 12));
  storeArchive("older", folder, {same}, test::utc(2025, 12, 1));
  storeArchive("parent", home, {{"Taxes/new-elsewhere.txt", elsewhere.size, elsewhere.modified, false}});
  write(folder, "changed.txt", "new content");
  write(folder, "b-new.txt");

  auto model = analyzed(folder);
  ASSERT_NE(model->previous(), nullptr);
  EXPECT_EQ(model->previous()->id, "earlier");
  EXPECT_EQ(model->coveredElsewhereCount(), 0);
  ASSERT_TRUE(model->changedFiles().has_value());
  EXPECT_THAT(pathsOf(*model->changedFiles()), ElementsAre("b-new.txt", "changed.txt"));
  EXPECT_EQ(model->summary().previousNote, "You archived this folder on " + Format::day(earlier.createdAt) +
                                               ". Since then, 2 files are new or changed.");

  // With only-changes on, the queued upload links to the earlier archive and carries only the two
  // changed files.
  QueuedUpload upload = model->makeQueuedUpload();
  EXPECT_EQ(upload.previousArchiveID, "earlier");
  EXPECT_THAT(pathsOf(upload.files), ElementsAre("b-new.txt", "changed.txt"));
  model->setOnlyChanges(false);
  upload = model->makeQueuedUpload();
  EXPECT_EQ(upload.previousArchiveID, std::nullopt);  // a full copy is not linked to the earlier one
  // All four: same, changed, new-elsewhere and b-new.
  EXPECT_EQ(upload.files.size(), 4u);
}

// MARK: Photos for Amazon Photos

TEST_F(AnalyzeModelTest, ThePathwayOffSizesNothing) {
  // With the pathway off by default, neither the sizing nor the free-space probe is called.
  write(folder, "a.jpg");
  auto model = analyzed(folder);
  EXPECT_EQ(sizings, 0);
  EXPECT_EQ(model->extraDiskNeeded(), 0);
  EXPECT_EQ(model->freeDisk(), std::nullopt);
  EXPECT_TRUE(freeSpaceAskedFor.empty());
}

// Sizing runs once per analysis over every photo in the scan, matched by extension regardless of
// case, so b.txt is left out. The photo already stored in the parent's archive is included. Free
// space is asked only for the photo helper's folder.
TEST_F(AnalyzeModelTest, ThePathwayOnSizesEveryPhotoOfTheScanOnce) {
  setPathway(true);
  write(folder, "a.jpg");
  write(folder, "b.txt");
  write(folder, "c/d.HEIC");
  const ScannedFile stored = write(folder, "e.png");
  storeArchive("parent", home, {{"Taxes/e.png", stored.size, stored.modified, false}});
  extraDiskBytes = 12'345;
  freeSpace = 99;

  auto model = analyzed(folder);
  EXPECT_EQ(sizings, 1);
  EXPECT_THAT(sized.files, ElementsAre("a.jpg", "c/d.HEIC", "e.png"));  // stored ones too
  EXPECT_EQ(sized.root, fs::canonical(folder));
  EXPECT_EQ(sized.target, amazon.folder());
  EXPECT_THAT(freeSpaceAskedFor, ElementsAre(amazon.folder()));
  EXPECT_EQ(model->extraDiskNeeded(), 12'345);
  EXPECT_EQ(model->freeDisk(), 99);

  // Changing options afterwards reuses the sizing result already held.
  model->setSendEverythingToDeepArchive(true);
  model->setOnlyChanges(false);
  (void)model->summary();
  EXPECT_EQ(sizings, 1);  // the options never size again
}

// A sizing that throws does not fail the analysis. extraDiskNeeded falls back to the sum of the
// photos' sizes, 5 + 3 = 8 bytes here. With only 1 byte free, the photos fall back to the archive.
TEST_F(AnalyzeModelTest, ASizingThatThrowsCountsEveryPhotosFullSize) {
  setPathway(true);
  const std::int64_t photoBytes = write(folder, "a.jpg", "12345").size + write(folder, "b/c.png", "123").size;
  write(folder, "notes.txt", "not a photo at all");
  environment.extraDiskBytes = [](const std::vector<ScannedFile>&, const fs::path&, const fs::path&) -> std::int64_t {
    throw std::runtime_error("cannot examine the volume");
  };
  freeSpace = 1;
  auto model = analyzed(folder);
  EXPECT_EQ(model->phase(), AnalyzeModel::Phase::ready());
  EXPECT_EQ(model->extraDiskNeeded(), photoBytes);
  EXPECT_TRUE(model->photosFallBackToDeepArchive());
}

// The 100 photos need 2,000,000,000 bytes of copies but only 1,500,000,000 are free. All 100
// photos and the movie, 101 files, go to the archive, the disk note explains why, and both routing
// lines disappear.
TEST_F(AnalyzeModelTest, PhotosFallBackToDeepArchiveWhenTheirCopiesDoNotFit) {
  setPathway(true);
  for (int i = 0; i < 100; ++i) write(folder, "IMG_" + std::to_string(1000 + i) + ".JPG");
  write(folder, "movie.mov");
  extraDiskBytes = 2'000'000'000;
  freeSpace = 1'500'000'000;

  auto model = analyzed(folder);
  EXPECT_TRUE(model->photosFallBackToDeepArchive());
  EXPECT_TRUE(model->routed().amazonPhotos.empty());
  EXPECT_EQ(model->routed().archive.size(), 101u);
  AnalysisSummary summary = model->summary();
  EXPECT_EQ(summary.diskNote,
            "Your photos are on a different drive, so copying them for Amazon Photos needs 2 GB free on this computer. "
            "There's only 1.5 GB, so the 100 photos go to Deep Archive this time.");
  EXPECT_EQ(summary.amazonLine, std::nullopt);
  EXPECT_EQ(summary.deepArchiveLine, std::nullopt);

  // Choosing to send everything to the archive clears the fallback and its note, while all 101
  // files stay routed to the archive.
  model->setSendEverythingToDeepArchive(true);
  EXPECT_FALSE(model->photosFallBackToDeepArchive());
  EXPECT_EQ(model->summary().diskNote, std::nullopt);
  EXPECT_EQ(model->routed().archive.size(), 101u);
}

// With 1,000 bytes needed, exactly 1,000 free is enough, 999 is not, and an unknown free space
// counts as not enough.
TEST_F(AnalyzeModelTest, FreeSpaceDecidesTheFallback) {
  setPathway(true);
  write(folder, "a.jpg");
  extraDiskBytes = 1'000;
  const struct {
    std::optional<std::int64_t> free;
    bool fallback;
  } cases[] = {{1'000, false}, {999, true}, {std::nullopt, true}, {1'001, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.free ? std::to_string(*c.free) : "unknown");
    freeSpace = c.free;
    auto model = analyzed(folder);
    EXPECT_EQ(model->photosFallBackToDeepArchive(), c.fallback);
    EXPECT_EQ(model->routed().amazonPhotos.size(), c.fallback ? 0u : 1u);
  }
}

// The pathway is turned on after the analysis, when no sizing has run. extraDiskNeeded is
// therefore 0, nothing falls back, and a.jpg routes to the photo service. Turning the pathway off
// routes it back.
TEST_F(AnalyzeModelTest, ThePathwaySettingIsReadAtEveryRead) {
  write(folder, "a.jpg");
  write(folder, "b.txt");
  auto model = analyzed(folder);  // pathway off: no disk check
  EXPECT_TRUE(model->routed().amazonPhotos.empty());

  setPathway(true);
  EXPECT_EQ(model->extraDiskNeeded(), 0);
  EXPECT_FALSE(model->photosFallBackToDeepArchive());
  EXPECT_THAT(pathsOf(model->routed().amazonPhotos), ElementsAre("a.jpg"));
  EXPECT_EQ(model->summary().amazonLine, "1 photo \u2192 Amazon Photos, free with Prime");
  EXPECT_EQ(model->summary().deepArchiveLine, "1 video and other file \u2192 Deep Archive");

  setPathway(false);
  EXPECT_TRUE(model->routed().amazonPhotos.empty());
  EXPECT_EQ(model->summary().amazonLine, std::nullopt);
}

// Both photos go to the photo service, which leaves the archive plan empty. Starting is still
// allowed because there are photos to copy, and the archive line still shows a count of 0.
TEST_F(AnalyzeModelTest, OnlyPhotosForAmazonCanStartWithAnEmptyPlan) {
  setPathway(true);
  write(folder, "a.jpg");
  write(folder, "b.jpeg");
  auto model = analyzed(folder);
  AnalysisSummary summary = model->summary();
  EXPECT_EQ(summary.deepArchiveLine, "0 videos and other files \u2192 Deep Archive");
  EXPECT_TRUE(summary.planLines.empty());
  EXPECT_TRUE(model->canStart());
  const QueuedUpload upload = model->makeQueuedUpload();
  EXPECT_TRUE(upload.files.empty());
  EXPECT_THAT(pathsOf(upload.photosToCopy), ElementsAre("a.jpg", "b.jpeg"));
}

// MARK: Plan, price and summary

TEST_F(AnalyzeModelTest, FilesOfOneGiBAndMoreAreStoredOnTheirOwn) {
  // The file of exactly 1,073,741,824 bytes reaches the cutoff and goes alone. The 10-byte and
  // 1,073,741,823-byte files together exceed one bundle's byte limit, so they make two bundles.
  write(folder, "small.txt");
  fs::resize_file(folder / "small.txt", 10);
  std::ofstream(folder / "exactly.bin").close();
  fs::resize_file(folder / "exactly.bin", 1'073'741'824);  // sparse: takes no disk space
  std::ofstream(folder / "almost.bin").close();
  fs::resize_file(folder / "almost.bin", 1'073'741'823);

  auto model = analyzed(folder);
  EXPECT_EQ(model->summary().planLines,
            (std::vector<std::string>{"2 files packed into 2 bundles", "1 file over 1 GB stored on their own"}));
  EXPECT_THAT(pathsOf(model->plan().individualFiles), ElementsAre("exactly.bin"));
  // Switching to individual upload replans without rescanning, and the plan's mode follows.
  model->setUploadIndividually(true);
  EXPECT_EQ(model->summary().planLines, (std::vector<std::string>{"3 files uploaded one by one"}));
  EXPECT_EQ(model->plan().mode, PlanMode::individual);
}

TEST_F(AnalyzeModelTest, SummaryTextsComeFromTheScanAndTheEstimate) {
  internalVolume = false;
  // The folder holds 40 small files (1,500 + 500 + 38 × 100 = 5,800 bytes), one
  // 300,000,000,000-byte sparse file and a relative symlink, which is skipped. That makes the 41
  // files of the headline.
  write(folder, "a.txt", std::string(1'500, 'x'));
  write(folder, "b/c.txt", std::string(500, 'y'));
  for (int i = 11; i <= 48; ++i) write(folder, "b/more/f" + std::to_string(i) + ".txt", std::string(100, 'z'));
  std::ofstream(folder / "big.bin").close();
  fs::resize_file(folder / "big.bin", 300'000'000'000);  // sparse
  fs::create_symlink("a.txt", folder / "b/link.txt");
  auto model = analyzed(folder);

  // Worked out by hand from the price table, in GiB of 2^30 bytes. The 40 small files (5,800
  // bytes, 544 bytes of names) make one bundle of 5,800 + 76 × 40 + 2 × 544 + 22 = 9,950 bytes;
  // big.bin is an object of its own. S = 300,000,009,950 bytes = 279.3967… GiB in n = 2 objects.
  // - upload: 1 request for the bundle, ⌈300,000,000,000 ÷ 64 MiB⌉ + 2 = 4,473 for big.bin:
  //   4,474 × $0.05 ÷ 1,000 = $0.2237;
  // - monthly: 0.00099 × (S + 2 × 32,768) ÷ 2^30 + 0.023 × 2 × 8,192 ÷ 2^30 = $0.27660…;
  // - six months: 6 × that = $1.65962…;
  // - full restore, economy retrieval and 3 days of the thawed copy:
  //   279.3967… × (0.0025 + 0.023 × 3 ÷ 30) + 2 × 0.025 ÷ 1,000 = $1.34115…;
  // - one by one: 40 + 4,473 requests = 4,513 × $0.05 ÷ 1,000 = $0.22565.
  const AnalysisSummary summary = model->summary();
  EXPECT_EQ(summary.headline, "41 files, 300 GB");
  EXPECT_EQ(summary.sourceNote, sourceNote(SourceKind::externalDrive));
  EXPECT_EQ(summary.planLines,
            (std::vector<std::string>{"40 files packed into 1 bundle", "1 file over 1 GB stored on their own"}));
  // storedBytes is the raw bytes plus the bundle's overhead worked out above.
  EXPECT_EQ(model->estimate().storedBytes, 300'000'009'950);
  EXPECT_EQ(model->estimate().uploadCost, Decimal("0.2237"));
  // The exact 0.2237 is shown rounded to cents.
  EXPECT_EQ(summary.uploadCost, "$0.22");
  EXPECT_EQ(summary.monthly, "$0.28");
  EXPECT_EQ(summary.sixMonthMinimum, "$1.66");
  EXPECT_EQ(summary.fullRestore, "$1.34");
  EXPECT_EQ(summary.downloadNote, "download free (fits in your free 1 TB a month)");
  // $0.22565 rounds up to $0.23.
  EXPECT_EQ(summary.individualUploadCost, "$0.23");
  EXPECT_EQ(summary.skippedLines, (std::vector<std::string>{"b/link.txt (a shortcut to another file)"}));
  EXPECT_FALSE(summary.nothingToUpload);
  EXPECT_EQ(summary.libraryNote, std::nullopt);
}

// The restoreDays setting sets how many days of the thawed copy are priced, and the same model
// rereads it after the store changes.
TEST_F(AnalyzeModelTest, TheRestoreDaysSettingPricesTheThawedCopy) {
  write(folder, "a.bin");
  fs::resize_file(folder / "a.bin", 50'000'000'000);  // sparse
  auto model = analyzed(folder);
  // 50,000,000,000 bytes = 46.56612873077392578125 GiB; the thawed copy costs that × $0.023 a
  // month for a thirtieth of a month per day, which ends in exact decimals: 115,000,000 ÷ 2^30
  // for 3 days, ten times that for 30. The economy retrieval adds 46.566… × $0.0025 + $0.000025
  // = $0.11644…, so the full restore shows $0.22 and then $1.19.
  EXPECT_EQ(model->estimate().restoreTemporaryCopy, Decimal("0.107102096080780029296875"));
  EXPECT_EQ(model->summary().fullRestore, "$0.22");
  AppSettings settings = store.settings();
  settings.restoreDays = 30;
  store.setSettings(settings);
  EXPECT_EQ(model->estimate().restoreTemporaryCopy, Decimal("1.07102096080780029296875"));
  EXPECT_EQ(model->summary().fullRestore, "$1.19");
}

TEST_F(AnalyzeModelTest, DownloadsBeyondTheMonthsAllowanceArePriced) {
  write(folder, "a.bin");
  fs::resize_file(folder / "a.bin", 3'000'000'000);  // sparse
  auto model = analyzed(folder);

  // The model opened on 14 March 2026. The whole 3,000,000,000 bytes at $0.085 per 2^30 bytes
  // cost $0.2374…; with 2^30 bytes of the month's allowance left, the other 1,926,258,176 bytes
  // cost $0.1524….
  constexpr std::int64_t tebibyte = 1'099'511'627'776;
  // The download log entries dated in the model's opening month use up the allowance of
  // 1,099,511,627,776 bytes. An entry from the month before does not.
  const struct {
    const char* name;
    DownloadLog log;
    std::string note;
  } cases[] = {
      {"nothing downloaded", {}, "download free (fits in your free 1 TB a month)"},
      {"the allowance used up",
       {{{test::utc(2026, 3, 1), tebibyte}}},
       "download about $0.24 (more than your free 1 TB a month)"},
      {"1 GiB of the allowance left",
       {{{test::utc(2026, 3, 2), tebibyte - 1'073'741'824}}},
       "download about $0.15 (more than your free 1 TB a month)"},
      {"last month's downloads",
       {{{test::utc(2026, 2, 28, 23), tebibyte}}},
       "download free (fits in your free 1 TB a month)"},
  };
  // The log is replaced in the store between reads of the same model, so summary() rereads it each
  // time.
  for (const auto& c : cases) {
    store.setDownloadLog(c.log);
    EXPECT_EQ(model->summary().downloadNote, c.note) << c.name;
  }
}

// The queued upload carries the model's fixed ID and opening time, the folder's name and canonical
// root, and the source kind. It also holds the non-photo file, the skipped symlink, the current
// plan and the photo to copy. It starts waiting, with no progress, copies or retry state.
TEST_F(AnalyzeModelTest, QueuedUploadTakesTheAnalysisAndTheOptions) {
  setPathway(true);
  write(folder, "a.jpg");
  write(folder, "b.txt");
  fs::create_symlink("b.txt", folder / "link");
  storeArchive("other", temp / "elsewhere", {write(temp / "elsewhere", "x.txt")});
  auto model = analyzed(folder);

  QueuedUpload upload = model->makeQueuedUpload();
  EXPECT_EQ(upload.archiveID, "20260314-093005-abcdef");
  EXPECT_EQ(upload.name, "Taxes");
  EXPECT_EQ(upload.rootPath, fs::canonical(folder).string());
  EXPECT_EQ(upload.sourceKind, SourceKind::regularFolder);
  EXPECT_EQ(upload.previousArchiveID, std::nullopt);  // no earlier archive, whatever onlyChanges says
  EXPECT_THAT(pathsOf(upload.files), ElementsAre("b.txt"));
  EXPECT_THAT(upload.skipped, ElementsAre(SkippedFile{"link", SkipReason::symlink}));
  EXPECT_EQ(upload.plan, model->plan());
  EXPECT_THAT(pathsOf(upload.photosToCopy), ElementsAre("a.jpg"));
  EXPECT_EQ(upload.createdAt, openedAt);
  EXPECT_EQ(upload.state, QueuedUpload::State::waiting());
  EXPECT_EQ(upload.progress, 0);
  EXPECT_EQ(upload.copiedPhotos, std::nullopt);
  EXPECT_EQ(upload.retryAt, std::nullopt);
  EXPECT_EQ(upload.retryCount, std::nullopt);

  // Sending everything to the archive moves a.jpg into the files and empties photosToCopy.
  // Individual upload changes the plan's mode.
  model->setSendEverythingToDeepArchive(true);
  model->setUploadIndividually(true);
  upload = model->makeQueuedUpload();
  EXPECT_THAT(pathsOf(upload.files), ElementsAre("a.jpg", "b.txt"));
  EXPECT_TRUE(upload.photosToCopy.empty());
  EXPECT_EQ(upload.plan->mode, PlanMode::individual);
}

// Before analyze(), nothing is worked out, but makeQueuedUpload still works: its root is the
// dropped path as given, not made canonical, and nothing is listed as skipped.
TEST_F(AnalyzeModelTest, BeforeTheScanTheRecordNamesTheDroppedFolder) {
  auto model = makeModel(folder);
  EXPECT_EQ(model->summary(), AnalysisSummary{});
  EXPECT_FALSE(model->canStart());
  EXPECT_TRUE(model->candidateFiles().empty());
  const QueuedUpload upload = model->makeQueuedUpload();
  EXPECT_EQ(upload.rootPath, folder.string());
  EXPECT_TRUE(upload.skipped.empty());
}

// MARK: Signals and lifetime

TEST_F(AnalyzeModelTest, FieldsSignalOnlyRealChanges) {
  write(folder, "a.txt");
  auto model = makeModel(folder);
  std::map<std::string, int> emitted;
  const auto count = [&](auto signal, const char* name) {
    QObject::connect(model.get(), signal, [&emitted, name] { ++emitted[name]; });
  };
  count(&AnalyzeModel::phaseChanged, "phase");
  count(&AnalyzeModel::sourceKindChanged, "sourceKind");
  count(&AnalyzeModel::scanChanged, "scan");
  count(&AnalyzeModel::previousChanged, "previous");
  count(&AnalyzeModel::changedFilesChanged, "changedFiles");
  count(&AnalyzeModel::coveredElsewhereCountChanged, "coveredElsewhereCount");
  count(&AnalyzeModel::onlyChangesChanged, "onlyChanges");
  count(&AnalyzeModel::changed, "changed");

  model->setOnlyChanges(true);  // already on
  EXPECT_TRUE(emitted.empty());
  model->analyze();
  ASSERT_TRUE(test::processEventsUntil([&] { return model->phase().kind() == Case::ready; }));
  model->analyze();  // once per model
  QCoreApplication::processEvents();
  // On a plain internal folder with nothing stored, only scan and phase change, each with one
  // changed signal. The other fields keep their starting values, and the second analyze() emits
  // nothing.
  EXPECT_EQ(emitted, (std::map<std::string, int>{{"scan", 1}, {"phase", 1}, {"changed", 2}}));

  // Setting the same value twice emits onlyChanges once and one more changed.
  model->setOnlyChanges(false);
  model->setOnlyChanges(false);
  EXPECT_EQ(emitted["onlyChanges"], 1);
  EXPECT_EQ(emitted["changed"], 3);
}

// Each step here produces a new value: the external source kind, a left-out library file, a
// covered file and a sized photo. With no earlier archive, previous never fires, and each of the
// eight field signals is paired with one changed.
TEST_F(AnalyzeModelTest, FieldsChangeInTheOrderOfTheSteps) {
  setPathway(true);
  internalVolume = false;
  write(folder, "a.jpg");
  const ScannedFile stored = write(folder, "b.txt");
  write(folder, "Lib.photoslibrary/originals/x.heic");
  storeArchive("parent", home, {{"Taxes/b.txt", stored.size, stored.modified, false}});
  extraDiskBytes = 10;
  freeSpace = 20;

  auto model = makeModel(folder);
  std::vector<std::string> order;
  int changed = 0;
  const auto record = [&](auto signal, const char* name) {
    QObject::connect(model.get(), signal, [&order, name] { order.push_back(name); });
  };
  record(&AnalyzeModel::phaseChanged, "phase");
  record(&AnalyzeModel::sourceKindChanged, "sourceKind");
  record(&AnalyzeModel::scanChanged, "scan");
  record(&AnalyzeModel::previousChanged, "previous");
  record(&AnalyzeModel::changedFilesChanged, "changedFiles");
  record(&AnalyzeModel::coveredElsewhereCountChanged, "coveredElsewhereCount");
  record(&AnalyzeModel::extraDiskNeededChanged, "extraDiskNeeded");
  record(&AnalyzeModel::freeDiskChanged, "freeDisk");
  record(&AnalyzeModel::libraryFilesLeftOutChanged, "libraryFilesLeftOut");
  QObject::connect(model.get(), &AnalyzeModel::changed, [&] { ++changed; });

  model->analyze();
  ASSERT_TRUE(test::processEventsUntil([&] { return model->phase().kind() == Case::ready; }));
  EXPECT_THAT(order, ElementsAre("sourceKind", "libraryFilesLeftOut", "scan", "coveredElsewhereCount", "changedFiles",
                                 "extraDiskNeeded", "freeDisk", "phase"));
  EXPECT_EQ(changed, 8);
}

// The sizing blocks on a latch on the worker. Once it has started, the scan is already in, but the
// phase stays scanning, the summary is empty and starting is refused. Releasing the latch lets the
// result come back and the model become ready.
TEST_F(AnalyzeModelTest, NothingIsOfferedWhileThePhotosAreStillSized) {
  setPathway(true);
  write(folder, "a.jpg");
  write(folder, "b.txt");
  std::latch release(1);
  std::atomic<bool> sizingStarted = false;
  environment.extraDiskBytes = [&](const std::vector<ScannedFile>&, const fs::path&, const fs::path&) {
    sizingStarted = true;
    release.wait();
    return std::int64_t{0};
  };
  auto model = makeModel(folder);
  model->analyze();
  ASSERT_TRUE(test::processEventsUntil([&] { return sizingStarted.load(); }));
  QCoreApplication::processEvents();
  EXPECT_TRUE(model->scan().has_value());  // the scan is in, the analysis is not done
  EXPECT_EQ(model->phase(), AnalyzeModel::Phase::scanning());
  EXPECT_EQ(model->summary(), AnalysisSummary{});
  EXPECT_FALSE(model->canStart());
  release.count_down();
  ASSERT_TRUE(test::processEventsUntil([&] { return model->phase().kind() == Case::ready; }));
  EXPECT_TRUE(model->canStart());
  // Both files hold the four bytes "data".
  EXPECT_EQ(model->summary().headline, "2 files, 8 bytes");
}

// The model is destroyed while its sizing blocks on the worker. After the latch is released the
// result must be dropped. The test waits for every worker to finish so that a late delivery into
// the freed model would surface.
TEST_F(AnalyzeModelTest, AModelDestroyedDuringTheAnalysisDropsItsResult) {
  setPathway(true);
  write(folder, "a.jpg");
  std::latch release(1);
  std::atomic<bool> sizingStarted = false;
  environment.extraDiskBytes = [&](const std::vector<ScannedFile>&, const fs::path&, const fs::path&) {
    sizingStarted = true;
    release.wait();
    return std::int64_t{1};
  };
  auto model = makeModel(folder);
  model->analyze();
  ASSERT_TRUE(test::processEventsUntil([&] { return sizingStarted.load(); }));
  model.reset();
  release.count_down();
  // The sizing's result arrives for a model that is gone and is dropped (the sanitizers watch).
  ASSERT_TRUE(test::processEventsUntil([] { return runningWorkerCount() == 0; }));
  QCoreApplication::processEvents();
}

}  // namespace
}  // namespace zephalt

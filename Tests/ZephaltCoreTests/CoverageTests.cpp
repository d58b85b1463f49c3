/*
 * Tests which scanned files count as already archived. ArchiveBuilder assembles catalogs the way
 * the uploader leaves them, and the tests feed them to storedFiles, to CoverageIndex with
 * coverage, isCovered and isSentToAmazon, to fullPath, and to previousArchive and diff. Failed and
 * uploading archives never count, and a match needs the same path, size and millisecond date.
 * storedFiles and coverage also drop deleted or missing objects, skipped files, photo-library
 * contents and iCloud Drive archives. Files sent to Amazon Photos are tracked separately. Results
 * must be the same whether the records are passed by value or as pointers.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Support/ScanFixtures.h"
#include "ZephaltCore/ArchiveDiff.h"
#include "ZephaltCore/Calendar.h"
#include "ZephaltCore/Coverage.h"

namespace zephalt {
namespace {

using namespace std::chrono;

// Fixed reference instant; at(n) is n days after it, which keeps test dates easy to order.
const Date t0 = Calendar::utc().date({2024, 3, 5, 14, 7, 9, 120000});

Date at(int days) { return t0 + std::chrono::days(days); }

/// Builds catalogs the way the uploader leaves them, one file and its object at a time.
struct ArchiveBuilder {
  ArchiveRecord record;

  ArchiveBuilder(std::string id, std::string sourcePath, Date createdAt,
                 ArchiveStatus status = ArchiveStatus::complete) {
    record.id = std::move(id);
    record.name = "Folder";
    record.sourcePath = std::move(sourcePath);
    record.createdAt = createdAt;
    record.status = status;
  }
  ArchiveBuilder& kind(SourceKind kind) {
    record.sourceKind = kind;
    return *this;
  }
  /// A file stored as its own object (`deleted`: the object is gone from the bucket).
  ArchiveBuilder& file(std::string relativePath, std::int64_t size, Date modified, bool deleted = false) {
    // The object key follows the per-file layout archives/<id>/files/<path>, and the object is
    // uploaded at the archive's creation time. A deleted object gets a deletedAt later than every
    // other test date.
    const std::string key = "archives/" + record.id + "/files/" + relativePath;
    record.files.push_back({relativePath, size, modified, StoredLocation::object(key)});
    record.objects.push_back({key, size, record.createdAt, false, deleted ? std::optional(at(400)) : std::nullopt});
    return *this;
  }
  /// A catalog entry whose object is not among the archive's objects.
  ArchiveBuilder& fileWithoutObject(std::string relativePath, std::int64_t size, Date modified) {
    // A bundle location whose elsewhere.zip key matches none of the archive's objects.
    record.files.push_back({relativePath, size, modified, StoredLocation::bundle("elsewhere.zip", 0, size, 0)});
    return *this;
  }
  ArchiveBuilder& skipped(std::string relativePath) {
    record.skipped.push_back({std::move(relativePath), SkipReason::unreadable});
    return *this;
  }
  ArchiveBuilder& photo(std::string relativePath, std::int64_t size, Date modified) {
    // The destination path puts the photo under a folder named for the archive.
    record.amazonPhotos.push_back({relativePath, size, modified, "Folder (2024-03-05)/" + relativePath});
    return *this;
  }
  // Lets a builder chain stand wherever an ArchiveRecord is expected, as in the vectors below.
  operator ArchiveRecord() const { return record; }
};

ScanResult scanOf(std::string root, std::vector<ScannedFile> files) {
  ScanResult scan;
  scan.root = std::move(root);
  scan.files = std::move(files);
  return scan;
}

/// Pointers to each record, as a store's shared snapshots are passed.
std::vector<const ArchiveRecord*> pointersTo(const std::vector<ArchiveRecord>& archives) {
  std::vector<const ArchiveRecord*> pointers;
  // The pointers borrow from archives, which must outlive them.
  for (const auto& archive : archives) pointers.push_back(&archive);
  return pointers;
}

std::vector<std::string> pathsOf(const std::vector<ScannedFile>& files) {
  std::vector<std::string> paths;
  for (const auto& file : files) paths.push_back(file.relativePath);
  return paths;
}

std::vector<std::string> pathsOf(const std::vector<CatalogFile>& files) {
  std::vector<std::string> paths;
  for (const auto& file : files) paths.push_back(file.relativePath);
  return paths;
}

TEST(Coverage, StoredFilesAreThoseWithALiveObjectThatWereReallyArchived) {
  const ArchiveRecord archive = ArchiveBuilder("A", "/home/u/Docs", at(0))
                                    .file("z.txt", 1, at(-1))
                                    .file("deleted.txt", 2, at(-1), true)
                                    .fileWithoutObject("no-object.txt", 3, at(-1))
                                    .file("skipped.txt", 4, at(-1))
                                    .skipped("skipped.txt")
                                    .file("photo.jpg", 5, at(-1))
                                    .photo("photo.jpg", 5, at(-1))
                                    .file("Lib.photoslibrary/db.sqlite", 6, at(-1))
                                    .file("a.txt", 7, at(-1));
  // Excluded: deleted.txt has a deletedAt, no-object.txt has no matching object, skipped.txt is
  // also listed as skipped, photo.jpg was sent to Amazon Photos and the sqlite file lies inside a
  // photo library. The rest keep catalog order.
  EXPECT_THAT(pathsOf(storedFiles(archive)), testing::ElementsAre("z.txt", "a.txt"));  // catalog order

  // An archive that did not complete stores nothing, whatever its files.
  for (ArchiveStatus status : {ArchiveStatus::uploading, ArchiveStatus::failed}) {
    ArchiveRecord notComplete = archive;
    notComplete.status = status;
    EXPECT_TRUE(storedFiles(notComplete).empty());
  }
  ArchiveRecord iCloud = archive;
  iCloud.sourceKind = SourceKind::iCloudDrive;
  // An iCloud Drive archive is not counted as storing files either.
  EXPECT_TRUE(storedFiles(iCloud).empty());
}

TEST(Coverage, ScannedFilesAreCoveredSentToAmazonOrUncovered) {
  const std::vector<ArchiveRecord> archives = {
      // Two versions of v.txt in two archives; the source path is written in a non-standard form.
      ArchiveBuilder("A", "/home/u/./Pictures/", at(0)).file("v.txt", 10, at(-10)).file("both.jpg", 30, at(-5)),
      ArchiveBuilder("B", "/home/u/Pictures", at(1))
          .file("v.txt", 11, at(-9))
          .file("gone.txt", 5, at(-9), true)
          .file("Lib.photoslibrary/x.jpg", 1, at(-9))
          .photo("amazon.jpg", 20, at(-3))
          .photo("both.jpg", 30, at(-5)),
      ArchiveBuilder("C", "/home/u/Pictures", at(2), ArchiveStatus::failed).file("failed.txt", 1, at(-1)),
      ArchiveBuilder("D", "/home/u/Pictures", at(2)).kind(SourceKind::iCloudDrive).file("icloud.txt", 1, at(-1)),
      ArchiveBuilder("E", "/home/u/Pictures", at(2), ArchiveStatus::uploading).photo("uploading.jpg", 1, at(-1)),
  };
  // The failed, iCloud Drive and uploading archives are included to show that they contribute
  // nothing.
  const CoverageIndex index(archives);
  const std::vector<ScannedFile> files = {
      {"v.txt", 10, at(-10)},                   // the older version
      {"v.txt", 11, at(-9)},                    // the newer version
      {"v.txt", 11, at(-9) + milliseconds(1)},  // a millisecond later: not stored
      {"v.txt", 12, at(-9)},                    // other size
      {"both.jpg", 30, at(-5)},                 // stored and sent: counts as covered
      {"amazon.jpg", 20, at(-3)},               // only sent to Amazon Photos
      {"gone.txt", 5, at(-9)},                  // its object was deleted
      {"Lib.photoslibrary/x.jpg", 1, at(-9)},   // in a photo library: in no list
      {"failed.txt", 1, at(-1)},                // only in a failed archive
      {"icloud.txt", 1, at(-1)},                // only in an iCloud Drive archive
      {"uploading.jpg", 1, at(-1)},             // only sent by an unfinished archive
  };
  const FolderCoverage result = coverage(scanOf("/home/u/Pictures", files), index);
  // v.txt matches both archived versions, each from its own archive. both.jpg is reported as
  // covered rather than sent, because storage takes precedence.
  EXPECT_EQ(result.covered, (std::vector<ScannedFile>{files[0], files[1], files[4]}));
  EXPECT_EQ(result.sentToAmazon, (std::vector<ScannedFile>{files[5]}));
  // A date one millisecond later or a different size breaks the match, and gone.txt's object was
  // deleted. The photo-library file appears in none of the three lists.
  EXPECT_EQ(result.uncovered, (std::vector<ScannedFile>{files[2], files[3], files[6], files[8], files[9], files[10]}));

  // Questions by path: the path is standardised, the date cut to the millisecond first.
  EXPECT_TRUE(index.isCovered("/home/u/Pictures/../Pictures//v.txt", 10, at(-10) + microseconds(999)));
  // Path matching is case sensitive.
  EXPECT_FALSE(index.isCovered("/home/u/pictures/v.txt", 10, at(-10)));
  EXPECT_TRUE(index.isSentToAmazon("/home/u/Pictures/amazon.jpg", 20, at(-3)));
  EXPECT_FALSE(index.isSentToAmazon("/home/u/Pictures/v.txt", 10, at(-10)));

  // Records held elsewhere and passed by pointer index the same.
  const std::vector<const ArchiveRecord*> pointers = pointersTo(archives);
  EXPECT_EQ(coverage(scanOf("/home/u/Pictures", files), CoverageIndex(pointers)), result);
}

TEST(Coverage, FullPathsAreStandardised) {
  const struct {
    const char* folder;
    const char* relative;
    const char* expected;
  } cases[] = {
      {"/a/b", "c/d.txt", "/a/b/c/d.txt"},
      {"/a/b/", "c", "/a/b/c"},
      {"/a/./b", "./c//d/", "/a/b/c/d"},
      {"/a/b", "../c", "/a/c"},
      {"/", "x", "/x"},
      {"/a", "../../../x", "/x"},
      {"/Fotos/Café", "é.jpg", "/Fotos/Café/é.jpg"},
  };
  // Dot segments and doubled or trailing slashes drop out, and .. climbs one level but never above
  // the root. Non-ASCII names pass through unchanged.
  for (const auto& c : cases) EXPECT_EQ(fullPath(c.folder, c.relative), c.expected) << c.folder << " + " << c.relative;
}

TEST(ArchiveDiff, PreviousArchiveIsTheLatestCompleteOneOfExactlyThatPath) {
  const std::vector<ArchiveRecord> archives = {
      ArchiveBuilder("old", "/data/Docs", at(0)),
      ArchiveBuilder("first-of-equals", "/data/Docs", at(5)),
      ArchiveBuilder("second-of-equals", "/data/Docs", at(5)),
      ArchiveBuilder("failed", "/data/Docs", at(9), ArchiveStatus::failed),
      ArchiveBuilder("uploading", "/data/Docs", at(9), ArchiveStatus::uploading),
      ArchiveBuilder("other", "/data/Other", at(9)),
  };
  // Ties on creation date go to the first archive in the span. Failed and uploading archives are
  // passed over even though they are newer.
  ASSERT_NE(previousArchive("/data/Docs", archives), nullptr);
  EXPECT_EQ(previousArchive("/data/Docs", archives)->id, "first-of-equals");
  // The folder path is compared as given, without standardising, so a trailing slash or a
  // different case finds nothing.
  EXPECT_EQ(previousArchive("/data/Docs/", archives), nullptr);
  EXPECT_EQ(previousArchive("/data/docs", archives), nullptr);
  EXPECT_EQ(previousArchive("/nowhere", std::span<const ArchiveRecord>{}), nullptr);
  const std::vector<ArchiveRecord> iCloud = {ArchiveBuilder("i", "/data/Docs", at(0)).kind(SourceKind::iCloudDrive)};
  // Unlike in coverage, an iCloud Drive archive can be the previous one.
  EXPECT_EQ(previousArchive("/data/Docs", iCloud), &iCloud[0]);
  // The pointer overload returns the address of the same record.
  EXPECT_EQ(previousArchive("/data/Docs", pointersTo(archives)), &archives[1]);
  EXPECT_EQ(previousArchive("/data/Other/", pointersTo(archives)), nullptr);
}

TEST(ArchiveDiff, NewerArchivesOverrideOlderOnesPathByPath) {
  // Given out of order on purpose: the diff sorts by creation date.
  const std::vector<ArchiveRecord> archives = {
      ArchiveBuilder("newest", "/data/Docs", at(20)).file("relisted.txt", 3, at(1)),
      ArchiveBuilder("oldest", "/data/Docs", at(0))
          .file("same.txt", 1, at(-5))
          .file("resized.txt", 2, at(-5))
          .file("redated.txt", 2, at(-5))
          .file("deleted-later.txt", 4, at(-5))
          .file("relisted.txt", 3, at(1))
          .fileWithoutObject("no-object.txt", 6, at(-5))
          .file("updated.txt", 7, at(-5)),
      ArchiveBuilder("middle", "/data/Docs", at(10))
          .file("updated.txt", 8, at(5))
          .file("deleted-later.txt", 4, at(-5), true)
          .file("relisted.txt", 3, at(1), true),
      ArchiveBuilder("failed", "/data/Docs", at(30), ArchiveStatus::failed).file("in-failed.txt", 1, at(0)),
      ArchiveBuilder("other-path", "/data/Docs2", at(30)).file("elsewhere.txt", 1, at(0)),
      ArchiveBuilder("icloud", "/data/Docs", at(30)).kind(SourceKind::iCloudDrive).file("icloud.txt", 1, at(0)),
  };
  const std::vector<ScannedFile> files = {
      {"brand-new.txt", 1, at(0)},
      {"deleted-later.txt", 4, at(-5)},
      {"elsewhere.txt", 1, at(0)},
      {"icloud.txt", 1, at(0)},
      {"in-failed.txt", 1, at(0)},
      {"no-object.txt", 6, at(-5)},
      {"redated.txt", 2, at(-5) + milliseconds(1)},
      {"relisted.txt", 3, at(1)},
      {"resized.txt", 3, at(-5)},
      {"same.txt", 1, at(-5)},
      {"updated.txt", 7, at(-5)},
  };
  // Only complete archives with exactly this path count, and iCloud Drive archives do count here.
  const ArchiveDiff result = diff(scanOf("/data/Docs", files), archives, false);
  // brand-new.txt was never archived, and the latest copy of deleted-later.txt has a deleted
  // object. elsewhere.txt and in-failed.txt exist only in another folder's archive or a failed
  // one. relisted.txt, icloud.txt and no-object.txt count as archived.
  EXPECT_THAT(pathsOf(result.newFiles),
              testing::ElementsAre("brand-new.txt", "deleted-later.txt", "elsewhere.txt", "in-failed.txt"));
  // updated.txt is compared with the middle archive's version, not the oldest one's.
  EXPECT_THAT(pathsOf(result.changedFiles), testing::ElementsAre("redated.txt", "resized.txt", "updated.txt"));

  // With no archives every scanned file is new and none is changed, even with the Amazon Photos
  // pathway on.
  EXPECT_EQ(diff(scanOf("/data/Docs", files), std::span<const ArchiveRecord>{}, true), (ArchiveDiff{files, {}}));
  EXPECT_EQ(diff(scanOf("/data/Docs", files), pointersTo(archives), false), result);
}

TEST(ArchiveDiff, PhotosSentToAmazonCountOnlyWithThePathwayOn) {
  const std::vector<ArchiveRecord> archives = {
      ArchiveBuilder("A", "/data/Pics", at(0)).photo("sent.jpg", 10, at(-1)).photo("resized.jpg", 10, at(-1)),
  };
  const std::vector<ScannedFile> files = {{"resized.jpg", 11, at(-1)}, {"sent.jpg", 10, at(-1)}};
  // With the pathway off, photos sent to Amazon Photos are ignored, so both files are new. With it
  // on, sent.jpg matches and resized.jpg differs in size, so it is reported as changed.
  EXPECT_EQ(diff(scanOf("/data/Pics", files), archives, false), (ArchiveDiff{files, {}}));
  EXPECT_EQ(diff(scanOf("/data/Pics", files), archives, true), (ArchiveDiff{{}, {files[0]}}));
}

}  // namespace
}  // namespace zephalt

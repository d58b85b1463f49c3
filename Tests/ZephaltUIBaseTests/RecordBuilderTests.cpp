/*
 * Checks how makeRecord turns an upload job and its archive plan into a catalog record. jobFor
 * builds one fixed job around a plan, and planned builds a scanned file of a given size. The tests
 * compare the record's fields, file locations and stored objects with what the plan, objects() and
 * the zip writer give for that job. WrittenPlan writes real files to a temporary folder and writes
 * each planned bundle with writeBundle. This checks that every bundle offset the record stores
 * points at the entry's data inside the zip.
 */
#include <gtest/gtest.h>

#include <string>

#include "Support/ScanFixtures.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestDates.h"
#include "ZephaltCore/BundlePlanner.h"
#include "ZephaltCore/ZipWriter.h"
#include "ZephaltUI/Services/RecordBuilder.h"

namespace zephalt {
namespace {

using test::utc;

constexpr const char* archiveID = "2024-03-05-abc";

// Every field but the root and the plan is fixed, so a test can compare the record with these
// values or with the returned job's own fields.
UploadJob jobFor(const std::filesystem::path& root, ArchivePlan plan) {
  UploadJob job;
  job.scan.root = root;
  job.plan = std::move(plan);
  job.archiveID = archiveID;
  job.name = "Photos";
  job.sourceKind = SourceKind::externalDrive;
  job.previousArchiveID = "2023-01-01-xyz";
  job.amazonPhotos = {{"a.jpg", 3, utc(2022, 1, 1), "Photos 2024/a.jpg"}};
  job.skipped = {{"link", SkipReason::symlink}};
  job.createdAt = utc(2020, 1, 1);
  return job;
}

// A scanned file with the given path and size and one fixed modification date, the date the record
// tests expect to see again on catalog files.
ScannedFile planned(std::string path, std::int64_t size) { return {std::move(path), size, utc(2023, 7, 9), false}; }

// The offsets are consistent with a 30-byte zip local header plus the name's bytes before each
// entry's data: 30 + 5 ("a.txt") = 35, then 35 + 100 = 135, and 135 + 30 + 7 ("bb/c.md") = 172.
TEST(MakeRecord, WorkedExampleOffsets) {
  ArchivePlan plan{{{1, {planned("a.txt", 100), planned("bb/c.md", 50)}, 150}}, {}, PlanMode::smartBundling};
  const auto record = makeRecord(jobFor("/home/ana/Photos", plan), utc(2024, 1, 1), utc(2024, 1, 2));
  ASSERT_EQ(record.files.size(), 2u);
  EXPECT_EQ(record.files[0].location, StoredLocation::bundle(bundleObjectKey(archiveID, 1), 35, 100, 0));
  EXPECT_EQ(record.files[1].location, StoredLocation::bundle(bundleObjectKey(archiveID, 1), 172, 50, 0));
}

// The bundled file comes first and the individual file second, so record.files lists bundle
// entries before the plan's individual files.
TEST(MakeRecord, CopiesTheJobAndMarksEveryObjectLive) {
  ArchivePlan plan{{{1, {planned("a.txt", 10)}, 10}}, {planned("big.mov", 5000)}, PlanMode::smartBundling};
  const auto job = jobFor("/home/ana/Photos/", plan);
  const auto created = utc(2024, 1, 1, 8);
  const auto uploaded = utc(2024, 1, 2, 9);
  const auto record = makeRecord(job, created, uploaded);

  EXPECT_EQ(record.schemaVersion, 1);
  EXPECT_EQ(record.id, archiveID);
  EXPECT_EQ(record.name, "Photos");
  EXPECT_EQ(record.sourcePath, "/home/ana/Photos");
  EXPECT_EQ(record.sourceKind, SourceKind::externalDrive);
  EXPECT_EQ(record.mode, PlanMode::smartBundling);
  EXPECT_EQ(record.createdAt, created);
  EXPECT_EQ(record.status, ArchiveStatus::complete);
  EXPECT_EQ(record.previousArchiveID, job.previousArchiveID);
  EXPECT_EQ(record.skipped, job.skipped);
  EXPECT_EQ(record.amazonPhotos, job.amazonPhotos);
  ASSERT_EQ(record.files.size(), 2u);
  EXPECT_EQ(record.files[1], (CatalogFile{"big.mov", 5000, utc(2023, 7, 9),
                                          StoredLocation::object(fileObjectKey(archiveID, "big.mov"))}));
  // Each stored object takes its key and byte count from the planned object specs, in the same
  // order, and takes the upload date passed to makeRecord, not the creation date.
  const auto specs = objects(plan, archiveID);
  ASSERT_EQ(record.objects.size(), specs.size());
  for (std::size_t i = 0; i < specs.size(); ++i)
    EXPECT_EQ(record.objects[i], (StoredObject{specs[i].key, specs[i].bytes, uploaded, false, std::nullopt}));
}

TEST(MakeRecord, SourcePathKeepsTheRootButNoTrailingSlash) {
  // Trailing slashes are dropped, even when repeated, but the root "/" keeps its single slash.
  for (const auto& [root, expected] : {std::pair{"/a/b", "/a/b"}, {"/a/b//", "/a/b"}, {"/", "/"}})
    EXPECT_EQ(makeRecord(jobFor(root, {}), {}, {}).sourcePath, expected) << root;
}

/// Files written to disk and planned as an upload would plan them; every bundle then written by
/// the zip writer, whose entry positions and sizes the record must match byte for byte.
struct WrittenPlan {
  // Owns the files on disk for the whole test; planning, makeRecord and writeBundle all read from
  // its path.
  test::TemporaryFolder folder;
  std::vector<ScannedFile> files;

  void add(const std::string& path, std::size_t size) {
    // Each file holds `size` copies of 'x' and carries one fixed timestamp to the second.
    files.push_back(test::writeScannedFile(folder.path(), path, std::string(size, 'x'), utc(2023, 7, 9, 13, 45, 31)));
  }

  void expectRecordMatchesWrittenBundles(PlanMode mode, std::int64_t maxBundleBytes) {
    // The record and the written bundles come from this same plan, so both see the same bundles in
    // the same order.
    const auto plan = planArchive(files, mode, 1000, maxBundleBytes, 3);
    const auto record = makeRecord(jobFor(folder.path(), plan), utc(2024, 1, 1), utc(2024, 1, 2));
    const auto specs = objects(plan, archiveID);
    // Walks record.files in step with the written zip entries of each bundle and then the
    // individual files; the order must match exactly.
    std::size_t fileIndex = 0;
    for (std::size_t b = 0; b < plan.bundles.size(); ++b) {
      DataSink sink;
      const auto written = writeBundle(plan.bundles[b], folder.path(), sink);
      ASSERT_TRUE(written.skipped.empty());
      // The bytes actually written must equal the planned object size, and the record must store
      // the writer's total.
      EXPECT_EQ(static_cast<std::int64_t>(sink.data.size()), specs[b].bytes);
      EXPECT_EQ(record.objects[b].bytes, written.totalBytes);
      for (const auto& entry : written.entries) {
        const auto& file = record.files.at(fileIndex++);
        ASSERT_EQ(file.relativePath, entry.relativePath);
        EXPECT_EQ(file.location, StoredLocation::bundle(specs[b].key, entry.dataOffset, entry.length, 0))
            << entry.relativePath;
      }
    }
    for (const auto& file : plan.individualFiles) {
      const auto& catalogFile = record.files.at(fileIndex++);
      EXPECT_EQ(catalogFile.relativePath, file.relativePath);
      EXPECT_EQ(catalogFile.location, StoredLocation::object(fileObjectKey(archiveID, file.relativePath)));
    }
    // No catalog file is left over beyond the bundle entries and the individual files.
    EXPECT_EQ(fileIndex, record.files.size());
  }
};

// Covers empty files between others and multi-byte UTF-8 names, whose header length counts bytes,
// not letters. The 120-byte bundle limit is also in play.
TEST(MakeRecord, BundleOffsetsMatchWhatTheZipWriterLaysOut) {
  WrittenPlan written;
  written.add("a.txt", 100);
  written.add("empty", 0);
  written.add("after-empty.txt", 7);
  written.add("Fotos/Größe café.txt", 33);  // two-byte letters count twice
  written.add("写真/東京.jpg", 12);         // three-byte letters count three times
  written.add("z/😀.bin", 0);
  written.add("z/large.bin", 2000);  // above the cut-off: an individual file
  written.expectRecordMatchesWrittenBundles(PlanMode::smartBundling, 120);
}

TEST(MakeRecord, BundlesOnlyPlan) {
  WrittenPlan written;
  for (int i = 0; i < 7; ++i) written.add("f" + std::to_string(i) + ".txt", static_cast<std::size_t>(i * 11));
  // All files are at most 66 bytes and the bundle limit is 1 MiB, so every object stored is a
  // bundle.
  written.expectRecordMatchesWrittenBundles(PlanMode::smartBundling, 1 << 20);
  const auto record =
      makeRecord(jobFor("/r", planArchive(written.files, PlanMode::smartBundling, 1000, 1 << 20, 3)), {}, {});
  for (const auto& object : record.objects) EXPECT_NE(object.key.find("/bundles/"), std::string::npos);
}

TEST(MakeRecord, IndividualPlanHasNoBundleFiles) {
  WrittenPlan written;
  written.add("a.txt", 5);
  written.add("b/é.txt", 0);
  written.expectRecordMatchesWrittenBundles(PlanMode::individual, 1 << 20);
  const auto record =
      makeRecord(jobFor("/r", planArchive(written.files, PlanMode::individual, 1000, 1 << 20, 3)), {}, {});
  ASSERT_EQ(record.files.size(), 2u);
  // In individual mode each file's location holds the Object alternative of the variant, never a
  // bundle position.
  for (const auto& file : record.files)
    EXPECT_TRUE(std::holds_alternative<StoredLocation::Object>(file.location.value)) << file.relativePath;
  EXPECT_EQ(record.mode, PlanMode::individual);
}

TEST(MakeRecord, EmptyPlan) {
  // With no files and no objects, the record is still marked complete.
  const auto record = makeRecord(jobFor("/r", {}), utc(2024, 1, 1), utc(2024, 1, 2));
  EXPECT_TRUE(record.files.empty());
  EXPECT_TRUE(record.objects.empty());
  EXPECT_EQ(record.status, ArchiveStatus::complete);
}

}  // namespace
}  // namespace zephalt

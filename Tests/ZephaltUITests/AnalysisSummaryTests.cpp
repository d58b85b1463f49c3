/*
 * Checks the exact user-facing sentences that the summary's free functions build from counts, byte
 * sizes, dates, source kinds, plans, costs and skip reasons. Each test passes chosen inputs to one
 * formatter and compares the whole string, so any change to wording, plurals or number grouping
 * fails here. The plan-line test first runs planArchive, so its expectations rest on the bundling
 * limits as well as on the wording.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/TestDates.h"
#include "ZephaltCore/BundlePlanner.h"
#include "ZephaltUI/Analyze/AnalysisSummary.h"
#include "ZephaltUI/Format/Format.h"

namespace zephalt {
namespace {

// A count of exactly one takes the singular noun. Zero and every other count take the plural, with
// thousands grouped by commas.
TEST(AnalysisSummaryTexts, CountsTakeAPlainSExceptForOne) {
  // 3,200,000,000 bytes reads as 3.2 GB and 12,000 as 12 KB, so sizes use decimal units of 1,000.
  // A size of zero reads as the word Zero with KB.
  EXPECT_EQ(summaryHeadline(1204, 3'200'000'000), "1,204 files, 3.2 GB");
  EXPECT_EQ(summaryHeadline(1, 12'000), "1 file, 12 KB");
  EXPECT_EQ(summaryHeadline(0, 0), "0 files, Zero KB");
  EXPECT_EQ(amazonLine(1), "1 photo \u2192 Amazon Photos, free with Prime");
  EXPECT_EQ(amazonLine(2500), "2,500 photos \u2192 Amazon Photos, free with Prime");
  // The count sets the form of both nouns in the phrase: 0 gives videos and other files, and 1
  // gives video and other file.
  EXPECT_EQ(deepArchiveLine(0), "0 videos and other files \u2192 Deep Archive");
  EXPECT_EQ(deepArchiveLine(1), "1 video and other file \u2192 Deep Archive");
}

// previousNote takes an optional date of an earlier archive, a count of files to upload and a
// count stored elsewhere. With a date it speaks of the earlier archive and ignores the last count.
// Without a date it speaks of files stored elsewhere.
TEST(AnalysisSummaryTexts, PreviousNote) {
  const Date previous = test::utc(2026, 2, 3, 12);
  EXPECT_EQ(previousNote(previous, 1, 0),
            "You archived this folder on " + Format::day(previous) + ". Since then, 1 file is new or changed.");
  // With a date, the note reports even a zero count, and the 5 passed last never appears.
  EXPECT_EQ(previousNote(previous, 0, 5),
            "You archived this folder on " + Format::day(previous) + ". Since then, 0 files are new or changed.");
  // Only the first number is grouped.
  EXPECT_EQ(previousNote(std::nullopt, 1500, 1),
            "1 file here is already stored in another archive. Only the other 1500 will upload.");
  // The stored-elsewhere count leads the sentence and decides its plural. The upload count follows
  // as a bare number, even when it is zero.
  EXPECT_EQ(previousNote(std::nullopt, 0, 3),
            "3 files here are already stored in another archive. Only the other 0 will upload.");
  EXPECT_EQ(previousNote(std::nullopt, 7, 1234),
            "1,234 files here are already stored in another archive. Only the other 7 will upload.");
  // With no date and nothing stored elsewhere there is nothing to say, so the note is absent.
  EXPECT_EQ(previousNote(std::nullopt, 7, 0), std::nullopt);
}

// Only externalDrive and iCloudDrive sources get a note. libraryNote is absent for zero and
// present for a nonzero count, and its text does not quote the count.
TEST(AnalysisSummaryTexts, SourceAndLibraryNotes) {
  EXPECT_EQ(sourceNote(SourceKind::regularFolder), std::nullopt);
  EXPECT_EQ(sourceNote(SourceKind::photosLibrary), std::nullopt);
  EXPECT_EQ(sourceNote(SourceKind::externalDrive),
            "This folder is on an external drive. Keep it plugged in while it uploads. If it gets unplugged, the "
            "upload pauses and picks up again when you plug it back in.");
  EXPECT_EQ(sourceNote(SourceKind::iCloudDrive),
            "This folder is in iCloud Drive. You can store it, but Zephalt won't offer to remove it from this "
            "computer, because that would delete it from all your devices.");
  EXPECT_EQ(libraryNote(0), std::nullopt);
  EXPECT_EQ(libraryNote(1),
            "The Photos library in this folder was left out. Zephalt can't store a Photos library directly. To store "
            "those photos, export them first: in Photos, choose File > Export > Export Unmodified Originals, then "
            "drag that folder here.");
}

// diskNote takes the bytes needed, the bytes free and a photo count. Both byte figures use the
// headline's size format, so 2,000,000,000 shows as 2 GB and 0 shows as Zero KB.
TEST(AnalysisSummaryTexts, DiskNote) {
  EXPECT_EQ(diskNote(2'000'000'000, 1'500'000'000, 100),
            "Your photos are on a different drive, so copying them for Amazon Photos needs 2 GB free on this computer. "
            "There's only 1.5 GB, so the 100 photos go to Deep Archive this time.");
  EXPECT_EQ(diskNote(5'000, 0, 1),
            "Your photos are on a different drive, so copying them for Amazon Photos needs 5 KB free on this computer. "
            "There's only Zero KB, so the 1 photo go to Deep Archive this time.");
}

// Builds count files of one size, named with the prefix plus a six-digit number counting up from
// 100000, so they sort in the order they were made, even for 65,536 files.
std::vector<ScannedFile> files(int count, std::int64_t size, const std::string& prefix = "f") {
  std::vector<ScannedFile> list;
  for (int i = 0; i < count; ++i) list.push_back({prefix + std::to_string(100000 + i), size, {}, false});
  return list;
}

TEST(AnalysisSummaryTexts, PlanLines) {
  // Uses the same three limits, in the same order, as the model's smallFileCutoff, maxBundleBytes
  // and maxFilesPerBundle: 1,073,741,824 bytes, 1,073,741,824 bytes and 65,535 files.
  const auto plan = [](std::vector<ScannedFile> list, PlanMode mode) {
    return planArchive(std::move(list), mode, 1'073'741'824, 1'073'741'824, 65'535);
  };
  auto mixed = files(3, 10);
  mixed.push_back({"big", 1'073'741'824, {}, false});  // exactly 1 GiB goes alone
  mixed.push_back({"almost", 1'073'741'823, {}, false});
  // The three 10-byte files plus the 1,073,741,823-byte file come to 1,073,741,853 bytes, more
  // than one bundle's 1,073,741,824, so these four small files need two bundles. The file of
  // exactly 1,073,741,824 bytes goes alone.
  EXPECT_EQ(planLines(plan(mixed, PlanMode::smartBundling)),
            (std::vector<std::string>{"4 files packed into 2 bundles", "1 file over 1 GB stored on their own"}));
  // In individual mode every file counts once, large or small, and nothing is bundled.
  EXPECT_EQ(planLines(plan(mixed, PlanMode::individual)), (std::vector<std::string>{"5 files uploaded one by one"}));
  EXPECT_EQ(planLines(plan(files(1, 10), PlanMode::smartBundling)),
            (std::vector<std::string>{"1 file packed into 1 bundle"}));
  EXPECT_EQ(planLines(plan({{"big", 2'000'000'000, {}, false}}, PlanMode::smartBundling)),
            (std::vector<std::string>{"1 file over 1 GB stored on their own"}));
  // An empty plan gives no lines in either mode.
  EXPECT_TRUE(planLines(plan({}, PlanMode::smartBundling)).empty());
  EXPECT_TRUE(planLines(plan({}, PlanMode::individual)).empty());
  // A bundle holds at most 65,535 files.
  EXPECT_EQ(planLines(plan(files(65'536, 1'000), PlanMode::smartBundling)),
            (std::vector<std::string>{"65,536 files packed into 2 bundles"}));
}

// A zero cost reads as free. A positive cost is rounded to cents, so 0.085 shows as $0.09, and
// anything under a cent reads as less than $0.01 after the same "about". skippedLine puts the
// reason in parentheses after the relative path.
TEST(AnalysisSummaryTexts, DownloadNoteAndSkippedLines) {
  EXPECT_EQ(downloadNote(Decimal(0)), "download free (fits in your free 1 TB a month)");
  EXPECT_EQ(downloadNote(Decimal("0.085")), "download about $0.09 (more than your free 1 TB a month)");
  EXPECT_EQ(downloadNote(Decimal("0.001")), "download about less than $0.01 (more than your free 1 TB a month)");
  EXPECT_EQ(skippedLine({"a/b.txt", SkipReason::symlink}), "a/b.txt (a shortcut to another file)");
  EXPECT_EQ(skippedLine({"secret", SkipReason::unreadable}), "secret (Zephalt isn't allowed to read it)");
  EXPECT_EQ(skippedLine({"gone.tmp", SkipReason::vanished}), "gone.tmp (it disappeared while scanning)");
}

}  // namespace
}  // namespace zephalt

#include <gtest/gtest.h>

#include "ScanBuilder.h"
#include "Support/TestDates.h"
#include "TreemapFixtures.h"
#include "ZephaltUI/FindSpace/TreemapCardContent.h"

namespace zephalt {

void PrintTo(const LegendEntry& entry, std::ostream* out) {
  *out << legendName(entry.kind) << " " << entry.bytes;
}

namespace {

using test::ScanBuilder;
using test::utc;

// Folder indices of the sample scan.
constexpr std::int64_t home = 0, pictures = 1, trip = 2, wedding = 3, library = 4, videos = 6, drive = 14;

TreemapTile tileFor(TreemapTile::Content content) {
  TreemapTile tile{.id = "t", .label = "t", .bytes = 1, .content = std::move(content)};
  return tile;
}

TEST(TreemapCardContent, ZoomAndShownFolder) {
  const auto scan = test::sampleHomeScan();
  const std::int64_t past = std::int64_t(scan.folders.size());
  struct Case {
    std::optional<std::int64_t> zoom, effective, shown;
  };
  const Case twoRoots[] = {
      {std::nullopt, std::nullopt, std::nullopt},  // both roots side by side
      {trip, trip, trip},
      {past, std::nullopt, std::nullopt},  // a zoom left from a larger scan reads as none
      {-1, std::nullopt, std::nullopt},
  };
  for (const auto& c : twoRoots) {
    EXPECT_EQ(effectiveZoom(scan, c.zoom), c.effective);
    EXPECT_EQ(shownFolder(scan, c.zoom), c.shown);
  }
  ScanBuilder b;
  const auto only = b.root("/home/u");
  b.otherFiles(b.folder(only, "a"), 10, FileKind::code, utc(2024, 1, 1));
  const auto one = b.build();
  EXPECT_EQ(shownFolder(one, std::nullopt), only) << "a single root is shown directly";
  EXPECT_EQ(shownFolder(one, 99), only);
  EXPECT_EQ(shownFolder(one, 1), 1);
}

TEST(TreemapCardContent, BreadcrumbRunsFromTheRootDown) {
  const auto scan = test::sampleHomeScan();
  EXPECT_EQ(breadcrumbPath(scan, std::nullopt), std::vector<std::int64_t>{});
  EXPECT_EQ(breadcrumbPath(scan, trip), (std::vector<std::int64_t>{home, pictures, trip}));
  EXPECT_EQ(breadcrumbPath(scan, drive), std::vector<std::int64_t>{drive});
  EXPECT_EQ(breadcrumbPath(scan, 999), std::vector<std::int64_t>{});
}

TEST(TreemapCardContent, OnlyFoldersWithSomethingListedAreZoomedInto) {
  const auto scan = test::sampleHomeScan();
  struct Case {
    const char* name;
    TreemapTile::Content content;
    std::optional<std::int64_t> target;
  };
  const Case cases[] = {
      {"a folder with children", TreemapTile::Folder{pictures}, pictures},
      {"a folder with listed files only", TreemapTile::Folder{videos}, videos},
      {"a folder with only unlisted files", TreemapTile::Folder{wedding}, std::nullopt},
      {"a package", TreemapTile::Folder{library}, std::nullopt},
      {"a file", TreemapTile::File{"old-laptop-backup.img"}, std::nullopt},
      {"the rest", TreemapTile::SmallerItems{}, std::nullopt},
      {"a folder the scan lacks", TreemapTile::Folder{999}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(zoomTarget(scan, tileFor(c.content)), c.target) << c.name;
}

TEST(TreemapCardContent, LegendTotalsLargestFirstWithTiesInDeclarationOrder) {
  const auto scan = test::sampleHomeScan();
  using K = FileKind;
  constexpr std::int64_t GB = 1'000'000'000, MB = 1'000'000;
  EXPECT_EQ(legendEntries(scan, std::nullopt), (std::vector<LegendEntry>{{K::photos, 91 * GB},
                                                                         {K::videos, 57 * GB},
                                                                         {K::archives, 21 * GB},
                                                                         {K::music, 9 * GB},
                                                                         {K::documents, 7'300 * MB},
                                                                         {K::code, 6 * GB},
                                                                         {K::other, 2'900 * MB}}));
  EXPECT_EQ(legendEntries(scan, pictures), (std::vector<LegendEntry>{{K::photos, 51 * GB}, {K::videos, 9 * GB}}));

  ScanBuilder b;
  const auto root = b.root("/r");
  b.otherFiles(root, 5, K::other, utc(2024, 1, 1));
  b.otherFiles(root, 5, K::code, utc(2024, 1, 1));
  b.otherFiles(root, 5, K::music, utc(2024, 1, 1));
  b.otherFiles(root, 0, K::photos, utc(2024, 1, 1));
  EXPECT_EQ(legendEntries(b.build(), std::nullopt),
            (std::vector<LegendEntry>{{K::music, 5}, {K::code, 5}, {K::other, 5}}));
}

TEST(TreemapCardContent, LegendTexts) {
  EXPECT_EQ(legendName(FileKind::archives), "Archives and disk images");
  EXPECT_EQ(legendName(FileKind::other), "Other");
  EXPECT_EQ(frostKeyText(12), "Frosted: not opened in 12 months");
  EXPECT_EQ(toggledHighlight(std::nullopt, FileKind::music), FileKind::music);
  EXPECT_EQ(toggledHighlight(FileKind::music, FileKind::music), std::nullopt);
  EXPECT_EQ(toggledHighlight(FileKind::photos, FileKind::music), FileKind::music);
}

TEST(TreemapCardContent, NotesForRootsWithoutLastOpenedDates) {
  auto scan = test::sampleHomeScan();
  EXPECT_EQ(
      lastOpenedNotes(scan),
      std::vector<std::string>{"Last-opened dates aren't available for Backup, so Zephalt uses last-changed dates."});
  scan.lastOpenedAvailable.erase("/media/ana/Backup");
  scan.lastOpenedAvailable["/home/ana"] = false;
  EXPECT_EQ(
      lastOpenedNotes(scan),
      std::vector<std::string>{"Last-opened dates aren't available for ana, so Zephalt uses last-changed dates."});
  EXPECT_EQ(lastPathComponent("/media/ana/Backup/"), "Backup");
  EXPECT_EQ(lastPathComponent("/"), "/");
  EXPECT_EQ(lastPathComponent("name"), "name");
}

TEST(TreemapCardContent, CurrentFolderPanel) {
  const auto scan = test::sampleHomeScan();
  SuggestionList list;
  list.items = {{.folder = trip, .path = "/home/ana/Pictures/2019 Iceland trip"},
                {.folder = pictures, .path = "/home/ana/Pictures"},
                {.folder = home, .path = "/home/ana"}};
  ASSERT_NE(matchingSuggestion(list, trip), nullptr);
  EXPECT_EQ(matchingSuggestion(list, trip)->folder, trip);
  EXPECT_EQ(matchingSuggestion(list, wedding), nullptr);
  // The first in list order among the ancestors, not the nearest.
  ASSERT_NE(enclosingSuggestion(scan, list, trip), nullptr);
  EXPECT_EQ(enclosingSuggestion(scan, list, trip)->folder, pictures);
  EXPECT_EQ(enclosingSuggestion(scan, list, home), nullptr) << "a folder does not enclose itself";
  EXPECT_EQ(enclosingSuggestion(scan, list, drive), nullptr);
  EXPECT_EQ(enclosingNote(list.items[1]), "Part of a bigger stale folder: Pictures");
  EXPECT_EQ(folderDetailLine(scan, pictures, test::sampleScanNow(), Calendar::utc()),
            "60 GB \u00B7 Not opened in 2 years");
  EXPECT_EQ(folderDetailLine(scan, 999, test::sampleScanNow(), Calendar::utc()), "");
}

}  // namespace
}  // namespace zephalt

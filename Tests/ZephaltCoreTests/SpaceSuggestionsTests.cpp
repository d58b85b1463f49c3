/*
 * Tests suggestSpace, which walks a DiskScanResult below its roots and proposes stale folders to
 * remove, each with the bytes it would free and a monthly cost, plus the helpers isStale,
 * monthlyDeepArchiveCost and isNeverSuggestedFolderName. Tree builds the scan by hand as indexes
 * into one folder vector. Each test adds a root, hangs folders under it, then compares the
 * suggested paths, their order, byte counts and totals. The expected lists show the order: most
 * removable bytes first, then ties by path.
 */
#include <gtest/gtest.h>

#include "Support/TestDates.h"
#include "ZephaltCore/SpaceSuggestions.h"
#include "ZephaltCore/Units.h"

namespace zephalt {
namespace {

using namespace std::chrono;

using test::utc;

// A fixed clock for every suggestSpace call, so whether a folder is stale never depends on the
// real date.
const Date now = utc(2024, 6, 15, 12);
const Date stale = utc(2022, 1, 1);   // older than 12 months
const Date recent = utc(2024, 6, 1);  // newer than 6 months
using Units::GiB;

// Builds a scan tree by hand; every folder is added below an existing one.
struct Tree {
  // Folders are identified by their position in scan.folders, and every children list and root
  // entry stores those positions.
  DiskScanResult scan;

  // A root gets 100 GiB and its full path as its name, and its index and path are pushed at the
  // same position in roots and rootPaths. Suggested paths join that path with child names, so
  // /home/u plus Old gives /home/u/Old.
  std::int64_t root(const std::string& path, Date activity = stale) {
    scan.roots.push_back(add(std::nullopt, path, 100 * GiB, activity));
    scan.rootPaths.push_back(path);
    return scan.roots.back();
  }

  // The photos byte count is written to kindBytes only when it is positive, so folders without
  // photos have no photos entry at all.
  std::int64_t add(std::optional<std::int64_t> parent, const std::string& name, std::int64_t bytes, Date activity,
                   std::int64_t photos = 0) {
    DiskFolder folder(name, parent);
    folder.bytes = bytes;
    folder.newestActivity = activity;
    if (photos > 0) folder.kindBytes[FileKind::photos] = photos;
    scan.folders.push_back(folder);
    // The new folder's index is the last slot. A parent must already be in the vector, because its
    // children list is updated through this index.
    const auto index = static_cast<std::int64_t>(scan.folders.size()) - 1;
    if (parent) scan.folders[static_cast<std::size_t>(*parent)].children.push_back(index);
    return index;
  }

  // The reference is good only until the next add, whose push_back may move the vector; the tests
  // set flags straight after adding.
  DiskFolder& operator[](std::int64_t index) { return scan.folders[static_cast<std::size_t>(index)]; }

  // Defaults: a 1-byte minimum, the photos pathway off and a 12-month staleness window, priced
  // with the usEast1 table in UTC.
  SuggestionList suggest(std::int64_t minimum = 1, bool pathwayOn = false, std::int64_t months = 12) const {
    return suggestSpace(scan, months, minimum, pathwayOn, PriceTable::usEast1(), now, Calendar::utc());
  }
};

// Keeps list order, so comparing these vectors also checks the sort.
std::vector<std::string> paths(const SuggestionList& list) {
  std::vector<std::string> result;
  for (const auto& item : list.items) result.push_back(item.path);
  return result;
}

// Old's child Inner is not listed separately, because Old is suggested whole. Current is recent
// and is not suggested, but its stale child Forgotten is. Build differs from build only by case,
// so it is suggested. The total is 3 + 2 + 1 = 6 GiB.
TEST(SpaceSuggestions, SuggestsStaleChildrenOfRootsButNeverRootsOrHiddenOrRebuiltFolders) {
  Tree tree;
  const auto r = tree.root("/home/u");
  const auto old = tree.add(r, "Old", 2 * GiB, stale);
  tree.add(old, "Inner", GiB, stale);
  // Each of these folders has a stale 5 GiB child, and neither the folder nor that child may
  // appear in the list.
  for (const auto* name : {".cache", "node_modules", "build", "Pods", "target"}) {
    const auto hidden = tree.add(r, name, 5 * GiB, stale);
    tree.add(hidden, "Deep", 5 * GiB, stale);
  }
  tree.add(r, "Build", GiB, stale);
  const auto app = tree.add(r, "Tool.APP", 3 * GiB, stale);
  tree[app].isPackage = true;
  const auto current = tree.add(r, "Current", 4 * GiB, recent);
  tree.add(current, "Forgotten", 3 * GiB, stale);

  const auto list = tree.suggest();
  EXPECT_EQ(paths(list), (std::vector<std::string>{"/home/u/Current/Forgotten", "/home/u/Old", "/home/u/Build"}));
  // The list is sorted by removable bytes, so Forgotten (3 GiB) comes first and Old (2 GiB) is at
  // index 1.
  const auto& first = list.items[1];
  // Nothing is excluded inside Old, so both byte counts are 2 GiB. At 0.00099 per GiB that is
  // 0.00198. The 6 GiB total below costs 0.00594.
  EXPECT_EQ(first, (SpaceSuggestion{old, "/home/u/Old", 2 * GiB, 2 * GiB, stale, Decimal("0.00198"), false}));
  EXPECT_EQ(list.totalRemovableBytes, 6 * GiB);
  EXPECT_EQ(list.totalMonthlyCost, Decimal("0.00594"));
  EXPECT_EQ(list.iCloudSkippedBytes, 0);
}

// Lone.photoslibrary frees its whole 1 GiB even with the pathway on, although only half of it is
// counted as photos.
TEST(SpaceSuggestions, PhotoLibrariesAndThePhotosPathway) {
  Tree tree;
  const auto r = tree.root("/r");
  const auto pictures = tree.add(r, "Pictures", 10 * GiB, stale, 6 * GiB);
  const auto library = tree.add(pictures, "Photos Library.photoslibrary", 2 * GiB, stale, 2 * GiB);
  tree[library].isPackage = tree[library].isPhotosLibrary = true;
  const auto onlyLibrary = tree.add(r, "Wrapper", 3 * GiB, stale, 3 * GiB);
  const auto inner = tree.add(onlyLibrary, "Inner.photoslibrary", 3 * GiB, stale, 3 * GiB);
  tree[inner].isPackage = tree[inner].isPhotosLibrary = true;
  const auto lone = tree.add(r, "Lone.photoslibrary", GiB, stale, GiB / 2);
  tree[lone].isPackage = tree[lone].isPhotosLibrary = true;

  // Pictures frees its 10 GiB minus the library's 2 GiB; with the pathway on also minus the other
  // 4 GiB of photos. Wrapper frees nothing, so neither it nor the library inside it is suggested.
  const auto off = tree.suggest(1, false);
  ASSERT_EQ(paths(off), (std::vector<std::string>{"/r/Pictures", "/r/Lone.photoslibrary"}));
  EXPECT_EQ(off.items[0].removableBytes, 8 * GiB);
  EXPECT_EQ(off.items[1].removableBytes, GiB);
  EXPECT_TRUE(off.items[1].isPhotosLibrary);
  const auto on = tree.suggest(1, true);
  ASSERT_EQ(paths(on), (std::vector<std::string>{"/r/Pictures", "/r/Lone.photoslibrary"}));
  EXPECT_EQ(on.items[0].removableBytes, 4 * GiB);
  EXPECT_EQ(on.items[1].removableBytes, GiB);
  // Wrapper frees 3 GiB minus its 3 GiB library, which is 0 bytes. The default minimum of 1 drops
  // it, and a minimum of 0 keeps it as a third item.
  EXPECT_EQ(tree.suggest(0, false).items.size(), 3u);  // a minimum of 0 lets Wrapper's 0 bytes through
}

// With the pathway on, a plain folder's photo bytes are not counted: 10 − 4 = 6 GiB. With it off,
// all 10 GiB are.
TEST(SpaceSuggestions, PathwayTakesPhotoBytesOutOfPlainFolders) {
  Tree tree;
  const auto r = tree.root("/r");
  tree.add(r, "Trip", 10 * GiB, stale, 4 * GiB);
  EXPECT_EQ(tree.suggest(1, true).items.at(0).removableBytes, 6 * GiB);
  EXPECT_EQ(tree.suggest(1, false).items.at(0).removableBytes, 10 * GiB);
}

// Project contains a synced folder, so it is not suggested whole. Its child Synced is skipped and
// its 4 GiB are counted, and OldInside below Synced is not offered either. Fresh is synced but
// recent, and neither its 2 GiB nor its stale child shows up in the list or in the skipped count.
TEST(SpaceSuggestions, ICloudSyncedFoldersAreSkippedAndCounted) {
  Tree tree;
  const auto r = tree.root("/r");
  const auto project = tree.add(r, "Project", 9 * GiB, stale);
  tree[project].containsICloudSynced = true;
  const auto synced = tree.add(project, "Synced", 4 * GiB, stale);
  tree[synced].isICloudSynced = true;
  tree.add(synced, "OldInside", 4 * GiB, stale);
  tree.add(project, "Other", 5 * GiB, stale);
  const auto fresh = tree.add(r, "Fresh", 2 * GiB, recent);
  tree[fresh].isICloudSynced = true;
  tree.add(fresh, "StaleInside", 2 * GiB, stale);

  const auto list = tree.suggest();
  EXPECT_EQ(paths(list), std::vector<std::string>{"/r/Project/Other"});
  EXPECT_EQ(list.iCloudSkippedBytes, 4 * GiB);
}

// Paths compare bytewise, so uppercase /r/B sorts before /r/a. The minimum is inclusive: exactly
// GiB passes at GiB, and small passes only when the minimum drops to GiB − 1.
TEST(SpaceSuggestions, MinimumIsInclusiveAndTiesSortByPath) {
  Tree tree;
  const auto r = tree.root("/r");
  tree.add(r, "b", GiB, stale);
  tree.add(r, "a", GiB, stale);
  tree.add(r, "B", GiB, stale);
  tree.add(r, "small", GiB - 1, stale);
  EXPECT_EQ(paths(tree.suggest(GiB)), (std::vector<std::string>{"/r/B", "/r/a", "/r/b"}));
  EXPECT_EQ(tree.suggest(GiB - 1).items.size(), 4u);
  EXPECT_TRUE(tree.suggest(GiB + 1).items.empty());
}

// A root with no children suggests nothing even at minimum 0, because roots themselves are never
// offered.
TEST(SpaceSuggestions, EmptyScansSuggestNothing) {
  EXPECT_EQ(suggestSpace({}, 12, 1, false, PriceTable::usEast1(), now, Calendar::utc()), SuggestionList{});
  Tree tree;
  tree.root("/r");
  EXPECT_EQ(tree.suggest(0), SuggestionList{});
}

// The cut-off is the moment the given number of calendar months before now. A folder counts as
// stale only when its newest activity is strictly earlier than that cut-off.
TEST(SpaceSuggestions, StalenessCountsCalendarMonthsWithTheDayClamped) {
  const auto folder = [](Date activity) {
    DiskFolder f("f", std::nullopt);
    f.newestActivity = activity;
    return f;
  };
  const auto utcCalendar = Calendar::utc();
  const Date endOfMarch = utc(2024, 3, 31, 12);
  // 31 March − 1 month is 29 February (2024 is a leap year); equal to the cut-off is not stale.
  EXPECT_FALSE(isStale(folder(utc(2024, 2, 29, 12)), 1, endOfMarch, utcCalendar));
  EXPECT_TRUE(isStale(folder(utc(2024, 2, 29, 12) - microseconds{1}), 1, endOfMarch, utcCalendar));
  // Twelve months before 31 March 2024 12:00 is 31 March 2023 12:00 exactly, so a folder dated
  // then is not stale.
  EXPECT_FALSE(isStale(folder(utc(2023, 3, 31, 12)), 12, endOfMarch, utcCalendar));
  EXPECT_TRUE(isStale(folder(distantPast()), 0, endOfMarch, utcCalendar));
  EXPECT_TRUE(isStale(folder(distantPast()), 36, endOfMarch, utcCalendar));
  // A month count as large as a trillion must still not make even distantPast count as stale.
  EXPECT_FALSE(isStale(folder(distantPast()), 1'000'000'000'000, endOfMarch, utcCalendar));

  // Months count in the calendar's zone: at 20:00 UTC on 30 March it is already 31 March in Tokyo.
  const Calendar tokyo(TimeZone::fixed(hours{9}));
  const Date evening = utc(2024, 3, 30, 20);
  const auto feb29 = folder(utc(2024, 2, 29));
  EXPECT_TRUE(isStale(feb29, 1, evening, utcCalendar));  // cut-off 29 February 20:00 UTC
  EXPECT_FALSE(isStale(feb29, 1, evening, tokyo));       // cut-off 29 February 05:00 in Tokyo
}

// One GiB costs 0.00099 a month, and one MiB costs 0.00099 / 1024 = 0.000000966796875, which stays
// exact in Decimal. Name matching is exact and case-sensitive, so pods, Target and node_modules2
// are rejected.
TEST(SpaceSuggestions, CostAndNeverSuggestedNames) {
  EXPECT_EQ(monthlyDeepArchiveCost(GiB, PriceTable::usEast1()), Decimal("0.00099"));
  EXPECT_EQ(monthlyDeepArchiveCost(Units::MiB, PriceTable::usEast1()), Decimal("0.000000966796875"));
  EXPECT_TRUE(monthlyDeepArchiveCost(0, PriceTable::usEast1()).isZero());
  for (const auto* name :
       {"node_modules", "Pods", "DerivedData", "venv", "__pycache__", "target", "build", ".git", "."})
    EXPECT_TRUE(isNeverSuggestedFolderName(name)) << name;
  for (const auto* name : {"Build", "pods", "Target", "node_modules2", "a.git", ""})
    EXPECT_FALSE(isNeverSuggestedFolderName(name)) << name;
  // Nine names are accepted above but the set holds seven, so isNeverSuggestedFolderName accepts
  // at least two names by another rule.
  EXPECT_EQ(neverSuggestedNames().size(), 7u);
}

}  // namespace
}  // namespace zephalt

// The demo scan and the demo environment.
#include <gtest/gtest.h>

#include <filesystem>

#include "FindSpaceTesting.h"
#include "Support/TestDates.h"
#include "ZephaltCore/Calendar.h"
#include "ZephaltCore/Decimal.h"
#include "ZephaltCore/SpaceSuggestions.h"
#include "ZephaltUI/FindSpace/FindSpaceDemo.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using test::processEventsUntil;
using test::utc;
using Model = FindSpaceModel;

// 2^30 bytes. Fractional demo sizes such as 8.2 GiB are cut to whole bytes by static_cast, and the
// expectations below repeat that cut.
constexpr std::int64_t gib = 1'073'741'824;

// A fixed scan time makes the dates built by monthsAgo and the suggestion dates the same on every
// run.
const Date demoNow = utc(2026, 3, 31, 9, 30);

// Steps back whole months from demoNow in the local time zone's calendar, so the expected activity
// dates use the same month arithmetic.
Date monthsAgo(int months) { return Calendar(TimeZone::local()).addingMonths(demoNow, -months); }

// Finds a folder by its full path with a linear search. When the path is missing it records a
// failure and returns 0, so the test goes on reading folder 0 instead of indexing out of range.
std::int64_t index(const DiskScanResult& scan, const std::string& path) {
  for (std::size_t i = 0; i < scan.folders.size(); ++i)
    if (scan.path(static_cast<std::int64_t>(i)) == path) return static_cast<std::int64_t>(i);
  ADD_FAILURE() << "no folder " << path;
  return 0;
}

TEST(FindSpaceDemo, TheScanHasTheSixteenFoldersInWalkOrder) {
  const auto scan = FindSpaceDemo::scan(demoNow);
  EXPECT_EQ(scan.scannedAt, demoNow);
  // Folders are stored in walk order, so the second root comes after the 13 folders of the home
  // tree at indices 0–12.
  EXPECT_EQ(scan.roots, (std::vector<std::int64_t>{0, 13}));
  EXPECT_EQ(scan.rootPaths, (std::vector<std::string>{"/Users/demo", "/Volumes/Travel Disk"}));
  std::vector<std::string> names;
  for (const auto& folder : scan.folders) names.push_back(folder.name);
  EXPECT_EQ(names, (std::vector<std::string>{"demo", "Movies", "2019 Trip", "iMovie Library.imovielibrary", "Downloads",
                                             "Old Projects", "Installers", "Pictures", "Wedding RAW",
                                             "Photos Library.photoslibrary", "Documents", "Music", ".ollama",
                                             "Travel Disk", "Archive", "Ollama"}));
  EXPECT_EQ(scan.folders[0].children, (std::vector<std::int64_t>{1, 4, 7, 10, 11, 12}));
  EXPECT_EQ(scan.folders[13].children, (std::vector<std::int64_t>{14, 15}));
  // The drive root has no parent: it is a second tree, not a child of the home folder.
  EXPECT_FALSE(scan.folders[13].parent);
  EXPECT_EQ(scan.folders[5].parent, 4);
  EXPECT_EQ(scan.notScanned, (std::vector<NotScanned>{{"/Users/demo/Library/Mail", "No permission"}}));
  EXPECT_EQ(scan.lastOpenedAvailable,
            (std::map<std::string, bool>{{"/Users/demo", true}, {"/Volumes/Travel Disk", false}}));
  // The saved-scan reader accepts it as it is.
  EXPECT_EQ(decodeDiskScan(encodeDiskScan(scan)), scan);
}

TEST(FindSpaceDemo, FoldersAddUpTheirChildrenAndListedFiles) {
  const auto scan = FindSpaceDemo::scan(demoNow);
  const auto& trip = scan.folders[static_cast<std::size_t>(index(scan, "/Users/demo/Movies/2019 Trip"))];
  EXPECT_EQ(trip.bytes, 47 * gib);
  EXPECT_EQ(trip.kindBytes,
            (std::map<FileKind, std::int64_t>{{FileKind::photos, 2 * gib}, {FileKind::videos, 45 * gib}}));
  EXPECT_EQ(trip.fileCount, 31 * 400);  // listed files are not counted
  EXPECT_EQ(trip.newestActivity, monthsAgo(50));
  ASSERT_EQ(trip.largestFiles.size(), 2u);
  EXPECT_EQ(trip.largestFiles[0], (DiskFile{"Canyon drone 4K.mov", 9 * gib, FileKind::videos, monthsAgo(50)}));

  const auto& movies = scan.folders[1];
  EXPECT_EQ(movies.bytes, 52 * gib);
  EXPECT_EQ(movies.newestActivity, monthsAgo(1));
  const auto& projects = scan.folders[static_cast<std::size_t>(index(scan, "/Users/demo/Downloads/Old Projects"))];
  EXPECT_EQ(projects.fileCount, 3279);  // 8.2 × 400 lies just below 3280 in double precision
  EXPECT_EQ(projects.bytes, static_cast<std::int64_t>(8.2 * gib));
  // Downloads is the sum of its three children's sizes after each was cut to whole bytes. That sum
  // can differ by a byte or two from cutting 10.7 GiB once.
  EXPECT_EQ(scan.folders[4].bytes, static_cast<std::int64_t>(8.2 * gib) + static_cast<std::int64_t>(2.1 * gib) +
                                       static_cast<std::int64_t>(0.4 * gib));
  EXPECT_EQ(scan.folders[7].bytes, 28 * gib);
  EXPECT_EQ(scan.folders[0].newestActivity, demoNow);
  // 31 + 9 + 7 + 5 + 18 + 10 + 4 + 3.5 = 87.5 GiB, plus 8.2, 2.1 and twice 0.4 GiB each cut to whole
  // bytes: 93,952,409,600 + 8,804,682,956 + 2,254,857,830 + 2 × 429,496,729.
  EXPECT_EQ(scan.folders[0].bytes, 105'870'943'844);
  // The home tree contains Documents, the only iCloud-synced folder, so its root is flagged. The
  // drive's tree holds no such folder, so its root is not.
  EXPECT_TRUE(scan.folders[0].containsICloudSynced);
  EXPECT_EQ(scan.folders[13].bytes, 74 * gib);
  EXPECT_EQ(scan.folders[13].newestActivity, monthsAgo(2));
  EXPECT_FALSE(scan.folders[13].containsICloudSynced);
}

TEST(FindSpaceDemo, Flags) {
  const auto scan = FindSpaceDemo::scan(demoNow);
  const auto& library =
      scan.folders[static_cast<std::size_t>(index(scan, "/Users/demo/Pictures/Photos Library.photoslibrary"))];
  EXPECT_TRUE(library.isPackage);
  EXPECT_TRUE(library.isPhotosLibrary);
  const auto& movie =
      scan.folders[static_cast<std::size_t>(index(scan, "/Users/demo/Movies/iMovie Library.imovielibrary"))];
  EXPECT_TRUE(movie.isPackage);
  EXPECT_FALSE(movie.isPhotosLibrary);
  const auto& documents = scan.folders[static_cast<std::size_t>(index(scan, "/Users/demo/Documents"))];
  EXPECT_TRUE(documents.isICloudSynced);
  std::int64_t iCloud = 0;
  for (const auto& folder : scan.folders) {
    // A bool adds as 0 or 1, so this counts the flagged folders, and exactly one may be flagged.
    iCloud += folder.isICloudSynced;
    EXPECT_EQ(folder.otherFilesBytes, 0) << folder.name;
  }
  EXPECT_EQ(iCloud, 1);
}

TEST(FindSpaceDemo, TheEnvironmentAnswersFromFixedValues) {
  const auto environment = FindSpaceDemo::environment(demoNow);
  EXPECT_EQ(environment.homeDirectory, "/Users/demo");
  EXPECT_EQ(environment.externalDrives(), std::vector<fs::path>{"/Volumes/Travel Disk"});
  EXPECT_TRUE(environment.hasFullDiskAccess());
  EXPECT_TRUE(environment.recent->lastOpened({"/Users/demo"}, demoNow).empty());
  EXPECT_TRUE(environment.recent->isIndexed("/Volumes/Travel Disk"));
  // The environment says no here even though the prepared scan flags Documents. Its answers are
  // fixed values and do not follow the scan.
  EXPECT_FALSE(environment.isICloudSynced("/Users/demo/Documents"));
  // Any path at all counts as existing, including one that was never created.
  EXPECT_TRUE(environment.fileExists("/nowhere/at/all"));
  EXPECT_NO_THROW(environment.trash("/Users/demo/Movies/2019 Trip/x.mov"));
  const auto folder = environment.scanFolder("/Users/demo/Movies", {});
  EXPECT_EQ(folder.root, "/Users/demo/Movies");
  EXPECT_TRUE(folder.files.empty());
  EXPECT_EQ(folder.totalBytes, 0);

  // The scan ignores its options and stop, reports once and gives the prepared scan.
  std::vector<DiskScanProgress> reports;
  std::stop_source stopped;
  // The stop is requested before scanDisk is even called, yet the full prepared scan still comes
  // back.
  stopped.request_stop();
  const auto scan = environment.scanDisk(
      {.roots = {"/elsewhere"}}, [&](const DiskScanProgress& report) { reports.push_back(report); },
      stopped.get_token());
  EXPECT_EQ(scan, FindSpaceDemo::scan(demoNow));
  // 103,079,215,104 is exactly 96 × gib, and 182,431 is the count shown in the single report.
  EXPECT_EQ(reports, (std::vector<DiskScanProgress>{{182'431, 103'079'215'104, "/Users/demo/Movies"}}));
}

class FindSpaceDemoModelTest : public test::FindSpaceTest {};

TEST_F(FindSpaceDemoModelTest, ADemoScanShowsTheSameTreeWhateverIsTicked) {
  clock = demoNow;
  auto& model = makeModel(FindSpaceDemo::environment(demoNow));
  model.setTickedDrives({std::string(FindSpaceDemo::drivePath)});
  // Ticking only the demo drive gives the home folder followed by that drive as roots.
  EXPECT_EQ(model.scanOptions().roots, (std::vector<fs::path>{"/Users/demo", "/Volumes/Travel Disk"}));
  scanAndWait();
  EXPECT_EQ(model.phase(), Model::Phase(Model::Ready{}));
  EXPECT_EQ(*model.result(), FindSpaceDemo::scan(demoNow));
  // With the default choices (stale after 12 months, from 500 MiB, no Amazon Photos): every stale
  // folder outside a package, ".ollama" and iCloud Drive, but "Music" (0.4 GiB); "Movies",
  // "Downloads" and "Pictures" are recent, "iMovie Library" and the photo library are recent
  // packages. Each costs its GiB × $0.00099 a month; the stale "Documents" are skipped as iCloud.
  const auto suggestion = [](std::int64_t folder, const char* path, std::int64_t bytes, Date newest, const char* cost) {
    // The folder's byte count fills both byte fields of the suggestion.
    return SpaceSuggestion{folder, path, bytes, bytes, newest, Decimal(cost), false};
  };
  EXPECT_EQ(
      model.suggestions(),
      (SuggestionList{{suggestion(14, "/Volumes/Travel Disk/Archive", 50 * gib, utc(2023, 9, 30, 9, 30), "0.0495"),
                       suggestion(2, "/Users/demo/Movies/2019 Trip", 47 * gib, utc(2022, 1, 31, 9, 30), "0.04653"),
                       suggestion(8, "/Users/demo/Pictures/Wedding RAW", 18 * gib, utc(2022, 11, 30, 9, 30), "0.01782"),
                       suggestion(5, "/Users/demo/Downloads/Old Projects", 8'804'682'956, utc(2024, 1, 31, 9, 30),
                                  "0.008117999999262392520904541015625"),
                       suggestion(6, "/Users/demo/Downloads/Installers", 2'254'857'830, utc(2024, 12, 31, 9, 30),
                                  "0.0020789999996311962604522705078125")},
                      134'539'850'546,
                      Decimal("0.1240469999988935887813568115234375"),
                      4 * gib}));
  // Every folder scan finds an empty folder: nothing is stored anywhere.
  for (const auto& item : model.suggestions().items)
    if (!item.isPhotosLibrary) {
      EXPECT_EQ(model.rowState(item), Model::RowState(Model::BackUp{})) << item.path;
    }

  // With no drive ticked, a fresh scan still yields the same prepared tree, drive included.
  model.setTickedDrives({});
  scanAndWait();
  EXPECT_EQ(*model.result(), FindSpaceDemo::scan(demoNow));
}

}  // namespace
}  // namespace zephalt

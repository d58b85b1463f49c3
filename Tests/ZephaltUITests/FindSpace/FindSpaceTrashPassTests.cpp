// Moving stored files to the real freedesktop Trash: the one of the test program's own home
// (TestHome.h).
#include <gtest/gtest.h>

#include <QByteArray>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <set>

#include "FindSpaceTesting.h"
#include "Support/ScanFixtures.h"
#include "Support/TestDates.h"
#include "ZephaltCore/Files.h"
#include "ZephaltUITests/TestHome.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using test::FlatFolder;
using test::processEventsUntil;
using test::utc;
using test::writeScannedFile;
using Model = FindSpaceModel;

using test::gb;
using test::modified;
using test::stale;

// Runs the real freedesktop Trash pass on a saved scan; only "Other" is made on disk here, and "My
// Projects" exists only where a test writes files into it.
class TrashPassTest : public test::FindSpaceTest {
 protected:
  /// Shows "My Projects" (5 GB), "Other" (4 GB) and an iCloud folder (3 GB), all stale.
  void showProjects() {
    fs::create_directories(home / "Other");
    // A saved scan file lets loadSavedResult show suggestions without running the scripted disk
    // scan.
    writeFileAtomically(
        savedScanFile(),
        encodeDiskScan(test::flatScan(
            home.string(), clock,
            {{"My Projects", 5 * gb, stale}, {"Other", 4 * gb, stale}, {"Synced", 3 * gb, stale, 0, true}})));
    bool done = false;
    model().loadSavedResult([&] { done = true; });
    ASSERT_TRUE(processEventsUntil([&] { return done; }));
    // Two items, not three: the iCloud folder is left out and counted in iCloudSkippedBytes
    // instead.
    ASSERT_EQ(model().suggestions().items.size(), 2u);
  }
  SpaceSuggestion projects() const {
    // Only the path is set, which is all freeSpace needs from the suggestion here.
    SpaceSuggestion suggestion;
    suggestion.path = (home / "My Projects").string();
    return suggestion;
  }
  std::int64_t freeSpace(const SpaceSuggestion& suggestion) {
    std::optional<std::int64_t> moved;
    model().freeSpace(suggestion, [&](std::int64_t count) { moved = count; });
    EXPECT_TRUE(processEventsUntil([&] { return moved.has_value(); }));
    // -1 marks a completion that never ran, apart from a real count of 0.
    return moved.value_or(-1);
  }
  /// The original paths of everything in the Trash, from the ".trashinfo" files.
  std::set<std::string> trashedPaths() const {
    std::set<std::string> paths;
    const fs::path info = trash.info();
    if (!fs::exists(info)) return paths;
    for (const auto& entry : fs::directory_iterator(info)) {
      std::ifstream in(entry.path());
      for (std::string line; std::getline(in, line);)
        if (line.starts_with("Path="))
          paths.insert(QUrl::fromPercentEncoding(QByteArray::fromStdString(line.substr(5))).toStdString());
    }
    return paths;
  }
  std::size_t trashedFileCount() const {
    const fs::path files = trash.files();
    // A Trash that was never made counts as empty rather than throwing from the directory
    // iterator.
    return fs::exists(files) ? std::distance(fs::directory_iterator(files), fs::directory_iterator()) : 0;
  }
  std::vector<std::string> movedLines() const {
    std::vector<std::string> lines;
    for (const auto& line : logLines())
      if (line.starts_with("find space: moved")) lines.push_back(line);
    return lines;
  }

  test::DesktopTrash trash;
};

TEST_F(TrashPassTest, StoredFilesGoToTheTrashAndTheFolderLeavesTheList) {
  const fs::path folder = home / "My Projects";
  for (const char* name : {"a b.txt", "deep/c.txt", "deep/deeper/d.bin"})
    writeScannedFile(folder, name, "stored content", modified);
  test::archiveFolder(store(), folder, "20240101-000000-aaaaaa", clock);
  makeModel();
  showProjects();
  const auto iCloud = model().suggestions().iCloudSkippedBytes;
  ASSERT_EQ(iCloud, 3 * gb);

  EXPECT_EQ(freeSpace(projects()), 3);
  EXPECT_EQ(trashedPaths(), (std::set<std::string>{(folder / "a b.txt").string(), (folder / "deep/c.txt").string(),
                                                   (folder / "deep/deeper/d.bin").string()}));
  EXPECT_EQ(trashedFileCount(), 3u);
  // The home Trash was made, for its owner only.
  EXPECT_EQ(fs::status(trash.folder()).permissions() & fs::perms::all, fs::perms::owner_all);
  // Folders stay, now empty.
  EXPECT_TRUE(fs::is_directory(folder / "deep/deeper"));
  // Only files move; the folders that held them are left in place.
  EXPECT_TRUE(fs::is_empty(folder / "deep/deeper"));
  EXPECT_EQ(movedLines(), std::vector<std::string>{"find space: moved 3 files to Trash"});
  // The folder leaves the list and its totals until the next scan; iCloud's figure stays.
  EXPECT_EQ(model().freedPaths(), std::set<std::string>{folder.string()});
  ASSERT_EQ(model().suggestions().items.size(), 1u);
  EXPECT_EQ(model().suggestions().items[0].path, (home / "Other").string());
  EXPECT_EQ(model().suggestions().totalRemovableBytes, 4 * gb);
  EXPECT_EQ(model().suggestions().totalMonthlyCost, model().suggestions().items[0].monthlyCost);
  EXPECT_EQ(model().suggestions().iCloudSkippedBytes, iCloud);
  EXPECT_FALSE(model().rowStates().contains(folder.string()));
  // The remaining row is checked again after the pass and shows backUp.
  EXPECT_EQ(model().rowState(model().suggestions().items[0]), Model::RowState(Model::BackUp{}));  // refreshed

  // A successful scan forgets the freed folder.
  scripted.disk->setResult(test::flatScan(home.string(), clock, {{"My Projects", 5 * gb, stale}}));
  scanAndWait();
  EXPECT_TRUE(model().freedPaths().empty());
  EXPECT_EQ(model().suggestions().items.size(), 1u);
}

TEST_F(TrashPassTest, OnlyFilesStoredAsTheyAreNowMove) {
  const fs::path folder = home / "My Projects";
  writeScannedFile(folder, "stored.txt", "stored", modified);
  writeScannedFile(folder, "changed.txt", "before", modified);
  const auto photo = writeScannedFile(folder, "photo.jpg", "jpeg", modified);
  test::archiveFolder(store(), folder, "20240101-000000-aaaaaa", clock,
                      [](const ScannedFile& file) { return file.relativePath != "photo.jpg"; },
                      {{photo.relativePath, photo.size, photo.modified, "Projects (2024-01-01)/photo.jpg"}});
  // New content and a modification time one second later make the stored copy stale, so
  // changed.txt is not moved.
  writeScannedFile(folder, "changed.txt", "after!", modified + std::chrono::seconds(1));
  writeScannedFile(folder, "new.txt", "new", modified);
  makeModel();
  showProjects();

  EXPECT_EQ(freeSpace(projects()), 1);
  EXPECT_EQ(trashedPaths(), std::set<std::string>{(folder / "stored.txt").string()});
  for (const char* stays : {"changed.txt", "photo.jpg", "new.txt"}) EXPECT_TRUE(fs::exists(folder / stays)) << stays;
  // The single item left is "Other".
  EXPECT_EQ(model().suggestions().items.size(), 1u);  // something moved: out of the list
}

TEST_F(TrashPassTest, NothingStoredMovesNothingAndKeepsTheFolder) {
  writeScannedFile(home / "My Projects", "new.txt", "new", modified);
  makeModel();
  showProjects();
  // With no archive saved, nothing matches, so the folder stays listed and the log still records a
  // 0 count.
  EXPECT_EQ(freeSpace(projects()), 0);
  EXPECT_EQ(trashedFileCount(), 0u);
  EXPECT_EQ(movedLines(), std::vector<std::string>{"find space: moved 0 files to Trash"});
  EXPECT_TRUE(model().freedPaths().empty());
  ASSERT_EQ(model().suggestions().items.size(), 2u);
  EXPECT_EQ(model().rowState(model().suggestions().items[0]), Model::RowState(Model::BackUp{}));  // decided again
}

TEST_F(TrashPassTest, RefusedFilesStayAreNotCountedAndLogOneLinePerReason) {
  const fs::path folder = home / "My Projects";
  for (const char* name : {"a.txt", "locked.txt", "c.txt", "locked2.txt"})
    writeScannedFile(folder, name, "stored", modified);
  test::archiveFolder(store(), folder, "20240101-000000-aaaaaa", clock);
  // The scripted Trash refuses each with the same words, naming the file.
  scripted.refusedByTrash->insert((folder / "locked.txt").string());
  scripted.refusedByTrash->insert((folder / "locked2.txt").string());
  makeModel();
  showProjects();
  // Refused files are not counted: four stored, two refused, two moved.
  EXPECT_EQ(freeSpace(projects()), 2);
  EXPECT_TRUE(fs::exists(folder / "locked.txt"));
  EXPECT_TRUE(fs::exists(folder / "locked2.txt"));
  EXPECT_EQ(trashedPaths(), (std::set<std::string>{(folder / "a.txt").string(), (folder / "c.txt").string()}));
  const std::string locked = (folder / "locked.txt").string();
  std::vector<std::string> passLines;
  for (const auto& line : logLines())
    if (line.starts_with("trash:") || line.starts_with("find space: moved")) passLines.push_back(line);
  EXPECT_EQ(passLines, (std::vector<std::string>{
                           "trash: could not move 2 files to the Trash (first: " + locked + "): refused: " + locked,
                           "find space: moved 2 files to Trash"}));
}

TEST_F(TrashPassTest, AnUnpluggedFolderMovesNothing) {
  makeModel();
  showProjects();
  SpaceSuggestion gone;
  // A path that does not exist yields 0 and the same log line as a pass that found nothing.
  gone.path = "/run/media/nobody/Gone/Folder";
  EXPECT_EQ(freeSpace(gone), 0);
  EXPECT_EQ(movedLines(), std::vector<std::string>{"find space: moved 0 files to Trash"});
}

TEST(FindSpaceSystemEnvironment, TrashOfAMissingPathFailsAndExistenceSeesDanglingLinks) {
  test::TemporaryFolder root;
  const auto environment = FindSpaceEnvironment::system(root.path());
  // Without the scripted wrapper, trashing a missing path throws filesystem_error.
  EXPECT_THROW(environment.trash(root / "missing.txt"), fs::filesystem_error);
  fs::create_symlink(root / "nowhere", root / "dangling");
  // A dangling symbolic link counts as existing, since the link itself is present even though its
  // target is not.
  EXPECT_TRUE(environment.fileExists((root / "dangling").string()));
  EXPECT_FALSE(environment.fileExists((root / "missing").string()));
  EXPECT_TRUE(environment.hasFullDiskAccess());
  EXPECT_FALSE(environment.isICloudSynced(root.path().string()));
}

}  // namespace
}  // namespace zephalt

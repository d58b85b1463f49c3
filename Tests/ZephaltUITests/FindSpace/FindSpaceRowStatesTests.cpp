// The back-up state of each suggestion row, on a real store with catalogs of real folder scans.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "FindSpaceTesting.h"
#include "Support/ScanFixtures.h"
#include "Support/TestDates.h"
#include "ZephaltCore/Files.h"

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

/// Holds the folder checks of chosen folders until released (or stopped).
class FolderGate {
 public:
  // Closing only adds the folder to the set and wakes nobody. It holds back checks that reach pass
  // afterwards, so a test closes a folder before starting the refresh.
  void close(const fs::path& folder) {
    std::lock_guard lock(mutex_);
    closed_.insert(folder.string());
  }
  // The set is cleared under the lock, then every waiter is woken outside it. Each one re-checks
  // its own folder, finds it open and leaves pass.
  void open() {
    {
      std::lock_guard lock(mutex_);
      closed_.clear();
    }
    changed_.notify_all();
  }
  // Lets the main thread poll how many folder checks are blocked in pass at that moment, so a test
  // can wait until a refresh has reached the gate.
  int waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
  }
  // Called on the checking thread. The wait ends when the folder's string leaves the set or when
  // stop is requested, whichever comes first, so a stopped check never stays stuck at a closed
  // folder. waiting_ counts the caller for the whole wait.
  void pass(const fs::path& folder, std::stop_token stop) {
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.wait(lock, stop, [&] { return !closed_.contains(folder.string()); });
    --waiting_;
  }

 private:
  // Mutable so that the const waiting() can lock it.
  mutable std::mutex mutex_;
  // condition_variable_any is used because only it offers a wait overload that takes a stop_token.
  std::condition_variable_any changed_;
  // Folders are stored as strings, so a check is held only when its path string matches exactly.
  std::set<std::string> closed_;
  int waiting_ = 0;
};

class RowStatesTest : public test::FindSpaceTest {
 protected:
  /// The environment, with folder checks passing `gate` first.
  FindSpaceEnvironment gatedEnvironment() {
    // The lambda keeps its own copies of the shared gate pointer and of the original scanFolder.
    // The gate therefore lives as long as the environment, and every check first passes the gate,
    // then runs the real scan with the same stop token.
    auto environment = scripted.make();
    environment.scanFolder = [gate = gate, real = environment.scanFolder](const fs::path& folder,
                                                                          std::stop_token stop) {
      gate->pass(folder, stop);
      return real(folder, stop);
    };
    return environment;
  }
  /// Shows a scan of `folders` directly in the home folder, as a loaded saved scan.
  void show(const std::vector<FlatFolder>& folders) {
    writeFileAtomically(savedScanFile(), encodeDiskScan(test::flatScan(home.string(), clock, folders)));
    bool done = false;
    model().loadSavedResult([&] { done = true; });
    ASSERT_TRUE(processEventsUntil([&] { return done; }));
  }
  void refreshAndWait() {
    bool done = false;
    // An empty stop_token never asks to stop, so this refresh runs to the end unless a newer one
    // replaces it.
    model().refreshRowStates({}, [&] { done = true; });
    ASSERT_TRUE(processEventsUntil([&] { return done; }));
  }
  // Throws when the folder is not among the suggestions, so a test stops there instead of checking
  // some other row.
  const SpaceSuggestion& suggestion(const std::string& name) {
    for (const auto& item : model().suggestions().items)
      if (item.path == (home / name).string()) return item;
    throw std::runtime_error("no suggestion " + name);
  }
  Model::RowState state(const std::string& name) { return model().rowState(suggestion(name)); }

  // Shared with the wrapper that gatedEnvironment installs, so tests can close and open folders
  // while the model's checks run.
  std::shared_ptr<FolderGate> gate = std::make_shared<FolderGate>();
};

// Of the five files, the archive filter leaves out the two whose paths contain "new", so the row
// asks to back up those 2 files. Each file holds 100 characters per character of its name; for
// example, "b/new2.txt" has 10 characters and so 1000. Once everything is archived, the row is
// Free with bytes, the sum of the sizes writeScannedFile reported.
TEST_F(RowStatesTest, NewFilesThenEverythingStored) {
  const fs::path folder = home / "Projects";
  std::int64_t bytes = 0;
  for (const char* name : {"a.txt", "b/c.txt", "b/d.txt", "new1.txt", "b/new2.txt"})
    bytes += writeScannedFile(folder, name, std::string(std::strlen(name) * 100, 'x'), modified).size;
  test::archiveFolder(store(), folder, "20240101-000000-aaaaaa", clock,
                      [](const ScannedFile& file) { return file.relativePath.find("new") == std::string::npos; });
  makeModel();
  show({{"Projects", 2 * gb, stale}});
  refreshAndWait();
  EXPECT_EQ(state("Projects"), Model::RowState(Model::BackUpNewFiles{2}));

  test::archiveFolder(store(), folder, "20240102-000000-bbbbbb", clock);
  refreshAndWait();
  EXPECT_EQ(state("Projects"), Model::RowState(Model::Free{bytes}));
}

TEST_F(RowStatesTest, TheFirstRuleThatAppliesDecides) {
  // Everything in "Queued" and "Stored" is stored; "Photos" has a stored file and a photo handed
  // to Amazon Photos; "Amazon" only photos handed over; "File" is no folder at all.
  const auto writeStored = [&](const std::string& name) {
    writeScannedFile(home / name, "a.txt", "stored", modified);
    test::archiveFolder(store(), home / name, "20240101-000000-" + name, clock);
  };
  writeStored("Queued");
  writeStored("Stored");
  writeStored("Gone");
  const auto photo = writeScannedFile(home / "Photos", "p.jpg", "jpeg bytes", modified);
  // The handed-over record uses the scanned photo's own relative path, size and time, so it
  // describes p.jpg exactly as it is on disk.
  const auto sent = AmazonPhotosFile{photo.relativePath, photo.size, photo.modified, "Photos (2024-01-01)/p.jpg"};
  const auto kept = writeScannedFile(home / "Photos", "notes.txt", "twelve bytes", modified);
  // Only notes.txt is stored as a file; p.jpg is present only as a handed-over record. The
  // expected Free for Photos is kept.size, so only the stored file counts toward what can be
  // freed.
  test::archiveFolder(store(), home / "Photos", "20240101-000000-photos", clock,
                      [](const ScannedFile& file) { return file.relativePath == "notes.txt"; }, {sent});
  const auto onlySent = writeScannedFile(home / "Amazon", "p.jpg", "jpeg bytes", modified);
  // The filter stores no file at all, so this folder's archive holds only the handed-over photo.
  test::archiveFolder(store(), home / "Amazon", "20240101-000000-amazon", clock,
                      [](const ScannedFile&) { return false; },
                      {{onlySent.relativePath, onlySent.size, onlySent.modified, "Amazon (2024-01-01)/p.jpg"}});
  test::writeTextFile(home / "File", "not a folder");
  fs::create_directories(home / "Empty");
  // Gone and Lost.photoslibrary are reported missing, even though Gone has a stored archive.
  scripted.missing->insert((home / "Gone").string());
  scripted.missing->insert((home / "Lost.photoslibrary").string());
  // The queue holds one folder through a detour, the vanished drive's folder too.
  uploading = {(home / "Empty/../Queued").string(), (home / "Gone").string()};
  makeModel();
  show({{"Queued", 9 * gb, stale},
        {"Lost.photoslibrary", 8 * gb, stale, 8 * gb, false, true},
        {"Gone", 7 * gb, stale},
        {"Stored", 6 * gb, stale},
        {"Photos", 5 * gb, stale},
        {"Amazon", 4 * gb, stale},
        {"File", 3 * gb, stale},
        {"Empty", 2 * gb, stale}});
  refreshAndWait();
  // The row states show the order in which the rules are tried. Gone is queued, stored and
  // missing, yet reads DriveNotConnected, so the missing check comes before the queue. Queued is
  // stored too, yet reads Uploading, so the queue comes before storage. Stored reads Free{6}
  // because "stored" is 6 bytes, and a folder with only handed-over files, or no files, still
  // needs a BackUp.
  const struct {
    const char* name;
    Model::RowState expected;
  } cases[] = {
      {"Queued", Model::Uploading{}},
      {"Lost.photoslibrary", Model::ExportFirst{}},
      {"Gone", Model::DriveNotConnected{}},
      {"Stored", Model::Free{6}},
      {"Photos", Model::Free{kept.size}},
      {"Amazon", Model::BackUp{}},
      {"File", Model::BackUp{}},
      {"Empty", Model::BackUp{}},
  };
  for (const auto& c : cases) EXPECT_EQ(state(c.name), c.expected) << c.name;
  // Every suggestion gets exactly one state, and no state exists for any other path.
  EXPECT_EQ(model().rowStates().size(), std::size(cases));
}

// With no loaded scan, the refresh finds nothing to check and emits no rowStatesChanged. rowState
// falls back to BackUp for a path it has no entry for.
TEST_F(RowStatesTest, WithoutSuggestionsNothingChanges) {
  makeModel();
  QSignalSpy rows(&model(), &Model::rowStatesChanged);
  refreshAndWait();
  EXPECT_EQ(rows.count(), 0);
  SpaceSuggestion any;
  any.path = "/anywhere";
  EXPECT_EQ(model().rowState(any), Model::RowState(Model::BackUp{}));
}

// Sizes run from Big at 100 GB, then S01 at 99 GB, down to S50 at 50 GB, so S50 is the 51st row
// and the only one past the limit.
TEST_F(RowStatesTest, OnlyTheFirstFiftyRowsAreChecked) {
  // 51 folders: "Big" first, then S01…S50, the last of which has all its files stored. "Big" was
  // used 18 months ago, the others long before.
  std::vector<FlatFolder> folders{{"Big", 100 * gb, utc(2022, 12, 1)}};
  for (int i = 1; i <= 50; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "S%02d", i);
    folders.push_back({name, (100 - i) * gb, stale});
    fs::create_directories(home / name);
  }
  fs::create_directories(home / "Big");
  writeScannedFile(home / "S50", "kept.txt", "0123456789", modified);
  test::archiveFolder(store(), home / "S50", "20240101-000000-s50", clock);
  makeModel();
  show(folders);
  // The new list itself is not limited to fifty: all 51 folders are suggested.
  ASSERT_EQ(model().suggestions().items.size(), 51u);

  const auto& last = model().suggestions().items.back();
  // Before any refresh, rows within the first fifty read Checking, while the row past the limit
  // reads BackUp because it will not be checked.
  EXPECT_EQ(model().rowState(last), Model::RowState(Model::BackUp{}));  // never checked
  EXPECT_EQ(model().rowState(model().suggestions().items[49]), Model::RowState(Model::Checking{}));
  refreshAndWait();
  EXPECT_EQ(model().rowStates().size(), 50u);
  // The 51st path gets no entry at all, not even Checking.
  EXPECT_FALSE(model().rowStates().contains(last.path));
  EXPECT_EQ(model().rowState(last), Model::RowState(Model::BackUp{}));

  // Among the first 50 once "Big" is no longer stale, S50 is checked; back at 51st, it keeps it.
  model().setStaleAfterMonths(24);
  // The assignment schedules a refresh on the event loop. Waiting for S50's entry shows that
  // refresh reached it, and refreshAndWait then makes sure its check has finished.
  ASSERT_TRUE(processEventsUntil([&] { return model().rowStates().contains((home / "S50").string()); }));
  refreshAndWait();
  EXPECT_EQ(state("S50"), Model::RowState(Model::Free{10}));
  // At 12 months Big is stale again, which pushes S50 back to the 51st row. Its decided state
  // stays in rowStates, so it still reads Free{10}, the 10 bytes of kept.txt.
  model().setStaleAfterMonths(12);
  test::settle();
  refreshAndWait();
  ASSERT_EQ(model().suggestions().items.back().path, (home / "S50").string());
  EXPECT_EQ(state("S50"), Model::RowState(Model::Free{10}));
}

// A holds one 4-byte file; B and C are empty folders. Both refreshes block at A's closed gate, and
// A is archived between them, so only the second refresh finds it stored.
TEST_F(RowStatesTest, ANewerRefreshStopsTheOlder) {
  for (const char* name : {"B", "C"}) fs::create_directories(home / name);
  writeScannedFile(home / "A", "a.txt", "0123", modified);
  makeModel(gatedEnvironment());
  show({{"A", 3 * gb, stale}, {"B", 2 * gb, stale}, {"C", 1 * gb, stale}});
  std::vector<Model::RowState> statesOfA;
  // Records each distinct state of A in the order it appears, dropping repeats. statesOfA
  // therefore shows whether the older refresh's verdict ever reached the row.
  QObject::connect(&model(), &Model::rowStatesChanged, [&] {
    const auto state = this->state("A");
    if (statesOfA.empty() || statesOfA.back() != state) statesOfA.push_back(state);
  });
  gate->close(home / "A");
  bool firstDone = false, secondDone = false;
  model().refreshRowStates({}, [&] { firstDone = true; });
  // The first refresh is now blocked inside A's check, and C still reads Checking: rows further
  // down are not decided while an earlier check is held.
  ASSERT_TRUE(processEventsUntil([&] { return gate->waiting() == 1; }));
  EXPECT_EQ(state("C"), Model::RowState(Model::Checking{}));

  // Stored meanwhile: only the newer refresh, whose index holds it, may decide the row.
  test::archiveFolder(store(), home / "A", "20240101-000000-aaaaaa", clock);
  model().refreshRowStates({}, [&] { secondDone = true; });
  // Both refreshes are now blocked at A's gate.
  ASSERT_TRUE(processEventsUntil([&] { return gate->waiting() == 2; }));
  gate->open();
  ASSERT_TRUE(processEventsUntil([&] { return firstDone && secondDone; }));
  // The older refresh would have found A unstored, yet its verdict never appears; A goes straight
  // from Checking to the newer refresh's Free{4}. The count of four folder scans shows the older
  // refresh checks nothing after A.
  EXPECT_EQ(statesOfA, (std::vector<Model::RowState>{Model::Checking{}, Model::Free{4}}));
  EXPECT_EQ(*scripted.folderScans, 4);  // A twice, then B and C once
  for (const char* name : {"B", "C"}) EXPECT_EQ(state(name), Model::RowState(Model::BackUp{})) << name;
}

// Stopping the caller's token ends the blocked check. The callback still runs, but no row is
// decided: A, which was being checked, and B, which was never reached, both stay Checking. The one
// scan counted is A's, run after the stop let it through the gate.
TEST_F(RowStatesTest, AStoppedRefreshLeavesTheRowsItDidNotReach) {
  for (const char* name : {"A", "B"}) fs::create_directories(home / name);
  makeModel(gatedEnvironment());
  show({{"A", 3 * gb, stale}, {"B", 2 * gb, stale}});
  gate->close(home / "A");
  std::stop_source screen;
  bool done = false;
  model().refreshRowStates(screen.get_token(), [&] { done = true; });
  ASSERT_TRUE(processEventsUntil([&] { return gate->waiting() == 1; }));
  screen.request_stop();  // the screen went away: its check is dropped
  ASSERT_TRUE(processEventsUntil([&] { return done; }));
  EXPECT_EQ(state("A"), Model::RowState(Model::Checking{}));
  EXPECT_EQ(state("B"), Model::RowState(Model::Checking{}));
  EXPECT_EQ(*scripted.folderScans, 1);
}

// Two schedule calls before the event loop runs lead to a single refresh. Two folders give two
// scans, and the count is still two once the loop has settled.
TEST_F(RowStatesTest, ScheduledTwiceRunsOnce) {
  for (const char* name : {"A", "B"}) fs::create_directories(home / name);
  makeModel();
  show({{"A", 3 * gb, stale}, {"B", 2 * gb, stale}});
  model().scheduleRefresh();
  model().scheduleRefresh();
  ASSERT_TRUE(processEventsUntil([&] { return model().rowStates().size() == 2 && *scripted.folderScans == 2; }));
  test::settle();
  EXPECT_EQ(*scripted.folderScans, 2);
  EXPECT_EQ(state("A"), Model::RowState(Model::BackUp{}));
}

}  // namespace
}  // namespace zephalt

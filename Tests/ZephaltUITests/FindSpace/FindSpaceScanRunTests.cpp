// The whole-disk scan run and the saved scan.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QSignalSpy>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>

#include "FindSpaceTesting.h"
#include "Support/ScopedVariable.h"
#include "Support/TestDates.h"
#include "ZephaltCore/Calendar.h"
#include "ZephaltCore/Files.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using test::FlatFolder;
using test::processEventsUntil;
using test::utc;
using Model = FindSpaceModel;

using test::gb;
// Phases that several tests compare against. failed always carries the model's fixed message,
// whatever error caused it.
const Model::Phase notScanned = Model::NotScanned{};
const Model::Phase readyPhase = Model::Ready{};
const Model::Phase failed = Model::Failed{std::string(Model::scanFailedMessage)};

/// Recent-use dates that the test sets, recording what it was asked.
class ScriptedRecent final : public RecentFileSource {
 public:
  // Runs on the scanning thread, so every access takes the mutex. It records the roots and cutoff
  // it was given and returns the preset dates whatever they are.
  std::unordered_map<std::string, Date> lastOpened(const std::vector<fs::path>& roots, Date since) const override {
    std::lock_guard lock(mutex_);
    askedRoots = roots;
    askedSince = since;
    return dates;
  }
  // The answer depends on call order: true for the first location asked and false for every later
  // one. This lets a test see which root the model asked first, and how many times.
  bool isIndexed(const fs::path& location) const override {
    std::lock_guard lock(mutex_);
    indexedAsks.push_back(location.string());
    return indexedAsks.size() == 1;  // only the first root asked has dates
  }

  // dates is set before the model exists. The mutable fields are written from inside the const
  // overrides.
  std::unordered_map<std::string, Date> dates;
  mutable std::vector<fs::path> askedRoots;
  mutable Date askedSince;
  mutable std::vector<std::string> indexedAsks;

 private:
  mutable std::mutex mutex_;
};

class ScanRunTest : public test::FindSpaceTest {
 protected:
  // Every test starts with an Old folder on disk and the scripted disk set to return firstScan.
  ScanRunTest() {
    fs::create_directories(home / "Old");
    scripted.disk->setResult(firstScan());
  }
  // Both scans hold only Old, with the old date, but they differ in its size and in scannedAt, so
  // a test can tell which one the model is showing.
  DiskScanResult firstScan() const { return test::flatScan(home.string(), utc(2024, 6, 1), {{"Old", 2 * gb, old}}); }
  DiskScanResult secondScan() const { return test::flatScan(home.string(), utc(2024, 6, 2), {{"Old", 3 * gb, old}}); }
  std::vector<std::string> linesStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const auto& line : logLines())
      if (line.starts_with(prefix)) found.push_back(line);
    return found;
  }

  const Date old = utc(2015, 1, 1);
};

// While the first scan is held, the second startScan completes its own callback without starting
// anything. The first callback runs only after release, and the disk saw a single start.
TEST_F(ScanRunTest, ASecondStartWhileScanningDoesNothing) {
  auto& model = makeModel();
  scripted.disk->hold();
  bool firstDone = false, secondDone = false;
  model.startScan([&] { firstDone = true; });
  EXPECT_EQ(model.phase(), Model::Phase(Model::Scanning{}));
  model.startScan([&] { secondDone = true; });
  ASSERT_TRUE(processEventsUntil([&] { return secondDone; }));
  EXPECT_FALSE(firstDone);
  EXPECT_EQ(linesStartingWith("find space: scan started").size(), 1u);
  scripted.disk->release();
  ASSERT_TRUE(processEventsUntil([&] { return firstDone; }));
  EXPECT_EQ(scripted.disk->started(), 1);
  EXPECT_EQ(model.phase(), readyPhase);
}

// The ticked drive is not among the mounted ones, so only home is scanned and only the three home
// exclusions are passed. The choice stays ticked; it is not pruned.
TEST_F(ScanRunTest, OptionsWithNoTickedDriveMounted) {
  auto& model = makeModel();
  model.setTickedDrives({"/run/media/ana/Gone"});
  *scripted.drives = {"/run/media/ana/Other"};
  scanAndWait();
  const auto options = scripted.disk->lastOptions();
  EXPECT_EQ(options.roots, std::vector<fs::path>{home});
  EXPECT_EQ(options.excluded,
            (std::vector<fs::path>{home / "Library", home / ".Trash", home / "Pictures/Zephalt for Amazon Photos"}));
  // The model passes these two limits as fixed values in the options.
  EXPECT_EQ(options.largestFilesPerFolder, 24);
  EXPECT_EQ(options.minimumListedFileBytes, 1'048'576);
  EXPECT_EQ(linesStartingWith("find space: scan started"),
            std::vector<std::string>{"find space: scan started, 1 location(s)"});
  EXPECT_EQ(model.tickedDrives(), std::vector<std::string>{"/run/media/ana/Gone"});
}

// Only stick is both ticked and mounted, so the roots are home and then stick. The other mounted
// drive, which is not ticked, appears nowhere in the options.
TEST_F(ScanRunTest, OptionsWithOneTickedMountedDriveAndQueuedFolders) {
  auto recent = std::make_shared<ScriptedRecent>();
  recent->dates = {{(home / "Old/a.txt").string(), utc(2024, 1, 1)}};
  auto environment = scripted.make();
  environment.recent = recent;
  auto& model = makeModel(environment);
  const fs::path stick = "/run/media/ana/Stick", other = "/media/ana/Other";
  *scripted.drives = {other, stick};
  model.setTickedDrives({stick.string(), "/run/media/ana/Gone"});
  uploading = {"/home/ana/Trip/../Trip 2019", "/run/media/ana/Stick/Photos"};
  scanAndWait();

  const auto options = scripted.disk->lastOptions();
  EXPECT_EQ(options.roots, (std::vector<fs::path>{home, stick}));
  // The exclusions come in a fixed order: the three home folders, then the five names under each
  // added drive, then the queued folders in queue order.
  EXPECT_EQ(options.excluded,
            (std::vector<fs::path>{home / "Library", home / ".Trash", home / "Pictures/Zephalt for Amazon Photos",
                                   stick / ".Spotlight-V100", stick / ".fseventsd", stick / ".TemporaryItems",
                                   stick / ".Trashes", stick / ".DocumentRevisions-V100", "/home/ana/Trip/../Trip 2019",
                                   "/run/media/ana/Stick/Photos"}));
  // The queued path is passed as it was queued, with its ".." segment kept.
  EXPECT_EQ(options.excluded[8].string(), "/home/ana/Trip/../Trip 2019");  // exactly as queued
  // Last-used dates were asked on the scanning thread, over 36 months, for both roots.
  EXPECT_EQ(options.lastOpened, recent->dates);
  EXPECT_EQ(recent->askedRoots, (std::vector<fs::path>{home, stick}));
  EXPECT_EQ(recent->askedSince, Calendar(TimeZone::local()).addingMonths(clock, -36));
  // Availability comes from isIndexed for each root. ScriptedRecent answers true only to its first
  // ask, so home, asked first, is true and stick is false.
  EXPECT_EQ(options.lastOpenedAvailable, (std::map<std::string, bool>{{home.string(), true}, {stick.string(), false}}));
  EXPECT_EQ(linesStartingWith("find space: scan started"),
            std::vector<std::string>{"find space: scan started, 2 location(s)"});
}

// The drive's path equals home, so home appears twice as a root. isIndexed is asked only once, and
// the map keeps the single true answer from that first ask.
TEST_F(ScanRunTest, TheFirstOfTwoRootsWithOnePathKeepsItsAvailability) {
  auto recent = std::make_shared<ScriptedRecent>();
  auto environment = scripted.make();
  environment.recent = recent;
  auto& model = makeModel(environment);
  *scripted.drives = {home};  // a drive listed at the home folder's own path
  model.setTickedDrives({home.string()});
  scanAndWait();
  EXPECT_EQ(scripted.disk->lastOptions().roots, (std::vector<fs::path>{home, home}));
  EXPECT_EQ(recent->indexedAsks, std::vector<std::string>{home.string()});
  EXPECT_EQ(scripted.disk->lastOptions().lastOpenedAvailable, (std::map<std::string, bool>{{home.string(), true}}));
}

// cancelScan only asks the run to stop; the phase stays Scanning until the run ends by itself. A
// cancelled first scan leaves NotScanned, no result and no saved file, and logs exactly one cancel
// line.
TEST_F(ScanRunTest, CancellingTheFirstScanLeavesNothingScanned) {
  auto& model = makeModel();
  scripted.disk->hold();
  bool done = false;
  model.startScan([&] { done = true; });
  ASSERT_TRUE(processEventsUntil([&] { return scripted.disk->started() == 1; }));
  model.cancelScan();
  EXPECT_EQ(model.phase(), Model::Phase(Model::Scanning{}));  // the run ends itself
  ASSERT_TRUE(processEventsUntil([&] { return done; }));
  EXPECT_EQ(model.phase(), notScanned);
  EXPECT_FALSE(model.result());
  EXPECT_FALSE(fs::exists(savedScanFile()));
  EXPECT_EQ(linesStartingWith("find space: scan cancelled").size(), 1u);
}

// After a finished scan, cancelling a second one returns the phase to Ready and leaves the result,
// suggestions and row states just as they were. The second scan's larger Old never shows.
TEST_F(ScanRunTest, CancellingALaterScanKeepsWhatWasShown) {
  auto& model = makeModel();
  scanAndWait();
  ASSERT_EQ(model.phase(), readyPhase);
  const auto shown = model.result();
  const auto suggestions = model.suggestions();
  const auto rows = model.rowStates();
  ASSERT_EQ(suggestions.items.size(), 1u);
  ASSERT_EQ(rows.size(), 1u);

  scripted.disk->setResult(secondScan());
  scripted.disk->hold();
  bool done = false;
  model.startScan([&] { done = true; });
  model.cancelScan();
  ASSERT_TRUE(processEventsUntil([&] { return done; }));
  EXPECT_EQ(model.phase(), readyPhase);
  EXPECT_EQ(model.result(), shown);
  EXPECT_EQ(model.suggestions(), suggestions);
  EXPECT_EQ(model.rowStates(), rows);
}

// A cancel with nothing running is not remembered: the next scan completes normally and no cancel
// is logged.
TEST_F(ScanRunTest, ACancelWithoutAScanDoesNotStopTheNextOne) {
  auto& model = makeModel();
  model.cancelScan();
  model.cancelScan();
  scanAndWait();
  EXPECT_EQ(model.phase(), readyPhase);
  EXPECT_TRUE(linesStartingWith("find space: scan cancelled").empty());
}

// The error's text goes only to the log. The phase shows the fixed message, and the earlier result
// stays on screen.
TEST_F(ScanRunTest, AFailedScanShowsTheFixedTextAndLogsTheReason) {
  auto& model = makeModel();
  scanAndWait();
  const auto shown = model.result();
  scripted.disk->setError(std::make_exception_ptr(std::runtime_error("the disk went away")));
  scanAndWait();
  EXPECT_EQ(model.phase(), failed);
  EXPECT_EQ(model.result(), shown);
  EXPECT_EQ(linesStartingWith("find space: scan failed"),
            std::vector<std::string>{"find space: scan failed: the disk went away"});
}

// While the scan is held, the model turns the scripted report into the data carried by its
// Scanning phase.
TEST_F(ScanRunTest, ReportsCountOnlyWhileScanning) {
  auto& model = makeModel();
  scripted.disk->setReports({{2000, 4096, (home / "Old").string()}});
  scripted.disk->hold();
  bool done = false;
  model.startScan([&] { done = true; });
  const Model::Phase reported = Model::Scanning{{2000, 4096, (home / "Old").string()}};
  ASSERT_TRUE(processEventsUntil([&] { return model.phase() == reported; }));
  scripted.disk->release();
  ASSERT_TRUE(processEventsUntil([&] { return done; }));
  ASSERT_EQ(model.phase(), readyPhase);

  // A report that comes after the run ended changes nothing.
  QSignalSpy phase(&model, &Model::phaseChanged);
  // Calls the progress handler the scan was given after the run has already ended; the model must
  // leave its phase untouched.
  scripted.disk->lastHandler()({4000, 8192, "/late"});
  test::settle();
  EXPECT_EQ(model.phase(), readyPhase);
  EXPECT_EQ(phase.count(), 0);
}

// The phaseChanged check runs at the moment the phase turns Ready, so savedWhenReady shows the
// file was already written by then.
TEST_F(ScanRunTest, ASuccessfulScanIsSavedBeforeItIsReadyAndReloadsEqual) {
  auto& model = makeModel();
  bool savedWhenReady = false;
  QObject::connect(&model, &Model::phaseChanged, [&] {
    if (model.phase() == readyPhase) savedWhenReady = fs::exists(savedScanFile());
  });
  scanAndWait();
  EXPECT_TRUE(savedWhenReady);
  EXPECT_EQ(*model.result(), firstScan());
  EXPECT_EQ(linesStartingWith("find space: scan finished"),
            std::vector<std::string>{"find space: scan finished, 1 files in 0 s"});
  EXPECT_EQ(model.rowStates().size(), 1u);  // the rows were refreshed before the run ended

  // A fresh model that loads the saved file gets an equal result, the Ready phase and the same
  // suggestions. It has no row states, because loading does not check rows before calling back.
  auto& next = makeModel();
  bool loaded = false;
  next.loadSavedResult([&] { loaded = true; });
  ASSERT_TRUE(processEventsUntil([&] { return loaded; }));
  EXPECT_EQ(next.phase(), readyPhase);
  ASSERT_TRUE(next.result());
  EXPECT_EQ(*next.result(), firstScan());
  EXPECT_EQ(next.result()->scannedAt, utc(2024, 6, 1));
  EXPECT_EQ(next.suggestions().items.size(), 1u);
  EXPECT_TRUE(next.rowStates().empty());
}

TEST_F(ScanRunTest, ADamagedOrHostileSavedScanIsNoSavedScan) {
  const std::string good = encodeDiskScan(firstScan());
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const auto at = text.find(from);
    // Each fragment must occur in the good encoding; otherwise the case would load an unchanged
    // scan and test nothing.
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  // Builds faulty content by editing a scan and encoding it, for faults the encoder will still
  // write out.
  const auto changed = [&](auto change) {
    auto scan = firstScan();
    change(scan);
    return encodeDiskScan(scan);
  };
  const struct {
    const char* name;
    std::optional<std::string> content;  // none: no file
  } cases[] = {
      {"no file", std::nullopt},
      {"empty", ""},
      {"not JSON", "{\"scannedAt\": 7,"},
      {"missing rootPaths", replaced("\"rootPaths\"", "\"rootPathz\"")},
      {"link out of range", replaced("\"children\":[1]", "\"children\":[9]")},
      {"root with a parent", changed([](DiskScanResult& scan) { scan.roots = {1}; })},
      {"root listed twice", changed([&](DiskScanResult& scan) {
         scan.roots = {0, 0};
         scan.rootPaths = {home.string(), home.string()};
       })},
      {"child naming another parent", changed([](DiskScanResult& scan) {
         scan.folders.emplace_back("X", 0);
         scan.folders[1].children = {2};
       })},
      {"negative size", replaced("\"otherFilesBytes\":2000000000", "\"otherFilesBytes\":-1")},
      {"deeply nested", std::string(100'000, '[') + std::string(100'000, ']')},
  };
  // Each case starts from its own file, or none, and a fresh model. Every case must end as no
  // saved scan: NotScanned, no result and no phaseChanged at all.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(savedScanFile());
    if (c.content) writeFileAtomically(savedScanFile(), *c.content);
    auto& model = makeModel();
    QSignalSpy phase(&model, &Model::phaseChanged);
    bool done = false;
    model.loadSavedResult([&] { done = true; });
    ASSERT_TRUE(processEventsUntil([&] { return done; }));
    EXPECT_EQ(model.phase(), notScanned);
    EXPECT_FALSE(model.result());
    EXPECT_EQ(phase.count(), 0);
  }
}

TEST_F(ScanRunTest, APipeADeviceOrALinkAtTheSavedScanIsNoSavedScanAndNeverHangs) {
  // The link target lies outside the saved-scan folder and holds a valid scan, so the link case
  // shows the link is not followed, even to good data.
  const fs::path elsewhere = savedScanFile().parent_path().parent_path() / "elsewhere.json";
  writeFileAtomically(elsewhere, encodeDiskScan(firstScan()));
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"pipe", [&] { ASSERT_EQ(::mkfifo(savedScanFile().c_str(), 0600), 0); }},
      {"link to an endless device", [&] { fs::create_symlink("/dev/zero", savedScanFile()); }},
      {"link to a good scan elsewhere", [&] { fs::create_symlink(elsewhere, savedScanFile()); }},
      {"folder", [&] { fs::create_directory(savedScanFile()); }},
  };
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    fs::remove(savedScanFile());
    make();
    auto& model = makeModel();
    bool done = false;
    model.loadSavedResult([&] { done = true; });
    // The 5-second limit turns a read that blocks on the pipe, or never ends on the device, into a
    // failure instead of a hang.
    ASSERT_TRUE(processEventsUntil([&] { return done; }, std::chrono::seconds(5)));
    EXPECT_EQ(model.phase(), notScanned);
    EXPECT_FALSE(model.result());
  }
}

TEST_F(ScanRunTest, ASavedScanIsIgnoredOnceAScanRunsOrRan) {
  // The scripted disk returns firstScan while the file holds secondScan, so the result shows which
  // source won.
  writeFileAtomically(savedScanFile(), encodeDiskScan(secondScan()));
  auto& model = makeModel();
  // The read is under way when a scan starts: its answer comes too late.
  bool loaded = false, scanned = false;
  model.loadSavedResult([&] { loaded = true; });
  model.startScan([&] { scanned = true; });
  ASSERT_TRUE(processEventsUntil([&] { return loaded && scanned; }));
  EXPECT_EQ(*model.result(), firstScan());

  // Asked after a scan: nothing is read.
  writeFileAtomically(savedScanFile(), encodeDiskScan(secondScan()));
  loaded = false;
  model.loadSavedResult([&] { loaded = true; });
  ASSERT_TRUE(processEventsUntil([&] { return loaded; }));
  EXPECT_EQ(*model.result(), firstScan());
}

TEST_F(ScanRunTest, DestroyingTheModelStopsItsScan) {
  auto& model = makeModel();
  scripted.disk->hold();
  bool done = false;
  model.startScan([&] { done = true; });
  ASSERT_TRUE(processEventsUntil([&] { return scripted.disk->started() == 1; }));
  // Destroying the model stops the held scan. waitForAllWorkers makes sure its thread has finished
  // before the test checks that no callback ran and that nothing was logged as a cancel.
  dropModel();
  // The held scan ends through its stop; nothing is applied or called back.
  ASSERT_TRUE(waitForAllWorkers(std::chrono::seconds(20)));
  test::settle();
  EXPECT_FALSE(done);
  EXPECT_TRUE(linesStartingWith("find space: scan cancelled").empty());
}

/// The real environment over a tree in a temporary home, with its own recent-files list.
TEST_F(ScanRunTest, TheRealEnvironmentGivesWhatTheDiskScanGives) {
  const fs::path data = root / "data";
  // XDG_DATA_HOME points at a folder under the test root, so the recent-files list read during the
  // scan is the one written below.
  test::ScopedVariable dataHome("XDG_DATA_HOME", data.string());
  for (const char* file : {"Old/a.txt", "Old/deep/b.bin", "Library/skipped.txt", "Pictures/c.jpg", ".hidden/d"})
    test::writeTextFile(home / file, std::string(5000, 'x'));
  // The clock is set to the real current date, so the window of 36 months back from it covers the
  // bookmark written 24 hours earlier.
  clock = zephalt::currentDate();
  const auto opened = iso8601Seconds(clock - std::chrono::hours(24));
  test::writeTextFile(data / "recently-used.xbel",
                      "<?xml version=\"1.0\"?>\n<xbel version=\"1.0\">\n<bookmark href=\"file://" +
                          (home / "Old/a.txt").string() + "\" modified=\"" + opened + "\"/>\n</xbel>\n");

  auto& model = makeModel(FindSpaceEnvironment::system(home));
  scanAndWait();
  ASSERT_EQ(model.phase(), readyPhase);
  const auto& result = *model.result();

  // Rebuilds the options the model used, fills in the recent dates the same way, and runs scanDisk
  // directly with the result's own scannedAt. The two results must then be equal.
  auto options = model.scanOptions();
  const DesktopRecentFiles recent(data / "recently-used.xbel");
  options.lastOpened = recent.lastOpened(options.roots, Calendar(TimeZone::local()).addingMonths(clock, -36));
  ASSERT_EQ(options.lastOpened.size(), 1u);
  options.lastOpenedAvailable = {{home.string(), true}};
  EXPECT_EQ(result, scanDisk(options, result.scannedAt, {}));
  // Five files were written and the one under Library is skipped, so the first folder counts four,
  // the file under .hidden included.
  EXPECT_EQ(result.folders[0].fileCount, 4);  // Library is left out
}

}  // namespace
}  // namespace zephalt

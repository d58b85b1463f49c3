// The model's fields, its stored choices, the suggestions and the access gate.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <filesystem>

#include "FindSpaceTesting.h"
#include "Support/TestDates.h"
#include "ZephaltCore/Files.h"
#include "ZephaltUI/Store/AppSettings.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using test::FlatFolder;
using test::processEventsUntil;
using test::utc;
using Model = FindSpaceModel;

using test::gb;

// Fixture helpers that load a scan the way a saved scan is loaded, read back what the store wrote,
// and list the suggested folder paths in the model's order.
class FindSpaceModelTest : public test::FindSpaceTest {
 protected:
  /// Shows `scan` as the saved scan would.
  void showScan(const DiskScanResult& scan) {
    // The encoded scan is written where the model loads from, and the test then waits on the event
    // loop for the load callback. The final assertion stops the test if the load gives no result,
    // so callers never go on with an empty model.
    writeFileAtomically(savedScanFile(), encodeDiskScan(scan));
    bool done = false;
    model().loadSavedResult([&] { done = true; });
    ASSERT_TRUE(processEventsUntil([&] { return done; }));
    ASSERT_TRUE(model().result());
  }
  AppSettings storedSettings() {
    // The store is flushed before reading because storedSettings decodes the file on disk, and a
    // setting still pending in the store would not be there yet.
    store().flush();
    return decodeSettings(readFileContents(root / "store/settings.json"));
  }
  std::vector<std::string> suggestedPaths() {
    std::vector<std::string> paths;
    for (const auto& item : model().suggestions().items) paths.push_back(item.path);
    return paths;
  }
};

TEST_F(FindSpaceModelTest, StartsEmptyWithTheStoredChoices) {
  // The settings are stored before makeModel, so the model takes its initial choices from the
  // store when it is built. Everything else starts empty, and the two choice arrays are fixed at
  // four entries each.
  auto settings = store().settings();
  settings.staleAfterMonths = 24;
  settings.minimumSuggestionBytes = 1'073'741'824;
  settings.findSpaceDrives = {"/media/ana/Backup"};
  store().setSettings(settings);
  auto& model = makeModel();
  EXPECT_EQ(model.phase(), Model::Phase(Model::NotScanned{}));
  EXPECT_FALSE(model.result());
  EXPECT_TRUE(model.rowStates().empty());
  EXPECT_EQ(model.suggestions(), SuggestionList{});
  EXPECT_TRUE(model.freedPaths().empty());
  EXPECT_FALSE(model.askingForFullDiskAccess());
  EXPECT_FALSE(model.fullDiskAccessStillOff());
  EXPECT_EQ(model.staleAfterMonths(), 24);
  EXPECT_EQ(model.minimumBytes(), 1'073'741'824);
  EXPECT_EQ(model.tickedDrives(), std::vector<std::string>{"/media/ana/Backup"});
  EXPECT_EQ(Model::staleChoices, (std::array<int, 4>{6, 12, 24, 36}));
  EXPECT_EQ(Model::minimumChoices,
            (std::array<std::int64_t, 4>{104'857'600, 524'288'000, 1'073'741'824, 5'368'709'120}));
}

TEST_F(FindSpaceModelTest, EveryChoiceIsStoredOnEveryAssignmentButSignalledOnlyWhenItChanges) {
  auto& model = makeModel();
  // With the clock at June 2024: A (0.3 GB) and C (3 GB) unused for over two years, B (0.8 GB)
  // for eighteen months.
  for (const char* name : {"A", "B", "C"}) fs::create_directories(home / name);
  showScan(test::flatScan(
      home.string(), clock,
      {{"A", 300'000'000, utc(2021, 1, 10)}, {"B", 800'000'000, utc(2022, 12, 10)}, {"C", 3 * gb, utc(2021, 12, 10)}}));
  const auto a = (home / "A").string(), b = (home / "B").string(), c = (home / "C").string();
  // The starting list shows where the default thresholds lie. B, unused for eighteen months, is
  // suggested, so the default stale period is at most that long. A is older but left out, so the
  // default minimum is above 300'000'000 bytes.
  ASSERT_EQ(suggestedPaths(), (std::vector<std::string>{c, b}));
  // True once no listed suggestion is still Checking, which means the refresh started by the
  // assignment has finished.
  const auto allDecided = [&] {
    for (const auto& item : model.suggestions().items)
      if (model.rowState(item) == Model::RowState(Model::Checking{})) return false;
    return true;
  };

  // Each case assigns one choice twice with the same value. The first call must change it and
  // signal once; the second must store it again without signalling. refreshes says whether the new
  // value must lead to folder scans.
  struct Case {
    const char* name;
    std::function<void()> assignNew, assignSame;
    void (Model::*signal)();
    std::function<bool(const AppSettings&)> stored;
    std::vector<std::string> suggestedAfter;
    bool refreshes;
  };
  // The cases run in order on one model, so their settings add up. After the first, the stale
  // period is 24 months and B drops out, leaving {c}. The second lowers the minimum to
  // 104'857'600, so A (300'000'000 bytes, long unused) comes back, giving {c, a}. The third
  // changes only the drives: the list stays {c, a} and nothing is rescanned.
  const Case cases[] = {
      {"staleAfterMonths",
       [&] { model.setStaleAfterMonths(24); },
       [&] { model.setStaleAfterMonths(24); },
       &Model::staleAfterMonthsChanged,
       [](const AppSettings& s) { return s.staleAfterMonths == 24; },
       {c},
       true},
      {"minimumBytes",
       [&] { model.setMinimumBytes(104'857'600); },
       [&] { model.setMinimumBytes(104'857'600); },
       &Model::minimumBytesChanged,
       [](const AppSettings& s) { return s.minimumSuggestionBytes == 104'857'600; },
       {c, a},
       true},
      {"tickedDrives",
       [&] { model.setTickedDrives({"/media/x"}); },
       [&] { model.setTickedDrives({"/media/x"}); },
       &Model::tickedDrivesChanged,
       [](const AppSettings& s) { return s.findSpaceDrives == std::vector<std::string>{"/media/x"}; },
       {c, a},
       false},
  };
  for (const auto& step : cases) {
    SCOPED_TRACE(step.name);
    QSignalSpy own(&model, step.signal);
    // The snapshot is taken before assigning, so the comparison after settling counts only the
    // scans this case caused.
    const int scansBefore = *scripted.folderScans;
    step.assignNew();
    EXPECT_EQ(own.count(), 1);
    EXPECT_TRUE(step.stored(storedSettings()));
    // An equal value still rewrites the file, but tells nobody.
    fs::remove(root / "store/settings.json");
    step.assignSame();
    store().flush();
    EXPECT_EQ(own.count(), 1);
    ASSERT_TRUE(fs::exists(root / "store/settings.json"));
    EXPECT_TRUE(step.stored(storedSettings()));
    // The setter also updates the store's in-memory settings, not only the file on disk.
    EXPECT_TRUE(step.stored(store().settings()));
    // The suggestions are already recomputed when the setter returns, before the event loop runs.
    EXPECT_EQ(suggestedPaths(), step.suggestedAfter);
    // A refresh scheduled from the event loop checks the listed rows.
    test::settle();
    ASSERT_TRUE(processEventsUntil(allDecided));
    if (step.refreshes)
      EXPECT_GT(*scripted.folderScans, scansBefore);
    else
      EXPECT_EQ(*scripted.folderScans, scansBefore);
  }
}

// With no loaded result, changing the thresholds never emits suggestionsChanged and creates no row
// states, even after the event loop has run.
TEST_F(FindSpaceModelTest, WithoutAResultChoicesLeaveTheSuggestionsEmpty) {
  auto& model = makeModel();
  QSignalSpy suggestions(&model, &Model::suggestionsChanged);
  model.setStaleAfterMonths(6);
  model.setMinimumBytes(104'857'600);
  test::settle();
  EXPECT_EQ(model.suggestions(), SuggestionList{});
  EXPECT_EQ(suggestions.count(), 0);
  EXPECT_TRUE(model.rowStates().empty());
}

// The model reads amazonPathwayOn from the store at once, but the suggestion list is rebuilt only
// on the next recomputation. Reassigning the current stale period is enough to trigger it, since
// every assignment recomputes. The removable bytes then fall from 3 GB to 1 GB: the folder's 3 GB
// less the 2 GB in the fourth field of its FlatFolder.
TEST_F(FindSpaceModelTest, TheAmazonPathwayCountsAtTheNextRecomputation) {
  auto& model = makeModel();
  fs::create_directories(home / "Photos 2015");
  showScan(test::flatScan(home.string(), clock, {{"Photos 2015", 3 * gb, utc(2015, 1, 1), 2 * gb}}));
  ASSERT_EQ(model.suggestions().items.size(), 1u);
  EXPECT_EQ(model.suggestions().items[0].removableBytes, 3 * gb);

  auto settings = store().settings();
  settings.amazonPathwayOn = true;
  store().setSettings(settings);
  EXPECT_TRUE(model.amazonPathwayOn());
  // Still 3 GB, because changing the store alone does not rebuild the list.
  EXPECT_EQ(model.suggestions().items[0].removableBytes, 3 * gb);
  model.setStaleAfterMonths(model.staleAfterMonths());
  ASSERT_EQ(model.suggestions().items.size(), 1u);
  EXPECT_EQ(model.suggestions().items[0].removableBytes, 1 * gb);
  EXPECT_EQ(model.suggestions().totalRemovableBytes, 1 * gb);
}

// Each step sets the scripted access flag, calls an action and checks both gate flags straight
// after the call, before the callback has run. scans is a running total of disk scans started, so
// it rises only on the granted step and on the step that scans without access.
TEST_F(FindSpaceModelTest, TheAccessGate) {
  auto& model = makeModel();
  // Every scan that starts finishes with an empty flat result.
  scripted.disk->setResult(test::flatScan(home.string(), clock, {}));
  struct Step {
    bool access;
    void (Model::*action)(Model::Done);
    bool asking, stillOff;
    int scans;
  };
  const Step steps[] = {
      {false, &Model::requestScan, true, false, 0},                 // first ask: the guidance
      {false, &Model::requestScan, true, true, 0},                  // asked again: still off
      {false, &Model::requestScan, true, true, 0},                  // and again: no change
      {true, &Model::requestScan, false, false, 1},                 // granted: both cleared, scan
      {false, &Model::requestScan, true, false, 1},                 // off again: guidance anew
      {false, &Model::scanWithoutFullDiskAccess, false, false, 2},  // without it: cleared, scan
  };
  // All steps share one model. stillOff turns true only when a request comes while the guidance is
  // already showing; a fresh ask after access was granted shows the guidance again with stillOff
  // false.
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    const auto& step = steps[i];
    *scripted.fullDiskAccess = step.access;
    bool done = false;
    (model.*step.action)([&] { done = true; });
    EXPECT_FALSE(done);  // never inside the call
    EXPECT_EQ(model.askingForFullDiskAccess(), step.asking);
    EXPECT_EQ(model.fullDiskAccessStillOff(), step.stillOff);
    // The test waits for the callback even on steps where no scan starts, because the callback
    // always arrives later through the event loop.
    ASSERT_TRUE(processEventsUntil([&] { return done; }));
    EXPECT_EQ(scripted.disk->started(), step.scans);
  }
}

// backUp and revealInFinder each pass the given path on exactly as given, adding one entry to the
// fixture's analyzed or revealed list.
TEST_F(FindSpaceModelTest, HandsOffExactlyOneFolder) {
  auto& model = makeModel();
  SpaceSuggestion suggestion;
  suggestion.path = "/home/ana/Old Projects";
  model.backUp(suggestion);
  EXPECT_EQ(analyzed, std::vector<fs::path>{"/home/ana/Old Projects"});
  model.revealInFinder("/home/ana/Movies/2019 Trip");
  EXPECT_EQ(revealed, std::vector<fs::path>{"/home/ana/Movies/2019 Trip"});
}

// Drives and the date are read from the scripted sources on every call, not cached when the model
// is built. A drive added after makeModel, or an hour added to the clock, shows up at once.
TEST_F(FindSpaceModelTest, ReadsDrivesAndClockAfresh) {
  auto& model = makeModel();
  EXPECT_TRUE(model.availableDrives().empty());
  scripted.drives->push_back("/run/media/ana/Stick");
  EXPECT_EQ(model.availableDrives(), std::vector<fs::path>{"/run/media/ana/Stick"});
  EXPECT_EQ(model.currentDate(), clock);
  clock += std::chrono::hours(1);
  EXPECT_EQ(model.currentDate(), clock);
}

}  // namespace
}  // namespace zephalt

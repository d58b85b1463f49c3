/*
 * Tests the application model over a temporary local store, a fake storage service, a fake Amazon
 * Photos helper and a fixed clock. The tests cover section metadata, what the model builds from
 * what the store loaded, what launching starts, how refresh reloads archives and settings, how
 * dropped folders are analysed one at a time, and the screen models and hooks it hands out. Each
 * fixture test writes to the store before calling makeApp, because the model starts from what the
 * store holds when it is built.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "EventLoop.h"
#include "HoldingStorageService.h"
#include "Support/ScanFixtures.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestDates.h"
#include "ZephaltCore/PriceTable.h"
#include "ZephaltUI/Analyze/AnalyzeModel.h"
#include "ZephaltUI/AppModel.h"
#include "ZephaltUI/Costs/CostsModel.h"
#include "ZephaltUI/Fakes/FakeAmazonPhotosHelper.h"
#include "ZephaltUI/Fakes/FakeStorageService.h"
#include "ZephaltUI/Fakes/SilentNotifier.h"
#include "ZephaltUI/FindSpace/FindSpaceModel.h"
#include "ZephaltUI/Restore/RestoresModel.h"
#include "ZephaltUI/Settings/SettingsModel.h"
#include "ZephaltUI/Store/LocalStore.h"
#include "ZephaltUI/Upload/UploadQueue.h"
#include "ZephaltUI/Wizard/WizardModel.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using State = QueuedUpload::State;

// Holds the temporary folder, store, fakes, clock and model for each test. Members are initialised
// in declaration order, so `temp` must stay above `store`, whose path is built from it.
class AppModelTest : public testing::Test {
 protected:
  // Marks setup as complete so a freshly made model shows no wizard. A test that wants the wizard
  // removes settings.json and builds a new store.
  AppModelTest() {
    AppSettings settings = store->settings();
    settings.setupComplete = true;
    store->setSettings(settings);
  }

  // Builds the model from whatever `store` and `service` hold at the moment of the call, so a test
  // can swap either one first. The clock lambda captures `this`, so later changes to `clock` reach
  // the model. Assigning to `app` destroys any earlier model.
  AppModel& makeApp() {
    app = std::make_unique<AppModel>(store, service, amazon, PriceTable::usEast1(), std::make_shared<SilentNotifier>(),
                                     [this] { return clock; });
    return *app;
  }

  /// A folder under the temporary folder holding one file.
  fs::path folder(const std::string& name) {
    // For example, folder("Alpha") writes temp/disk/Alpha/a.txt containing "content of Alpha",
    // with a 2025-01-01 timestamp.
    const fs::path root = temp / "disk" / name;
    test::writeScannedFile(root, "a.txt", "content of " + name, test::utc(2025, 1, 1));
    return root;
  }

  /// A queued record of `root` in `state`, as the store would load it.
  static QueuedUpload queued(const std::string& id, const std::string& name, const fs::path& root,
                             State state = State::waiting()) {
    // Every record gets the same creation time, so tests differ only by id, name, path and state.
    QueuedUpload upload{.archiveID = id, .name = name, .rootPath = root.string(), .createdAt = test::utc(2026, 1, 1)};
    upload.state = std::move(state);
    return upload;
  }

  /// The open analysis' folder, or empty.
  fs::path analysed() const { return app->analyzing() != nullptr ? app->analyzing()->folder() : fs::path(); }

  /// Runs the open analysis to its end and returns what the sheet would hand to the queue.
  QueuedUpload analyseAndConfirm() {
    // Uses EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions that
    // return void.
    AnalyzeModel* model = app->analyzing();
    EXPECT_NE(model, nullptr);
    model->analyze();
    // Pumps the event loop until the analysis reports ready, because it finishes asynchronously.
    EXPECT_TRUE(test::processEventsUntil([&] { return model->phase() == AnalyzeModel::Phase::ready(); }));
    return model->makeQueuedUpload();
  }

  test::TemporaryFolder temp;
  std::shared_ptr<LocalStore> store = std::make_shared<LocalStore>(temp / "store");
  std::shared_ptr<FakeStorageService> fake = std::make_shared<FakeStorageService>();
  // The same fake seen as the base type. A test can point `service` at a wrapper while still
  // reading results from `fake`.
  std::shared_ptr<StorageService> service = fake;
  std::shared_ptr<FakeAmazonPhotosHelper> amazon =
      std::make_shared<FakeAmazonPhotosHelper>(temp / "Amazon Photos", true, true);
  Date clock = test::utc(2026, 3, 14, 10);
  std::unique_ptr<AppModel> app;
};

// MARK: Sections

TEST(AppModelSectionTest, SectionsHaveTheirIdsTitlesAndSymbolsInSidebarOrder) {
  // One expected row per section, listed in sidebar order.
  struct Row {
    AppModel::Section section;
    const char* id;
    const char* title;
    const char* symbol;
  };
  const Row rows[] = {
      {AppModel::Section::archives, "archives", "Archives", "archivebox"},
      {AppModel::Section::findSpace, "findSpace", "Find space", "square.grid.2x2"},
      {AppModel::Section::restores, "restores", "Getting files back", "arrow.down.circle"},
      {AppModel::Section::costs, "costs", "Costs", "dollarsign.circle"},
      {AppModel::Section::settings, "settings", "Settings", "gearshape"},
  };
  // Checks the count first so the loop below indexes both arrays within bounds.
  ASSERT_EQ(AppModel::allSections.size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(AppModel::allSections[i], rows[i].section);
    EXPECT_EQ(AppModel::sectionID(rows[i].section), rows[i].id);
    EXPECT_EQ(AppModel::sectionTitle(rows[i].section), rows[i].title);
    EXPECT_EQ(AppModel::sectionSymbol(rows[i].section), rows[i].symbol);
    EXPECT_EQ(AppModel::sectionFromID(rows[i].id), rows[i].section);
  }
  // "Archives" is a title, not an id, so the id lookup does not accept it.
  EXPECT_EQ(AppModel::sectionFromID("Archives"), std::nullopt);
  EXPECT_EQ(AppModel::sectionFromID(""), std::nullopt);
}

// MARK: Construction

TEST_F(AppModelTest, TheWizardFillsTheWindowOnlyUntilSetupIsComplete) {
  makeApp();
  EXPECT_EQ(app->wizard(), nullptr);
  EXPECT_EQ(app->section(), AppModel::Section::archives);

  // Destroys the first model before removing settings.json. The fresh store then loads without
  // setupComplete, so the new model opens the full wizard.
  app.reset();
  fs::remove(temp / "store" / "settings.json");
  store = std::make_shared<LocalStore>(temp / "store");
  makeApp();
  ASSERT_NE(app->wizard(), nullptr);
  EXPECT_EQ(app->wizard()->mode(), WizardModel::Mode::full);

  // The spy is created after the wizard exists, so it counts only the change caused by
  // wizardFinished.
  QSignalSpy wizardChanged(app.get(), &AppModel::wizardChanged);
  AppSettings settings = store->settings();
  settings.setupComplete = true;
  store->setSettings(settings);
  app->wizardFinished();
  EXPECT_EQ(app->wizard(), nullptr);
  EXPECT_EQ(wizardChanged.count(), 1);
  EXPECT_TRUE(app->settings().setupComplete);
}

TEST_F(AppModelTest, TheQueueAndRestoresStartFromWhatTheStoreLoaded) {
  store->setUploadQueue({queued("A", "Alpha", folder("Alpha"), State::failed("Network"))});
  PendingRestore restore;
  restore.id = "R";
  restore.archiveID = "X";
  store->setPendingRestores({restore});
  makeApp();
  ASSERT_EQ(app->queue().items().size(), 1u);
  EXPECT_EQ(app->queue().items()[0].name, "Alpha");
  ASSERT_EQ(app->restores().pending().size(), 1u);
  // Construction alone loads the queue and restores but starts no polling. Polling begins in
  // launch().
  EXPECT_FALSE(app->launched());
  EXPECT_FALSE(app->queue().isPolling());
  EXPECT_FALSE(app->restores().isPolling());
}

// MARK: launch()

TEST_F(AppModelTest, LaunchStartsOneQueueRunOneDrivePollAndOneRestorePoll) {
  // Wraps the fake so the test can count status calls. `service` is replaced before makeApp so the
  // model is built on the wrapper.
  auto holding = std::make_shared<test::HoldingStorageService>(fake);
  service = holding;
  const fs::path alpha = folder("Alpha");
  QueuedUpload upload = queued("A", "Alpha", alpha, State::uploading());  // left uploading by an earlier run
  upload.files.push_back(test::writeScannedFile(alpha, "b.txt", "b", test::utc(2025, 1, 1)));
  store->setUploadQueue({upload});
  PendingRestore restore;
  restore.id = "R";
  restore.archiveID = "X";
  restore.objectKeys = {"k"};
  store->setPendingRestores({restore});
  makeApp();

  // launch() reports true only the first time; a second call starts nothing more.
  EXPECT_TRUE(app->launch());
  EXPECT_FALSE(app->launch());
  EXPECT_TRUE(app->launched());
  // Disconnected drives and due retries are checked every 10 seconds, pending restores every
  // 30 minutes.
  EXPECT_EQ(app->queue().pollInterval(), std::chrono::seconds(10));
  EXPECT_EQ(app->restores().pollInterval(), std::chrono::seconds(1'800));

  // The item left in the uploading state is run again at launch and finishes, which empties the
  // queue.
  ASSERT_TRUE(test::processEventsUntil([&] { return app->queue().items().empty(); }));
  ASSERT_TRUE(test::processEventsUntil([&] { return !app->restores().isPassRunning(); }));
  EXPECT_EQ(fake->uploadedArchiveIDs(), std::vector<std::string>{"A"});
  EXPECT_EQ(holding->statusCalls().size(), 1u);  // the restore poll's first pass, at once
}

// MARK: refresh()

TEST_F(AppModelTest, RefreshKeepsUnstoredAndLiveArchivesNewestFirstAndDropsDeletedOnes) {
  // Builds a complete archive record whose name equals its id.
  auto record = [](std::string id, Date created, std::vector<StoredObject> objects) {
    ArchiveRecord r;
    r.id = std::move(id);
    r.name = r.id;
    r.createdAt = created;
    r.status = ArchiveStatus::complete;
    r.objects = std::move(objects);
    return r;
  };
  const Date deleted = test::utc(2026, 2, 1);
  const Date same = test::utc(2026, 1, 5);
  // "old" has no objects at all, yet it is still listed.
  store->save(record("old", test::utc(2025, 1, 1), {}));
  store->save(record("b-same", same, {StoredObject{"k1", 1, same, false, std::nullopt}}));
  // "a-same" keeps one object with no deletion date, so it is kept. "gone", saved next, has only
  // deleted objects and is dropped.
  store->save(record("a-same", same, {StoredObject{"k2", 1, same, false, deleted}, StoredObject{"k3", 1, same}}));
  store->save(record("gone", test::utc(2026, 3, 1), {StoredObject{"k4", 1, same, false, deleted}}));
  makeApp();

  std::vector<std::string> ids;
  for (const auto& r : app->archives()) ids.push_back(r.id);
  // Newest first: "gone" (2026-03-01) is dropped, the two 2026-01-05 archives come next with
  // "a-same" ahead of "b-same", and "old" from 2025 comes last.
  EXPECT_EQ(ids, (std::vector<std::string>{"a-same", "b-same", "old"}));

  QSignalSpy archivesChanged(app.get(), &AppModel::archivesChanged);
  QSignalSpy settingsChanged(app.get(), &AppModel::settingsChanged);
  // Reloading unchanged data emits neither signal.
  app->refresh();
  EXPECT_EQ(archivesChanged.count(), 0);  // nothing changed: silent
  EXPECT_EQ(settingsChanged.count(), 0);

  // Dated 2026-03-02, later than every listed archive, so it moves to the front.
  store->save(record("new", test::utc(2026, 3, 2), {}));
  AppSettings settings = store->settings();
  settings.restoreDays = 6;
  store->setSettings(settings);
  app->refresh();
  EXPECT_EQ(archivesChanged.count(), 1);
  EXPECT_EQ(settingsChanged.count(), 1);
  EXPECT_EQ(app->archives().front().id, "new");
  EXPECT_EQ(app->settings().restoreDays, 6);
  EXPECT_FALSE(app->hasFindSpaceModel());  // a refresh never makes the Find-space model
}

// MARK: Folder intake

TEST_F(AppModelTest, AQueuedFolderInADropIsRefusedAndTheOthersAreAnalysedInTurn) {
  const fs::path queuedFolder = folder("Queued");
  store->setUploadQueue({queued("Q", "Queued", queuedFolder, State::failed("Network"))});
  makeApp();
  const fs::path one = folder("One");
  const fs::path two = folder("Two");

  // One of the three folders is refused, so the position counts two folders: "Folder 1 of 2".
  app->analyze({one, queuedFolder, two});
  EXPECT_EQ(app->dropMessage(), AppModel::alreadyUploadingMessage("Queued"));
  EXPECT_EQ(app->dropMessage(),
            "\"Queued\" is already uploading. Wait for it to finish, then drag it in again to add new or changed "
            "files.");
  EXPECT_EQ(analysed(), one);
  EXPECT_EQ(app->analyzingPosition(), "Folder 1 of 2");
  EXPECT_EQ(app->waitingFolders(), std::vector<fs::path>{two});

  // Cancelling one analysis opens the next waiting folder.
  app->cancelAnalysis();
  EXPECT_EQ(analysed(), two);
  EXPECT_EQ(app->analyzingPosition(), "Folder 2 of 2");
  EXPECT_EQ(app->dropCount(), 2);

  // Cancelling the last folder ends the drop, clears the position and resets the count to zero.
  app->cancelAnalysis();  // the last one
  EXPECT_EQ(app->analyzing(), nullptr);
  EXPECT_EQ(app->dropCount(), 0);
  EXPECT_EQ(app->analyzingPosition(), std::nullopt);

  app->analyze({one});  // a drop without refusals clears the message and shows no position
  EXPECT_EQ(app->dropMessage(), std::nullopt);
  EXPECT_EQ(analysed(), one);
  EXPECT_EQ(app->analyzingPosition(), std::nullopt);
}

TEST_F(AppModelTest, ADropOfQueuedFoldersOnlyJoinsTheirMessages) {
  const fs::path a = folder("A");
  const fs::path b = folder("B");
  // A paused upload and one whose drive is disconnected both count as already queued.
  store->setUploadQueue({queued("1", "A", a, State::paused()), queued("2", "B", b, State::driveDisconnected())});
  makeApp();
  const fs::path c = folder("C");
  const fs::path d = folder("D");
  app->analyze({c, d});
  ASSERT_EQ(analysed(), c);

  // A drop in which every folder is refused joins their messages with one space. It leaves the
  // open analysis and the waiting list untouched.
  app->analyze({a, b});
  EXPECT_EQ(app->dropMessage(), AppModel::alreadyUploadingMessage("A") + " " + AppModel::alreadyUploadingMessage("B"));
  EXPECT_EQ(analysed(), c);  // nothing opened, nothing replaced
  EXPECT_EQ(app->dropCount(), 2);
  EXPECT_EQ(app->waitingFolders(), std::vector<fs::path>{d});
}

TEST_F(AppModelTest, QueuedFoldersAreRecognisedThroughLinksDotsAndTrailingSeparators) {
  const fs::path real = folder("Real");
  fs::create_directories(temp / "links");
  fs::create_directory_symlink(real, temp / "links" / "Link");
  // This path does not exist, so matching it cannot rely on resolving it on disk.
  const fs::path missing = temp / "disk" / "Unplugged" / "Photos";  // a drive that is not there
  store->setUploadQueue({queued("R", "Real", real), queued("M", "Photos", missing, State::driveDisconnected())});
  makeApp();

  struct Case {
    fs::path dropped;
    std::optional<std::string> refusedAs;
  };
  // Links, "." and "..", and a trailing separator must all lead to the queued folder. A missing
  // folder matches only its own path once "x/.." is removed.
  const Case cases[] = {
      {temp / "links" / "Link", "Real"},
      {temp / "disk" / "." / "Other" / ".." / "Real", "Real"},
      {real.string() + "/", "Real"},
      {missing, "Photos"},
      {temp / "disk" / "Unplugged" / "x" / ".." / "Photos", "Photos"},
      {temp / "disk" / "Unplugged" / "Videos", std::nullopt},  // another missing folder is another folder
      {temp / "disk" / "Elsewhere" / "Photos", std::nullopt},
  };
  // A refused folder opens nothing, while an accepted one is cancelled so the next case starts
  // with no open analysis.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dropped.string());
    app->analyze({c.dropped});
    if (c.refusedAs) {
      EXPECT_EQ(app->dropMessage(), AppModel::alreadyUploadingMessage(*c.refusedAs));
    } else {
      EXPECT_EQ(app->dropMessage(), std::nullopt);
      EXPECT_EQ(analysed(), c.dropped);
      app->cancelAnalysis();
    }
  }
}

TEST_F(AppModelTest, TheSameFolderTwiceInOneDropIsQueuedOnce) {
  makeApp();
  const fs::path photos = folder("Photos");
  fake->setUploadDelay(std::chrono::hours(1));  // stays queued while the second copy is confirmed
  // Both copies of the folder are analysed. The duplicate is only caught when the second copy is
  // confirmed, because by then the first is queued.
  app->analyze({photos, photos});
  EXPECT_EQ(app->analyzingPosition(), "Folder 1 of 2");

  app->startUpload(analyseAndConfirm());
  EXPECT_EQ(app->queue().items().size(), 1u);
  EXPECT_EQ(app->dropMessage(), std::nullopt);
  EXPECT_EQ(analysed(), photos);
  EXPECT_EQ(app->analyzingPosition(), "Folder 2 of 2");

  // The first copy is still uploading because of the one-hour delay, so the second is refused.
  // That was the last folder, so the sheet closes and the drop ends.
  app->startUpload(analyseAndConfirm());
  EXPECT_EQ(app->queue().items().size(), 1u);
  EXPECT_EQ(app->dropMessage(), AppModel::alreadyUploadingMessage("Photos"));
  EXPECT_EQ(app->analyzing(), nullptr);
  EXPECT_EQ(app->dropCount(), 0);
  // Cancels the hour-long upload so it does not keep running after the test.
  app->queue().cancel(app->queue().items()[0].id());
}

TEST_F(AppModelTest, AConfirmedUploadIsQueuedAndItsArchiveListedOnceItFinishes) {
  makeApp();
  // Launched first, since before launch the queue is not running.
  app->launch();
  const fs::path photos = folder("Photos");
  app->analyze({photos});
  // The id is read before confirming, so the listed archive can be matched to this analysis.
  const std::string id = app->analyzing()->archiveID();
  EXPECT_EQ(app->analyzing()->now(), clock);  // the analysis runs on the model's clock
  app->startUpload(analyseAndConfirm());
  ASSERT_TRUE(test::processEventsUntil([&] { return !app->archives().empty(); }));
  EXPECT_EQ(app->archives()[0].id, id);
  EXPECT_EQ(app->archives()[0].name, "Photos");
  EXPECT_TRUE(app->queue().items().empty());
}

TEST_F(AppModelTest, ClosingTheSheetOtherwiseKeepsTheWaitingFolders) {
  makeApp();
  const fs::path a = folder("A");
  const fs::path b = folder("B");
  app->analyze({a, b});
  QSignalSpy analyzingChanged(app.get(), &AppModel::analyzingChanged);
  // Closing the sheet clears the open analysis but keeps the waiting folder and the drop count, so
  // openNextFolder can pick up from there.
  app->clearAnalyzing();
  EXPECT_EQ(analyzingChanged.count(), 1);
  EXPECT_EQ(app->analyzing(), nullptr);
  EXPECT_EQ(app->waitingFolders(), std::vector<fs::path>{b});
  EXPECT_EQ(app->dropCount(), 2);
  app->clearAnalyzing();  // `analyzing` notifies on every assignment
  EXPECT_EQ(analyzingChanged.count(), 2);

  app->openNextFolder();
  EXPECT_EQ(analysed(), b);
  EXPECT_EQ(app->analyzingPosition(), "Folder 2 of 2");
  app->dismissDropMessage();
}

// Only changes notify. Setting archives again (the section the model starts on) emits nothing, and
// each repeated value adds nothing. With no message set, dismissing it emits nothing either.
TEST_F(AppModelTest, EqualValuesNotifyNoOne) {
  makeApp();
  QSignalSpy section(app.get(), &AppModel::sectionChanged);
  QSignalSpy demoArchive(app.get(), &AppModel::demoOpenArchiveIDChanged);
  QSignalSpy demoPaths(app.get(), &AppModel::demoRestorePathsChanged);
  QSignalSpy message(app.get(), &AppModel::dropMessageChanged);
  app->setSection(AppModel::Section::archives);
  app->setSection(AppModel::Section::costs);
  app->setSection(AppModel::Section::costs);
  app->setDemoOpenArchiveID("x");
  app->setDemoOpenArchiveID("x");
  app->setDemoRestorePaths(std::set<std::string>{"a"});
  app->setDemoRestorePaths(std::set<std::string>{"a"});
  app->dismissDropMessage();
  EXPECT_EQ(section.count(), 1);
  EXPECT_EQ(demoArchive.count(), 1);
  EXPECT_EQ(demoPaths.count(), 1);
  EXPECT_EQ(message.count(), 0);
}

// MARK: Screen models

TEST_F(AppModelTest, ScreenModelsAreMadeAsTheirPagesAsk) {
  makeApp();
  EXPECT_FALSE(app->hasSettingsModel());
  // The settings model is made on first request; later requests return the same object.
  SettingsModel& settings = app->settingsModel();
  EXPECT_EQ(&settings, &app->settingsModel());
  EXPECT_NE(app->costsModel().get(), nullptr);
  // Each request builds a new costs model, so two calls never return the same pointer.
  EXPECT_NE(app->costsModel(), app->costsModel());
  // Both ways of getting the Amazon wizard give the Amazon-only mode.
  EXPECT_EQ(app->amazonWizard()->mode(), WizardModel::Mode::amazonOnly);
  EXPECT_EQ(app->makeAmazonWizard()->mode(), WizardModel::Mode::amazonOnly);

  // The Find-space model is made on first request and kept after that.
  EXPECT_FALSE(app->hasFindSpaceModel());
  FindSpaceModel& findSpace = app->findSpaceModel();
  EXPECT_EQ(&findSpace, &app->findSpaceModel());
  EXPECT_TRUE(app->hasFindSpaceModel());
}

TEST_F(AppModelTest, HandedOutFunctionsDoNothingOnceTheModelIsGone) {
  const fs::path a = folder("A");
  // The second item's folder temp/B is never created, but its path is still reported.
  store->setUploadQueue({queued("1", "A", a, State::failed("x")), queued("2", "B", temp / "B")});
  makeApp();
  auto paths = app->uploadingPathsHook();
  auto analyze = app->analyzeHook();
  auto finished = app->finishedHook();
  // The hook lists every queued root in queue order, whatever state each upload is in.
  EXPECT_EQ(paths(), (std::vector<std::string>{a.string(), (temp / "B").string()}));
  analyze(folder("C"));
  EXPECT_EQ(analysed(), temp / "disk" / "C");

  // Once the model is destroyed, the hooks it handed out must do nothing. Paths come back empty,
  // and calls to analyze and finished have no effect.
  app.reset();
  EXPECT_TRUE(paths().empty());
  analyze(folder("D"));
  finished(ArchiveRecord{});
}

}  // namespace
}  // namespace zephalt

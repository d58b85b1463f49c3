// Return, Enter and Space in every sheet and dialog, as the desktop's own dialogs take them: the
// focused button takes all three (a focused "Cancel" cancels), and the default button takes Return
// and Enter only while the focus is on something that is not a button, or on a tick box or a
// choice card. Each sheet is opened over real models on the fakes and keyed on the offscreen
// platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "EventLoop.h"
#include "GalleryShots.h"
#include "ModelTesting.h"
#include "SettingsTesting.h"
#include "Support/ScanFixtures.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestDates.h"
#include "WizardTesting.h"
#include "ZephaltCore/ActivityLog.h"
#include "ZephaltCore/BundlePlanner.h"
#include "ZephaltUI/Analyze/AnalyzeModel.h"
#include "ZephaltUI/Analyze/AnalyzeView.h"
#include "ZephaltUI/Brand/TickBox.h"
#include "ZephaltUI/Fakes/FakeAmazonPhotosHelper.h"
#include "ZephaltUI/Fakes/FakeStorageService.h"
#include "ZephaltUI/Fakes/SilentNotifier.h"
#include "ZephaltUI/FindSpace/FindSpaceDemo.h"
#include "ZephaltUI/FindSpace/FindSpaceModel.h"
#include "ZephaltUI/FindSpace/MoveToTrashSheet.h"
#include "ZephaltUI/Main/ArchiveDetailModel.h"
#include "ZephaltUI/Main/ArchiveRow.h"
#include "ZephaltUI/Main/RemoveSheet.h"
#include "ZephaltUI/Restore/RestoreModel.h"
#include "ZephaltUI/Restore/RestoreSheet.h"
#include "ZephaltUI/Restore/RestoresModel.h"
#include "ZephaltUI/Settings/DeleteArchiveModel.h"
#include "ZephaltUI/Settings/DeleteSheet.h"
#include "ZephaltUI/Settings/SettingsModel.h"
#include "ZephaltUI/Store/LocalStore.h"
#include "ZephaltUI/Upload/UploadQueue.h"
#include "ZephaltUI/Upload/UploadRowView.h"
#include "ZephaltUI/Wizard/ChoiceCard.h"
#include "ZephaltUI/Wizard/WizardDialog.h"
#include "ZephaltUI/Wizard/WizardModel.h"
#include "ZephaltUI/Wizard/WizardView.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using test::utc;

/// One sheet on screen: its window, the controls a case may focus by name, whether it is ready
/// for keys (its check or scan done), and what it has done so far ("" for nothing yet). Owns
/// everything the sheet needs in `keep`; the functions only point into it.
struct OpenSheet {
  // Shown, made the active window and checked for focus by the test; for the upload alert it is a
  // message box that can delete itself once closed.
  QWidget* window = nullptr;
  // Looked up with at() by the case's control name, so a name that is not listed here throws
  // std::out_of_range instead of sending keys to nothing.
  std::map<std::string, QWidget*> controls;
  // Defaults to true, so sheets with no asynchronous check or scan pass the readiness wait at
  // once.
  std::function<bool()> ready = [] { return true; };
  // Must return "" until the sheet has acted, because the test reads an empty string as "the key
  // did nothing".
  std::function<std::string()> outcome;
  /// What the sheet needs, let go of last first (the temporary folder after the store in it).
  std::vector<std::shared_ptr<void>> keep;

  // The move constructor declared below removes the implicit default constructor, so it is
  // restored here.
  OpenSheet() = default;
  // The user-declared destructor suppresses the implicit move, so it is defaulted here; the sheet
  // factories return OpenSheet by value and need it.
  OpenSheet(OpenSheet&&) = default;
  // Pops from the back so objects go in reverse order of kept(): in restoreSheet the sheet goes
  // first and the temporary folder last, after everything that uses files in it.
  ~OpenSheet() {
    while (!keep.empty()) keep.pop_back();
  }
};

/// The controls of a sheet by name.
using Controls = std::map<std::string, QWidget*>;

// Stores a copy of the pointer as shared_ptr<void>, which still runs T's own deleter, and returns
// the same pointer so the call can sit inline in a declaration.
template <class T>
std::shared_ptr<T> kept(OpenSheet& sheet, std::shared_ptr<T> object) {
  sheet.keep.push_back(object);
  return object;
}

/// "Get files back" for one stored file: "Cancel", "Get them back" and a tier card.
OpenSheet restoreSheet() {
  // Builds the restore sheet over one catalogued file, with a fake storage service that records
  // restore requests.
  OpenSheet open;
  auto folder = kept(open, std::make_shared<test::TemporaryFolder>());
  // Not added to keep; it is handed to both models.
  auto store = std::make_shared<LocalStore>(*folder / "store");
  auto fake = kept(open, std::make_shared<FakeStorageService>());
  auto restores = kept(open, std::make_shared<RestoresModel>(store, fake, std::make_shared<SilentNotifier>(),
                                                             PriceTable::usEast1(), [] { return utc(2024, 3, 16); }));
  // One file of 2,400,000 bytes in "bundle-1"; the selection set below names that same "a.jpg".
  ArchiveRecord record = test::archiveOf({test::catalogFile("a.jpg", 2'400'000, {}, "bundle-1")});
  record.name = "Holiday";
  auto model = kept(open, std::make_shared<RestoreModel>(record, std::set<std::string>{"a.jpg"}, store, fake,
                                                         PriceTable::usEast1(), utc(2024, 3, 16)));
  // Shared between the close callback and the outcome, so both see the same count.
  auto closes = std::make_shared<int>(0);
  auto sheet = kept(open, std::make_shared<RestoreSheet>(*model, *restores, [closes] { ++*closes; }));
  open.window = sheet.get();
  open.controls = Controls{{"Cancel", sheet->cancelButton()},
                           {"Get them back", sheet->requestButton()},
                           {"tier card", sheet->tierCard(RestoreTierUI::economy)}};
  // A recorded restore request is checked before a close, so a press that both requests and closes
  // reports "requested".
  open.outcome = [fake = fake.get(), closes] {
    if (!fake->restoreRequests().empty()) return "requested";
    return *closes > 0 ? "closed" : "";
  };
  return open;
}

/// The analysis of a folder of one file, ready: "Cancel", "Start upload" and the footer's tick box.
OpenSheet analysisSheet() {
  // Builds the analysis view over a one-file folder and reports which of its two callbacks fired.
  OpenSheet open;
  auto folder = kept(open, std::make_shared<test::TemporaryFolder>());
  const fs::path home = *folder / "home";
  // One file "a.txt" holding the four bytes "data" under home/Taxes, the folder the model
  // analyses.
  test::writeScannedFile(home / "Taxes", "a.txt", "data", utc(2025, 1, 1));
  auto store = kept(open, std::make_shared<LocalStore>(*folder / "store"));
  auto amazon = kept(open, std::make_shared<FakeAmazonPhotosHelper>(*folder / "Amazon Photos", true, true));
  AnalyzeModel::Environment environment;
  // Free space, volume info, extra disk bytes and ubiquity are fixed stubs, so the analysis result
  // does not depend on the machine's disks.
  environment.freeSpace = [](const fs::path&) { return std::optional<std::int64_t>(5'000'000'000); };
  environment.volumeInfo = [](const fs::path&) { return VolumeInfo{true}; };
  environment.homeDirectory = home;
  environment.extraDiskBytes = [](const std::vector<ScannedFile>&, const fs::path&, const fs::path&) {
    return std::int64_t{0};
  };
  environment.isUbiquitous = [](const fs::path&) { return false; };
  auto model = kept(open, std::make_shared<AnalyzeModel>(home / "Taxes", *store, *amazon, PriceTable::usEast1(),
                                                         environment, "20260314-093005-abcdef", utc(2026, 3, 14)));
  // Set to "started" or "cancelled" by the callbacks; the queued upload handed to the start
  // callback is ignored.
  auto said = std::make_shared<std::string>();
  auto sheet = kept(
      open, std::make_shared<AnalyzeView>(
                *model, std::nullopt, [said](QueuedUpload) { *said = "started"; }, [said] { *said = "cancelled"; }));
  open.window = sheet.get();
  open.controls = Controls{
      {"Cancel", sheet->skipButton()}, {"Start upload", sheet->startButton()}, {"tick box", sheet->individuallyBox()}};
  // Keys are sent only once the start button is enabled, since a disabled default would ignore
  // Return.
  open.ready = [start = sheet->startButton()] { return start->isEnabled(); };
  open.outcome = [said] { return *said; };
  return open;
}

/// The removal of an archive's two files still on disk: "Cancel" and "Move to Trash", no default.
OpenSheet removalSheet() {
  // Builds the removal sheet for an archive whose two files exist on disk, reporting how many were
  // moved.
  OpenSheet open;
  auto folder = kept(open, std::make_shared<test::TemporaryFolder>());
  std::vector<CatalogFile> files;
  // Each file holds "hello", and its catalog entry takes the size and modified time written, so
  // both match what is on disk and the expected outcome is "moved 2".
  for (const char* path : {"a.txt", "b.txt"}) {
    const ScannedFile written = test::writeScannedFile(*folder / "Holiday", path, "hello", test::utc(2024, 1, 1));
    files.push_back(test::catalogFile(path, written.size, written.modified));
  }
  ArchiveRecord record = test::archiveOf(std::move(files), (*folder / "Holiday").string());
  auto moved = std::make_shared<std::atomic<int>>(0);
  auto model = kept(open, std::make_shared<ArchiveDetailModel>(record, PriceTable::usEast1(), utc(2024, 3, 16),
                                                               [moved](const fs::path&) { ++*moved; }));
  auto said = std::make_shared<std::string>();
  // A count gives "moved N" (both files: "moved 2"); nullopt gives "closed".
  auto sheet = kept(open, std::make_shared<RemoveSheet>(*model, [said](std::optional<int> count) {
                      *said = count ? "moved " + std::to_string(*count) : "closed";
                    }));
  open.window = sheet.get();
  open.controls =
      Controls{{"Cancel", sheet->cancelButton()}, {"Move to Trash", sheet->moveButton()}, {"no button", sheet.get()}};
  // Waits until the sheet has finished checking the files on disk.
  open.ready = [sheet = sheet.get()] { return !sheet->isChecking(); };
  open.outcome = [said] { return *said; };
  return open;
}

/// The deletion of "Photos" with its name typed: "Cancel", "Sign in and delete" and the name field.
OpenSheet deleteSheet() {
  // Builds the delete sheet for one stored archive, id "a", named "Photos".
  OpenSheet open;
  auto fixture = kept(open, std::make_shared<test::SettingsFixture>());
  fixture->store->save(test::archive("a", "Photos", utc(2025, 1, 1)));
  // Takes ownership of the raw pointer from make().
  auto settings = kept(open, std::shared_ptr<SettingsModel>(fixture->make()));
  auto closes = std::make_shared<int>(0);
  auto sheet = kept(open, std::make_shared<DeleteSheet>(settings->deleteModel("a"), [closes] { ++*closes; }));
  test::SettingsFixture::countMissing(sheet->model());
  // Types the archive's name, which is what lets the delete button enable; the readiness check
  // below waits for that.
  QTest::keyClicks(sheet->nameField(), "Photos");
  open.window = sheet.get();
  open.controls = Controls{{"Cancel", sheet->cancelButton()},
                           {"Sign in and delete", sheet->deleteButton()},
                           {"name field", sheet->nameField()}};
  open.ready = [button = sheet->deleteButton()] { return button->isEnabled(); };
  // A deletion recorded by the fake is checked before a close, so it wins when both happen.
  open.outcome = [fake = fixture->fake.get(), closes] {
    if (!fake->deletedArchiveIDs().empty()) return "deleted";
    return *closes > 0 ? "closed" : "";
  };
  return open;
}

/// Find space's "Move to Trash?": "Cancel" and "Move to Trash", the default.
OpenSheet moveToTrashSheet() {
  // Builds the trash confirmation for one suggested folder, over a find-space model on the demo
  // environment.
  OpenSheet open;
  auto folder = kept(open, std::make_shared<test::TemporaryFolder>());
  auto log = kept(open, std::make_shared<ActivityLog>(*folder / "activity.log"));
  auto store = std::make_shared<LocalStore>(*folder / "store");
  const Date now = utc(2024, 6, 15);
  // The clock returns the fixed time, the list lambda returns nothing and both path callbacks do
  // nothing; the log is kept because the model is given a reference to it.
  auto model = kept(open, std::make_shared<FindSpaceModel>(
                              FindSpaceDemo::environment(now), store, PriceTable::usEast1(), [now] { return now; },
                              *folder / "Amazon", [] { return std::vector<std::string>{}; }, [](const fs::path&) {},
                              [](const fs::path&) {}, *log));
  // Only the path is set on the suggestion.
  SpaceSuggestion suggestion;
  suggestion.path = (*folder / "Old Projects").string();
  auto said = std::make_shared<std::string>();
  auto sheet = kept(open, std::make_shared<MoveToTrashSheet>(
                              *model, suggestion, [said] { *said = "cancelled"; }, [said] { *said = "moved"; }));
  open.window = sheet.get();
  // No readiness check: the default one is true.
  open.controls = Controls{{"Cancel", sheet->cancelButton()}, {"Move to Trash", sheet->moveButton()}};
  open.outcome = [said] { return *said; };
  return open;
}

/// The Amazon Photos wizard on its last page: "Cancel", "Back" and "Turn on Amazon Photos".
OpenSheet amazonWizard() {
  // Builds the wizard dialog already on its final page.
  OpenSheet open;
  auto fixture = kept(open, std::make_shared<test::WizardFixture>());
  auto model = kept(open, std::shared_ptr<WizardModel>(fixture->make(WizardModel::Mode::amazonOnly)));
  // Jumps straight to the done step instead of walking the pages.
  model->demoJump(WizardModel::Step::done);
  auto said = std::make_shared<std::string>();
  auto dialog = kept(
      open, std::make_shared<WizardDialog>(
                *model, [said] { *said = "finished"; }, [said] { *said = "cancelled"; }, nullptr, [](const QUrl&) {}));
  open.window = dialog.get();
  open.controls = Controls{{"Cancel", dialog->view()->cancelButton()},
                           {"Back", dialog->view()->backButton()},
                           {"Turn on Amazon Photos", dialog->view()->continueButton()}};
  // A callback's text wins; otherwise a step other than done means Back was pressed ("back"), and
  // still being on done means nothing happened ("").
  open.outcome = [said, model = model.get()] {
    if (!said->empty()) return *said;
    return model->step() == WizardModel::Step::done ? std::string() : std::string("back");
  };
  return open;
}

/// The upload row's "Remove this upload?" alert: "Keep uploading" (the default) and "Remove".
OpenSheet uploadAlert() {
  // Builds a paused upload row, clicks its remove button and uses the alert that opens as the
  // sheet.
  OpenSheet open;
  auto folder = kept(open, std::make_shared<test::TemporaryFolder>());
  const fs::path root = *folder / "Half";
  QueuedUpload item{.archiveID = "id-half", .name = "Half", .rootPath = root.string()};
  // One file of 1500 'x' bytes.
  item.files = {test::writeScannedFile(root, "a.txt", std::string(1500, 'x'), utc(2025, 1, 1))};
  item.plan = planArchive(item.files, PlanMode::smartBundling, 1'073'741'824, 1'073'741'824, 65'535);
  // Paused at 40% progress; the store is given this queue before UploadQueue is built on it.
  item.state = QueuedUpload::State::paused();
  item.progress = 0.4;
  auto store = kept(open, std::make_shared<LocalStore>(*folder / "store"));
  store->setUploadQueue({item});
  auto queue =
      kept(open, std::make_shared<UploadQueue>(*store, std::make_shared<FakeStorageService>(),
                                               std::make_shared<FakeAmazonPhotosHelper>(*folder / "Amazon", true, true),
                                               PriceTable::usEast1(), [] { return utc(2026, 3, 14); }));
  // Not kept directly; the page built around it by onPage is kept.
  auto* row = new UploadRowView(item, *queue);
  auto page = kept(open, std::shared_ptr<QWidget>(test::onPage(row, 640)));
  page->show();
  // The click opens the alert, which is then fetched from the row.
  QTest::mouseClick(row->removeButton(), Qt::LeftButton);
  QMessageBox* alert = row->removeAlert();
  open.window = alert;
  // Controls are keyed by button text, so the case names "Keep uploading" and "Remove" must match
  // the buttons' texts exactly.
  for (QAbstractButton* button : alert->buttons()) open.controls[button->text().toStdString()] = button;
  // The QPointer goes null if the alert deletes itself; an empty queue means "removed", a visible
  // alert means nothing yet, anything else "kept".
  open.outcome = [queue = queue.get(), alert = QPointer<QMessageBox>(alert)] {
    if (queue->items().empty()) return "removed";
    return alert && alert->isVisible() ? "" : "kept";
  };
  return open;
}

// One focus target in one sheet and the outcome each key must give there.
struct SheetCase {
  // Used only in the failure trace.
  const char* sheet;
  // Called anew for every key, so each key acts on a fresh sheet.
  std::function<OpenSheet()> open;
  /// The control that holds the focus ("no button": the sheet itself).
  const char* control;
  /// What Return and Enter do there, and what Space does.
  const char* returnDoes;
  // "" means the key must do nothing; on the restore tier card, Return gives "requested" through
  // the default button, while Space gives "".
  const char* spaceDoes;
};

// On every button Return and Space agree; on a non-button target Space gives "", and Return gives
// the default button's effect or "" where the sheet has none, as in the removal and delete sheets.
const SheetCase sheetCases[] = {
    {"restore", restoreSheet, "Cancel", "closed", "closed"},
    {"restore", restoreSheet, "Get them back", "requested", "requested"},
    {"restore", restoreSheet, "tier card", "requested", ""},
    {"analysis", analysisSheet, "Cancel", "cancelled", "cancelled"},
    {"analysis", analysisSheet, "Start upload", "started", "started"},
    {"analysis", analysisSheet, "tick box", "started", ""},
    {"removal", removalSheet, "Cancel", "closed", "closed"},
    {"removal", removalSheet, "Move to Trash", "moved 2", "moved 2"},
    {"removal", removalSheet, "no button", "", ""},
    {"delete", deleteSheet, "Cancel", "closed", "closed"},
    {"delete", deleteSheet, "Sign in and delete", "deleted", "deleted"},
    {"delete", deleteSheet, "name field", "", ""},
    {"move to Trash", moveToTrashSheet, "Cancel", "cancelled", "cancelled"},
    {"move to Trash", moveToTrashSheet, "Move to Trash", "moved", "moved"},
    {"Amazon Photos wizard", amazonWizard, "Cancel", "cancelled", "cancelled"},
    {"Amazon Photos wizard", amazonWizard, "Back", "back", "back"},
    {"Amazon Photos wizard", amazonWizard, "Turn on Amazon Photos", "finished", "finished"},
    {"upload alert", uploadAlert, "Keep uploading", "kept", "kept"},
    {"upload alert", uploadAlert, "Remove", "removed", "removed"},
};

// A key, its modifiers and the name used in the failure trace.
struct Key {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
};

// Enter is sent with KeypadModifier, as a keypad Enter arrives.
const Key keys[] = {{"Return", Qt::Key_Return, Qt::NoModifier},
                    {"Enter", Qt::Key_Enter, Qt::KeypadModifier},
                    {"Space", Qt::Key_Space, Qt::NoModifier}};

// 19 cases times 3 keys open 57 separate sheets.
TEST(SheetKeys, ReturnEnterAndSpacePressTheFocusedButtonAndReturnTheDefaultOnlyFromElsewhere) {
  for (const SheetCase& sheetCase : sheetCases) {
    for (const Key& key : keys) {
      SCOPED_TRACE(std::string(sheetCase.sheet) + ", " + sheetCase.control + ", " + key.name);
      // Destroyed at the end of the iteration, releasing everything the sheet kept.
      OpenSheet open = sheetCase.open();
      const QPointer<QWidget> window = open.window;  // an alert deletes itself once closed
      open.window->show();
      // Keys go to the focus widget of the active window, so the sheet is made active and waited
      // for.
      QApplication::setActiveWindow(open.window);
      ASSERT_TRUE(QTest::qWaitForWindowActive(open.window));
      ASSERT_TRUE(test::processEventsUntil(open.ready));
      // at() throws if the case names a control the sheet did not list.
      QWidget* control = open.controls.at(sheetCase.control);
      control->setFocus(Qt::TabFocusReason);
      // Confirms the focus really landed, else the key would reach some other widget.
      ASSERT_EQ(open.window->focusWidget(), control);

      // Sent straight to the focused control.
      QTest::keyClick(control, key.key, key.modifiers);
      const std::string expected = key.key == Qt::Key_Space ? sheetCase.spaceDoes : sheetCase.returnDoes;
      // A non-event cannot be awaited, so the test waits 50 ms and then requires that nothing
      // happened.
      if (expected.empty()) {
        QTest::qWait(50);
        EXPECT_EQ(open.outcome(), "");
      } else {
        // Waits up to 5 s for any outcome; the wait is not asserted, and the check below reports a
        // timeout as a mismatch.
        test::processEventsUntil([&] { return !open.outcome().empty(); }, std::chrono::seconds(5));
        QTest::qWait(20);  // what the press queued (the removal of the upload) lands too
        EXPECT_EQ(open.outcome(), expected);
      }
      // Skips hiding when the alert has already deleted itself.
      if (window) window->hide();
    }
  }
}

// An archive row is a button: Return, keypad Enter and Space each click it once; Shift+Return does
// not.
TEST(SheetKeys, ReturnAndEnterOpenAFocusedArchiveRowAsSpaceDoes) {
  ArchiveRecord record;
  record.id = "photos";
  record.name = "Photos 2019";
  auto* row = new ArchiveRow(record);
  auto page = test::onPage(row, 420);
  page->show();
  QApplication::setActiveWindow(page.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
  int opened = 0;
  // Counts clicks, so each key must fire exactly one.
  QObject::connect(row, &QAbstractButton::clicked, [&] { ++opened; });
  row->setFocus(Qt::TabFocusReason);
  for (const Key& key : keys) {
    QTest::keyClick(row, key.key, key.modifiers);
    EXPECT_EQ(opened, 1) << key.name;
    // Reset so each key is counted alone.
    opened = 0;
  }
  QTest::keyClick(row, Qt::Key_Return, Qt::ShiftModifier);  // not Return alone
  // Shift+Return must not click the row.
  EXPECT_EQ(opened, 0);
}

}  // namespace
}  // namespace zephalt

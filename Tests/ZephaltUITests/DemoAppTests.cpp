// Demo mode end to end on the offscreen platform: `Demo::makeApp` in a sandbox (HOME, the XDG
// folders and the temporary folder in a test folder), the main window over the model it returns,
// and each option's screen reached by clicks. Every screen reached that way is also written to
// build/test/gallery as demo-<state>-light.png and -dark.png.
//
// Screens that are not in the main window yet are looked up by their class names, so these
// tests compile without them and say "not built yet" (skipped) until they arrive.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "EventLoop.h"
#include "GalleryShots.h"
#include "WidgetTesting.h"
#include "ZephaltCore/ActivityLog.h"
#include "ZephaltUI/Analyze/AnalyzeModel.h"
#include "ZephaltUI/Analyze/AnalyzeView.h"
#include "ZephaltUI/AppModel.h"
#include "ZephaltUI/Demo.h"
#include "ZephaltUI/Demo/DemoFolder.h"
#include "ZephaltUI/Demo/DemoSample.h"
#include "ZephaltUI/Demo/DemoSeed.h"
#include "ZephaltUI/Demo/DemoStart.h"
#include "ZephaltUI/Fakes/FakeStorageService.h"
#include "ZephaltUI/FindSpace/FindSpaceDemo.h"
#include "ZephaltUI/FindSpace/FindSpaceModel.h"
#include "ZephaltUI/Main/AppScene.h"
#include "ZephaltUI/Main/MainView.h"
#include "ZephaltUI/Restore/RestoresModel.h"
#include "ZephaltUI/Store/LocalStore.h"
#include "ZephaltUI/Upload/UploadQueue.h"
#include "ZephaltUI/Wizard/WizardModel.h"
#include "ZephaltUI/Wizard/WizardView.h"
#include "ZephaltUIBaseTests/DemoTesting.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using namespace test;
using Section = AppModel::Section;

/// Every widget, below `root` and `root` itself, whose class is `className`.
std::vector<QWidget*> widgetsOfClass(QWidget* root, const char* className) {
  std::vector<QWidget*> found;
  if (root == nullptr) return found;
  if (qstrcmp(root->metaObject()->className(), className) == 0) found.push_back(root);
  for (QWidget* child : root->findChildren<QWidget*>())
    if (qstrcmp(child->metaObject()->className(), className) == 0) found.push_back(child);
  return found;
}

/// The first visible widget of `className` in any window, or null.
QWidget* visibleWidgetOfClass(const char* className) {
  for (QWidget* top : QApplication::topLevelWidgets())
    for (QWidget* widget : widgetsOfClass(top, className))
      if (widget->isVisible()) return widget;
  return nullptr;
}

/// A page the main window shows before its screen is built: a bare widget with the title.
bool isPlaceholder(const QWidget* page) { return page->metaObject() == &QWidget::staticMetaObject; }

/// Every regular file below `folder`, as paths relative to it.
std::vector<std::string> filesBelow(const fs::path& folder) {
  std::vector<std::string> files;
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(folder, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored))
    if (it->is_regular_file(ignored)) files.push_back(fs::relative(it->path(), folder).string());
  return files;
}

class DemoApp : public ::testing::Test {
 protected:
  void TearDown() override {
    scene_.reset();
    app_.reset();
    useAppearance(Appearance::light);
  }

  /// The demo folder in the sandbox's runtime folder.
  fs::path demoFolder() const { return sandbox_.runtime() / Demo::folderName; }

  /// `Demo::makeApp` with "zephalt", "--demo" and `options`.
  AppModel& start(std::vector<std::string> options = {}) {
    scene_.reset();
    app_.reset();
    std::vector<std::string> arguments{"zephalt", "--demo"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    app_ = Demo::makeApp(arguments);
    return *app_;
  }

  /// The scene over the model, without a tray, its window shown (which launches the model).
  MainWindow& show() {
    scene_ = std::make_unique<AppScene>(*app_, false);
    scene_->showWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&scene_->window()));
    flushPostedEvents();
    return scene_->window();
  }

  MainView& view() { return *scene_->window().view(); }

  /// Clicks the sidebar row of `section`.
  void clickSidebar(Section section) {
    QListWidget* sidebar = view().sidebar();
    ASSERT_TRUE(sidebar);
    const QRect rect = sidebar->visualItemRect(sidebar->item(static_cast<int>(section)));
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, rect.center());
    flushPostedEvents();
  }

  /// Handles posted events (deferred deletes included) without waiting.
  static void flushPostedEvents() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
  }

  /// Writes `widget` (its own size) over magenta to the gallery as demo-<name>-<appearance>.png
  /// and checks its layout.
  static void save(QWidget& widget, const QString& name) {
    flushPostedEvents();
    saveGalleryImage(widget, renderOver(widget, Qt::magenta, 2), "demo-" + name, AppearanceMonitor::shared().current());
  }

  /// For both appearances: a fresh demo start with `options`, its window shown, `prepare` run on
  /// it, then the window saved as `name`.
  void saveBoth(const QString& name, const std::vector<std::string>& options,
                const std::function<void(MainWindow&)>& prepare = nullptr) {
    for (const Appearance appearance : bothAppearances) {
      useAppearance(appearance);
      start(options);
      MainWindow& window = show();
      if (prepare) prepare(window);
      save(window, name);
    }
  }

  DemoSandbox sandbox_;
  std::unique_ptr<AppModel> app_;
  std::unique_ptr<AppScene> scene_;
};

// MARK: The model

TEST_F(DemoApp, StartsOnTheArchiveListWithTheSeedDataInItsPrivateFolder) {
  AppModel& app = start();
  EXPECT_EQ(app.section(), Section::archives);
  EXPECT_EQ(app.wizard(), nullptr);
  EXPECT_TRUE(app.settings().setupComplete);
  EXPECT_EQ(app.store()->directory(), demoFolder() / "support");

  std::vector<std::string> ids;
  for (const ArchiveRecord& record : app.archives()) ids.push_back(record.id);
  // Newest first: created 3, 12, 64 and 210 days before the start.
  EXPECT_EQ(ids, (std::vector<std::string>{"demo-phone", "demo-wedding", "demo-family", "demo-clients"}));
  ASSERT_EQ(app.queue().items().size(), 2u);
  EXPECT_EQ(app.queue().items()[0].archiveID, "demo-slides");
  EXPECT_EQ(app.restores().pending().size(), 2u);
  EXPECT_FALSE(app.demoOpenArchiveID());
  EXPECT_FALSE(app.demoRestorePaths());
  EXPECT_EQ(app.analyzing(), nullptr);
  EXPECT_FALSE(app.hasFindSpaceModel());
  EXPECT_TRUE(fs::is_directory(demoFolder() / Demo::slidesFolder));
  EXPECT_FALSE(fs::exists(demoFolder() / Demo::sampleFolderName));

  // Find space, made later, gets the demo probes: the made-up home and drive.
  EXPECT_EQ(app.findSpaceModel().availableDrives(), (std::vector<fs::path>{fs::path(FindSpaceDemo::drivePath)}));

  // Nothing of the user's: no store, log or settings in HOME, and lines logged go nowhere.
  ActivityLog::shared().write("demo test line");
  EXPECT_EQ(filesBelow(sandbox_.home()), std::vector<std::string>{});
  const auto written = filesBelow(sandbox_.root());
  EXPECT_TRUE(std::ranges::none_of(written, [](const std::string& path) { return path.ends_with(".log"); }));
}

TEST_F(DemoApp, EveryStartBeginsFromTheSameDataWhateverTheLastRunDid) {
  {
    AppModel& app = start({"--demo-analyze"});
    app.store()->setSettings(AppSettings{});
    app.queue().cancel("demo-slides");
    app.restores().remove("demo-r1");
    fs::create_directories(demoFolder() / "left over");
  }
  AppModel& app = start();
  EXPECT_TRUE(app.settings().setupComplete);
  EXPECT_EQ(app.settings().bucket, Demo::seededBucket);
  EXPECT_EQ(app.queue().items().size(), 2u);
  EXPECT_EQ(app.restores().pending().size(), 2u);
  EXPECT_FALSE(fs::exists(demoFolder() / "left over"));
  EXPECT_FALSE(fs::exists(demoFolder() / Demo::sampleFolderName));
}

TEST_F(DemoApp, WizardOptionOpensTheFirstRunWizardOnThePageNamed) {
  struct Case {
    std::vector<std::string> options;
    WizardModel::Step step;
  };
  using Step = WizardModel::Step;
  const std::vector<Case> cases{
      {{"--demo-wizard=signIn"}, Step::signIn},
      {{"--demo-wizard=done"}, Step::done},
      {{"--demo-wizard"}, Step::welcome},
      {{"--demo-wizard="}, Step::welcome},
      {{"--demo-wizard=nowhere"}, Step::welcome},
      {{"--demo-wizard", "signIn"}, Step::welcome},  // a separate value is never read
      {{"--demo-wizard=setup", "--demo-wizard=signIn"}, Step::setup},
  };
  for (const Case& c : cases) {
    AppModel& app = start(c.options);
    ASSERT_NE(app.wizard(), nullptr) << c.options[0];
    EXPECT_EQ(app.wizard()->step(), c.step) << c.options[0];
    EXPECT_FALSE(app.settings().setupComplete);
  }
}

TEST_F(DemoApp, SectionOptionSelectsItsSection) {
  for (const Section section : AppModel::allSections) {
    AppModel& app = start({"--demo-section=" + std::string(AppModel::sectionID(section))});
    EXPECT_EQ(app.section(), section);
    EXPECT_EQ(app.hasFindSpaceModel(), section == Section::findSpace);
  }
  for (const char* ignored : {"--demo-section=Costs", "--demo-section", "--demo-section="}) {
    EXPECT_EQ(start({ignored}).section(), Section::archives) << ignored;
  }
}

TEST_F(DemoApp, FindSpaceSectionTicksTheDemoDriveAndScansAtOnce) {
  AppModel& app = start({"--demo-section=findSpace"});
  FindSpaceModel& findSpace = app.findSpaceModel();
  EXPECT_EQ(findSpace.tickedDrives(), std::vector<std::string>{std::string(FindSpaceDemo::drivePath)});
  EXPECT_EQ(app.store()->settings().findSpaceDrives, std::vector<std::string>{std::string(FindSpaceDemo::drivePath)});
  EXPECT_TRUE(std::holds_alternative<FindSpaceModel::Scanning>(findSpace.phase()));

  ASSERT_TRUE(processEventsUntil([&] { return std::holds_alternative<FindSpaceModel::Ready>(findSpace.phase()); }));
  ASSERT_TRUE(findSpace.result());
  EXPECT_EQ(findSpace.result()->rootPaths,
            (std::vector<std::string>{std::string(FindSpaceDemo::homePath), std::string(FindSpaceDemo::drivePath)}));
  EXPECT_FALSE(findSpace.suggestions().items.empty());
}

TEST_F(DemoApp, AnalyzeOptionHandsTheSparseSampleFolderToTheAnalysis) {
  AppModel& app = start({"--demo-analyze"});
  ASSERT_NE(app.analyzing(), nullptr);
  EXPECT_EQ(app.analyzing()->folder(), demoFolder() / Demo::sampleFolderName);
  EXPECT_EQ(app.analyzing()->name(), Demo::sampleFolderName);
  EXPECT_EQ(app.dropCount(), 1);
  EXPECT_EQ(filesBelow(demoFolder() / Demo::sampleFolderName).size(), Demo::sampleFiles().size());
}

TEST_F(DemoApp, ArchiveAndRestoreOptionsBecomeOneShotRequests) {
  struct Case {
    std::vector<std::string> options;
    std::optional<std::string> archive;
    bool restore;
  };
  const std::vector<Case> cases{
      {{"--demo-archive"}, "demo-family", false},
      {{"--demo-archive=welcome"}, "demo-family", false},
      {{"--demo-archive=demo-wedding"}, "demo-wedding", false},
      {{"--demo-archive=no-such-archive"}, "no-such-archive", false},
      {{"--demo-archive=demo-clients", "--demo-restore"}, "demo-family", true},
      {{"--demo-restore"}, "demo-family", true},
      {{"--demo-restore=yes"}, std::nullopt, false},  // a flag must be the whole argument
  };
  for (const Case& c : cases) {
    AppModel& app = start(c.options);
    EXPECT_EQ(app.demoOpenArchiveID(), c.archive) << c.options[0];
    EXPECT_EQ(app.demoRestorePaths().has_value(), c.restore) << c.options[0];
    if (c.restore) {
      EXPECT_EQ(*app.demoRestorePaths(), std::set<std::string>{std::string(Demo::restoreFolder)});
    }
  }
}

// MARK: The window

TEST_F(DemoApp, WindowRunsTheSeededQueueAndRestoresOnTheFakes) {
  AppModel& app = start();
  MainWindow& window = show();
  EXPECT_TRUE(app.launched());
  ASSERT_NE(window.view()->splitView(), nullptr);
  EXPECT_EQ(window.view()->page()->property("section").toInt(), static_cast<int>(Section::archives));

  // The upload cut off mid-way runs again through the fake (for ten minutes); the drive's waits.
  auto& service = dynamic_cast<FakeStorageService&>(*app.service());
  ASSERT_TRUE(processEventsUntil([&] { return !service.uploadedArchiveIDs().empty(); }));
  EXPECT_EQ(service.uploadedArchiveIDs(), std::vector<std::string>{"demo-slides"});
  EXPECT_EQ(app.queue().items()[0].state, QueuedUpload::State::uploading());
  EXPECT_EQ(app.queue().items()[1].state, QueuedUpload::State::driveDisconnected());
  // The restore still thawing is polled.
  EXPECT_TRUE(app.restores().isPolling());
  ASSERT_TRUE(processEventsUntil([&] { return !app.restores().isPassRunning(); }));
  EXPECT_FALSE(app.restores().error());

  // Quitting in the middle of the ten-minute upload stops it at once.
  const auto before = std::chrono::steady_clock::now();
  scene_.reset();
  app_.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
}

TEST_F(DemoApp, EverySectionOpensFromTheSidebar) {
  start();
  show();
  for (const Section section :
       {Section::findSpace, Section::restores, Section::costs, Section::settings, Section::archives}) {
    clickSidebar(section);
    EXPECT_EQ(app_->section(), section);
    EXPECT_EQ(view().page()->property("section").toInt(), static_cast<int>(section));
  }
}

TEST_F(DemoApp, WizardOptionShowsEachPageInTheWindow) {
  // The step views, by page.
  const std::vector<std::pair<std::string, const char*>> pages{
      {"welcome", "zephalt::WelcomeStep"},
      {"createAccount", "zephalt::CreateAccountStep"},
      {"signIn", "zephalt::SignInStep"},
      {"setup", "zephalt::SetupProgressStep"},
      {"photosChoice", "zephalt::PhotosChoiceStep"},
      {"amazonSetup", "zephalt::AmazonSetupStep"},
      {"done", "zephalt::DoneStep"},
  };
  for (const auto& [page, className] : pages) {
    saveBoth(QString::fromStdString("wizard-" + page), {"--demo-wizard=" + page}, [&](MainWindow& window) {
      WizardView* wizard = window.view()->wizardView();
      ASSERT_NE(wizard, nullptr) << page;
      EXPECT_EQ(window.view()->splitView(), nullptr);
      ASSERT_NE(wizard->stepView(), nullptr);
      EXPECT_STREQ(wizard->stepView()->metaObject()->className(), className) << page;
    });
  }
}

TEST_F(DemoApp, AnalyzeOptionOpensTheAnalysisSheet) {
  for (const Appearance appearance : bothAppearances) {
    useAppearance(appearance);
    AppModel& app = start({"--demo-analyze"});
    show();
    AnalyzeView* sheet = view().analysisSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->model(), app.analyzing());
    // The analysis walks the sparse files for real.
    ASSERT_TRUE(processEventsUntil([&] { return app.analyzing()->phase() == AnalyzeModel::Phase::ready(); }));
    ASSERT_TRUE(app.analyzing()->scan());
    EXPECT_EQ(app.analyzing()->scan()->files.size(), Demo::sampleFiles().size());
    save(scene_->window(), "analyze-window");
    save(*sheet, "analyze-sheet");
    // Cancel closes it over the archive list.
    QTest::mouseClick(sheet->skipButton(), Qt::LeftButton);
    flushPostedEvents();
    EXPECT_EQ(app.analyzing(), nullptr);
    EXPECT_EQ(view().analysisSheet(), nullptr);
  }
}

TEST_F(DemoApp, SectionOptionShowsEachSection) {
  for (const Section section : AppModel::allSections) {
    const std::string id(AppModel::sectionID(section));
    saveBoth(QString::fromStdString("section-" + id), {"--demo-section=" + id}, [&](MainWindow& window) {
      ASSERT_NE(window.view()->page(), nullptr);
      EXPECT_EQ(window.view()->page()->property("section").toInt(), static_cast<int>(section)) << id;
      if (section == Section::findSpace) {
        ASSERT_TRUE(processEventsUntil(
            [&] { return std::holds_alternative<FindSpaceModel::Ready>(app_->findSpaceModel().phase()); }));
        flushPostedEvents();
      }
    });
  }
}

TEST_F(DemoApp, FindSpaceSectionShowsTheScanTreemapAndSuggestions) {
  start({"--demo-section=findSpace"});
  show();
  ASSERT_TRUE(processEventsUntil(
      [&] { return std::holds_alternative<FindSpaceModel::Ready>(app_->findSpaceModel().phase()); }));
  flushPostedEvents();
  if (isPlaceholder(view().page())) GTEST_SKIP() << "the Find-space screen is not in the main window yet";
  EXPECT_TRUE(processEventsUntil([] { return visibleWidgetOfClass("zephalt::TreemapView") != nullptr; }));
}

TEST_F(DemoApp, ArchiveOptionOpensTheArchiveDetail) {
  for (const Appearance appearance : bothAppearances) {
    useAppearance(appearance);
    start({"--demo-archive"});
    show();
    if (isPlaceholder(view().page())) GTEST_SKIP() << "the archive list is not in the main window yet";
    ASSERT_TRUE(processEventsUntil([] { return visibleWidgetOfClass("zephalt::ArchiveDetailView") != nullptr; }));
    EXPECT_FALSE(app_->demoOpenArchiveID());  // taken once
    save(scene_->window(), "archive-detail");
  }
}

TEST_F(DemoApp, RestoreOptionOpensTheRestoreSheet) {
  for (const Appearance appearance : bothAppearances) {
    useAppearance(appearance);
    start({"--demo-restore"});
    show();
    if (isPlaceholder(view().page())) GTEST_SKIP() << "the archive list is not in the main window yet";
    QWidget* sheet = nullptr;
    ASSERT_TRUE(processEventsUntil([&] { return (sheet = visibleWidgetOfClass("zephalt::RestoreSheet")) != nullptr; }));
    EXPECT_FALSE(app_->demoOpenArchiveID());
    EXPECT_FALSE(app_->demoRestorePaths());
    save(scene_->window(), "restore-window");
    save(*sheet, "restore-sheet");
    if (auto* dialog = qobject_cast<QDialog*>(sheet)) dialog->reject();
  }
}

}  // namespace
}  // namespace zephalt

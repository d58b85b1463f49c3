// The main window, its sidebar, footer and analysis sheet, the tray menu, and quitting, over an
// application model on the fakes and a temporary store, clicked and keyed on the offscreen
// platform. Also writes the window on each page, the footer and the tray menu to the gallery.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDir>
#include <QEventLoop>
#include <QIcon>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "EventLoop.h"
#include "FakeBusService.h"
#include "GalleryShots.h"
#include "Support/BackgroundProcess.h"
#include "Support/ChildProcess.h"
#include "Support/PrivateBus.h"
#include "Support/ScanFixtures.h"
#include "Support/ScopedVariable.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestDates.h"
#include "WidgetTesting.h"
#include "ZephaltCore/BundlePlanner.h"
#include "ZephaltCore/Cancellation.h"
#include "ZephaltCore/Files.h"
#include "ZephaltCore/PriceTable.h"
#include "ZephaltCore/Units.h"
#include "ZephaltUI/Analyze/AnalyzeModel.h"
#include "ZephaltUI/Analyze/AnalyzeView.h"
#include "ZephaltUI/AppModel.h"
#include "ZephaltUI/Brand/BrandProgressBar.h"
#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/FocusRing.h"
#include "ZephaltUI/Costs/CostsModel.h"
#include "ZephaltUI/Costs/CostsView.h"
#include "ZephaltUI/Fakes/FakeAmazonPhotosHelper.h"
#include "ZephaltUI/Fakes/FakeStorageService.h"
#include "ZephaltUI/Fakes/SilentNotifier.h"
#include "ZephaltUI/FindSpace/FindSpaceModel.h"
#include "ZephaltUI/FindSpace/FindSpaceView.h"
#include "ZephaltUI/FindSpace/MoveToTrashSheet.h"  // FindSpaceView.h needs it complete
#include "ZephaltUI/Main/AppScene.h"
#include "ZephaltUI/Main/ArchiveDetailView.h"  // ArchiveListView.h needs it complete
#include "ZephaltUI/Main/ArchiveListView.h"
#include "ZephaltUI/Main/MainView.h"
#include "ZephaltUI/Main/MenuBarContent.h"
#include "ZephaltUI/Main/Quitting.h"
#include "ZephaltUI/Main/SectionPage.h"
#include "ZephaltUI/Main/SidebarFooter.h"
#include "ZephaltUI/Restore/RestoresModel.h"
#include "ZephaltUI/Settings/DeleteSheet.h"
#include "ZephaltUI/Settings/SettingsView.h"
#include "ZephaltUI/Store/LocalStore.h"
#include "ZephaltUI/Store/StoreJson.h"
#include "ZephaltUI/Upload/UploadQueue.h"
#include "ZephaltUI/Wizard/WizardView.h"
#include "ZephaltUI/Worker.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using Section = AppModel::Section;
using State = QueuedUpload::State;

QueuedUpload item(std::string name, State state, double progress = 0) {
  QueuedUpload upload{.archiveID = "id-" + name, .name = std::move(name), .rootPath = "/nowhere"};
  upload.state = std::move(state);
  upload.progress = progress;
  return upload;
}

PendingRestore restore(bool ready, std::optional<Date> downloadedAt = std::nullopt) {
  PendingRestore r;
  r.id = "R";
  r.ready = ready;
  r.downloadedAt = downloadedAt;
  return r;
}

// MARK: Texts

TEST(MenuTexts, StatusLineByTheFirstRuleThatApplies) {
  struct Case {
    std::vector<QueuedUpload> items;
    std::string line;
  };
  const std::vector<QueuedUpload> thousands(1234, item("x", State::waiting()));
  const Case cases[] = {
      {{}, "Nothing uploading"},
      {{item("Slides", State::uploading(), 0.999)}, "Uploading \"Slides\": 99%"},
      {{item("A", State::failed("x")), item("B", State::uploading(), 0.5), item("C", State::uploading(), 0.7)},
       "Uploading \"B\": 50%"},
      {{item("A", State::waiting()), item("B", State::waiting()), item("C", State::failed("x"))}, "3 uploads waiting"},
      {{item("A", State::paused())}, "1 upload waiting"},
      {{item("A", State::driveDisconnected())}, "1 upload waiting"},
      {thousands, "1,234 uploads waiting"},
  };
  for (const Case& c : cases) EXPECT_EQ(menuStatusLine(c.items), c.line);
}

TEST(MenuTexts, RestoresLineCountsReadyRestoresNeverDownloaded) {
  EXPECT_EQ(menuRestoresLine({}), std::nullopt);
  EXPECT_EQ(menuRestoresLine({restore(false), restore(true, test::utc(2026, 1, 1))}), std::nullopt);
  EXPECT_EQ(menuRestoresLine({restore(true), restore(false)}), "1 restore ready to download");
  EXPECT_EQ(menuRestoresLine(std::vector<PendingRestore>(1001, restore(true))), "1,001 restores ready to download");
}

TEST(FooterTexts, NameAndMoreInLine) {
  EXPECT_EQ(footerNameLine("Grandpa's Slides"), "Uploading \"Grandpa's Slides\"");
  EXPECT_EQ(footerMoreLine(0), std::nullopt);
  EXPECT_EQ(footerMoreLine(1), std::nullopt);
  EXPECT_EQ(footerMoreLine(3), "2 more in line");
  EXPECT_EQ(footerMoreLine(1235), "1234 more in line");  // plain digits
  const std::vector<QueuedUpload> items{item("A", State::failed("x")), item("B", State::uploading())};
  EXPECT_EQ(firstUploading(items), &items[1]);
  EXPECT_EQ(firstUploading({item("A", State::waiting())}), nullptr);
}

// MARK: Window and scene

void saveSceneShot(QWidget& widget, const QString& name, Appearance appearance,
                   const std::vector<test::LayoutAllowance>& allowed = {});

class AppSceneTest : public ::testing::Test {
 protected:
  AppSceneTest() {
    AppSettings settings = store->settings();
    settings.setupComplete = true;
    store->setSettings(settings);
  }
  ~AppSceneTest() override {
    scene.reset();
    app.reset();
    test::useAppearance(Appearance::light);
  }

  AppModel& makeApp() {
    app = std::make_unique<AppModel>(store, fake, amazon, PriceTable::usEast1(), std::make_shared<SilentNotifier>(),
                                     [this] { return clock; });
    return *app;
  }
  AppScene& makeScene(bool withTray = true) {
    if (!app) makeApp();
    scene = std::make_unique<AppScene>(*app, withTray);
    return *scene;
  }
  MainView& view() { return *scene->window().view(); }

  fs::path folder(const std::string& name) {
    const fs::path root = temp / "disk" / name;
    test::writeScannedFile(root, "a.txt", "content of " + name, test::utc(2025, 1, 1));
    return root;
  }

  /// A folder "disk/<name>" of one file, as the analysis queues it.
  QueuedUpload queuedFolder(const std::string& name) {
    QueuedUpload upload{.archiveID = "id-" + name, .name = name, .rootPath = folder(name).string(), .createdAt = clock};
    upload.files = {test::writeScannedFile(upload.rootPath, "a.txt", "content of " + name, test::utc(2025, 1, 1))};
    upload.plan = planArchive(upload.files, PlanMode::smartBundling, 1'073'741'824, 1'073'741'824, 65'535);
    return upload;
  }

  void clickRow(Section section) {
    QListWidget* list = view().sidebar();
    const QRect rect = list->visualItemRect(list->item(static_cast<int>(section)));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
  }

  /// The page's title-only header text or the page's type, whichever tells pages apart.
  template <class T>
  T* pageAs() {
    return qobject_cast<T*>(view().page());
  }

  test::TemporaryFolder temp;
  std::shared_ptr<LocalStore> store = std::make_shared<LocalStore>(temp / "store");
  std::shared_ptr<FakeStorageService> fake = std::make_shared<FakeStorageService>();
  std::shared_ptr<FakeAmazonPhotosHelper> amazon =
      std::make_shared<FakeAmazonPhotosHelper>(temp / "Amazon Photos", true, true);
  Date clock = test::utc(2026, 3, 14, 10);
  std::unique_ptr<AppModel> app;
  std::unique_ptr<AppScene> scene;
};

TEST_F(AppSceneTest, TheWindowIsZephaltAndLaunchesTheModelWhenShown) {
  makeScene();
  MainWindow& window = scene->window();
  EXPECT_EQ(window.windowTitle(), "Zephalt");
  EXPECT_EQ(window.size(), QSize(1040, 720));
  EXPECT_GE(view().minimumWidth(), 860);
  EXPECT_GE(view().minimumHeight(), 600);
  EXPECT_FALSE(app->launched());
  scene->showWindow();
  EXPECT_TRUE(app->launched());
  window.close();  // with a tray the window only hides
  scene->showWindow();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(&scene->window(), &window);
}

TEST_F(AppSceneTest, TheSidebarVisitsFivePagesAndAnEmptyClickKeepsTheSection) {
  makeScene();
  scene->showWindow();
  QSplitter* split = view().splitView();
  ASSERT_NE(split, nullptr);
  EXPECT_EQ(split->sizes().front(), MainView::sidebarIdealWidth);
  EXPECT_EQ(view().sidebar()->currentRow(), 0);

  clickRow(Section::costs);
  EXPECT_EQ(app->section(), Section::costs);
  const auto* firstCosts = view().page()->findChild<CostsModel*>();
  ASSERT_NE(firstCosts, nullptr);

  clickRow(Section::findSpace);
  EXPECT_EQ(app->section(), Section::findSpace);
  ASSERT_TRUE(app->hasFindSpaceModel());
  FindSpaceModel* findSpace = &app->findSpaceModel();

  clickRow(Section::settings);
  EXPECT_NE(pageAs<SettingsView>(), nullptr);
  clickRow(Section::restores);
  EXPECT_EQ(app->section(), Section::restores);

  clickRow(Section::costs);
  QApplication::processEvents();  // lets the old page go
  const auto* secondCosts = view().page()->findChild<CostsModel*>();
  ASSERT_NE(secondCosts, nullptr);
  EXPECT_NE(secondCosts, firstCosts);  // a new cost model per visit

  clickRow(Section::findSpace);
  EXPECT_EQ(&app->findSpaceModel(), findSpace);  // the same Find-space model

  // Below the last row: a click that would clear the selection.
  QListWidget* list = view().sidebar();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, list->viewport()->height() - 4));
  EXPECT_EQ(app->section(), Section::findSpace);
  EXPECT_EQ(list->selectedItems().size(), 1);
  EXPECT_EQ(list->currentRow(), static_cast<int>(Section::findSpace));

  app->setSection(Section::archives);  // the model drives the sidebar too
  EXPECT_EQ(list->currentRow(), 0);
}

TEST_F(AppSceneTest, TheSidebarHoldsTheFirstFocusUnseenUntilTheFirstKeyActsThere) {
  makeScene();
  {
    QWidget clicked;
    clicked.show();
    QTest::mouseClick(&clicked, Qt::LeftButton);  // no key pressed yet, as at start
  }
  scene->showWindow();
  scene->window().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&scene->window()));
  QListWidget* list = view().sidebar();
  ASSERT_TRUE(list->hasFocus());
  EXPECT_FALSE(FocusRing::isShown(list));
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(app->section(), Section::findSpace);
  EXPECT_TRUE(FocusRing::isShown(list));  // the keyboard user sees where the next key acts
  for (Appearance appearance : test::bothAppearances) {
    test::useAppearance(appearance);
    saveSceneShot(*list, "sidebar-after-the-first-key", appearance);
  }
}

TEST_F(AppSceneTest, TheKeyboardReachesTheSidebarAndMovesBetweenSections) {
  makeScene();
  scene->showWindow();
  scene->window().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&scene->window()));
  QListWidget* list = view().sidebar();
  // Tab goes on through the page and round to the sidebar again.
  bool leftTheSidebar = false;
  for (int press = 0; press < 30 && !(leftTheSidebar && list->hasFocus()); ++press) {
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Tab);
    leftTheSidebar = leftTheSidebar || !list->hasFocus();
  }
  ASSERT_TRUE(leftTheSidebar && list->hasFocus());
  EXPECT_TRUE(FocusRing::isShown(list));

  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(app->section(), Section::findSpace);
  EXPECT_NE(pageAs<FindSpaceView>(), nullptr);
  QTest::keyClick(list, Qt::Key_Up);
  EXPECT_EQ(app->section(), Section::archives);
  EXPECT_NE(pageAs<ArchiveListView>(), nullptr);
  ASSERT_TRUE(list->hasFocus());

  // The current row, and only it, shows the focus while the sidebar holds it.
  const QRect current = list->visualItemRect(list->currentItem());
  const QRect other = list->visualItemRect(list->item(1));
  const QImage focused = list->viewport()->grab().toImage();
  list->clearFocus();
  const QImage unfocused = list->viewport()->grab().toImage();
  EXPECT_NE(focused.copy(current), unfocused.copy(current));
  EXPECT_EQ(focused.copy(other), unfocused.copy(other));

  clickRow(Section::costs);  // a click gives the sidebar the focus without showing it
  EXPECT_TRUE(list->hasFocus());
  EXPECT_FALSE(FocusRing::isShown(list));
}

TEST_F(AppSceneTest, FinishingTheWizardShowsTheArchiveList) {
  store->flush();
  fs::remove(temp / "store" / "settings.json");
  store = std::make_shared<LocalStore>(temp / "store");
  makeScene();
  scene->showWindow();
  ASSERT_NE(view().wizardView(), nullptr);
  EXPECT_EQ(view().splitView(), nullptr);
  app->setSection(Section::costs);

  AppSettings settings = store->settings();
  settings.setupComplete = true;
  store->setSettings(settings);
  app->setSection(Section::archives);
  app->wizardFinished();
  EXPECT_EQ(view().wizardView(), nullptr);
  ASSERT_NE(view().splitView(), nullptr);
  EXPECT_EQ(view().sidebar()->currentRow(), 0);
  EXPECT_TRUE(app->settings().setupComplete);
  QApplication::processEvents();  // the wizard's view and model go from the event loop
}

/// The sheet's "Folder N of M" line, or empty.
QString positionLine(const AnalyzeView& sheet) {
  for (const QString& text : sheet.visibleTexts())
    if (text.startsWith("Folder ")) return text;
  return {};
}

TEST_F(AppSceneTest, TheAnalysisSheetStartsCancelsAndIsDismissed) {
  makeScene();
  scene->showWindow();
  fake->setUploadDelay(std::chrono::hours(1));
  const fs::path a = folder("A");
  const fs::path b = folder("B");
  const fs::path c = folder("C");
  app->analyze({a, b, c});
  AnalyzeView* sheet = view().analysisSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
  EXPECT_EQ(positionLine(*sheet), "Folder 1 of 3");
  EXPECT_EQ(sheet->skipButton()->text(), "Skip this folder");
  ASSERT_TRUE(test::processEventsUntil([&] { return sheet->startButton()->isEnabled(); }));
  QTest::mouseClick(sheet->startButton(), Qt::LeftButton);
  EXPECT_EQ(app->queue().items().size(), 1u);

  sheet = view().analysisSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->model()->folder(), b);
  EXPECT_EQ(positionLine(*sheet), "Folder 2 of 3");
  QTest::keyClick(sheet, Qt::Key_Escape);  // Escape cancels: the next folder opens
  sheet = view().analysisSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->model()->folder(), c);

  sheet->close();  // the window's close button only clears the analysis
  EXPECT_EQ(app->analyzing(), nullptr);
  EXPECT_EQ(view().analysisSheet(), nullptr);
  EXPECT_EQ(app->dropCount(), 3);

  app->analyze({folder("D")});
  sheet = view().analysisSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(positionLine(*sheet), QString());
  EXPECT_EQ(sheet->skipButton()->text(), "Cancel");
  QTest::mouseClick(sheet->skipButton(), Qt::LeftButton);
  EXPECT_EQ(app->analyzing(), nullptr);
  EXPECT_EQ(app->dropCount(), 0);
  app->queue().cancel(app->queue().items()[0].id());
  QApplication::processEvents();
}

TEST_F(AppSceneTest, TheFooterAndTrayFollowAnUploadFromStartToEnd) {
  store->setUploadQueue({item("Failed one", State::failed("x")), item("Failed two", State::failed("y"))});
  makeScene();
  scene->showWindow();
  SidebarFooter* footer = view().footer();
  EXPECT_FALSE(footer->isVisible());  // items queued, none uploading
  EXPECT_EQ(scene->currentTraySymbol(), std::string("snowflake"));
  EXPECT_EQ(scene->menuContent()->statusAction()->text(), "2 uploads waiting");
  EXPECT_FALSE(scene->menuContent()->restoresAction()->isVisible());

  fake->setUploadDelay(std::chrono::milliseconds(400));
  app->analyze({folder("Photos from a drive with a long name that will not fit the sidebar")});
  AnalyzeView* sheet = view().analysisSheet();
  ASSERT_TRUE(test::processEventsUntil([&] { return sheet->startButton()->isEnabled(); }));
  QTest::mouseClick(sheet->startButton(), Qt::LeftButton);
  ASSERT_TRUE(app->queue().isUploading());
  EXPECT_EQ(scene->currentTraySymbol(), std::string("snowflake.circle.fill"));
  EXPECT_TRUE(footer->isVisible());
  EXPECT_EQ(footer->nameLine()->text(),
            "Uploading \"Photos from a drive with a long name that will not fit the sidebar\"");
  EXPECT_EQ(footer->moreLine()->text(), "2 more in line");
  EXPECT_LE(footer->width(), MainView::sidebarMaximumWidth);
  EXPECT_TRUE(scene->menuContent()->statusAction()->text().startsWith("Uploading \"Photos from"));

  scene->window().close();  // the tray goes on with the window closed
  ASSERT_TRUE(test::processEventsUntil([&] { return !app->queue().isUploading(); }));
  EXPECT_EQ(scene->currentTraySymbol(), std::string("snowflake"));
  EXPECT_EQ(scene->menuContent()->statusAction()->text(), "2 uploads waiting");
  EXPECT_EQ(app->archives().size(), 1u);
  scene->showWindow();
  EXPECT_FALSE(footer->isVisible());
}

TEST_F(AppSceneTest, AFolderNameInTheTrayMenuShowsAsItIs) {
  // A menu item takes "&" as the mark of a keyboard mnemonic: "Tom & Jerry" would show as
  // "Tom _Jerry" unless every "&" is doubled. Qt draws this menu itself ("_" is plain text to it);
  // for the tray hosts that draw it over D-Bus, see TrayMenuOverDBus.
  const std::string name = "Tom & <b>Jerry</b> <a href=\"x\">y_z</a>";
  QueuedUpload upload = item(name, State::waiting());
  upload.rootPath = folder("Tom and Jerry").string();
  store->setUploadQueue({upload});
  makeScene();
  fake->setUploadDelay(std::chrono::hours(1));
  scene->showWindow();
  ASSERT_TRUE(test::processEventsUntil([&] { return app->queue().isUploading(); }));
  EXPECT_EQ(scene->menuContent()->statusAction()->text(),
            "Uploading \"Tom && <b>Jerry</b> <a href=\"x\">y_z</a>\": 0%");
  for (Appearance appearance : test::bothAppearances) {
    test::useAppearance(appearance);
    QMenu* menu = scene->menuContent()->menu();
    menu->adjustSize();
    saveSceneShot(*menu, "tray-menu-name-with-ampersand", appearance);
  }
  app->queue().cancel(upload.archiveID);
  QApplication::processEvents();
}

// MARK: Tray menu over D-Bus

// On a desktop whose panel is a StatusNotifier host (KDE's, GNOME's with the AppIndicator
// extension), Qt sends the tray menu to the panel over D-Bus (com.canonical.dbusmenu), where the
// panel reads "_" as the mark of an access key and "__" as one "_". The check runs in a child
// process on a virtual X display (the offscreen platform has no D-Bus tray) whose session bus is
// a private one where the child itself answers as the panel's StatusNotifier watcher.

constexpr auto trayChildVariable = "ZEPHALT_TRAY_MENU_CHILD";

constexpr auto watcherIntrospection = R"(<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  </interface>
</node>
)";

/// One item of a com.canonical.dbusmenu layout.
struct MenuLayoutItem {
  int id = 0;
  QVariantMap properties;
  std::vector<MenuLayoutItem> children;
};

MenuLayoutItem readLayout(const QDBusArgument& argument) {
  MenuLayoutItem item;
  argument.beginStructure();
  argument >> item.id >> item.properties;
  argument.beginArray();
  while (!argument.atEnd()) {
    QDBusVariant child;
    argument >> child;
    item.children.push_back(readLayout(qvariant_cast<QDBusArgument>(child.variant())));
  }
  argument.endArray();
  argument.endStructure();
  return item;
}

/// What a dbusmenu host shows for `label`: "__" shows one "_"; any other "_" is not shown (the
/// first one marks the character after it as the access key).
QString shownLabel(const QString& label) {
  QString shown;
  for (qsizetype i = 0; i < label.size(); ++i) {
    if (label[i] != QLatin1Char('_')) {
      shown += label[i];
    } else if (i + 1 < label.size() && label[i + 1] == QLatin1Char('_')) {
      shown += QLatin1Char('_');
      ++i;
    }
  }
  return shown;
}

/// The answer to `call` over `bus`, waited for while the event loop runs: the tray's objects that
/// answer live on this thread.
QDBusMessage answerTo(const QDBusConnection& bus, const QDBusMessage& call) {
  QDBusPendingCall pending = bus.asyncCall(call);
  EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 20000)) << call.member().toStdString();
  return pending.reply();
}

/// The labels the tray host shows for the visible entries of the menu of the StatusNotifier item
/// `service`, read the way a host reads them: the item's "Menu" property, then that menu's layout.
std::vector<std::string> shownMenu(const QDBusConnection& host, const QString& service) {
  QDBusMessage get =
      QDBusMessage::createMethodCall(service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get");
  get << QString("org.kde.StatusNotifierItem") << QString("Menu");
  const QDBusMessage menu = answerTo(host, get);
  EXPECT_EQ(menu.type(), QDBusMessage::ReplyMessage) << menu.errorMessage().toStdString();
  const QString path = qvariant_cast<QDBusObjectPath>(menu.arguments().value(0).value<QDBusVariant>().variant()).path();
  QDBusMessage getLayout = QDBusMessage::createMethodCall(service, path, "com.canonical.dbusmenu", "GetLayout");
  getLayout << 0 << -1 << QStringList();
  const QDBusMessage layout = answerTo(host, getLayout);
  EXPECT_EQ(layout.type(), QDBusMessage::ReplyMessage) << layout.errorMessage().toStdString();
  if (layout.arguments().size() != 2) return {};
  std::vector<std::string> shown;
  for (const MenuLayoutItem& item : readLayout(qvariant_cast<QDBusArgument>(layout.arguments()[1])).children) {
    if (!item.properties.value("visible", true).toBool() || item.properties.value("type") == "separator") continue;
    shown.push_back(shownLabel(item.properties.value("label").toString()).toStdString());
  }
  return shown;
}

/// The services that registered with `watcher`, oldest first.
QStringList registeredItems(const test::FakeBusService& watcher) {
  QStringList services;
  for (const test::ReceivedCall& call : watcher.calls())
    if (call.member == "RegisterStatusNotifierItem") services << call.arguments.value(0).toString();
  return services;
}

TEST_F(AppSceneTest, DISABLED_TrayMenuOverDBusChild) {
  if (std::getenv(trayChildVariable) == nullptr) GTEST_SKIP() << "runs only as the child of TrayMenuOverDBus";
  const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  // Qt asks the watcher with calls that block this thread, so the watcher answers from another.
  QThread watcherThread;
  watcherThread.start();
  auto watcherService =
      std::make_unique<test::FakeBusService>(address, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher");
  const test::FakeBusService& watcher = *watcherService;
  watcherService->setReply("Introspect", QVariantList{QString(watcherIntrospection)});
  // IsStatusNotifierHostRegistered
  watcherService->setReply("Get", QVariantList{QVariant::fromValue(QDBusVariant(true))});
  watcherService->moveToThread(&watcherThread);
  const auto stopWatcher = qScopeGuard([&] {
    watcherThread.quit();
    watcherThread.wait();
    watcherService.reset();
  });
  const QDBusConnection host = QDBusConnection::connectToBus(address, "tray-host");

  // The status line of the scene's own tray menu, with a folder's name in it.
  QueuedUpload upload = item("a_b & c & d", State::waiting());
  upload.rootPath = folder("abcd").string();
  store->setUploadQueue({upload});
  makeScene();
  fake->setUploadDelay(std::chrono::hours(1));
  scene->showWindow();
  ASSERT_TRUE(test::processEventsUntil([&] { return app->queue().isUploading(); }));
  ASSERT_TRUE(test::processEventsUntil([&] { return registeredItems(watcher).size() == 1; }));
  EXPECT_EQ(shownMenu(host, registeredItems(watcher)[0]),
            (std::vector<std::string>{"Uploading \"a_b & c & d\": 0%", "Open Zephalt", "Quit Zephalt"}));

  // Every mix of "_" and "&", one item each, in a tray menu of their own.
  const std::vector<std::string> names{
      "a_b & c & d", "Tom & Jerry", "2024_trip_photos", "&lead", "trail&", "_x_", "a&&b", "x__y", "&", "_", "&_", "_&",
      "&_&_",        "plain"};
  QMenu menu;
  QSystemTrayIcon tray;  // goes before the menu it shows
  QPixmap icon(16, 16);
  icon.fill(Qt::blue);
  tray.setIcon(QIcon(icon));
  tray.setContextMenu(&menu);
  for (const std::string& name : names) menu.addAction(trayMenuText(QString::fromStdString(name), menu));
  tray.show();
  ASSERT_TRUE(test::processEventsUntil([&] { return registeredItems(watcher).size() == 2; }));
  EXPECT_EQ(shownMenu(host, registeredItems(watcher)[1]), names);

  app->queue().cancel(upload.archiveID);
  QApplication::processEvents();
  QDBusConnection::disconnectFromBus("tray-host");
}

TEST(TrayMenuOverDBus, ATrayHostShowsNamesAsTheyAre) {
  test::PrivateBus bus;
  // Xvfb writes the number of the display it chose to standard output.
  test::BackgroundProcess display({"Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
  const std::string number = display.readLine();
  const test::ScopedVariable displayVariable("DISPLAY", ":" + number);
  const test::ScopedVariable busVariable("DBUS_SESSION_BUS_ADDRESS", bus.address());
  const test::ScopedVariable platformVariable("QT_QPA_PLATFORM", "xcb");
  const test::ScopedVariable childVariable(trayChildVariable, "1");
  const auto result = test::runProcess({fs::read_symlink("/proc/self/exe").string(),
                                        "--gtest_filter=AppSceneTest.DISABLED_TrayMenuOverDBusChild",
                                        "--gtest_also_run_disabled_tests"});
  EXPECT_EQ(result.exitCode, 0) << result.standardOutput << result.standardError;
  EXPECT_THAT(result.standardOutput, testing::HasSubstr("[  PASSED  ] 1 test."));
}

// MARK: Pages that follow the application model while shown

/// The free-download card's line on a costs page.
QString freeDownloadLine(const CostsView& page) {
  for (const BrandText* text : page.findChildren<BrandText*>())
    if (text->text().contains(" used of your free 1 TB.")) return text->text();
  return {};
}

TEST_F(AppSceneTest, TheCostsPageFollowsAFinishedUploadARestoreAndADownloadWhileShown) {
  makeScene();
  scene->showWindow();
  clickRow(Section::costs);
  CostsView* page = pageAs<CostsView>();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->table(), nullptr);
  EXPECT_EQ(freeDownloadLine(*page), "Zero KB used of your free 1 TB. It starts over on the 1st of each month.");

  app->queue().enqueue(queuedFolder("Trip"));
  ASSERT_TRUE(test::processEventsUntil([&] { return page->table() != nullptr; }));
  EXPECT_EQ(pageAs<CostsView>(), page);                    // the same page, drawn again
  EXPECT_EQ(page->table()->rowCount(), 2);                 // the heading and the stored archive
  EXPECT_EQ(page->findChildren<CostsModel*>().size(), 1);  // the older snapshot is gone

  const ArchiveRecord archive = *app->archives().front();
  PendingRestore restore;
  restore.id = "R";
  restore.archiveID = archive.id;
  restore.archiveName = archive.name;
  restore.paths = {"a.txt"};
  restore.objectKeys = {archive.objects.front().key};
  restore.requestedAt = clock;
  restore.ready = true;
  restore.notified = true;
  restore.availableUntil = clock + std::chrono::hours(72);
  restore.downloadBytes = 5 * Units::GiB;
  app->restores().add(restore);
  app->restores().download("R", (temp / "downloads").string());
  ASSERT_TRUE(test::processEventsUntil([&] { return freeDownloadLine(*page).startsWith("5 GB"); }));
  EXPECT_EQ(freeDownloadLine(*page), "5 GB used of your free 1 TB. It starts over on the 1st of each month.");
  EXPECT_EQ(pageAs<CostsView>(), page);
}

TEST_F(AppSceneTest, TheSettingsPageListsAnArchiveWhoseUploadEndsWhileItIsShown) {
  makeScene();
  scene->showWindow();
  clickRow(Section::settings);
  SettingsView* page = pageAs<SettingsView>();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->deleteButtons().empty());
  app->queue().enqueue(queuedFolder("Trip"));
  ASSERT_TRUE(test::processEventsUntil([&] { return page->deleteButtons().size() == 1; }));
  EXPECT_EQ(page->deleteButtons()[0]->objectName(), "delete:id-Trip");
  EXPECT_EQ(pageAs<SettingsView>(), page);
}

TEST_F(AppSceneTest, MenuCommandsOpenTheWindowAndQuit) {
  makeScene();
  int quits = 0;
  QObject::connect(scene.get(), &AppScene::quitRequested, [&] { ++quits; });
  MenuBarContent* menu = scene->menuContent();
  QList<QAction*> actions = menu->menu()->actions();
  ASSERT_EQ(actions.size(), 5);
  EXPECT_TRUE(actions[2]->isSeparator());
  EXPECT_EQ(actions[3]->text(), "Open Zephalt");
  EXPECT_EQ(actions[4]->text(), "Quit Zephalt");
  EXPECT_EQ(actions[4]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

  menu->openAction()->trigger();
  EXPECT_TRUE(scene->window().isVisible());
  EXPECT_TRUE(app->launched());
  menu->quitAction()->trigger();
  EXPECT_EQ(quits, 1);
  scene->window().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&scene->window()));
  QTest::keyClick(&scene->window(), Qt::Key_Q, Qt::ControlModifier);  // the window's own shortcut
  EXPECT_EQ(quits, 2);
}

TEST_F(AppSceneTest, ClosingTheWindowWithoutATrayEndsTheEventLoop) {
  makeScene(/*withTray=*/false);
  EXPECT_EQ(scene->trayIcon(), nullptr);
  scene->showWindow();
  QEventLoop loop;
  QObject::connect(scene.get(), &AppScene::quitRequested, &loop, &QEventLoop::quit, Qt::QueuedConnection);
  bool timedOut = false;
  QTimer::singleShot(0, [&] { scene->window().close(); });
  QTimer::singleShot(10'000, &loop, [&] {
    timedOut = true;
    loop.quit();
  });
  loop.exec();
  EXPECT_FALSE(timedOut);
}

TEST_F(AppSceneTest, QuittingDuringAnUploadAndAScanJoinsEveryWorkerBeforeTheModelsGo) {
  ASSERT_EQ(runningWorkerCount(), 0);
  makeApp();
  FindSpaceEnvironment environment = FindSpaceEnvironment::system(temp / "home");
  environment.scanDisk = [](const DiskScanOptions&, const DiskScanProgressHandler&, std::stop_token stop) {
    while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    throw OperationCancelled();
    return DiskScanResult{};
  };
  app->setFindSpaceEnvironment(environment);
  makeScene();
  scene->showWindow();
  fake->setUploadDelay(std::chrono::hours(1));
  app->analyze({folder("Big")});
  AnalyzeView* sheet = view().analysisSheet();
  ASSERT_TRUE(test::processEventsUntil([&] { return sheet->startButton()->isEnabled(); }));
  QTest::mouseClick(sheet->startButton(), Qt::LeftButton);
  app->findSpaceModel().startScan();
  ASSERT_TRUE(test::processEventsUntil([&] { return runningWorkerCount() >= 2; }));

  bool tornDown = false;
  EXPECT_TRUE(finishQuitting([&] {
    scene.reset();
    app.reset();
    tornDown = true;
  }));
  EXPECT_TRUE(tornDown);
  EXPECT_EQ(runningWorkerCount(), 0);
  QApplication::processEvents();  // outcomes posted by the stopped workers find no model and are dropped
}

TEST_F(AppSceneTest, QuittingDuringABackgroundSaveOfALargeQueueLeavesItsNewContent) {
  // A queued upload of 40,000 files: its list takes a while to write, in the background.
  QueuedUpload big = queuedFolder("Big");
  std::vector<ScannedFile> files;
  for (int i = 0; i < 40'000; ++i)
    files.push_back({"Album " + std::to_string(i / 100) + "/IMG_" + std::to_string(i) + ".jpg", 1000 + i,
                     test::utc(2025, 1, 1), false});
  big.plan = planArchive(files, PlanMode::smartBundling, 1'073'741'824, 1'073'741'824, 65'535);
  big.files = std::move(files);
  big.state = QueuedUpload::State::paused();
  store->setUploadQueue({big});
  store->flush();
  fake->setUploadDelay(std::chrono::hours(1));
  makeScene();
  scene->showWindow();

  // Resume, then quit the way main.cpp does while its saves are still being written.
  app->queue().resume(big.archiveID);
  app->queue().pause(big.archiveID);
  EXPECT_TRUE(finishQuitting([&] {
    scene.reset();
    app.reset();
    store.reset();  // the last owner: the store finishes its writes as it goes
  }));
  const auto text = readFileContents(temp / "store/upload-queue.json");
  const auto saved = decodeStoreJson<std::vector<QueuedUpload>>(text);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].state, QueuedUpload::State::paused());
  EXPECT_EQ(saved[0].files, big.files);
  EXPECT_EQ(text, encodeStoreJson(saved)) << "the text as the queue writes it, byte for byte";
}

// MARK: Gallery

void saveSceneShot(QWidget& widget, const QString& name, Appearance appearance,
                   const std::vector<test::LayoutAllowance>& allowed) {
  test::settleLayouts();
  test::saveGalleryImage(widget, test::renderOver(widget, zpBackground.resolved(appearance), 2), name, appearance,
                         allowed);
}

/// The sidebar footer's line naming the running upload, which the design cuts off at the end when
/// the name is longer than the sidebar is wide.
std::vector<test::LayoutAllowance> footerNameMayShorten(SidebarFooter& footer) {
  for (const BrandText* text : footer.findChildren<BrandText*>())
    if (text->text().startsWith(QStringLiteral("Uploading "))) return {{text, "cut off at the end by design"}};
  return {};
}

TEST_F(AppSceneTest, Gallery) {
  store->setUploadQueue({item("Old laptop", State::failed("x")), item("Scans", State::waiting())});
  makeScene();
  fake->setUploadDelay(std::chrono::hours(1));
  scene->showWindow();
  app->analyze({folder("Grandpa's Slides from the attic, all of them")});
  AnalyzeView* sheet = view().analysisSheet();
  ASSERT_TRUE(test::processEventsUntil([&] { return sheet->startButton()->isEnabled(); }));
  for (Appearance appearance : test::bothAppearances) {
    test::useAppearance(appearance);
    saveSceneShot(*sheet, "analysis-sheet", appearance);
  }
  test::saveFocusShots(*sheet, "analysis-sheet-focus");
  QTest::mouseClick(sheet->startButton(), Qt::LeftButton);
  ASSERT_TRUE(app->queue().isUploading());

  for (Appearance appearance : test::bothAppearances) {
    test::useAppearance(appearance);
    for (Section section : AppModel::allSections) {
      app->setSection(section);
      QApplication::processEvents();
      saveSceneShot(scene->window(), QString("window-%1").arg(QString::fromUtf8(AppModel::sectionID(section))),
                    appearance, footerNameMayShorten(*view().footer()));
    }
    view().footer()->resize(MainView::sidebarIdealWidth, view().footer()->sizeHint().height());
    saveSceneShot(*view().footer(), "footer-three-items", appearance, footerNameMayShorten(*view().footer()));
    QMenu* menu = scene->menuContent()->menu();
    menu->adjustSize();
    saveSceneShot(*menu, "tray-menu", appearance);
  }
  app->setSection(Section::archives);
  QApplication::processEvents();
  test::saveFocusShots(scene->window(), "window-focus", footerNameMayShorten(*view().footer()));
  app->queue().cancel("id-Old laptop");
  app->queue().cancel("id-Scans");
  for (Appearance appearance : test::bothAppearances) {
    test::useAppearance(appearance);
    saveSceneShot(*view().footer(), "footer-one-item", appearance, footerNameMayShorten(*view().footer()));
  }
  app->queue().cancel(app->queue().items()[0].id());
  QApplication::processEvents();
}

}  // namespace
}  // namespace zephalt

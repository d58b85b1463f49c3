#include "ZephaltUI/Main/AppScene.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QKeySequence>
#include <QMenu>
#include <QSystemTrayIcon>
#include <string_view>

#include "ZephaltUI/AppModel.h"
#include "ZephaltUI/Brand/FocusOrder.h"
#include "ZephaltUI/Brand/Symbols.h"
#include "ZephaltUI/Main/MainView.h"
#include "ZephaltUI/Main/MenuBarContent.h"
#include "ZephaltUI/Upload/UploadQueue.h"

namespace zephalt {

// MARK: Window

MainWindow::MainWindow(AppModel& app, QWidget* parent) : QMainWindow(parent), app_(app), view_(new MainView(app)) {
  setWindowTitle(QStringLiteral("Zephalt"));
  setObjectName(QStringLiteral("main"));
  setCentralWidget(view_);
  resize(defaultWidth, defaultHeight);
  auto* quit = new QAction(QStringLiteral("Quit Zephalt"), this);
  quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  connect(quit, &QAction::triggered, this, &MainWindow::quitRequested);
  addAction(quit);
  // Tab goes through the window and its sheets as they read, however their parts were built.
  FocusOrder::keep(this);
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  app_.launch();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  QMainWindow::closeEvent(event);
  if (!keepsRunning_) emit quitRequested();
}

// MARK: Scene

const char* AppScene::traySymbol(bool uploading) { return uploading ? "snowflake.circle.fill" : "snowflake"; }

AppScene::AppScene(AppModel& app, bool withTray, QObject* parent)
    : QObject(parent), app_(app), window_(std::make_unique<MainWindow>(app)) {
  connect(window_.get(), &MainWindow::quitRequested, this, &AppScene::quitRequested);
  if (withTray) {
    menu_ = std::make_unique<MenuBarContent>(app_);
    connect(menu_.get(), &MenuBarContent::openRequested, this, &AppScene::showWindow);
    connect(menu_.get(), &MenuBarContent::quitRequested, this, &AppScene::quitRequested);
    tray_ = new QSystemTrayIcon(this);
    tray_->setToolTip(QStringLiteral("Zephalt"));
    tray_->setContextMenu(menu_->menu());
    menu_->refresh();  // the tray decides how the menu's texts travel
    connect(&app_.queue(), &UploadQueue::runningChanged, this, &AppScene::updateTrayIcon);
    updateTrayIcon();
    tray_->show();
    window_->setKeepsRunningWhenClosed(true);
  }
}

AppScene::~AppScene() {
  // The tray icon uses the menu: it goes first.
  delete tray_;
  tray_ = nullptr;
}

void AppScene::updateTrayIcon() {
  const char* symbol = traySymbol(app_.queue().isUploading());
  if (symbol_ != nullptr && std::string_view(symbol_) == symbol) return;
  symbol_ = symbol;
  tray_->setIcon(symbolIcon(QString::fromLatin1(symbol), zpPrimary));
}

void AppScene::showWindow() {
  window_->show();
  window_->setWindowState((window_->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  window_->raise();
  window_->activateWindow();
  // Open sheets stay above their window: without a window manager that keeps dialogs over the
  // window they belong to, raising the window alone would bury them.
  for (QDialog* sheet : window_->findChildren<QDialog*>())
    if (sheet->isVisible()) sheet->raise();
}

}  // namespace zephalt

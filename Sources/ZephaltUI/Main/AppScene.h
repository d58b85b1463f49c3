#pragma once

#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <memory>

class QSystemTrayIcon;

namespace zephalt {

class AppModel;
class MainView;
class MenuBarContent;

/// The application's one main window: title "Zephalt", 1040 by 720 at first, `MainView` inside.
/// Every time it is shown it runs `AppModel::launch()` (which does its work only the first time).
/// Ctrl+Q quits from the window too. Closing it hides it while the tray icon stands in for it, and
/// quits the application otherwise. Tab goes through the window and its sheets in the order they
/// read (FocusOrder). GUI thread only.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  static constexpr int defaultWidth = 1040;
  static constexpr int defaultHeight = 720;

  MainWindow(AppModel& app, QWidget* parent = nullptr);

  MainView* view() const { return view_; }
  /// Whether closing only hides the window (a tray icon is there to bring it back).
  void setKeepsRunningWhenClosed(bool keeps) { keepsRunning_ = keeps; }

 signals:
  /// Ctrl+Q, or the window closed with nothing left to bring it back.
  void quitRequested();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  AppModel& app_;
  MainView* view_;
  bool keepsRunning_ = false;
};

/// The scene: the main window and, where the desktop has a system tray, a tray icon whose menu is
/// the menu-bar content and whose symbol is "snowflake.circle.fill" while an upload runs and
/// "snowflake" otherwise, also with the window closed. "Open Zephalt" (and a show request from a
/// second launch) shows, raises and activates the same window. Without a tray, closing the window
/// quits. Quitting only leaves the event loop (`QCoreApplication::quit`); the caller then stops
/// the workers and tears the scene and the model down. GUI thread only; the model must outlive
/// the scene.
class AppScene : public QObject {
  Q_OBJECT
 public:
  /// The symbol of the tray icon for the queue's state.
  static const char* traySymbol(bool uploading);

  /// Builds the window (not shown) and, when `withTray` (normally whether the desktop has a
  /// system tray), the tray icon (shown).
  AppScene(AppModel& app, bool withTray, QObject* parent = nullptr);
  ~AppScene() override;

  MainWindow& window() const { return *window_; }
  /// Null without a tray.
  QSystemTrayIcon* trayIcon() const { return tray_; }
  /// Null without a tray.
  MenuBarContent* menuContent() const { return menu_.get(); }
  /// The symbol the tray shows now.
  const char* currentTraySymbol() const { return symbol_; }

  /// Shows the window (again), raises it and asks the desktop to activate it.
  void showWindow();

 signals:
  /// The user asked to quit (menu, Ctrl+Q, or the last way back closed).
  void quitRequested();

 private:
  void updateTrayIcon();

  AppModel& app_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<MenuBarContent> menu_;
  QSystemTrayIcon* tray_ = nullptr;
  const char* symbol_ = nullptr;
};

}  // namespace zephalt

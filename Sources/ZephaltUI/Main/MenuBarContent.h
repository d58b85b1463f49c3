#pragma once

#include <QObject>
#include <optional>
#include <string>
#include <vector>

#include "ZephaltUI/Store/PendingRestore.h"
#include "ZephaltUI/Store/QueuedUpload.h"

class QAction;
class QMenu;

namespace zephalt {

class AppModel;

/// The tray menu's status line: for the first uploading item in queue order "Uploading
/// "<name>": <p>%" (the progress times 100, cut toward zero, so never 100 before the end); else,
/// with any item in the queue, "<n> upload(s) waiting" counting every item whatever its state,
/// with the locale's digit grouping; else "Nothing uploading".
std::string menuStatusLine(const std::vector<QueuedUpload>& items);

/// The tray menu's restores line: "<n> restore(s) ready to download" for the requests that are
/// ready and were never downloaded (locale grouping); absent when there are none.
std::optional<std::string> menuRestoresLine(const std::vector<PendingRestore>& pending);

/// The menu of the tray icon, over the application model: the status line, the restores line
/// (only while it has something to say), a separator, "Open Zephalt" and "Quit Zephalt" (Ctrl+Q).
/// The information lines are disabled entries, not commands; they follow the queue and the
/// restore tracker while the menu is open. GUI thread only; the model must outlive it.
class MenuBarContent : public QObject {
  Q_OBJECT

 public:
  /// Builds the menu over `app`; the two commands only emit their signals.
  MenuBarContent(AppModel& app, QObject* parent = nullptr);
  ~MenuBarContent() override;

  /// The menu (owned by this object).
  QMenu* menu() const { return menu_; }
  QAction* statusAction() const { return status_; }
  QAction* restoresAction() const { return restores_; }
  QAction* openAction() const { return open_; }
  QAction* quitAction() const { return quit_; }

 signals:
  /// "Open Zephalt" was chosen.
  void openRequested();
  /// "Quit Zephalt" was chosen.
  void quitRequested();

 private:
  void update();

  AppModel& app_;
  QMenu* menu_;
  QAction* status_;
  QAction* restores_;
  QAction* open_;
  QAction* quit_;
};

}  // namespace zephalt

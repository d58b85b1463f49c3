#pragma once

#include <QObject>
#include <QString>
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

/// `text` (a line that may hold a folder's name) as the text of an item of `menu`, made so that it
/// shows exactly as it is, "&" and "_" included, wherever the menu is shown. Qt draws a menu of its
/// own with "&" marking a mnemonic, so every "&" is doubled there. A menu that Qt sends to a
/// StatusNotifier tray host over D-Bus (com.canonical.dbusmenu) reaches the host as a label where
/// "__" shows one "_" and any other "_" is not shown: every "_" is doubled, and because Qt turns the
/// text's first "&" (unless it is the last character) into "_", that "&" is arranged to become
/// half of a doubled "_" or the access-key mark of a character that then shows as itself. Decided
/// by how `menu` is shown at the time of the call. GUI thread only.
QString trayMenuText(const QString& text, QMenu& menu);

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

  /// Sets the lines afresh. Called after the menu is handed to a tray icon, which decides how its
  /// texts travel (`trayMenuText`).
  void refresh();

 signals:
  /// "Open Zephalt" was chosen.
  void openRequested();
  /// "Quit Zephalt" was chosen.
  void quitRequested();

 private:
  AppModel& app_;
  QMenu* menu_;
  QAction* status_;
  QAction* restores_;
  QAction* open_;
  QAction* quit_;
};

}  // namespace zephalt

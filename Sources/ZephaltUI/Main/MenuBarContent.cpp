#include "ZephaltUI/Main/MenuBarContent.h"

#include <qpa/qplatformmenu.h>

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <cmath>

#include "ZephaltUI/AppModel.h"
#include "ZephaltUI/Brand/QtText.h"
#include "ZephaltUI/Format/Format.h"
#include "ZephaltUI/Restore/RestoresModel.h"
#include "ZephaltUI/Upload/UploadQueue.h"

namespace zephalt {
namespace {

/// Whether Qt shows `menu` through its own D-Bus menu, which sends an item's text as its label
/// after turning the first "&" (unless it is the last character) into "_" and changing nothing
/// else. Tray icons of other platform themes take the text the way Qt's own menus do.
bool isQtDBusMenu(QMenu& menu) {
  const QPlatformMenu* platformMenu = menu.platformMenu();
  return platformMenu != nullptr && platformMenu->inherits("QDBusPlatformMenu");
}

/// `text` for Qt's D-Bus menu (see `trayMenuText`).
QString dbusMenuText(QString text) {
  text.replace(QLatin1Char('_'), QLatin1String("__"));
  const qsizetype ampersand = text.indexOf(QLatin1Char('&'));
  if (ampersand < 0 || ampersand == text.size() - 1) return text;  // Qt changes nothing
  const qsizetype underscore = text.indexOf(QLatin1Char('_'));
  if (underscore >= 0 && underscore < ampersand) {
    text[underscore] = QLatin1Char('&');  // turned back into "_" by Qt, the doubled "_" whole again
  } else {
    text.prepend(QLatin1Char('&'));  // turned into the access-key mark of the first character
  }
  return text;
}

}  // namespace

QString trayMenuText(const QString& text, QMenu& menu) {
  return isQtDBusMenu(menu) ? dbusMenuText(text) : withoutMnemonics(text);
}

std::string menuStatusLine(const std::vector<QueuedUpload>& items) {
  for (const QueuedUpload& item : items) {
    if (item.state.kind() != QueuedUpload::State::Case::uploading) continue;
    const auto percent = static_cast<long long>(std::trunc(item.progress * 100));
    return "Uploading \"" + item.name + "\": " + std::to_string(percent) + "%";
  }
  if (!items.empty()) return Format::count(static_cast<std::int64_t>(items.size()), "upload") + " waiting";
  return "Nothing uploading";
}

std::optional<std::string> menuRestoresLine(const std::vector<PendingRestore>& pending) {
  std::int64_t ready = 0;
  for (const PendingRestore& restore : pending) {
    if (restore.ready && !restore.downloadedAt) ++ready;
  }
  if (ready == 0) return std::nullopt;
  return Format::count(ready, "restore") + " ready to download";
}

MenuBarContent::MenuBarContent(AppModel& app, QObject* parent) : QObject(parent), app_(app), menu_(new QMenu) {
  status_ = menu_->addAction(QString());
  status_->setEnabled(false);
  restores_ = menu_->addAction(QString());
  restores_->setEnabled(false);
  menu_->addSeparator();
  open_ = menu_->addAction(QStringLiteral("Open Zephalt"));
  quit_ = menu_->addAction(QStringLiteral("Quit Zephalt"));
  quit_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  connect(open_, &QAction::triggered, this, &MenuBarContent::openRequested);
  connect(quit_, &QAction::triggered, this, &MenuBarContent::quitRequested);

  connect(&app_.queue(), &UploadQueue::itemsChanged, this, &MenuBarContent::refresh);
  connect(&app_.restores(), &RestoresModel::pendingChanged, this, &MenuBarContent::refresh);
  refresh();
}

MenuBarContent::~MenuBarContent() { delete menu_; }

void MenuBarContent::refresh() {
  // The status line holds a folder's name.
  status_->setText(trayMenuText(qtText(menuStatusLine(app_.queue().items())), *menu_));
  const std::optional<std::string> restores = menuRestoresLine(app_.restores().pending());
  restores_->setVisible(restores.has_value());
  restores_->setText(restores ? QString::fromStdString(*restores) : QString());
}

}  // namespace zephalt

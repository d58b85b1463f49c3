#include "ZephaltUI/Main/MenuBarContent.h"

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

  connect(&app_.queue(), &UploadQueue::itemsChanged, this, &MenuBarContent::update);
  connect(&app_.restores(), &RestoresModel::pendingChanged, this, &MenuBarContent::update);
  update();
}

MenuBarContent::~MenuBarContent() { delete menu_; }

void MenuBarContent::update() {
  // The status line holds a folder's name.
  status_->setText(withoutMnemonics(qtText(menuStatusLine(app_.queue().items()))));
  const std::optional<std::string> restores = menuRestoresLine(app_.restores().pending());
  restores_->setVisible(restores.has_value());
  restores_->setText(restores ? QString::fromStdString(*restores) : QString());
}

}  // namespace zephalt

/*
 * Draws one pending restore in the restores list and keeps it in step with RestoresModel. Two free
 * functions choose the status badge and the single action shown. RestoreRow looks its restore up
 * by id on each refresh, so it holds no copy of the record. A single-shot timer calls refresh
 * again when the thawed copy expires. The download button opens a folder picker whose choice goes
 * to RestoresModel::download.
 */
#include "ZephaltUI/Restore/RestoreRow.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>

#include "ZephaltUI/Brand/ActivitySpinner.h"
#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/CardModifier.h"
#include "ZephaltUI/Brand/PrimaryButtonStyle.h"
#include "ZephaltUI/Brand/QtText.h"
#include "ZephaltUI/Brand/QuietButtonStyle.h"
#include "ZephaltUI/Brand/StatusBadge.h"
#include "ZephaltUI/Brand/TapeLabel.h"
#include "ZephaltUI/Brand/ZPFont.h"
#include "ZephaltUI/Format/Format.h"
#include "ZephaltUI/Restore/RestoresModel.h"

namespace zephalt {

namespace {

/// "3 files, 1.2 MB".
QString detailLine(const PendingRestore& restore) {
  // The count is of the restore's requested paths, and the size is downloadBytes, not the bytes
  // thawed.
  return qtText(Format::count(static_cast<std::int64_t>(restore.paths.size()), "file") + ", " +
                Format::bytes(restore.downloadBytes));
}

}  // namespace

RestoreBadgeLook restoreBadgeLook(const PendingRestore& restore, const RestoresModel& restores) {
  // The checks run in order, so a downloaded restore shows its checkmark even after its copy
  // expires, and an expired one never shows as ready.
  const QString status = qtText(restores.statusText(restore));
  if (restore.downloadedAt) return {status, "checkmark.circle.fill", zpSuccess};
  if (restores.isExpired(restore)) return {status, "clock.badge.exclamationmark", zpWarning};
  if (restore.ready) return {status, "arrow.down.circle.fill", zpSuccess};
  return {status, "snowflake", zpPrimary};
}

RestoreAction restoreAction(const PendingRestore& restore, const RestoresModel& restores) {
  // The spinner wins while a download runs; once downloadedAt is set, only removal is offered.
  if (restores.downloading().contains(restore.id)) return RestoreAction::spinner;
  if (!restore.downloadedAt) return restores.canDownload(restore) ? RestoreAction::download : RestoreAction::none;
  return RestoreAction::removeFromList;
}

RestoreRow::RestoreRow(const std::string& id, RestoresModel& restores, QWidget* parent)
    : QWidget(parent), id_(id), restores_(restores) {
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(14);

  auto* details = new QWidget;
  auto* column = new QVBoxLayout(details);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  // The labels and badge start empty and are filled in by refresh.
  name_ = new TapeLabel({}, 13);
  detail_ = new BrandText({}, ZPFont::caption(), zpTextSecondary);
  badge_ = new StatusBadge({}, "snowflake", zpPrimary);
  column->addWidget(name_, 0, Qt::AlignLeft);
  column->addWidget(detail_);
  column->addWidget(badge_);
  row->addWidget(details, 1);
  row->addWidget(buildActions(), 0, Qt::AlignVCenter);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(card(content, zpSurface));
  // The timer is single-shot; each refresh starts it again or stops it.
  expiry_.setSingleShot(true);
  connect(&expiry_, &QTimer::timeout, this, &RestoreRow::refresh);
  refresh();
}

QWidget* RestoreRow::buildActions() {
  auto* actions = new QWidget;
  auto* layout = new QHBoxLayout(actions);
  layout->setContentsMargins(0, 0, 0, 0);
  spinner_ = new ActivitySpinner;
  downloadButton_ = new QPushButton;
  PrimaryButtonStyle::apply(downloadButton_);
  removeButton_ = new QPushButton("Remove from list");
  QuietButtonStyle::apply(removeButton_, zpTextSecondary);
  // All three actions start hidden; refresh shows at most one of them.
  for (QWidget* action : {static_cast<QWidget*>(spinner_), static_cast<QWidget*>(downloadButton_),
                          static_cast<QWidget*>(removeButton_)}) {
    action->hide();
    layout->addWidget(action);
  }
  connect(downloadButton_, &QPushButton::clicked, this, &RestoreRow::chooseFolder);
  // The restore is removed by id; this row is not deleted here.
  connect(removeButton_, &QPushButton::clicked, this, [this] { restores_.remove(id_); });
  return actions;
}

void RestoreRow::refresh() {
  const PendingRestore* restore = restores_.find(id_);
  // When the restore is gone, the widgets keep their last state and the timer is left as it is.
  if (restore == nullptr) return;
  name_->setText(qtText(restore->archiveName));
  detail_->setText(detailLine(*restore));
  const RestoreBadgeLook look = restoreBadgeLook(*restore, restores_);
  badge_->setStatus(look.text, look.symbol, look.color);
  action_ = restoreAction(*restore, restores_);
  // The button's title is set only when the button is shown.
  if (action_ == RestoreAction::download) downloadButton_->setText(qtText(restores_.downloadButtonTitle(*restore)));
  spinner_->setVisible(action_ == RestoreAction::spinner);
  downloadButton_->setVisible(action_ == RestoreAction::download);
  removeButton_->setVisible(action_ == RestoreAction::removeFromList);
  // Shown again just after the expiry (the copy counts as expired once its date has passed); a
  // timer longer than a day is cut to a day and set again then.
  if (!restore->downloadedAt && restore->availableUntil && !restores_.isExpired(*restore)) {
    using namespace std::chrono;
    // Example: expiry 90 minutes away gives 5,400,001 ms. Expiry three days away is clamped to
    // 86,400,000 ms, and refresh sets it again when that timer fires.
    const auto left = duration_cast<milliseconds>(*restore->availableUntil - restores_.now()) + milliseconds(1);
    expiry_.start(std::clamp<milliseconds>(left, milliseconds(1), duration_cast<milliseconds>(hours(24))));
  } else {
    expiry_.stop();
  }
}

QString RestoreRow::detailText() const { return detail_->text(); }

void RestoreRow::chooseFolder() {
  const PendingRestore* restore = restores_.find(id_);
  // While an earlier picker is still open, a second click opens no other one.
  if (restore == nullptr || dialog_) return;
  auto* dialog =
      new QFileDialog(this, "Pick where your files from \"" + qtText(restore->archiveName) + "\" should go.");
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setOption(QFileDialog::ShowDirsOnly);
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setLabelText(QFileDialog::Accept, "Download here");
  // The dialog deletes itself on close; open() returns at once, and the choice arrives through
  // fileSelected.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  dialog_ = dialog;
  connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& folder) {
    // An empty choice is ignored. The download goes by id, so RestoresModel looks the restore up
    // again.
    if (folder.isEmpty()) return;
    restores_.download(id_, folder.toStdString());
  });
  dialog->open();
}

}  // namespace zephalt

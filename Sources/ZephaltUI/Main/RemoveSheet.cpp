#include "ZephaltUI/Main/RemoveSheet.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/BusySpinner.h"
#include "ZephaltUI/Brand/Help.h"
#include "ZephaltUI/Brand/QuietButtonStyle.h"
#include "ZephaltUI/Brand/ZPFont.h"
#include "ZephaltUI/Format/Format.h"
#include "ZephaltUI/Main/ArchiveDetailModel.h"

namespace zephalt {

RemoveSheet::RemoveSheet(ArchiveDetailModel& model, std::function<void(std::optional<int>)> onDone, QWidget* parent)
    : QDialog(parent), model_(model), onDone_(std::move(onDone)) {
  const std::vector<CatalogFile> removable = model_.removableFiles();
  std::int64_t total = 0;
  for (const CatalogFile& file : removable) total += file.size;
  count_ = static_cast<int>(removable.size());
  summary_ = QString::fromStdString(Format::count(count_, "file") + ", " + Format::bytes(total));

  const QString name = "\"" + QString::fromStdString(model_.record().name) + "\"";
  setWindowTitle(count_ > 0 ? "Move to the Trash" : "Nothing to remove");
  setFixedWidth(sheetWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(inset, inset, inset, inset);
  column->setSpacing(spacing);
  if (count_ > 0) {
    column->addWidget(new BrandText("Move " + summary_ + " to the Trash?", ZPFont::heading(), zpText));
    column->addWidget(new Help("These files are safely stored in " + name +
                               ". They go to the Trash, so you can put them back until you empty it."));
    column->addWidget(
        new Help("Files that changed since the upload, and any photos sent to Amazon Photos, stay on this computer."));
  } else {
    column->addWidget(new BrandText("Nothing to remove", ZPFont::heading(), zpText));
    column->addWidget(
        new Help("None of the files in " + name + " are still on this computer exactly as they were uploaded."));
  }
  column->addWidget(buildButtons());
  connect(&model_, &ArchiveDetailModel::removingChanged, this, &RemoveSheet::showBusy);
  showBusy();
}

QWidget* RemoveSheet::buildButtons() {
  auto* buttons = new QWidget;
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  busySpinner_ = new BusySpinner;
  row->addWidget(busySpinner_, 0, Qt::AlignVCenter);
  busyText_ = new Help(QStringLiteral("Moving files to the Trash…"));
  row->addWidget(busyText_, 1, Qt::AlignVCenter);
  row->addStretch();  // takes the width while the busy text is hidden, so the buttons stay right
  cancelButton_ = new QPushButton(count_ > 0 ? "Cancel" : "Close");
  QuietButtonStyle::apply(cancelButton_, zpPrimary);
  cancelButton_->setAutoDefault(false);
  connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
  row->addWidget(cancelButton_);
  if (count_ >= 1) {
    moveButton_ = new QPushButton("Move to Trash");
    QuietButtonStyle::apply(moveButton_, zpDanger);
    // Return must not move files: only a click on the button does.
    moveButton_->setAutoDefault(false);
    connect(moveButton_, &QPushButton::clicked, this, &RemoveSheet::moveToTrash);
    row->addWidget(moveButton_);
  }
  return buttons;
}

void RemoveSheet::moveToTrash() {
  if (finished_ || model_.isRemoving()) return;
  model_.removeFromMac([sheet = QPointer<RemoveSheet>(this)](int moved) {
    if (!sheet) return;
    sheet->moved_ = moved;
    sheet->accept();
  });
}

void RemoveSheet::showBusy() {
  const bool busy = model_.isRemoving();
  cancelButton_->setEnabled(!busy);
  if (moveButton_ != nullptr) moveButton_->setEnabled(!busy);
  busySpinner_->setVisible(busy);
  busyText_->setVisible(busy);
  // The texts wrap at the sheet's width; the sheet is as tall as they then need.
  setFixedHeight(layout()->totalHeightForWidth(sheetWidth));
}

void RemoveSheet::reject() {
  if (model_.isRemoving()) return;  // the files are on their way: the sheet waits for them
  QDialog::reject();
}

void RemoveSheet::done(int result) {
  QDialog::done(result);
  if (finished_) return;
  finished_ = true;
  if (onDone_) onDone_(moved_);
}

void RemoveSheet::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), zpBackground.current()); }

}  // namespace zephalt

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
#include "ZephaltUI/Brand/ReturnKey.h"
#include "ZephaltUI/Brand/ZPFont.h"
#include "ZephaltUI/Format/Format.h"
#include "ZephaltUI/Main/ArchiveDetailModel.h"

namespace zephalt {

RemoveSheet::RemoveSheet(ArchiveDetailModel& model, std::function<void(std::optional<int>)> onDone, QWidget* parent)
    : QDialog(parent), model_(model), onDone_(std::move(onDone)) {
  setWindowTitle("Move to the Trash");
  setFixedWidth(sheetWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(inset, inset, inset, inset);
  column->setSpacing(spacing);
  body_ = new QWidget;
  body_->hide();  // filled once the summary is in
  column->addWidget(body_);
  column->addWidget(buildButtons());
  ReturnKey::install(this);
  connect(&model_, &ArchiveDetailModel::removingChanged, this, &RemoveSheet::showState);
  connect(&model_, &ArchiveDetailModel::removableCheckChanged, this, &RemoveSheet::takeSummary);
  model_.checkRemovableFiles();  // its change signal shows the checking state
}

std::optional<std::int64_t> RemoveSheet::count() const {
  if (!summary_) return std::nullopt;
  return summary_->count;
}

QWidget* RemoveSheet::buildButtons() {
  auto* buttons = new QWidget;
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  busySpinner_ = new BusySpinner;
  row->addWidget(busySpinner_, 0, Qt::AlignVCenter);
  busyText_ = new Help(QString());
  row->addWidget(busyText_, 1, Qt::AlignVCenter);
  row->addStretch();  // takes the width while the busy text is hidden, so the buttons stay right
  cancelButton_ = new QPushButton("Cancel");
  QuietButtonStyle::apply(cancelButton_, zpPrimary);
  cancelButton_->setAutoDefault(false);
  connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
  row->addWidget(cancelButton_);
  moveButton_ = new QPushButton("Move to Trash");
  QuietButtonStyle::apply(moveButton_, zpDanger);
  // No default button: Return moves files only while "Move to Trash" holds the focus (ReturnKey),
  // as Space does.
  moveButton_->setAutoDefault(false);
  connect(moveButton_, &QPushButton::clicked, this, &RemoveSheet::moveToTrash);
  row->addWidget(moveButton_);
  return buttons;
}

void RemoveSheet::takeSummary() {
  // The first summary after the sheet's own check is the sheet's for good.
  if (!summary_ && model_.removableSummary()) {
    summary_ = model_.removableSummary();
    summaryText_ =
        QString::fromStdString(Format::count(summary_->count, "file") + ", " + Format::bytes(summary_->bytes));
    buildBody();
  }
  showState();
}

void RemoveSheet::buildBody() {
  const QString name = "\"" + QString::fromStdString(model_.record().name) + "\"";
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(spacing);
  if (summary_->count > 0) {
    column->addWidget(new BrandText("Move " + summaryText_ + " to the Trash?", ZPFont::heading(), zpText));
    column->addWidget(new Help("These files are safely stored in " + name +
                               ". They go to the Trash, so you can put them back until you empty it."));
    column->addWidget(
        new Help("Files that changed since the upload, and any photos sent to Amazon Photos, stay on this computer."));
  } else {
    setWindowTitle("Nothing to remove");
    column->addWidget(new BrandText("Nothing to remove", ZPFont::heading(), zpText));
    column->addWidget(
        new Help("None of the files in " + name + " are still on this computer exactly as they were uploaded."));
    cancelButton_->setText("Close");
    delete moveButton_;
    moveButton_ = nullptr;
  }
  body_->show();
}

void RemoveSheet::moveToTrash() {
  if (finished_ || !summary_ || summary_->count == 0 || model_.isRemoving()) return;
  model_.removeFromMac([sheet = QPointer<RemoveSheet>(this)](int moved) {
    if (!sheet) return;
    sheet->moved_ = moved;
    sheet->accept();
  });
}

void RemoveSheet::showState() {
  const bool removing = model_.isRemoving();
  const bool busy = removing || !summary_;
  cancelButton_->setEnabled(!removing);
  if (moveButton_ != nullptr) moveButton_->setEnabled(!busy);
  busySpinner_->setVisible(busy);
  busyText_->setText(removing ? QStringLiteral("Moving files to the Trash…") : QStringLiteral("Checking files…"));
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
  // Every way of closing ends here. The sheet may outlive the model once closed, so it lets go of
  // the check now rather than when it is destroyed.
  if (!summary_) model_.stopCheckingRemovableFiles();
  if (onDone_) onDone_(moved_);
}

void RemoveSheet::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), zpBackground.current()); }

}  // namespace zephalt

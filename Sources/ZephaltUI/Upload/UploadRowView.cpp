#include "ZephaltUI/Upload/UploadRowView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>
#include <utility>

#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/FocusRing.h"
#include "ZephaltUI/Brand/ProgressBar.h"
#include "ZephaltUI/Brand/QtText.h"
#include "ZephaltUI/Brand/QuietButtonStyle.h"
#include "ZephaltUI/Brand/StatusBadge.h"
#include "ZephaltUI/Brand/TapeLabel.h"
#include "ZephaltUI/Brand/ZPFont.h"
#include "ZephaltUI/Format/Format.h"
#include "ZephaltUI/Upload/UploadQueue.h"

namespace zephalt {
namespace {

using State = QueuedUpload::State;

struct StateLook {
  const char* symbol;
  BrandColor color;
};

StateLook lookOf(State::Case state) {
  switch (state) {
    case State::Case::waiting:
      return {"clock", zpTextSecondary};
    case State::Case::uploading:
      return {"arrow.up.circle", zpPrimary};
    case State::Case::paused:
      return {"pause.circle", zpWarning};
    case State::Case::driveDisconnected:
      return {"externaldrive.badge.xmark", zpWarning};
    case State::Case::failed:
      return {"exclamationmark.triangle", zpDanger};
  }
  return {"clock", zpTextSecondary};
}

}  // namespace

UploadRowView::UploadRowView(const QueuedUpload& item, UploadQueue& queue, QWidget* parent)
    : CardModifier(new QWidget, zpSurface, parent), item_(item), queue_(&queue) {
  buildContent();
  showItem();
  connect(queue_, &UploadQueue::itemsChanged, this, &UploadRowView::followQueue);
}

QWidget* UploadRowView::buildContent() {
  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(spacing);
  column->addWidget(buildTopLine());
  bar_ = new ProgressBar(zpPrimary);
  column->addWidget(bar_);
  badge_ = new StatusBadge(QString(), QString(), zpTextSecondary);
  column->addWidget(badge_, 0, Qt::AlignLeft);
  return content();
}

QWidget* UploadRowView::buildTopLine() {
  auto* line = new QWidget;
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(topLineSpacing);
  name_ = new TapeLabel(qtText(item_.name), nameSize);
  files_ = new BrandText(QString(), ZPFont::caption(), zpTextSecondary, TextFlow::oneLine);
  row->addWidget(name_, 0, Qt::AlignVCenter);
  row->addWidget(files_, 0, Qt::AlignVCenter);
  row->addStretch(1);
  row->addWidget(buildControls(), 0, Qt::AlignVCenter);
  return line;
}

QWidget* UploadRowView::buildControls() {
  auto* controls = new QWidget;
  auto* row = new QHBoxLayout(controls);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(buttonSpacing);
  // All three live as long as the row and are only shown or hidden, so a click never deletes
  // the button it came from.
  pause_ = QuietButtonStyle::makeButton(QStringLiteral("Pause"), zpPrimary);
  remove_ = QuietButtonStyle::makeButton(QStringLiteral("Remove"), zpTextSecondary);
  resume_ = QuietButtonStyle::makeButton(QStringLiteral("Resume"), zpPrimary);
  connect(pause_, &QPushButton::clicked, this, &UploadRowView::pauseItem);
  connect(remove_, &QPushButton::clicked, this, &UploadRowView::removeItem);
  connect(resume_, &QPushButton::clicked, this, &UploadRowView::resumeItem);
  row->addWidget(pause_);
  row->addWidget(remove_);
  row->addWidget(resume_);
  return controls;
}

QString UploadRowView::fileLine() const {
  std::int64_t bytes = 0;
  for (const ScannedFile& file : item_.files) bytes += file.size;
  for (const ScannedFile& photo : item_.photosToCopy) bytes += photo.size;
  const auto count = std::int64_t(item_.files.size() + item_.photosToCopy.size());
  return qtText(Format::count(count, "file") + ", " + Format::bytes(bytes));
}

void UploadRowView::setItem(const QueuedUpload& item) {
  // Shared lists compare in constant time while they are the queue's own, as they always are.
  const bool renamed = item.name != item_.name;
  const bool refiled = !(item.files == item_.files) || !(item.photosToCopy == item_.photosToCopy);
  const bool restated = !(item.state == item_.state);
  const bool progressed = item.progress != item_.progress;
  if (!(item.plan == item_.plan)) item_.plan = item.plan;  // for the removal warning
  if (renamed) {
    item_.name = item.name;
    name_->setText(qtText(item_.name));
  }
  if (refiled) {
    item_.files = item.files;
    item_.photosToCopy = item.photosToCopy;
    files_->setText(fileLine());
  }
  if (restated) {
    item_.state = item.state;
    showControls();
  }
  if (progressed) item_.progress = item.progress;
  if (restated || progressed) showProgress();
  if (renamed || restated || progressed) showStatus();
}

void UploadRowView::followQueue() {
  for (const QueuedUpload& item : queue_->items())
    if (item.archiveID == item_.archiveID) return setItem(item);
}

void UploadRowView::showItem() {
  name_->setText(qtText(item_.name));
  files_->setText(fileLine());
  showControls();
  showProgress();
  showStatus();
}

void UploadRowView::showControls() {
  bool canPause = false;
  bool canResume = false;
  switch (item_.state.kind()) {
    case State::Case::waiting:
    case State::Case::uploading:
      canPause = true;
      break;
    case State::Case::driveDisconnected:
      break;
    case State::Case::paused:
    case State::Case::failed:
      canResume = true;
      break;
  }
  const std::pair<QPushButton*, bool> buttons[] = {{pause_, canPause}, {remove_, !canPause}, {resume_, canResume}};
  // Hiding the focused button would pass the focus on to the next widget of the window (another
  // row's Remove, say) and scroll the page there: the button now in its place, the last one shown,
  // takes the focus instead, with the focus ring when the hidden one showed it. So Space after
  // Space pauses and resumes the same upload, and the keyboard user sees which button is next.
  const auto* losing =
      std::ranges::find_if(buttons, [](const auto& button) { return !button.second && button.first->hasFocus(); });
  for (const auto& [button, shown] : buttons)
    if (shown) button->show();
  if (losing != std::end(buttons))
    FocusRing::passFocus(losing->first, canPause ? pause_ : canResume ? resume_ : remove_);
  for (const auto& [button, shown] : buttons)
    if (!shown) button->hide();
}

void UploadRowView::showProgress() {
  bar_->setValue(item_.progress);
  bar_->setVisible(item_.state.kind() == State::Case::uploading || item_.progress > 0);
}

void UploadRowView::showStatus() {
  const StateLook look = lookOf(item_.state.kind());
  badge_->setStatus(qtText(queue_->statusText(item_)), QString::fromLatin1(look.symbol), look.color);
}

QMessageBox* UploadRowView::removeAlert() const { return alert_.data(); }

void UploadRowView::pauseItem() { queue_->pause(item_.archiveID); }

void UploadRowView::resumeItem() { queue_->resume(item_.archiveID); }

void UploadRowView::removeItem() {
  if (alert_) return;
  const std::optional<std::string> warning = queue_->removalWarning(item_);
  if (!warning) return cancelSoon();
  askToRemove(qtText(*warning));
}

void UploadRowView::askToRemove(const QString& warning) {
  confirmRemove_ = warning;
  alert_ = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Remove this upload?"),
                           QStringLiteral("Remove this upload?"), QMessageBox::NoButton, this);
  alert_->setTextFormat(Qt::PlainText);
  alert_->setInformativeText(warning);
  // The warning names the folder: plain text, never markup with links. The informative text's
  // label takes no format from the message box, so it is set on the label itself.
  for (auto* label : alert_->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
  // The box is only as wide as its buttons unless told otherwise, which breaks the warning into
  // six lines or more; this width keeps it to about three.
  if (auto* message = alert_->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
    message->setMinimumWidth(message->fontMetrics().averageCharWidth() * alertMessageWidth);
  alert_->setAttribute(Qt::WA_DeleteOnClose);
  alert_->setWindowModality(Qt::WindowModal);
  QPushButton* keep = alert_->addButton(QStringLiteral("Keep uploading"), QMessageBox::RejectRole);
  QPushButton* remove = alert_->addButton(QStringLiteral("Remove"), QMessageBox::DestructiveRole);
  alert_->setDefaultButton(keep);
  alert_->setEscapeButton(keep);
  connect(alert_, &QMessageBox::finished, this, [this, alert = alert_.data(), remove] {
    confirmRemove_.reset();
    if (alert->clickedButton() == remove) cancelSoon();
  });
  alert_->open();
}

void UploadRowView::cancelSoon() {
  QMetaObject::invokeMethod(
      queue_,
      [queue = QPointer<UploadQueue>(queue_), id = item_.archiveID] {
        if (queue) queue->cancel(id);
      },
      Qt::QueuedConnection);
}

}  // namespace zephalt

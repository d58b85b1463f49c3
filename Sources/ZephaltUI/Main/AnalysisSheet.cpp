/*
 * Builds the sheet's widgets, keeps the state line and Start button in step with the model's
 * changed signal, and turns buttons, keys and closing into at most one of three callbacks. The
 * answered_ flag is shared by start, cancel, closeEvent and dismissQuietly: the first of them to
 * set it wins, and after that no callback runs again and Start stays disabled.
 */
#include "ZephaltUI/Main/AnalysisSheet.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "ZephaltUI/Analyze/AnalyzeModel.h"
#include "ZephaltUI/Brand/BrandColors.h"
#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/PrimaryButtonStyle.h"
#include "ZephaltUI/Brand/QuietButtonStyle.h"
#include "ZephaltUI/Brand/ZPFont.h"

namespace zephalt {

namespace {

/// Where the analysis stands, in one line.
QString stateText(const AnalyzeModel& model) {
  // Refused and failed phases show the model's own text, scanning a fixed line, and ready the
  // summary's headline.
  const AnalyzeModel::Phase& phase = model.phase();
  switch (phase.kind()) {
    case AnalyzeModel::Phase::Case::refused:
    case AnalyzeModel::Phase::Case::failed:
      return QString::fromStdString(phase.text());
    case AnalyzeModel::Phase::Case::scanning:
      return QStringLiteral("Looking through the folder…");
    case AnalyzeModel::Phase::Case::ready:
      return QString::fromStdString(model.summary().headline);
  }
  // Reached only if kind() returns a value outside the listed cases; the state line is then left
  // empty.
  return {};
}

}  // namespace

AnalysisSheet::AnalysisSheet(AnalyzeModel& model, std::optional<std::string> position,
                             std::function<void(QueuedUpload)> onStart, std::function<void()> onCancel,
                             std::function<void()> onDismiss, QWidget* parent)
    : QDialog(parent),
      model_(&model),
      onStart_(std::move(onStart)),
      onCancel_(std::move(onCancel)),
      onDismiss_(std::move(onDismiss)) {
  setWindowModality(Qt::WindowModal);
  setWindowTitle(QString::fromStdString(model.name()));
  setMinimumWidth(480);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 20);
  layout->setSpacing(10);
  position_ = new BrandText(position ? QString::fromStdString(*position) : QString(), ZPFont::caption(),
                            zpTextSecondary, TextFlow::oneLine);
  // The position line is always built but hidden for a single folder, so the layout leaves no gap
  // for it.
  position_->setVisible(position.has_value());
  layout->addWidget(position_);
  layout->addWidget(
      new BrandText("\"" + QString::fromStdString(model.name()) + "\"", ZPFont::heading(), zpText, TextFlow::oneLine));
  state_ = new BrandText(QString(), ZPFont::body(), zpTextSecondary);
  layout->addWidget(state_);
  layout->addStretch(1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  cancel_ = new QPushButton(QStringLiteral("Cancel"));
  QuietButtonStyle::apply(cancel_, zpPrimary);
  start_ = new QPushButton(QStringLiteral("Start upload"));
  PrimaryButtonStyle::apply(start_);
  start_->setDefault(true);
  buttons->addWidget(cancel_);
  buttons->addWidget(start_);
  layout->addLayout(buttons);

  connect(cancel_, &QPushButton::clicked, this, &AnalysisSheet::cancel);
  connect(start_, &QPushButton::clicked, this, &AnalysisSheet::start);
  // Connecting before model.analyze() lets any change the analysis emits at once reach update, and
  // the update call before it fills the state line and Start button straight away.
  connect(&model, &AnalyzeModel::changed, this, &AnalysisSheet::update);
  update();
  model.analyze();
}

void AnalysisSheet::update() {
  // model_ is a QPointer: once the model is destroyed it reads null and the widgets keep their
  // last state.
  if (!model_) return;
  state_->setText(stateText(*model_));
  start_->setEnabled(!answered_ && model_->canStart());
}

void AnalysisSheet::start() {
  // canStart is checked again because Return reaches start() through keyPressEvent without going
  // through the button's enabled state.
  if (answered_ || !model_ || !model_->canStart()) return;
  answered_ = true;
  // answered_ is set before onStart_ runs, so if the callback closes the sheet, closeEvent does
  // not also run onDismiss.
  QueuedUpload upload = model_->makeQueuedUpload();
  onStart_(std::move(upload));
}

void AnalysisSheet::cancel() {
  if (answered_) return;
  answered_ = true;
  onCancel_();
}

void AnalysisSheet::dismissQuietly() {
  // Marking the sheet answered means a later close or key press runs no callback.
  answered_ = true;
  hide();
}

void AnalysisSheet::keyPressEvent(QKeyEvent* event) {
  // Escape and Return are handled here and not passed on to QDialog, so Escape runs onCancel and
  // Return runs start.
  if (event->key() == Qt::Key_Escape) {
    cancel();
    return;
  }
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    start();
    return;
  }
  QDialog::keyPressEvent(event);
}

void AnalysisSheet::closeEvent(QCloseEvent* event) {
  // Every close passes through here, but only one with no earlier answer runs onDismiss.
  if (!answered_) {
    answered_ = true;
    onDismiss_();
  }
  QDialog::closeEvent(event);
}

void AnalysisSheet::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), zpBackground.current()); }

}  // namespace zephalt

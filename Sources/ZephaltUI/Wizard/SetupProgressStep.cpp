#include "ZephaltUI/Wizard/SetupProgressStep.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/BusySpinner.h"
#include "ZephaltUI/Brand/CardModifier.h"
#include "ZephaltUI/Brand/QuietButtonStyle.h"
#include "ZephaltUI/Brand/SymbolView.h"
#include "ZephaltUI/Brand/ZPFont.h"
#include "ZephaltUI/Wizard/ErrorNote.h"
#include "ZephaltUI/Wizard/StepHeader.h"

namespace zephalt {
namespace {

QFont rowFont() { return ZPFont::system(13.5); }

}  // namespace

std::optional<SetupProgressStep::Icon> SetupProgressStep::icon(WizardModel::StepState state) {
  switch (state) {
    case WizardModel::StepState::pending:
      return Icon{"circle", zpBorder};
    case WizardModel::StepState::running:
      return std::nullopt;
    case WizardModel::StepState::done:
      return Icon{"checkmark.circle.fill", zpSuccess};
    case WizardModel::StepState::failed:
      return Icon{"xmark.circle.fill", zpDanger};
  }
  return std::nullopt;
}

SetupProgressStep::SetupProgressStep(WizardModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new StepHeader(QStringLiteral("Setting up your storage"),
                                   QStringLiteral("This takes a minute or two. Everything is set so nothing you store "
                                                  "can be changed or erased from this computer, even by mistake.")));
  column->addWidget(card(makeRows(), zpSurface));
  column->addWidget(makeNote());
  column->addWidget(makeError());
  refresh();
  connect(&model_, &WizardModel::changed, this, &SetupProgressStep::refresh);
  // Started from the event loop, once the page is in place; a view gone by then starts nothing.
  QTimer::singleShot(0, this, &SetupProgressStep::startIfNeeded);
}

QWidget* SetupProgressStep::makeRows() {
  auto* list = new QWidget;
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(rowSpacing);
  for (const SetupStepUI step : allSetupStepsUI) {
    Row row{new QWidget, new SymbolView(QStringLiteral("circle"), rowFont(), zpBorder), new BusySpinner,
            new BrandText(QString::fromUtf8(title(step)), rowFont(), zpTextSecondary)};
    auto* line = new QHBoxLayout(row.widget);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(rowSpacing);
    // The symbol and the spinner share one box 18 wide; one of them shows at a time.
    auto* slot = new QWidget;
    slot->setFixedWidth(iconWidth);
    auto* slotLayout = new QHBoxLayout(slot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    slotLayout->addWidget(row.symbol, 0, Qt::AlignCenter);
    slotLayout->addWidget(row.spinner, 0, Qt::AlignCenter);
    row.symbol->setFixedWidth(iconWidth);
    line->addWidget(slot, 0, Qt::AlignVCenter);
    line->addWidget(row.title, 1, Qt::AlignVCenter);
    column->addWidget(row.widget);
    rows_.emplace(step, row);
  }
  return list;
}

QWidget* SetupProgressStep::makeNote() {
  noteBlock_ = new QWidget;
  auto* stack = new QVBoxLayout(noteBlock_);
  stack->setContentsMargins(0, spaceAboveNote, 0, 0);
  note_ = new BrandText(QString(), ZPFont::system(13), zpTextSecondary);
  stack->addWidget(note_);
  return noteBlock_;
}

QWidget* SetupProgressStep::makeError() {
  errorBlock_ = new QWidget;
  auto* stack = new QVBoxLayout(errorBlock_);
  stack->setContentsMargins(0, spaceAboveNote, 0, 0);
  stack->setSpacing(errorSpacing);
  error_ = new ErrorNote(QString());
  stack->addWidget(error_);
  tryAgain_ = new QPushButton(QStringLiteral("Try again"));
  QuietButtonStyle::apply(tryAgain_, zpPrimary);
  connect(tryAgain_, &QPushButton::clicked, &model_, &WizardModel::runSetup);
  stack->addWidget(tryAgain_, 0, Qt::AlignLeft);
  return errorBlock_;
}

void SetupProgressStep::refresh() {
  for (auto& [step, row] : rows_) {
    const auto state = model_.setupState(step);
    const auto image = icon(state);
    if (image) {
      row.symbol->setSymbol(QString::fromUtf8(image->symbol));
      row.symbol->setColor(image->color);
    }
    row.symbol->setVisible(image.has_value());
    row.spinner->setVisible(!image.has_value());
    row.title->setColor(state == WizardModel::StepState::pending ? zpTextSecondary : zpText);
  }

  const auto note = model_.setupNote();
  if (note) note_->setText(QString::fromStdString(*note));
  noteBlock_->setVisible(note.has_value());

  const auto& error = model_.setupError();
  if (error) error_->setText(QString::fromStdString(*error));
  errorBlock_->setVisible(error.has_value());
}

void SetupProgressStep::startIfNeeded() {
  if (model_.setupFinished()) return;
  if (model_.setupError() || model_.isRunningSetup()) return;
  model_.runSetup();
}

}  // namespace zephalt

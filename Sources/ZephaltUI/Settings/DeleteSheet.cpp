/*
 * The delete sheet's widget, driven by one DeleteArchiveModel that it owns. The constructor builds
 * four stacked parts (the heading, the confirming column, the success note and the button row) and
 * connects the model's signals before showing the first state. `showState` reads only the model's
 * fields and switches between the confirming parts and the deleted parts. `showWarnings` rebuilds
 * the warning notes, and `fitHeight` keeps the fixed height equal to what the layout needs at the
 * fixed width. The buttons only forward to `deleteArchive` or to `onClose_`.
 */
#include "ZephaltUI/Settings/DeleteSheet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "ZephaltUI/Analyze/Note.h"
#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/FocusRing.h"
#include "ZephaltUI/Brand/Help.h"
#include "ZephaltUI/Brand/Layouts.h"
#include "ZephaltUI/Brand/QtText.h"
#include "ZephaltUI/Brand/QuietButtonStyle.h"
#include "ZephaltUI/Brand/ReturnKey.h"
#include "ZephaltUI/Brand/TapeLabel.h"
#include "ZephaltUI/Brand/TextField.h"
#include "ZephaltUI/Brand/ZPFont.h"
#include "ZephaltUI/Settings/DeleteArchiveModel.h"
#include "ZephaltUI/Wizard/ErrorNote.h"

namespace zephalt {

DeleteSheet::DeleteSheet(std::unique_ptr<DeleteArchiveModel> model, std::function<void()> onClose, QWidget* parent)
    : QDialog(parent), model_(std::move(model)), onClose_(std::move(onClose)) {
  setWindowTitle(tr("Delete from storage"));
  setWindowModality(Qt::WindowModal);
  setFixedWidth(sheetWidth);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(padding, padding, padding, padding);
  layout->setSpacing(spacing);
  layout->addWidget(makeHeading());
  layout->addWidget(makeConfirming());
  layout->addWidget(makeDeletedNote());
  layout->addWidget(makeButtons());
  // "Sign in and delete" is no default: Return deletes only while it holds the focus, as Space does.
  ReturnKey::install(this, [this] { return done_; });
  connect(model_.get(), &DeleteArchiveModel::changed, this, &DeleteSheet::showState);
  // Warnings depend only on the count and the store, so they are rebuilt only here and not on each
  // `changed`, which also fires on every keystroke.
  connect(model_.get(), &DeleteArchiveModel::missingFromMacCountChanged, this, [this] {
    showWarnings();
    fitHeight();
  });
  showWarnings();
  showState();
  fitHeight();
  // Started after the connections: the count sets `isCounting` synchronously, and that `changed`
  // must reach `showState` so "Sign in and delete" is disabled from the first frame.
  model_->countMissingFiles();
}

DeleteSheet::~DeleteSheet() = default;

QWidget* DeleteSheet::makeHeading() {
  auto* heading = new QWidget;
  auto* row = new QHBoxLayout(heading);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(headingSpacing);
  row->addWidget(new BrandText(tr("Delete from storage"), ZPFont::heading(), zpText, TextFlow::oneLine), 0,
                 Qt::AlignVCenter);
  row->addWidget(new TapeLabel(qtText(model_->record().name), 13), 1, Qt::AlignVCenter | Qt::AlignLeft);
  return heading;
}

QWidget* DeleteSheet::makeConfirming() {
  confirming_ = new QWidget;
  auto* layout = stack(confirming_, spacing);
  layout->addWidget(
      new Help(tr("The stored copy is deleted for good. Files still on this computer stay where they are.")));
  warnings_ = new QWidget;
  warningsLayout_ = stack(warnings_, spacing);
  layout->addWidget(warnings_);
  // Worked out once: the model's `now` and record never change, so the note is never refreshed.
  // Any charge above zero is shown in the warning colour.
  const Decimal charge = model_->earlyDeleteCharge();
  layout->addWidget(new Note("dollarsign.circle", qtText(DeleteArchiveModel::chargeText(charge)),
                             charge > Decimal(0) ? zpWarning : zpSuccess));
  layout->addWidget(
      new BrandText(tr("Type \"%1\" to confirm").arg(qtText(model_->record().name)), ZPFont::body(), zpText));
  nameField_ = new TextField;
  nameField_->setObjectName("nameField");
  nameField_->setPlaceholderText(qtText(model_->record().name));
  nameField_->setText(qtText(model_->typedName()));
  // `textEdited` fires only for user edits, not for the `setText` in `showState`, so the model's
  // value is not echoed back into itself.
  connect(nameField_, &QLineEdit::textEdited, this,
          [this](const QString& typed) { model_->setTypedName(typed.toStdString()); });
  layout->addWidget(nameField_);
  layout->addWidget(new Help(tr("You'll sign in to AWS in your browser before anything is deleted.")));
  // Made empty; `showState` fills it in and shows it only while an error is set and nothing has
  // been deleted.
  error_ = new ErrorNote(QString());
  layout->addWidget(error_);
  return confirming_;
}

QWidget* DeleteSheet::makeDeletedNote() {
  deletedNote_ =
      new Note("checkmark.circle.fill", tr("Deleted from storage. Files on this computer weren't touched."), zpSuccess);
  return deletedNote_;
}

QWidget* DeleteSheet::makeButtons() {
  auto* buttons = new QWidget;
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(0, 0, 0, 0);
  row->addStretch();
  cancel_ = QuietButtonStyle::makeButton(tr("Cancel"), zpPrimary);
  delete_ = QuietButtonStyle::makeButton(tr("Sign in and delete"), zpDanger);
  done_ = QuietButtonStyle::makeButton(tr("Done"), zpPrimary);
  for (QPushButton* button : {cancel_, delete_, done_}) row->addWidget(button);
  // The sheet never closes itself; `onClose_` decides what happens to it.
  connect(cancel_, &QPushButton::clicked, this, [this] { onClose_(); });
  connect(done_, &QPushButton::clicked, this, [this] { onClose_(); });
  connect(delete_, &QPushButton::clicked, this, [this] { model_->deleteArchive(); });
  return buttons;
}

void DeleteSheet::showWarnings() {
  // `takeAt(0)` returns null once the layout is empty, which ends the loop. Each note widget and
  // its layout item are deleted separately, because the item does not own the widget.
  while (QLayoutItem* item = warningsLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const std::vector<std::string> warnings = model_->warnings();
  for (const auto& warning : warnings) {
    auto* note = new Note("exclamationmark.triangle", qtText(warning), zpDanger);
    warningsLayout_->addWidget(note);
    note->show();  // on a sheet already shown it would otherwise wait for the event loop
  }
  // An empty box would still take its spacing in the column.
  warnings_->setVisible(!warnings.empty());
}

void DeleteSheet::showState() {
  const bool deleted = model_->deleted();
  const QString typed = qtText(model_->typedName());
  // Compared first, because `setText` moves the cursor to the end; after a keystroke the texts
  // already match, so the user's cursor stays put.
  if (nameField_->text() != typed) nameField_->setText(typed);
  confirming_->setVisible(!deleted);
  deletedNote_->setVisible(deleted);
  const auto& error = model_->error();
  error_->setText(error ? qtText(*error) : QString());
  error_->setVisible(error.has_value() && !deleted);
  // "Done" takes the focus before the buttons it replaces hide, which would hand it on to the
  // next widget; it shows the focus ring when the focus it takes came from the keyboard.
  done_->setVisible(deleted);
  done_->setDefault(deleted);
  if (deleted) FocusRing::passFocus(focusWidget(), done_);
  cancel_->setVisible(!deleted);
  delete_->setVisible(!deleted);
  // Also false while the count runs, while a deletion is in flight, or after deletion.
  delete_->setEnabled(model_->canDelete());
}

void DeleteSheet::fitHeight() {
  // A window's size does not follow its layout's height for width, so the sheet sets its height
  // itself each time its layout changed: the wrapped texts and the parts this state shows.
  const int height = layout()->totalHeightForWidth(sheetWidth);
  // `setFixedHeight` sets both the minimum and maximum height. Skipping it when both already match
  // means the LayoutRequest it may post finds nothing more to do.
  if (height != this->height() || minimumHeight() != height) setFixedHeight(height);
}

bool DeleteSheet::event(QEvent* event) {
  const bool handled = QDialog::event(event);
  // Runs after the base class has handled the event, so the layout's new heights are already in
  // place.
  if (event->type() == QEvent::LayoutRequest) fitHeight();
  return handled;
}

// The base class's hide is not called; the sheet stays open until `onClose_` acts.
void DeleteSheet::reject() { onClose_(); }

// The colour is read at each paint, not stored.
void DeleteSheet::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), zpBackground.current()); }

}  // namespace zephalt

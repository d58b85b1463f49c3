/*
 * Builds the dialog that confirms a restore from one archive, reading everything it shows from a
 * `RestoreModel`. The constructor stacks header, body, optional photos row, error note and buttons
 * in one column, then connects the model's signals to the `show…` methods, which rebuild or toggle
 * parts and refit the fixed height. A change of `requested` moves the focus to "Done" first, then
 * swaps the body, then switches the buttons. `done()` cuts the model's signals once and runs
 * `onClose` once, last, so that callback may tear the model down.
 */
#include "ZephaltUI/Restore/RestoreSheet.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "ZephaltUI/Analyze/Note.h"
#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/FocusRing.h"
#include "ZephaltUI/Brand/Help.h"
#include "ZephaltUI/Brand/Layouts.h"
#include "ZephaltUI/Brand/LinkButton.h"
#include "ZephaltUI/Brand/PrimaryButtonStyle.h"
#include "ZephaltUI/Brand/QtText.h"
#include "ZephaltUI/Brand/QuietButtonStyle.h"
#include "ZephaltUI/Brand/ReturnKey.h"
#include "ZephaltUI/Brand/TapeLabel.h"
#include "ZephaltUI/Brand/ZPFont.h"
#include "ZephaltUI/Format/Format.h"
#include "ZephaltUI/Restore/RestoreModel.h"
#include "ZephaltUI/Restore/RestoresModel.h"
#include "ZephaltUI/Wizard/ChoiceCard.h"
#include "ZephaltUI/Wizard/ErrorNote.h"

namespace zephalt {
namespace {

const QUrl amazonPhotosPage(QStringLiteral("https://www.amazon.com/photos"));

// The file count comes from `selectedFiles` and the thawed-piece count from `objectKeys`, each
// with its own byte total, so the two figures can differ.
QString summaryText(const RestoreModel& model) {
  return qtText(Format::count(std::int64_t(model.selectedFiles().size()), "file") + ", " +
                Format::bytes(model.downloadBytes()) + ". To get them, Amazon thaws " +
                Format::count(std::int64_t(model.objectKeys().size()), "stored piece") + " (" +
                Format::bytes(model.thawBytes()) + ").");
}

QString thawedCopyText(const RestoreModel& model) {
  return qtText("Prices include keeping the thawed copy ready for " + Format::count(model.restoreDays(), "day") + " (" +
                Format::money(model.temporaryCopyCost()) + "). You can change how long in Settings.");
}

QString tierTitle(const RestoreModel& model, RestoreTierUI tier) {
  return qtText(RestoreModel::speedText(tier) + ": " + Format::money(model.totalCost(tier)));
}

QString requestTitle(const RestoreModel& model) {
  return qtText("Get them back for " + Format::money(model.totalCost(model.tier())));
}

}  // namespace

RestoreSheet::RestoreSheet(RestoreModel& model, RestoresModel& restores, std::function<void()> onClose, QWidget* parent)
    : QDialog(parent), model_(&model), restores_(&restores), onClose_(std::move(onClose)) {
  setWindowTitle(tr("Get files back"));
  setWindowModality(Qt::WindowModal);
  setFixedWidth(sheetWidth);

  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(inset, inset, inset, inset);
  column_->setSpacing(spacing);
  column_->addWidget(buildHeader());
  body_ = buildBody();
  column_->addWidget(body_);
  if (QWidget* photos = buildPhotosRow()) column_->addWidget(photos);
  errorNote_ = new ErrorNote(QString());
  column_->addWidget(errorNote_);
  column_->addWidget(buildButtons());
  // The lambda is read at each Return press, so the main button follows the request state without
  // being installed again.
  ReturnKey::install(this, [this] { return model_->requested() ? doneButton_ : requestButton_; });

  // Focus moves to "Done" before `showBody` deletes the tier cards that may hold it, and before
  // `showRequestState` hides the request button.
  connect(model_, &RestoreModel::requestedChanged, this, [this] {
    if (model_->requested()) giveDoneTheFocus();
    showBody();
    showRequestState();
  });
  connect(model_, &RestoreModel::isRequestingChanged, this, &RestoreSheet::showRequestState);
  connect(model_, &RestoreModel::tierChanged, this, &RestoreSheet::showTier);
  connect(model_, &RestoreModel::errorChanged, this, &RestoreSheet::showError);
  // The signals report only later changes, so the error line and the button state are set once
  // here from the model as it is now.
  showError();
  showRequestState();
}

ChoiceCard* RestoreSheet::tierCard(RestoreTierUI tier) const {
  switch (tier) {
    case RestoreTierUI::economy:
      return economyCard_;
    case RestoreTierUI::standard:
      return standardCard_;
  }
  // Reached only for a value outside the two named tiers.
  return nullptr;
}

QWidget* RestoreSheet::buildHeader() {
  auto* header = new QWidget;
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  row->addWidget(new BrandText(QStringLiteral("Get files back from"), ZPFont::heading(), zpText, TextFlow::oneLine), 0,
                 Qt::AlignVCenter);
  row->addWidget(new TapeLabel(qtText(model_->archiveName()), 13), 0, Qt::AlignVCenter);
  row->addStretch();
  return header;
}

QWidget* RestoreSheet::buildBody() {
  // The old body, and the cards in it, are deleted by `showBody` after this returns, so the
  // pointers are cleared first; `tierCard` then gives null and `showTier` skips the missing cards.
  economyCard_ = nullptr;
  standardCard_ = nullptr;
  if (model_->requested())
    return new Note(QStringLiteral("checkmark.circle.fill"),
                    QStringLiteral("Asked. Amazon is thawing your files now. You'll get a notification when they're "
                                   "ready to download."),
                    zpSuccess);
  if (model_->selectedFiles().empty())
    return new Help(QStringLiteral("None of the picked items are stored in Deep Archive."));
  return buildQuote();
}

QWidget* RestoreSheet::buildQuote() {
  auto* quote = new QWidget;
  auto* column = stack(quote, spacing);
  column->addWidget(new Help(summaryText(*model_)));

  auto* cards = new QWidget;
  auto* cardColumn = stack(cards, cardSpacing);
  // One card per tier, in the order of `allRestoreTiersUI`; the header states it as economy, then
  // standard.
  for (const RestoreTierUI tier : allRestoreTiersUI) cardColumn->addWidget(buildTierCard(tier));
  column->addWidget(cards);

  column->addWidget(new Help(thawedCopyText(*model_)));
  // Past the free download allowance, the note turns to a warning triangle in zpWarning; within
  // it, a download arrow in zpSuccess.
  const bool over = model_->overFreeAllowance();
  column->addWidget(new Note(over ? QStringLiteral("exclamationmark.triangle") : QStringLiteral("arrow.down.circle"),
                             qtText(model_->downloadNote()), over ? zpWarning : zpSuccess));
  return quote;
}

ChoiceCard* RestoreSheet::buildTierCard(RestoreTierUI tier) {
  QString symbol;
  QString text;
  switch (tier) {
    case RestoreTierUI::economy:
      symbol = QStringLiteral("tortoise");
      text = QStringLiteral("The cheapest way. Best when you're not in a hurry.");
      break;
    case RestoreTierUI::standard:
      symbol = QStringLiteral("hare");
      text = QStringLiteral("For when you need them sooner.");
      break;
  }
  auto* card = new ChoiceCard(model_->tier() == tier, symbol, tierTitle(*model_, tier), text,
                              [this, tier] { model_->setTier(tier); });
  (tier == RestoreTierUI::economy ? economyCard_ : standardCard_) = card;
  return card;
}

QWidget* RestoreSheet::buildPhotosRow() {
  const auto photos = std::int64_t(model_->amazonPhotos().size());
  // No picked photos means no row; the constructor adds nothing for a null result.
  if (photos == 0) return nullptr;
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  layout->addWidget(new Help(qtText(Format::count(photos, "photo is", "photos are") + " in Amazon Photos.")), 0,
                    Qt::AlignVCenter);
  auto* open = new LinkButton(QStringLiteral("Open Amazon Photos"), ZPFont::body(), zpPrimary);
  connect(open, &QAbstractButton::clicked, this, [] { QDesktopServices::openUrl(amazonPhotosPage); });
  layout->addWidget(open, 0, Qt::AlignVCenter);
  layout->addStretch();
  return row;
}

QWidget* RestoreSheet::buildButtons() {
  auto* buttons = new QWidget;
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(0, 0, 0, 0);
  row->addStretch();

  cancelButton_ = new QPushButton(QStringLiteral("Cancel"));
  QuietButtonStyle::apply(cancelButton_, zpPrimary);
  // The default mark stays on the main button (see ReturnKey): Qt would move it to a focused button.
  cancelButton_->setAutoDefault(false);
  connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);

  requestButton_ = new QPushButton(requestTitle(*model_));
  PrimaryButtonStyle::apply(requestButton_);
  // Every button turns auto-default off, so focusing one never takes the default mark; request and
  // "Done" are both default, but `showRequestState` keeps only one of them visible.
  requestButton_->setAutoDefault(false);
  requestButton_->setDefault(true);
  // The tracker is handed to the model here; the answer comes back only through `requestedChanged`
  // and `errorChanged`.
  connect(requestButton_, &QPushButton::clicked, this, [this] { model_->request(*restores_); });

  doneButton_ = new QPushButton(QStringLiteral("Done"));
  PrimaryButtonStyle::apply(doneButton_);
  doneButton_->setAutoDefault(false);
  doneButton_->setDefault(true);
  connect(doneButton_, &QPushButton::clicked, this, &QDialog::accept);

  row->addWidget(cancelButton_);
  row->addWidget(requestButton_);
  row->addWidget(doneButton_);
  return buttons;
}

void RestoreSheet::showBody() {
  QWidget* body = buildBody();
  // `replaceWidget` returns the layout item that held the old body (null if it was not found), and
  // that item is deleted; the old widget itself is deleted on the next line.
  delete column_->replaceWidget(body_, body);
  delete body_;
  body_ = body;
  body_->show();  // a widget added to a shown sheet would only show on a later turn of the event loop
  fitHeight();
}

void RestoreSheet::giveDoneTheFocus() {
  // Before the cards and the buttons it replaces go: deleted or hidden, they would hand the focus
  // to none or to the next control of the sheet, and a keyboard user would not see where it is.
  doneButton_->show();
  FocusRing::passFocus(focusWidget(), doneButton_);
}

void RestoreSheet::showTier() {
  for (const RestoreTierUI tier : allRestoreTiersUI)
    if (ChoiceCard* card = tierCard(tier)) card->setSelected(model_->tier() == tier);
  // The request title carries the price of the chosen tier, so it is rewritten whenever the tier
  // changes.
  requestButton_->setText(requestTitle(*model_));
}

void RestoreSheet::showRequestState() {
  const bool requested = model_->requested();
  cancelButton_->setVisible(!requested);
  requestButton_->setVisible(!requested);
  doneButton_->setVisible(requested);
  // Enabled state follows `canRequest` even while the button is hidden.
  requestButton_->setEnabled(model_->canRequest());
  fitHeight();
}

void RestoreSheet::showError() {
  const auto& error = model_->error();
  errorNote_->setText(error ? qtText(*error) : QString());
  errorNote_->setVisible(error.has_value());
  fitHeight();
}

void RestoreSheet::fitHeight() {
  // Activating first makes the size hints include widgets that were just added or shown.
  column_->activate();
  // Wrapping text needs the height for the fixed 500 width; without height-for-width, the plain
  // size hint is used.
  const int height =
      column_->hasHeightForWidth() ? column_->totalHeightForWidth(sheetWidth) : column_->totalSizeHint().height();
  setFixedHeight(height);
}

void RestoreSheet::done(int result) {
  // `done` can run more than once (for example, Escape and then the close button), and the model
  // is disconnected only on the first call.
  if (!closed_) {
    // Let go of the model before anyone is told: a request on its way finishes in the tracker,
    // and its answer must not reach this closed sheet.
    closed_ = true;
    disconnect(model_, nullptr, this, nullptr);
  }
  QDialog::done(result);
  // `onClose` is emptied before it is called, so it runs at most once and runs last, after the
  // hide and the disconnect.
  if (onClose_) std::exchange(onClose_, nullptr)();
}

// Fills the whole rect with the current zpBackground colour before any child paints.
void RestoreSheet::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), zpBackground.current()); }

}  // namespace zephalt

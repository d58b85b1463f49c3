/*
 * Builds the list card: a title, then a summary and an optional iCloud line that are updated in
 * place, and then a list_ container whose rows are dropped and made anew by rebuild on each
 * suggestions or stale-period change. makeRow lays out one row from a SpaceSuggestion. Each row is
 * recorded in rows_ and its RowButton in buttons_, so both vectors stay in step with the rows in
 * the layout. MiddleElidedText draws the parent path shortened in the middle, at whatever width
 * the row's layout gives it.
 */
#include "ZephaltUI/FindSpace/SuggestionListCard.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "ZephaltUI/Brand/Layouts.h"
#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/Divider.h"
#include "ZephaltUI/Brand/Help.h"
#include "ZephaltUI/Brand/QtText.h"
#include "ZephaltUI/Brand/SectionTitle.h"
#include "ZephaltUI/Brand/SymbolView.h"
#include "ZephaltUI/Brand/ZPFont.h"
#include "ZephaltUI/FindSpace/FindSpaceModel.h"
#include "ZephaltUI/FindSpace/FindSpaceText.h"
#include "ZephaltUI/FindSpace/RowButton.h"
#include "ZephaltUI/FindSpace/TreemapCardContent.h"
#include "ZephaltUI/Format/Format.h"

namespace zephalt {

SuggestionListCard::SuggestionListCard(FindSpaceModel& model, QString home, Calendar calendar,
                                       std::function<void(const SpaceSuggestion&)> confirmFree, QWidget* parent)
    : QWidget(parent),
      model_(model),
      home_(std::move(home)),
      calendar_(calendar),
      confirmFree_(std::move(confirmFree)) {
  auto* layout = stack(this, spacing);
  layout->addWidget(new SectionTitle("Folders you could move to cold storage"));
  summary_ = new Help(QString());
  layout->addWidget(summary_);
  // Created empty; rebuild sets its text and whether it shows.
  iCloud_ = new Help(QString());
  layout->addWidget(iCloud_);
  list_ = new QWidget;
  // list_ gets its own vertical layout, which rebuild later fetches through list_->layout().
  stack(list_, spacing);
  layout->addWidget(list_);
  // A suggestions change or a stale-period change rebuilds the whole list. The stale period also
  // feeds the summary text through listSummary.
  connect(&model_, &FindSpaceModel::suggestionsChanged, this, &SuggestionListCard::rebuild);
  connect(&model_, &FindSpaceModel::staleAfterMonthsChanged, this, &SuggestionListCard::rebuild);
  rebuild();
}

QString SuggestionListCard::summary() const { return summary_->text(); }

// Uses isVisibleTo(this) so the answer does not depend on whether the card itself is on screen
// yet.
QString SuggestionListCard::iCloudLine() const { return iCloud_->isVisibleTo(this) ? iCloud_->text() : QString(); }

void SuggestionListCard::rebuild() {
  const SuggestionList& list = model_.suggestions();
  summary_->setText(qtText(FindSpaceText::listSummary(list, model_.staleAfterMonths())));
  iCloud_->setText(qtText(FindSpaceText::iCloudLine(list.iCloudSkippedBytes)));
  // The line shows only for a positive skipped amount; zero hides it.
  iCloud_->setVisible(list.iCloudSkippedBytes > 0);

  // Taking item 0 until takeAt returns null empties the layout front to back.
  auto* layout = list_->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    // Later: the change may come from inside one of the rows' own handlers.
    item->widget()->hide();
    item->widget()->deleteLater();
    // Deletes only the QLayoutItem wrapper; the widget is freed by deleteLater.
    delete item;
  }
  // Cleared so the vectors never point at rows that are waiting to be deleted.
  rows_.clear();
  buttons_.clear();
  // Each suggestion adds a divider and then its row, so the first row also has a divider above it;
  // three suggestions give six layout items.
  for (const SpaceSuggestion& suggestion : list.items) {
    layout->addWidget(new Divider);
    QWidget* row = makeRow(suggestion);
    rows_.push_back(row);
    layout->addWidget(row);
  }
  // Hidden when there are no suggestions so the empty container adds no extra spacing gap.
  list_->setVisible(!list.items.empty());
}

QWidget* SuggestionListCard::makeRow(const SpaceSuggestion& suggestion) {
  auto* row = new QWidget;
  // The object name carries the path, e.g. "row:/Volumes/Archive/Old", so a row can be found by
  // its suggestion.
  row->setObjectName(qtText("row:" + suggestion.path));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, rowPadding, 0, rowPadding);
  layout->setSpacing(rowSpacing);

  const QString symbol = suggestion.isPhotosLibrary ? "photo.stack" : "folder";
  layout->addWidget(new SymbolView(symbol, ZPFont::system(17), zpPrimary), 0, Qt::AlignVCenter);

  auto* names = new QWidget;
  auto* namesLayout = stack(names, 2);
  namesLayout->addWidget(new BrandText(qtText(lastPathComponent(suggestion.path)), ZPFont::system(13.5, QFont::DemiBold),
                                       zpText, TextFlow::oneLine));
  namesLayout->addWidget(new MiddleElidedText(qtText(FindSpaceText::parentText(suggestion.path, home_.toStdString())),
                                              ZPFont::caption(), zpTextSecondary));
  // Shown only when part of the folder stays behind, e.g. bytes 10 GB with removableBytes 7 GB.
  if (suggestion.removableBytes < suggestion.bytes)
    namesLayout->addWidget(
        new BrandText(qtText(FindSpaceText::keptPhotosLine(suggestion)), ZPFont::caption(), zpTextSecondary));
  // Stretch factor 1 gives the names column the spare width, which is the width MiddleElidedText
  // elides to.
  layout->addWidget(names, 1, Qt::AlignVCenter);

  auto* figures = new QWidget;
  // Gives every row's figures column at least 120 of width, whatever its texts measure.
  figures->setMinimumWidth(figuresWidth);
  auto* figuresLayout = stack(figures, 2);
  const auto trailing = [&](QWidget* line) { figuresLayout->addWidget(line, 0, Qt::AlignRight); };
  // The figure shows removableBytes, what is actually freed, not the folder's full size.
  trailing(new BrandText(qtText(Format::bytes(suggestion.removableBytes)), ZPFont::figure(), zpText, TextFlow::figure));
  // The age is measured against the model's currentDate, not the system clock.
  trailing(new BrandText(qtText(FindSpaceText::age(suggestion.newestActivity, model_.currentDate(), calendar_)),
                         ZPFont::caption(), zpTextSecondary, TextFlow::oneLine));
  trailing(new BrandText(qtText(FindSpaceText::monthlyCost(suggestion.monthlyCost)), ZPFont::caption(), zpTextSecondary,
                         TextFlow::oneLine));
  layout->addWidget(figures, 0, Qt::AlignVCenter);

  // The RowButton gets its own copy of the suggestion. buttons_ is filled here, while the caller
  // fills rows_.
  auto* button = new RowButton(model_, suggestion, confirmFree_);
  buttons_.push_back(button);
  layout->addWidget(button, 0, Qt::AlignVCenter);
  return row;
}

// MARK: MiddleElidedText

MiddleElidedText::MiddleElidedText(const QString& text, const QFont& font, BrandColor color, QWidget* parent)
    : QWidget(parent), text_(text), color_(color) {
  // Set on the widget because sizeHint, shownText and paintEvent all measure with font().
  setFont(font);
  setAccessibleName(text);
  // Fixed height: the layout keeps the height of sizeHint, one line of the font.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString MiddleElidedText::shownText() const {
  // Returns the text unchanged when it fits in width(); otherwise it drops middle characters and
  // inserts an ellipsis.
  return QFontMetricsF(font()).elidedText(text_, Qt::ElideMiddle, width());
}

// Prefers the full text width so the layout shows the whole path when there is room.
QSize MiddleElidedText::sizeHint() const {
  const QFontMetricsF metrics(font());
  return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))),
               static_cast<int>(std::ceil(metrics.height())));
}

QSize MiddleElidedText::minimumSizeHint() const {
  const QFontMetricsF metrics(font());
  // The minimum is the width of a single ellipsis, so the layout may shrink the path almost to
  // nothing.
  return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(QStringLiteral("\u2026")))),
               static_cast<int>(std::ceil(metrics.height())));
}

void MiddleElidedText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(color_.current());
  painter.setFont(font());
  // Draws shownText, recomputed at the current width on every paint, so resizing changes what is
  // cut.
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

}  // namespace zephalt

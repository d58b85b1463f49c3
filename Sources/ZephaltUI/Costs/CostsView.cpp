#include "ZephaltUI/Costs/CostsView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <vector>

#include "ZephaltUI/Analyze/Note.h"
#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/CardModifier.h"
#include "ZephaltUI/Brand/Help.h"
#include "ZephaltUI/Brand/ProgressBar.h"
#include "ZephaltUI/Brand/QtText.h"
#include "ZephaltUI/Brand/SectionTitle.h"
#include "ZephaltUI/Brand/TapeLabel.h"
#include "ZephaltUI/Brand/ZPFont.h"
#include "ZephaltUI/Costs/CostsModel.h"
#include "ZephaltUI/Costs/Figure.h"
#include "ZephaltUI/Format/Format.h"
#include "ZephaltUI/Main/PageHeader.h"

namespace zephalt {

namespace {

QWidget* stacked(std::initializer_list<QWidget*> parts, int spacing) {
  auto* result = new QWidget;
  auto* layout = new QVBoxLayout(result);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* part : parts) layout->addWidget(part);
  return result;
}

/// `content` at the trailing edge of a cell `width` wide.
QWidget* trailingCell(QWidget* content, int width) {
  auto* cell = new QWidget;
  cell->setFixedWidth(width);
  auto* layout = new QHBoxLayout(cell);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addStretch();
  layout->addWidget(content);
  return cell;
}

/// The cells of one line of the table: the flexible leading one, then the three figures.
struct TableCells {
  QWidget* first;
  std::array<QWidget*, 3> figures;
};

/// One line of the table: a flexible leading cell and the three trailing ones `widths` wide, padded
/// 16 at the sides and `vertical` above and below, every cell centred in the line's height (the
/// figures line up with the middle of the name's tape).
QWidget* tableLine(const TableCells& cells, const std::array<int, 3>& widths, int vertical) {
  auto* line = new QWidget;
  auto* layout = new QHBoxLayout(line);
  layout->setContentsMargins(16, vertical, 16, vertical);
  layout->setSpacing(CostsView::cellSpacing);
  layout->addWidget(cells.first, 1, Qt::AlignLeft | Qt::AlignVCenter);
  for (std::size_t column = 0; column < widths.size(); ++column)
    layout->addWidget(trailingCell(cells.figures[column], widths[column]), 0, Qt::AlignVCenter);
  return line;
}

BrandText* heading(const QString& title) {
  return new BrandText(title, ZPFont::caption(), zpTextSecondary, TextFlow::oneLine);
}
BrandText* amount(const QString& value) { return new BrandText(value, ZPFont::body(), zpText, TextFlow::figure); }

}  // namespace

CostsView::CostsView(const CostsModel& model, QWidget* parent) : SectionPage(parent) { showFigures(model); }

void CostsView::showFigures(const CostsModel& model) {
  while (QLayoutItem* item = column()->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  notesCard_ = nullptr;
  table_ = nullptr;
  column()->addWidget(new PageHeader(
      "Costs", QString("Worked out on this computer from what Zephalt has stored. Checking costs nothing.")));
  column()->addWidget(buildFigures(model));
  column()->addWidget(buildFreeDownloadCard(model));
  if (model.amazonPhotoCount() >= 1 || model.earlyDeleteCharges() > Decimal()) {
    notesCard_ = buildNotesCard(model);
    column()->addWidget(notesCard_);
  }
  if (!model.rows().empty()) {
    column()->addSpacing(4);
    column()->addWidget(new SectionTitle("Each archive"));
    table_ = buildTable(model);
    column()->addWidget(table_);
  }
  column()->addWidget(new Help(qtText(model.note())));
}

QWidget* CostsView::buildFigures(const CostsModel& model) {
  auto* figures = new QWidget;
  auto* row = new QHBoxLayout(figures);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(14);
  const auto addFigure = [row](const Decimal& value, const QString& label) {
    auto* figure = new Figure(qtText(Format::money(value)), label);
    // Both figures share the width equally, whatever their texts ask for.
    figure->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(figure, 1, Qt::AlignTop);
  };
  addFigure(model.projectedMonthly(), "a month from now on, for what's stored");
  addFigure(model.estimatedThisMonth(), "so far this month");
  return figures;
}

QWidget* CostsView::buildFreeDownloadCard(const CostsModel& model) {
  const bool reached =
      model.freeDownloadTotalBytes() >= 1 && model.freeDownloadUsedBytes() >= model.freeDownloadTotalBytes();
  freeDownloadBar_ = new ProgressBar(reached ? zpWarning : zpPrimary);
  freeDownloadBar_->setValue(model.freeDownloadFraction());
  const QString used = qtText(Format::allowanceBytes(model.freeDownloadUsedBytes())) +
                       " used of your free 1 TB. It starts over on the 1st of each month.";
  return card(stacked({new SectionTitle("Free downloads this month"), freeDownloadBar_, new Help(used)}, 8), zpSurface);
}

QWidget* CostsView::buildNotesCard(const CostsModel& model) {
  auto* notes = new QWidget;
  auto* layout = new QVBoxLayout(notes);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  if (model.amazonPhotoCount() >= 1) {
    layout->addWidget(new Note(
        "photo.on.rectangle",
        qtText(Format::count(model.amazonPhotoCount(), "photo")) + " in Amazon Photos: $0 with Prime", zpAccent));
  }
  if (model.earlyDeleteCharges() > Decimal()) {
    layout->addWidget(new Note(
        "calendar.badge.exclamationmark",
        "Charged for deleting before 6 months: " + qtText(Format::money(model.earlyDeleteCharges())), zpWarning));
  }
  return card(notes, zpSurface);
}

ListCard* CostsView::buildTable(const CostsModel& model) {
  std::vector<TableCells> lines{
      {heading("Archive"), {heading("A month"), heading("Minimum paid through"), heading("Still owed")}}};
  for (const CostsModel::Row& row : model.rows()) {
    const QString paidThrough = row.paidThrough ? qtText(Format::day(*row.paidThrough)) : QString();
    const QString remaining = row.remaining > Decimal() ? qtText(Format::money(row.remaining)) : QString("Nothing");
    lines.push_back({new TapeLabel(qtText(row.name), 13),
                     {amount(qtText(Format::money(row.monthly))), amount(paidThrough), amount(remaining)}});
  }
  // A figure column keeps its usual width, or takes its widest text's when that is wider ("less
  // than $0.01" under "Still owed"): no figure or heading is ever cut.
  std::array<int, 3> widths{monthlyWidth, paidThroughWidth, remainingWidth};
  for (const TableCells& line : lines)
    for (std::size_t column = 0; column < widths.size(); ++column)
      widths[column] = std::max(widths[column], line.figures[column]->sizeHint().width());
  auto* table = new ListCard;
  table->addRow(tableLine(lines.front(), widths, 8));
  for (std::size_t i = 1; i < lines.size(); ++i) table->addRow(tableLine(lines[i], widths, 10));
  return table;
}

}  // namespace zephalt

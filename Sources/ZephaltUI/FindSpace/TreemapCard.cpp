/*
 * Lays out the treemap card: a breadcrumb of links, the TreemapView, a legend of file kinds ending
 * in a frost key, notes, and a panel for the zoomed folder. The card keeps each part in step with
 * the model's scan and the page's zoom and highlight. Each part sits in its own layout, which a
 * rebuild function empties with removeAllItemsLater and fills again. refresh passes the scan,
 * folder, stale period, date and highlight to the map and rebuilds all four parts, while narrower
 * signals rebuild only the panel or the legend. Breadcrumb links, tiles and legend buttons change
 * nothing directly: they set zoom or highlight on FindSpacePageState, whose signals lead back
 * here.
 */
#include "ZephaltUI/FindSpace/TreemapCard.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/FocusRing.h"
#include "ZephaltUI/Brand/Help.h"
#include "ZephaltUI/Brand/Layouts.h"
#include "ZephaltUI/Brand/LinkButton.h"
#include "ZephaltUI/Brand/QtText.h"
#include "ZephaltUI/Brand/QuietButtonStyle.h"
#include "ZephaltUI/Brand/SymbolView.h"
#include "ZephaltUI/Brand/ZPFont.h"
#include "ZephaltUI/FindSpace/FileKindColor.h"
#include "ZephaltUI/FindSpace/FindSpaceModel.h"
#include "ZephaltUI/FindSpace/FindSpacePageState.h"
#include "ZephaltUI/FindSpace/FlowRow.h"
#include "ZephaltUI/FindSpace/RowButton.h"
#include "ZephaltUI/FindSpace/TreemapCardContent.h"
#include "ZephaltUI/FindSpace/TreemapView.h"
#include "ZephaltUI/Format/Format.h"

namespace zephalt {

namespace {

/// Removes every item of `layout`; its widgets go later, as a change may come from inside one of
/// their own handlers.
void removeAllItemsLater(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    // Stretches and spacers are layout items with no widget, so only real widgets are hidden and
    // deferred.
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    // Frees the wrapper; for a spacer item this frees the spacer itself.
    delete item;
  }
}

/// The frost key: the snowflake in zpPrimary, 5 of space, then the text in zpTextSecondary.
QWidget* frostKeyWidget(const QString& keyText) {
  auto* key = new QWidget;
  // The object name lets the key be found among the legend's children.
  key->setObjectName("frostKey");
  auto* layout = row(key, 5);
  layout->addWidget(new SymbolView("snowflake", ZPFont::caption(), zpPrimary), 0, Qt::AlignVCenter);
  layout->addWidget(new BrandText(keyText, ZPFont::caption(), zpTextSecondary, TextFlow::oneLine), 0, Qt::AlignVCenter);
  // Fixed so the legend's layout sizes the key at its hint and never stretches it.
  key->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return key;
}

}  // namespace

TreemapCard::TreemapCard(FindSpaceModel& model, FindSpacePageState& page, Calendar calendar,
                         std::function<void(const SpaceSuggestion&)> confirmFree, QWidget* parent)
    : QWidget(parent), model_(model), page_(page), calendar_(calendar), confirmFree_(std::move(confirmFree)) {
  auto* layout = stack(this, spacing);
  breadcrumb_ = new QWidget;
  breadcrumbLayout_ = row(breadcrumb_, breadcrumbSpacing);
  layout->addWidget(breadcrumb_);

  map_ = new TreemapView(calendar_);
  // Fixed height of mapHeight; only the width follows the card.
  map_->setFixedHeight(mapHeight);
  map_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // A tile click is turned into a zoom by tileClicked, not handled by the view.
  connect(map_, &TreemapView::tileClicked, this, &TreemapCard::tileClicked);
  layout->addWidget(map_);

  legend_ = new QWidget;
  legendLayout_ = new FlowRow(legendSpacing, legend_);
  legendLayout_->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(legend_);

  notes_ = new QWidget;
  notesLayout_ = stack(notes_, spacing);
  layout->addWidget(notes_);

  auto* panelHolder = new QWidget;
  // Only the layout is kept; rebuildPanel shows or hides the holder through its parentWidget.
  panelHolder_ = stack(panelHolder, 0);
  layout->addWidget(panelHolder);

  // A new scan, a new stale period or a new zoom changes every part, so each one runs a full
  // refresh.
  connect(&model_, &FindSpaceModel::resultChanged, this, &TreemapCard::refresh);
  connect(&model_, &FindSpaceModel::staleAfterMonthsChanged, this, &TreemapCard::refresh);
  // Suggestions feed only the panel (the enclosing note and the RowButton), so only the panel is
  // rebuilt.
  connect(&model_, &FindSpaceModel::suggestionsChanged, this, &TreemapCard::rebuildPanel);
  connect(&page_, &FindSpacePageState::zoomChanged, this, &TreemapCard::refresh);
  // A highlight change needs the map and the legend only; the legend is rebuilt so each button's
  // highlighted flag is set again.
  connect(&page_, &FindSpacePageState::highlightChanged, this, [this] {
    map_->setHighlight(page_.highlight());
    rebuildLegend();
  });
  refresh();
}

void TreemapCard::refresh() {
  const auto& scan = model_.result();
  // A zoom left from a larger scan names no folder of this one: it is cleared (which refreshes
  // again), and nothing below reads it meanwhile.
  if (scan && page_.zoom() && !effectiveZoom(*scan, page_.zoom())) {
    page_.setZoom(std::nullopt);
    return;
  }
  map_->setScan(scan);
  // With no scan the map gets no folder as well as no scan.
  map_->setFolder(scan ? shownFolder(*scan, page_.zoom()) : std::nullopt);
  map_->setStaleAfterMonths(model_.staleAfterMonths());
  map_->setNow(model_.currentDate());
  map_->setHighlight(page_.highlight());
  rebuildBreadcrumb();
  rebuildLegend();
  rebuildNotes();
  rebuildPanel();
}

void TreemapCard::rebuildBreadcrumb() {
  // Rebuilt whole each time; the "Everything" link always comes first and clears the zoom.
  removeAllItemsLater(breadcrumbLayout_);
  auto* everything = new LinkButton("Everything", ZPFont::body(), zpPrimary);
  connect(everything, &LinkButton::clicked, this, [this] { page_.setZoom(std::nullopt); });
  breadcrumbLayout_->addWidget(everything, 0, Qt::AlignVCenter);
  if (const auto& scan = model_.result()) {
    // Each folder index on the path adds a chevron and a link; a path {3, 17} reads Everything ›
    // folders[3] › folders[17].
    for (const std::int64_t folder : breadcrumbPath(*scan, page_.zoom())) {
      breadcrumbLayout_->addWidget(new SymbolView("chevron.right", ZPFont::system(9), zpTextSecondary), 0,
                                   Qt::AlignVCenter);
      auto* link =
          new LinkButton(qtText(scan->folders[static_cast<std::size_t>(folder)].name), ZPFont::body(), zpPrimary);
      // The folder index is captured by value, so each link zooms to its own folder.
      connect(link, &LinkButton::clicked, this, [this, folder] { page_.setZoom(folder); });
      breadcrumbLayout_->addWidget(link, 0, Qt::AlignVCenter);
    }
  }
  // The trailing stretch keeps the links packed to the left.
  breadcrumbLayout_->addStretch();
}

void TreemapCard::rebuildLegend() {
  removeAllItemsLater(legendLayout_);
  if (const auto& scan = model_.result()) {
    for (const LegendEntry& entry : legendEntries(*scan, page_.zoom())) {
      auto* button = new LegendButton(entry.kind, entry.bytes, page_.highlight() == entry.kind);
      connect(button, &LegendButton::clicked, this,
              [this, kind = entry.kind] { page_.setHighlight(toggledHighlight(page_.highlight(), kind)); });
      legendLayout_->addWidget(button);
    }
  }
  // The frost key is always added last, even with no scan and so no entries.
  legendLayout_->addWidget(frostKeyWidget(qtText(frostKeyText(model_.staleAfterMonths()))));
  // Makes the parent ask for the legend's size again, since the number of items may have changed.
  legend_->updateGeometry();
}

void TreemapCard::rebuildNotes() {
  removeAllItemsLater(notesLayout_);
  const auto& scan = model_.result();
  // With no scan the list is empty and the notes area is hidden.
  const auto notes = scan ? lastOpenedNotes(*scan) : std::vector<std::string>{};
  for (const auto& note : notes) notesLayout_->addWidget(new Help(qtText(note)));
  notes_->setVisible(!notes.empty());
}

void TreemapCard::rebuildPanel() {
  removeAllItemsLater(panelHolder_);
  // Cleared before any early return so these pointers never name widgets waiting for deletion;
  // panelTexts relies on panel_ being null.
  panel_ = nullptr;
  panelButton_ = nullptr;
  reveal_ = nullptr;
  const auto& scan = model_.result();
  const auto zoom = scan ? effectiveZoom(*scan, page_.zoom()) : std::nullopt;
  // The holder is hidden when there is no scan, no zoom, or a zoom that effectiveZoom rejects.
  panelHolder_->parentWidget()->setVisible(zoom.has_value());
  if (!zoom) return;
  const DiskFolder& folder = scan->folders[static_cast<std::size_t>(*zoom)];

  panel_ = new QWidget;
  panel_->setObjectName("currentFolderPanel");
  auto* layout = row(panel_, panelSpacing);
  auto* details = new QWidget;
  details->setObjectName("panelDetails");
  auto* detailsLayout = stack(details, 2);
  detailsLayout->addWidget(new BrandText(qtText(folder.name), ZPFont::heading(), zpText));
  detailsLayout->addWidget(new BrandText(qtText(folderDetailLine(*scan, *zoom, model_.currentDate(), calendar_)),
                                         ZPFont::caption(), zpTextSecondary));
  // Adds a note when effectiveZoom's folder lies inside one of the suggestions, as
  // enclosingSuggestion finds it.
  if (const SpaceSuggestion* enclosing = enclosingSuggestion(*scan, model_.suggestions(), *zoom))
    detailsLayout->addWidget(new Help(qtText(enclosingNote(*enclosing))));
  if (folder.isICloudSynced) detailsLayout->addWidget(new Help("Kept in sync by iCloud"));
  layout->addWidget(details, 1, Qt::AlignVCenter);

  // A RowButton is added only when matchingSuggestion finds a suggestion for this folder index.
  if (const SpaceSuggestion* matching = matchingSuggestion(model_.suggestions(), *zoom)) {
    panelButton_ = new RowButton(model_, *matching, confirmFree_);
    layout->addWidget(panelButton_, 0, Qt::AlignVCenter);
  }
  auto* reveal = new QPushButton("Show in Folder");
  QuietButtonStyle::apply(reveal, zpPrimary);
  reveal->setAutoDefault(false);
  // The path is computed now and captured by value, so the button reveals the folder this panel
  // was built for.
  connect(reveal, &QPushButton::clicked, this, [this, path = scan->path(*zoom)] { model_.revealInFinder(path); });
  reveal_ = reveal;
  layout->addWidget(reveal, 0, Qt::AlignVCenter);
  panelHolder_->addWidget(panel_);
}

void TreemapCard::tileClicked(const TreemapTile& tile) {
  const auto& scan = model_.result();
  // Clicks that arrive with no scan, or on tiles with no zoomTarget, leave the zoom unchanged.
  if (!scan) return;
  if (const auto target = zoomTarget(*scan, tile)) page_.setZoom(*target);
}

std::vector<LinkButton*> TreemapCard::breadcrumbLinks() const {
  std::vector<LinkButton*> links;
  // qobject_cast keeps only LinkButtons, skipping the chevrons and the stretch.
  for (int i = 0; i < breadcrumbLayout_->count(); ++i)
    if (auto* link = qobject_cast<LinkButton*>(breadcrumbLayout_->itemAt(i)->widget())) links.push_back(link);
  return links;
}

std::vector<QAbstractButton*> TreemapCard::legendButtons() const {
  std::vector<QAbstractButton*> buttons;
  // Skips the frost key, which is a plain widget, and keeps only the legend buttons.
  for (int i = 0; i < legendLayout_->count(); ++i)
    if (auto* button = qobject_cast<LegendButton*>(legendLayout_->itemAt(i)->widget())) buttons.push_back(button);
  return buttons;
}

// Recomputed from the model rather than read back from the key widget.
QString TreemapCard::frostKey() const { return qtText(frostKeyText(model_.staleAfterMonths())); }

QStringList TreemapCard::notes() const {
  QStringList texts;
  for (int i = 0; i < notesLayout_->count(); ++i)
    if (auto* help = qobject_cast<Help*>(notesLayout_->itemAt(i)->widget())) texts << help->text();
  return texts;
}

QStringList TreemapCard::panelTexts() const {
  QStringList texts;
  // With no panel, as when not zoomed, the list is empty.
  if (!panel_) return texts;
  const auto* details = panel_->findChild<QWidget*>("panelDetails");
  // Takes only BrandText lines that are direct children of the details widget, in child order.
  for (auto* line : details->findChildren<BrandText*>(Qt::FindDirectChildrenOnly)) texts << line->text();
  return texts;
}

// MARK: LegendButton

namespace {

constexpr int swatchEdge = 12;
constexpr qreal swatchRadius = 3;
constexpr int swatchSpacing = 5;
constexpr int insetX = 8;
constexpr int insetY = 4;

QString legendLabel(FileKind kind, std::int64_t bytes) {
  // The label is the kind's legend name, a space, then the formatted byte count.
  return qtText(legendName(kind)) + ' ' + qtText(Format::bytes(bytes));
}

}  // namespace

LegendButton::LegendButton(FileKind kind, std::int64_t bytes, bool highlighted, QWidget* parent)
    : QAbstractButton(parent), kind_(kind), highlighted_(highlighted) {
  setText(legendLabel(kind, bytes));
  setAccessibleName(text());
  setFont(ZPFont::caption());
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // The focus ring's radius is half the hint height, matching the pill drawn behind a highlighted
  // button.
  FocusRing::attach(this, sizeHint().height() / 2.0);
}

QSize LegendButton::sizeHint() const {
  const QFontMetricsF metrics(font());
  // Width is 8 + 12 + 5 + text + 8, so a text 60 wide gives 93.
  const qreal width = insetX + swatchEdge + swatchSpacing + metrics.horizontalAdvance(text()) + insetX;
  // Height is the taller of swatch and font line, plus 4 above and below; a 15-high font gives 23.
  const qreal height = std::max<qreal>(swatchEdge, metrics.height()) + 2 * insetY;
  return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

void LegendButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds = rect();
  if (highlighted_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(zpPrimarySoft.current());
    painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
  }
  // The swatch sits at x 8, centred vertically; a height of 23 puts its top at 5.5.
  const QRectF swatch(insetX, (bounds.height() - swatchEdge) / 2, swatchEdge, swatchEdge);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fileKindColor(kind_));
  painter.drawRoundedRect(swatch, swatchRadius, swatchRadius);
  painter.setPen(zpText.current());
  painter.setFont(font());
  // The label starts 5 past the swatch's right edge (x 25) and takes the rest of the width.
  const QRectF label(swatch.right() + swatchSpacing, 0, bounds.width() - swatch.right() - swatchSpacing,
                     bounds.height());
  painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

}  // namespace zephalt

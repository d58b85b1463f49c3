#include "ZephaltUI/FindSpace/TreemapView.h"

#include <QMouseEvent>
#include <QPainter>

#include "ZephaltUI/FindSpace/FindSpaceText.h"
#include "ZephaltUI/FindSpace/TreemapPainter.h"
#include "ZephaltUI/FindSpace/TreemapTooltip.h"
#include "ZephaltUI/Format/Format.h"

namespace zephalt {

TreemapView::TreemapView(Calendar calendar, QWidget* parent)
    : QWidget(parent), calendar_(calendar), now_(currentDate()), tooltip_(new TreemapTooltip(this)) {
  setMouseTracking(true);
  setAccessibleName(QStringLiteral("Map of what takes up space"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  tooltip_->hide();
}

TreemapView::~TreemapView() = default;

void TreemapView::setScan(std::shared_ptr<const DiskScanResult> scan) {
  scan_ = std::move(scan);
  pending_.reset();
  update();
}

void TreemapView::setFolder(std::optional<std::int64_t> folder) {
  if (folder == folder_) return;
  folder_ = folder;
  pending_.reset();
  update();
}

void TreemapView::setStaleAfterMonths(std::int64_t months) {
  if (months == staleAfterMonths_) return;
  staleAfterMonths_ = months;
  pending_.reset();
  update();
}

void TreemapView::setNow(Date now) {
  if (now == now_) return;
  now_ = now;
  pending_.reset();
  update();
}

void TreemapView::setHighlight(std::optional<FileKind> kind) {
  if (kind == highlight_) return;
  highlight_ = kind;
  pending_.reset();
  update();
}

TreemapInput TreemapView::input() const {
  return {.scan = scan_.get(),
          .folder = folder_,
          .staleAfterMonths = staleAfterMonths_,
          .now = now_,
          .calendar = calendar_};
}

TreemapLevels TreemapView::levels() const { return treemapLevels(input(), width(), height()); }

QSize TreemapView::sizeHint() const { return {600, 360}; }

void TreemapView::paintEvent(QPaintEvent*) {
  // The levels a pointer movement just worked out for the same inputs and size are this frame's;
  // any other paint works them out afresh.
  const TreemapLevels shown = pending_ ? std::move(*pending_) : levels();
  pending_.reset();
  QPainter painter(this);
  TreemapPainter(painter, layer_, highlight_, hovered_ ? &hovered_->id : nullptr).draw(shown, size());
}

void TreemapView::mouseMoveEvent(QMouseEvent* event) { hover(event->position()); }

void TreemapView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const auto all = levels();
  if (const TreemapTile* tile = treemapTileAt(all, event->position().x(), event->position().y()))
    emit tileClicked(*tile);
}

void TreemapView::leaveEvent(QEvent*) {
  if (!hovered_) return;
  hovered_.reset();
  tooltip_->hide();
  update();
}

void TreemapView::resizeEvent(QResizeEvent*) {
  pending_.reset();
  if (hovered_) showTooltip();
}

void TreemapView::hover(QPointF point) {
  hoverPoint_ = point;
  pending_ = levels();
  const TreemapTile* tile = treemapTileAt(*pending_, point.x(), point.y());
  if (tile)
    hovered_ = *tile;
  else
    hovered_.reset();
  if (hovered_)
    showTooltip();
  else
    tooltip_->hide();
  update();
}

void TreemapView::showTooltip() {
  tooltip_->setLines(QString::fromStdString(hovered_->label), tooltipDetails(*hovered_));
  const auto offset = treemapTooltipOffset(hoverPoint_.x(), hoverPoint_.y(), width(), height());
  tooltip_->move(QPointF(offset.x, offset.y).toPoint());
  tooltip_->show();
  tooltip_->raise();
}

QStringList TreemapView::tooltipDetails(const TreemapTile& tile) const {
  QStringList lines{QString::fromStdString(Format::bytes(tile.bytes))};
  const auto folder = tile.folderIndex();
  if (folder && scan_ && *folder >= 0 && static_cast<std::size_t>(*folder) < scan_->folders.size()) {
    const Date activity = scan_->folders[static_cast<std::size_t>(*folder)].newestActivity;
    lines << QString::fromStdString(FindSpaceText::age(activity, now_, calendar_));
  }
  if (tile.isICloudSynced) lines << QStringLiteral("Kept in sync by iCloud");
  return lines;
}

}  // namespace zephalt

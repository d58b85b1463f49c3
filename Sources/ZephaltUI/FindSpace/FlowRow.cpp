#include "ZephaltUI/FindSpace/FlowRow.h"

#include <QWidget>
#include <QtMath>
#include <algorithm>

namespace zephalt {

QSizeF flowRowSize(const std::vector<QSizeF>& sizes, qreal spacing, std::optional<qreal> width) {
  const qreal available = width.value_or(FlowRow::unproposedWidth);
  qreal x = 0, rowHeight = 0, y = 0;
  for (const QSizeF& size : sizes) {
    if (x > 0 && x + size.width() > available) {
      y += rowHeight + spacing;
      x = 0;
      rowHeight = 0;
    }
    rowHeight = std::max(rowHeight, size.height());
    x += size.width() + spacing;
  }
  return {available, y + rowHeight};
}

std::vector<QPointF> flowRowPlacement(const std::vector<QSizeF>& sizes, qreal spacing, const QRectF& bounds) {
  std::vector<QPointF> origins;
  origins.reserve(sizes.size());
  const qreal minX = bounds.left(), maxX = bounds.left() + bounds.width();
  qreal x = minX, y = bounds.top(), rowHeight = 0;
  for (const QSizeF& size : sizes) {
    if (x > minX && x + size.width() > maxX) {
      x = minX;
      y += rowHeight + spacing;
      rowHeight = 0;
    }
    origins.emplace_back(x, y);
    rowHeight = std::max(rowHeight, size.height());
    x += size.width() + spacing;
  }
  return origins;
}

FlowRow::FlowRow(qreal spacing, QWidget* parent) : QLayout(parent), spacing_(spacing) {
  setContentsMargins(0, 0, 0, 0);
}

FlowRow::~FlowRow() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowRow::addItem(QLayoutItem* item) { items_.append(item); }

int FlowRow::count() const { return int(items_.size()); }

QLayoutItem* FlowRow::itemAt(int index) const { return index >= 0 && index < count() ? items_[index] : nullptr; }

QLayoutItem* FlowRow::takeAt(int index) { return index >= 0 && index < count() ? items_.takeAt(index) : nullptr; }

std::vector<QSizeF> FlowRow::itemSizes() const {
  std::vector<QSizeF> sizes;
  for (QLayoutItem* item : items_)
    if (!item->isEmpty()) sizes.emplace_back(item->sizeHint());
  return sizes;
}

QSize FlowRow::sizeHint() const {
  const QMargins margins = contentsMargins();
  const QSizeF size = flowRowSize(itemSizes(), spacing_, unproposedWidth);
  return QSize(qCeil(size.width()), qCeil(size.height())).grownBy(margins);
}

QSize FlowRow::minimumSize() const {
  qreal tallest = 0;
  for (const QSizeF& size : itemSizes()) tallest = std::max(tallest, size.height());
  return QSize(0, qCeil(tallest)).grownBy(contentsMargins());
}

int FlowRow::heightForWidth(int width) const {
  const QMargins margins = contentsMargins();
  const qreal inner = std::max(0, width - margins.left() - margins.right());
  return qCeil(flowRowSize(itemSizes(), spacing_, inner).height()) + margins.top() + margins.bottom();
}

void FlowRow::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  const QRect inner = rect.marginsRemoved(contentsMargins());
  std::vector<QLayoutItem*> shown;
  for (QLayoutItem* item : items_)
    if (!item->isEmpty()) shown.push_back(item);
  const auto sizes = itemSizes();
  const auto origins = flowRowPlacement(sizes, spacing_, QRectF(inner));
  for (std::size_t i = 0; i < shown.size(); ++i) shown[i]->setGeometry(QRect(origins[i].toPoint(), sizes[i].toSize()));
}

}  // namespace zephalt

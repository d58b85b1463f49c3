#pragma once

#include <QLayout>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <vector>

namespace zephalt {

/// A layout that places its items left to right at their ideal sizes (sizeHint) and starts a new
/// row when the next item would pass the right edge. `spacing` is the gap between neighbours in a
/// row and between rows. Items are never shrunk or stretched; items in a row align at their tops
/// and a row is as tall as its tallest item. The first item of a row never wraps, so an item wider
/// than the layout sits alone on its row and overflows to the right; one ending exactly at the
/// right edge stays. Hidden widgets take no place. Its height follows its width (height for width).
///
/// The arithmetic lives in flowRowSize() and flowRowPlacement(), pure functions of the item sizes.
/// GUI thread only; owns its items like every QLayout.
class FlowRow final : public QLayout {
 public:
  /// The width assumed when none is proposed (sizeHint()).
  static constexpr qreal unproposedWidth = 600;

  explicit FlowRow(qreal spacing = 8, QWidget* parent = nullptr);
  ~FlowRow() override;

  qreal flowSpacing() const { return spacing_; }

  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;

  /// 600 wide (the width it assumes when none is given) by the height of its rows at that width.
  QSize sizeHint() const override;
  /// As narrow as nothing (items overflow instead of wrapping further), one row high.
  QSize minimumSize() const override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  /// The height of the rows at `width` (contents margins included).
  int heightForWidth(int width) const override;
  void setGeometry(const QRect& rect) override;

 private:
  std::vector<QSizeF> itemSizes() const;

  QList<QLayoutItem*> items_;
  qreal spacing_;
};

/// The size FlowRow wants: `width` (600 when absent) wide, whatever its rows need, by the height
/// of its rows. Without items: that width by 0.
QSizeF flowRowSize(const std::vector<QSizeF>& sizes, qreal spacing, std::optional<qreal> width);

/// The top-left corner of each item placed inside `bounds` (only its left, top and right edges
/// matter), in item order.
std::vector<QPointF> flowRowPlacement(const std::vector<QSizeF>& sizes, qreal spacing, const QRectF& bounds);

}  // namespace zephalt

/*
 * Paints a file-list row from its index's FileListRole values: a fixed-height row with an optional
 * selection plate and focus ring, then a layout worked from the trailing edge inwards so the name
 * is cut to whatever width the size and photo mark leave.
 */
#include "ZephaltUI/Main/FileRow.h"

#include <QFontMetricsF>
#include <QPainter>

#include "ZephaltUI/Brand/BrandColors.h"
#include "ZephaltUI/Brand/BrandPainting.h"
#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/FocusRing.h"
#include "ZephaltUI/Brand/Symbols.h"
#include "ZephaltUI/Brand/ZPFont.h"
#include "ZephaltUI/Format/Format.h"
#include "ZephaltUI/Main/FileListModels.h"

namespace zephalt {

namespace {

const QString inAmazonPhotos = QStringLiteral("In Amazon Photos");

}  // namespace

// Every row has the same height, whatever its content; the width is only nominal.
QSize FileRow::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return {200, rowHeight}; }

void FileRow::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto kind = static_cast<FileListRow>(index.data(FileListRole::kind).toInt());
  // The header row gets no painting here, not even a selection plate.
  if (kind == FileListRow::photosHeader) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  QRectF rect = option.rect;
  // One pixel off the top and the bottom, so the plates of neighbouring picked rows stay apart.
  const QRectF plate = rect.adjusted(0, 1, 0, -1);
  if (option.state & QStyle::State_Selected)
    painter->fillPath(roundedRect(plate, plateRadius), zpPrimarySoft.current());
  if (option.state.testFlag(QStyle::State_HasFocus) && FocusRing::isShown(option.widget)) {
    // Rows touch each other: the ring's line runs along the inside of the plate's edge.
    const qreal half = FocusRing::lineWidth / 2;
    painter->setPen(QPen(zpPrimary.current(), FocusRing::lineWidth));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(roundedRect(plate.adjusted(half, half, -half, -half), plateRadius - half));
  }
  rect.adjust(horizontalPadding, 0, -horizontalPadding, 0);

  const QFont body = ZPFont::body();
  const QFont caption = ZPFont::caption();
  const QFontMetricsF bodyMetrics(body);
  const QFontMetricsF captionMetrics(caption);
  // Centres each font's line box in the row: with a centre at 14, a height of 16 and an ascent of
  // 12, the baseline falls at 18.
  const qreal bodyBaseline = rect.center().y() - bodyMetrics.height() / 2 + bodyMetrics.ascent();
  const qreal captionBaseline = rect.center().y() - captionMetrics.height() / 2 + captionMetrics.ascent();

  // From the trailing edge: the photo mark, then the size.
  qreal right = rect.right();
  // The mark sits outermost, and `right` moves past it plus `spacing` so the size is drawn further
  // in.
  if (kind == FileListRow::photo) {
    const qreal width = captionMetrics.horizontalAdvance(inAmazonPhotos);
    painter->setPen(zpAccent.current());
    painter->setFont(caption);
    painter->drawText(QPointF(right - width, captionBaseline), inAmazonPhotos);
    right -= width + spacing;
  }
  const QString size = QString::fromStdString(Format::bytes(index.data(FileListRole::size).toLongLong()));
  // Measured with the same figure routine that draws it, so the size's equal-width digits end
  // exactly at `right`.
  const qreal sizeWidth = BrandText::figureWidth(size, caption);
  painter->setPen(zpTextSecondary.current());
  BrandText::drawFigure(*painter, QPointF(right - sizeWidth, captionBaseline), size, caption);
  right -= sizeWidth + spacing;

  // From the leading edge: the symbol and the name, which gets what is left.
  const bool folder = kind == FileListRow::folder;
  const qreal box = symbolBoxSize(ZPFont::designSize(body));
  // Centres the symbol at half the cap height above the name's baseline, level with its capital
  // letters.
  paintSymbol(*painter, QPointF(rect.left() + box / 2, bodyBaseline - bodyMetrics.capHeight() / 2),
              ZPFont::designSize(body), folder ? QStringLiteral("folder") : QStringLiteral("doc"),
              (folder ? zpPrimary : zpTextSecondary).current());
  const qreal nameLeft = rect.left() + box + spacing;
  painter->setPen(zpText.current());
  painter->setFont(body);
  painter->drawText(QPointF(nameLeft, bodyBaseline),
                    bodyMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle,
                                           std::max<qreal>(0, right - nameLeft)));
  painter->restore();
}

}  // namespace zephalt

#include "ZephaltUI/Brand/AppMark.h"

#include <QLinearGradient>
#include <QPainter>
#include <QtMath>

#include "ZephaltUI/Brand/BrandPainting.h"
#include "ZephaltUI/Brand/Symbols.h"

namespace zephalt {
namespace {

const QColor gradientTop(62, 155, 190);
const QColor gradientBottom(20, 70, 94);
const QColor markShadowColor(0, 0, 0, qRound(0.12 * 255));
constexpr qreal markShadowRadius = 4;
constexpr QPointF markShadowOffset(0, 2);

}  // namespace

AppMark::AppMark(qreal size, QWidget* parent) : QWidget(parent), size_(size) {
  setFixedSize(sizeHint());
  setAccessibleName(QStringLiteral("Zephalt"));
}

QSize AppMark::sizeHint() const {
  const int edge = qCeil(size_) + 2 * shadowMargin;
  return QSize(edge, edge);
}

void AppMark::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF centre = QRectF(rect()).center();
  const QRectF square(centre - QPointF(size_ / 2, size_ / 2), QSizeF(size_, size_));
  const QPainterPath shape = roundedRect(square, cornerRadius(size_));
  drawShadow(painter, shape, markShadowColor, markShadowRadius, markShadowOffset);

  QLinearGradient gradient(square.topLeft(), square.bottomLeft());
  gradient.setColorAt(0, gradientTop);
  gradient.setColorAt(1, gradientBottom);
  painter.fillPath(shape, gradient);
  paintSymbol(painter, centre, symbolSize(size_), u"snowflake", Qt::white);
}

}  // namespace zephalt

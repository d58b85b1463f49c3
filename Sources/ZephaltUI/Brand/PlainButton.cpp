#include "ZephaltUI/Brand/PlainButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

#include "ZephaltUI/Brand/FocusRing.h"
#include "ZephaltUI/Brand/Symbols.h"
#include "ZephaltUI/Brand/ZPFont.h"

namespace zephalt {

PlainButton::PlainButton(const QString& symbol, const QString& title, const QFont& font, BrandColor color,
                         QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), color_(color) {
  setText(title);
  setFont(font);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  if (!title.isEmpty()) setAccessibleName(title);
  FocusRing::attach(this, focusCornerRadius);
}

qreal PlainButton::symbolWidth() const { return symbol_.isEmpty() ? 0 : symbolBoxSize(ZPFont::designSize(font())); }

QSize PlainButton::sizeHint() const {
  const QFontMetricsF metrics(font());
  qreal width = symbolWidth();
  if (!text().isEmpty()) width += (width > 0 ? spacing : 0) + metrics.horizontalAdvance(text());
  const qreal height = std::max(metrics.lineSpacing(), symbolWidth());
  return {qCeil(width), qCeil(height)};
}

void PlainButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) {
    painter.setOpacity(0.4);
  } else if (isDown()) {
    painter.setOpacity(0.6);
  }
  const QColor color = color_.current();
  const QFontMetricsF metrics(font());
  // Text and symbol share one line box, centred in the button's height.
  const qreal top = (height() - metrics.lineSpacing()) / 2;
  const qreal baseline = top + metrics.ascent();
  qreal x = 0;
  if (!symbol_.isEmpty()) {
    const qreal box = symbolWidth();
    const QPointF centre(box / 2, text().isEmpty() ? height() / 2.0 : baseline - metrics.capHeight() / 2);
    paintSymbol(painter, centre, ZPFont::designSize(font()), symbol_, color);
    x = box + spacing;
  }
  if (!text().isEmpty()) {
    painter.setPen(color);
    painter.setFont(font());
    painter.drawText(QPointF(x, baseline), metrics.elidedText(text(), Qt::ElideRight, width() - x));
  }
}

}  // namespace zephalt

#include "ZephaltUI/Brand/LinkButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

#include "ZephaltUI/Brand/BrandPainting.h"
#include "ZephaltUI/Brand/FocusRing.h"

namespace zephalt {
namespace {

// Room for the focus outline around the text, so it is not clipped.
constexpr int focusMargin = 2;

}  // namespace

LinkButton::LinkButton(const QString& text, const QFont& font, BrandColor color, QWidget* parent)
    : QAbstractButton(parent), color_(color) {
  setText(text);
  setFont(font);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // The link draws its own outline, by the ring's rule of when focus shows.
  connect(FocusRing::follow(this), &FocusRing::shownChanged, this, qOverload<>(&QWidget::update));
}

QSize LinkButton::sizeHint() const {
  const QFontMetricsF metrics(font());
  return QSize(qCeil(metrics.horizontalAdvance(text())) + 2 * focusMargin, qCeil(metrics.height()));
}

void LinkButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor color = color_.current();
  if (!isEnabled()) color.setAlphaF(disabledOpacity);
  if (FocusRing::isShown(this)) {
    painter.setPen(QPen(color, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(roundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3));
  }
  painter.setPen(color);
  painter.setFont(font());
  painter.drawText(rect().adjusted(focusMargin, 0, -focusMargin, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace zephalt

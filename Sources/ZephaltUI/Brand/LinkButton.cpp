#include "ZephaltUI/Brand/LinkButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace zephalt {

LinkButton::LinkButton(const QString& title, const QFont& font, QWidget* parent) : QAbstractButton(parent) {
  setText(title);
  setFont(font);
  setAccessibleName(title);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LinkButton::sizeHint() const {
  const QFontMetricsF metrics(font());
  return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))),
               static_cast<int>(std::ceil(metrics.height())));
}

void LinkButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QColor color = zpPrimary.current();
  if (!isEnabled()) color.setAlphaF(0.4);
  painter.setPen(color);
  painter.setFont(font());
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
  if (hasFocus()) {
    QColor focus = zpPrimary.current();
    focus.setAlphaF(0.5);
    painter.setPen(QPen(focus, 1, Qt::DotLine));
    painter.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
  }
}

}  // namespace zephalt

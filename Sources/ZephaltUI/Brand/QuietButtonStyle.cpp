#include "ZephaltUI/Brand/QuietButtonStyle.h"

#include <QPainter>
#include <QPushButton>

#include "ZephaltUI/Brand/BrandPainting.h"
#include "ZephaltUI/Brand/ZPFont.h"

namespace zephalt {

QuietButtonStyle::QuietButtonStyle(BrandColor color)
    : BrandButtonStyle(ZPFont::system(13, QFont::Medium), QMargins(14, 7, 14, 7), cornerRadius), color_(color) {}

void QuietButtonStyle::apply(QPushButton* button, BrandColor color) { (new QuietButtonStyle(color))->applyTo(button); }

QPushButton* QuietButtonStyle::makeButton(const QString& title, BrandColor color) {
  auto* button = new QPushButton(title);
  apply(button, color);
  button->setAutoDefault(false);
  return button;
}

void QuietButtonStyle::drawBackground(QPainter& painter, const QRectF& rect, State state) const {
  // Only the fill fades while pressed; the outline keeps its strength.
  painter.setOpacity(isPressed(state) ? pressedOpacity : 1.0);
  painter.fillPath(roundedRect(rect, cornerRadius), zpSurface.current());
  painter.setOpacity(1);
  drawCardShape(painter, rect, cornerRadius, Qt::transparent, zpBorder.current(), 1);
}

QColor QuietButtonStyle::labelColor(State state) const {
  QColor color = color_.current();
  if (!isEnabled(state)) color.setAlphaF(disabledTextOpacity);
  return color;
}

}  // namespace zephalt

#include "ZephaltUI/Brand/PrimaryButtonStyle.h"

#include <QPainter>

#include "ZephaltUI/Brand/BrandColors.h"
#include "ZephaltUI/Brand/BrandPainting.h"
#include "ZephaltUI/Brand/ZPFont.h"

namespace zephalt {

PrimaryButtonStyle::PrimaryButtonStyle()
    : BrandButtonStyle(ZPFont::system(13, QFont::DemiBold), QMargins(16, 8, 16, 8), cornerRadius) {}

void PrimaryButtonStyle::apply(QPushButton* button) { (new PrimaryButtonStyle)->applyTo(button); }

void PrimaryButtonStyle::drawBackground(QPainter& painter, const QRectF& rect, State state) const {
  const qreal opacity = !isEnabled(state) ? disabledOpacity : isPressed(state) ? pressedOpacity : 1.0;
  painter.setOpacity(opacity);
  painter.fillPath(roundedRect(rect, cornerRadius), zpPrimary.current());
  painter.setOpacity(1);
}

QColor PrimaryButtonStyle::labelColor(State) const { return zpOnPrimary.current(); }

}  // namespace zephalt

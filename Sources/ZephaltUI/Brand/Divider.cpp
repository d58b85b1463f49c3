#include "ZephaltUI/Brand/Divider.h"

#include <QPainter>

#include "ZephaltUI/Brand/BrandColors.h"

namespace zephalt {

Divider::Divider(QWidget* parent) : QWidget(parent) {
  setFixedHeight(1);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), zpBorder.current()); }

}  // namespace zephalt

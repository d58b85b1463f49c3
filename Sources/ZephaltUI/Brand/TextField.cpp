#include "ZephaltUI/Brand/TextField.h"

#include <QPainter>

#include "ZephaltUI/Brand/BrandColors.h"
#include "ZephaltUI/Brand/BrandPainting.h"
#include "ZephaltUI/Brand/ZPFont.h"

namespace zephalt {

TextField::TextField(QWidget* parent) : QLineEdit(parent) {
  setFont(ZPFont::system(13));
  // The field draws its own outline; QLineEdit draws only the text over a transparent panel.
  setFrame(false);
  setTextMargins(horizontalInset, verticalInset, horizontalInset, verticalInset);
  setAttribute(Qt::WA_MacShowFocusRect, false);
  applyColors();
  connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &TextField::applyColors);
}

void TextField::applyColors() {
  QPalette colors = palette();
  for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    colors.setColor(group, QPalette::Base, Qt::transparent);
    colors.setColor(group, QPalette::Text, zpText.current());
    colors.setColor(group, QPalette::PlaceholderText, zpTextSecondary.current());
    colors.setColor(group, QPalette::Highlight, zpPrimary.current());
    colors.setColor(group, QPalette::HighlightedText, zpOnPrimary.current());
  }
  setPalette(colors);
}

void TextField::paintEvent(QPaintEvent* event) {
  {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = hasFocus();
    drawCardShape(painter, rect(), cornerRadius, zpSurface.current(), (focused ? zpPrimary : zpBorder).current(),
                  focused ? 1.5 : 1);
  }
  QLineEdit::paintEvent(event);
}

}  // namespace zephalt

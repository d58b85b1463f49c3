#include "ZephaltUI/Brand/Picker.h"

#include <QAbstractItemView>

#include "ZephaltUI/Brand/Appearance.h"
#include "ZephaltUI/Brand/BrandColors.h"
#include "ZephaltUI/Brand/FocusRing.h"

namespace zephalt {

Picker::Picker(QWidget* parent) : QComboBox(parent) {
  applyColors();
  // The style's own mark of keyboard focus is a faint line inside the box; the ring goes round
  // the box, whose corners the style rounds by about 2.
  FocusRing::attach(this, 2);
  connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &Picker::applyColors);
}

void Picker::applyColors() {
  // The style draws the box, its bevel and the list from these roles; the desktop's own palette
  // stays light while the interface is dark, and the other way round.
  QPalette colors = palette();
  for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const QColor text = (group == QPalette::Disabled ? zpTextSecondary : zpText).current();
    for (const auto role : {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button,
                            QPalette::Light, QPalette::Midlight})
      colors.setColor(group, role, zpSurface.current());
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
      colors.setColor(group, role, text);
    for (const auto role : {QPalette::Mid, QPalette::Dark, QPalette::Shadow})
      colors.setColor(group, role, zpBorder.current());
    colors.setColor(group, QPalette::PlaceholderText, zpTextSecondary.current());
    colors.setColor(group, QPalette::Highlight, zpPrimary.current());
    colors.setColor(group, QPalette::HighlightedText, zpOnPrimary.current());
  }
  setPalette(colors);
  // The open list is a window of its own, which takes no palette from its parent.
  view()->setPalette(colors);
  view()->window()->setPalette(colors);
}

}  // namespace zephalt

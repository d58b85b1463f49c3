#include "ZephaltUI/Brand/BrandColors.h"

namespace zephalt {

QColor zpHex(std::uint32_t rrggbb) {
  return QColor::fromRgb((rrggbb >> 16) & 0xFF, (rrggbb >> 8) & 0xFF, rrggbb & 0xFF);
}

QPalette brandPalette(Appearance appearance) {
  QPalette palette;
  for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const auto set = [&](std::initializer_list<QPalette::ColorRole> roles, const BrandColor& color) {
      for (const auto role : roles) palette.setColor(group, role, color.resolved(appearance));
    };
    set({QPalette::Window, QPalette::AlternateBase}, zpBackground);
    set({QPalette::Base, QPalette::Button, QPalette::Light, QPalette::Midlight, QPalette::ToolTipBase}, zpSurface);
    set({QPalette::Mid, QPalette::Dark, QPalette::Shadow}, zpBorder);
    set({QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText},
        group == QPalette::Disabled ? zpTextSecondary : zpText);
    set({QPalette::PlaceholderText}, zpTextSecondary);
    set({QPalette::Highlight, QPalette::Link, QPalette::LinkVisited}, zpPrimary);
    set({QPalette::HighlightedText, QPalette::BrightText}, zpOnPrimary);
  }
  return palette;
}

QColor BrandColor::current() const { return resolved(AppearanceMonitor::shared().current()); }

}  // namespace zephalt

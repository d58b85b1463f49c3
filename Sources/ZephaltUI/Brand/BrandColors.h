#pragma once

#include <QColor>
#include <QPalette>
#include <cstdint>
#include <string_view>

#include "ZephaltUI/Brand/Appearance.h"

namespace zephalt {

/// An opaque sRGB colour from one 24-bit number 0xRRGGBB (red in the high byte).
QColor zpHex(std::uint32_t rrggbb);

/// A widget palette of the brand colours in `appearance`, for the parts of the interface the style
/// draws from a palette rather than our own painting (Qt's message boxes and file dialogs): window
/// zpBackground, fields, lists and buttons zpSurface, text zpText (zpTextSecondary when disabled,
/// and for placeholders), lines zpBorder, selection and links zpPrimary.
QPalette brandPalette(Appearance appearance);

/// A named colour with one value for the light and one for the dark appearance. It is a constant;
/// which value it has is decided each time it is drawn, so keep the BrandColor (not a QColor made
/// from it) and call current() inside paintEvent(): a change of appearance then only needs a
/// repaint.
struct BrandColor {
  std::string_view name;  ///< the colour's own name, such as "zpPrimary"
  std::uint32_t light;    ///< 0xRRGGBB in the light appearance
  std::uint32_t dark;     ///< 0xRRGGBB in the dark appearance

  /// The value for `appearance`.
  QColor resolved(Appearance appearance) const { return zpHex(appearance == Appearance::dark ? dark : light); }

  /// The value for the appearance in effect now (AppearanceMonitor::shared()). GUI thread only.
  QColor current() const;

  friend bool operator==(const BrandColor&, const BrandColor&) = default;
};

/// A brand colour named `name` whose value follows the appearance: `light` or `dark`, 0xRRGGBB.
constexpr BrandColor zpDynamic(std::string_view name, std::uint32_t light, std::uint32_t dark) {
  return BrandColor{name, light, dark};
}

// The palette every screen draws with.
/// Primary buttons, progress bars, price figures, bullets, selected choice cards.
inline constexpr BrandColor zpPrimary = zpDynamic("zpPrimary", 0x1D6585, 0x7CC8E2);
/// Text on primary buttons.
inline constexpr BrandColor zpOnPrimary = zpDynamic("zpOnPrimary", 0xFFFFFF, 0x0B2A38);
/// The price card's fill, a selected choice card's fill, the drop zone.
inline constexpr BrandColor zpPrimarySoft = zpDynamic("zpPrimarySoft", 0xDCEEF4, 0x173846);
/// Archives whose photos went only to Amazon Photos, marks in the archive detail.
inline constexpr BrandColor zpAccent = zpDynamic("zpAccent", 0xAD4266, 0xF08AA8);
/// Part of the palette for later use.
inline constexpr BrandColor zpAccentSoft = zpDynamic("zpAccentSoft", 0xF8E4EB, 0x3A1F2A);
/// Window and sheet backgrounds.
inline constexpr BrandColor zpBackground = zpDynamic("zpBackground", 0xF2F7F8, 0x0E1A21);
/// Cards, footers, quiet buttons, an unselected choice card.
inline constexpr BrandColor zpSurface = zpDynamic("zpSurface", 0xFFFFFF, 0x16252D);
/// The drop zone.
inline constexpr BrandColor zpSunken = zpDynamic("zpSunken", 0xE6EEF0, 0x0A141A);
/// Card and button outlines, dividers.
inline constexpr BrandColor zpBorder = zpDynamic("zpBorder", 0xD3DEE2, 0x29404B);
/// Main text.
inline constexpr BrandColor zpText = zpDynamic("zpText", 0x17232B, 0xEEF3F5);
/// Secondary text, help text, Remove buttons.
inline constexpr BrandColor zpTextSecondary = zpDynamic("zpTextSecondary", 0x4D5E67, 0xA6B6BE);
/// Success notes.
inline constexpr BrandColor zpSuccess = zpDynamic("zpSuccess", 0x24724F, 0x6FD1A0);
/// Warning notes, paused and disconnected uploads.
inline constexpr BrandColor zpWarning = zpDynamic("zpWarning", 0x8A5A00, 0xF2C05A);
/// Errors, failed uploads, buttons that move files to the Trash.
inline constexpr BrandColor zpDanger = zpDynamic("zpDanger", 0xB3362B, 0xFF8B7B);
/// The tape label's paper.
inline constexpr BrandColor zpTape = zpDynamic("zpTape", 0xF1E6C8, 0x4A4230);

}  // namespace zephalt

/*
 * Maps each file kind to a brand colour resolved for the given appearance, with a translucent grey
 * for other. The one-argument form reads the current appearance from the shared monitor.
 */
#include "ZephaltUI/FindSpace/FileKindColor.h"

#include "ZephaltUI/Brand/BrandColors.h"

namespace zephalt {
namespace {

// The desktop grey that stands in for the system grey, the same in both appearances.
constexpr std::uint32_t systemGrey = 0x8E8E93;

}  // namespace

QColor fileKindColor(FileKind kind, Appearance appearance) {
  switch (kind) {
    case FileKind::photos:
      return zpPrimary.resolved(appearance);
    case FileKind::videos:
      return zpAccent.resolved(appearance);
    case FileKind::music:
      return zpSuccess.resolved(appearance);
    case FileKind::documents:
      return zpWarning.resolved(appearance);
    case FileKind::code:
      return zpTextSecondary.resolved(appearance);
    case FileKind::archives:
      return zpTape.resolved(appearance);
    case FileKind::apps:
      return zpBorder.resolved(appearance);
    case FileKind::other: {
      QColor grey = zpHex(systemGrey);
      // Only this kind gets reduced alpha; it is set on a fresh colour made from the hex value.
      grey.setAlphaF(0.45f);
      return grey;
    }
  }
  // Reached only for a value that no case names; it gives the grey fully opaque.
  return zpHex(systemGrey);
}

QColor fileKindColor(FileKind kind) { return fileKindColor(kind, AppearanceMonitor::shared().current()); }

}  // namespace zephalt

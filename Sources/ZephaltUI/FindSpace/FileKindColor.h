#pragma once

#include <QColor>

#include "ZephaltCore/FileKind.h"
#include "ZephaltUI/Brand/Appearance.h"

namespace zephalt {

/// The colour of a file kind in the treemap and its legend, for `appearance`: photos zpPrimary,
/// videos zpAccent, music zpSuccess, documents zpWarning, code zpTextSecondary, archives zpTape,
/// apps zpBorder, other the system grey at 45 % opacity (the only one not opaque).
QColor fileKindColor(FileKind kind, Appearance appearance);

/// The same for the appearance in effect now. GUI thread only.
QColor fileKindColor(FileKind kind);

}  // namespace zephalt

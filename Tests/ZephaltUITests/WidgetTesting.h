#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QWidget>
#include <string>
#include <vector>

#include "ZephaltUI/Brand/Appearance.h"
#include "ZephaltUI/Brand/BrandColors.h"

namespace zephalt::test {

/// Makes every brand colour resolve for `appearance` (a fixed source in place of the portal).
void useAppearance(Appearance appearance);

/// Gives `widget` width `width` and the height it asks for at that width, and lays out its children.
void layOutAt(QWidget& widget, int width);

/// `widget` (at its current size) painted over `background`, at `ratio` device pixels per point.
QImage renderOver(QWidget& widget, const QColor& background, qreal ratio = 1);

/// `top` at `opacity` over the opaque `bottom`.
QColor blend(const QColor& top, qreal opacity, const QColor& bottom);

/// Whether every channel of `actual` is within `tolerance` of `expected`.
::testing::AssertionResult colorNear(const QColor& actual, const QColor& expected, int tolerance = 1);

/// The contrast ratio of two opaque colours as the web's accessibility guidelines define it: from
/// 1 (the same luminance) to 21 (black on white).
double contrastRatio(const QColor& one, const QColor& other);

/// The colour at (x, y) of `image`, in device pixels.
QColor pixel(const QImage& image, int x, int y);

/// Both appearances, for tables of cases.
inline constexpr Appearance bothAppearances[] = {Appearance::light, Appearance::dark};

/// A name for an appearance in test output and file names.
const char* appearanceName(Appearance appearance);

}  // namespace zephalt::test

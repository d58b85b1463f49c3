#pragma once

// Screenshots of screens in every state for a person to look at: each shot is written in both
// appearances as build/test/gallery/<name>-light.png and <name>-dark.png, and its widgets must
// show no layout fault (LayoutCheck.h) in either.

#include <QImage>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "LayoutCheck.h"
#include "ZephaltUI/Brand/Appearance.h"

namespace zephalt::test {

/// A plain page on zpBackground holding `content` with `margin` around it, `width` wide: the
/// stand-in for the window a view sits in.
std::unique_ptr<QWidget> onPage(QWidget* content, int width, int margin = 20);

/// Runs the layout requests that changed widgets have posted. Each nested widget's layout passes a
/// change in its size on to its parent only when its own request runs, one level per turn of the
/// event loop; a shot taken in the turn a screen changed shows texts cut to their old heights.
void settleLayouts();

/// Lays `widget` out at its current width (a top-level at the height it asks for), renders it at
/// two device pixels per point in the light and in the dark appearance, saves both and checks
/// both for layout faults (`allowed` as for layoutFaults). Leaves the light appearance in effect.
/// Fails the current test when a file cannot be written or a fault shows.
void saveGalleryShots(QWidget& widget, const QString& name, const std::vector<LayoutAllowance>& allowed = {});

/// Like saveGalleryShots for a window that draws its own background from its palette (a message
/// box, a file dialog): rendered with that background rather than over zpBackground, at the size
/// it has, so a window that does not follow the appearance shows it.
void saveWindowShots(QWidget& window, const QString& name, const std::vector<LayoutAllowance>& allowed = {});

/// Like saveGalleryShots for keyboard focus: shows and activates `window` (a window of its own),
/// presses Tab until the focus has gone once round it, and puts the area around each control it
/// stopped on (with the reach of its focus ring) into one image per appearance, so every control
/// shows its keyboard focus at once. The layout is checked at each stop, the ring included. Tab
/// scrolls a scroll area to its stop: give `window` room for all of its content.
void saveFocusShots(QWidget& window, const QString& name, const std::vector<LayoutAllowance>& allowed = {});

/// Saves `image`, `shown` rendered in `appearance`, as <name>-light.png or <name>-dark.png in the
/// gallery folder, and checks `shown` for layout faults as it is laid out now. Fails the current
/// test when the file cannot be written or a fault shows.
void saveGalleryImage(const QWidget& shown, const QImage& image, const QString& name, Appearance appearance,
                      const std::vector<LayoutAllowance>& allowed = {});

}  // namespace zephalt::test

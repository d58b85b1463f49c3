#pragma once

// Tab walks: where the focus goes as Tab moves it round a window, whether each stop shows it, and
// in what order the stops come.

#include <gtest/gtest.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

namespace zephalt::test {

/// The widget's class and its name or text, for test output.
std::string stopName(const QWidget& widget);

/// Presses Tab in `window` (shown and active) from no focus until the focus comes back to the first
/// control it stopped on, and returns the controls in the order Tab reached them. Stops outside
/// `window` (another window took the focus) are left out. Leaves no focus in the window.
std::vector<QPointer<QWidget>> tabStops(QWidget& window);

/// Walks Tab round `window` (shown and active) in the light and in the dark appearance and fails
/// for each stop where the focus shows nothing: nothing drawn around the control changes when it
/// loses the focus, or what changes does so at less than 3:1 contrast (a ring or highlight a
/// keyboard user cannot make out), and when Tab does not reach the stops as the window reads
/// (inReadingOrder). Also checks the layout at each stop (LayoutCheck.h, which finds a ring cut
/// off). Saves the walk as <name>-light.png and <name>-dark.png: the area around each stop, with
/// the focus on it, numbered in the order Tab reached them. Leaves the light appearance in effect.
void saveTabWalkShots(QWidget& window, const QString& name);

/// Whether Tab reaches the controls of `stops` that lie in `page` as the page reads: each after
/// those above it, and after those to its left on its line. Positions are taken in `page` with
/// every scroll area scrolled to its start, so a page scrolled by the walk reads as one. Names the
/// first pair out of order.
::testing::AssertionResult inReadingOrder(const std::vector<QPointer<QWidget>>& stops, const QWidget& page);

}  // namespace zephalt::test

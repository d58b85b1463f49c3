#pragma once

class QAbstractScrollArea;
class QScrollArea;
class QWidget;

namespace zephalt {

/// Gives the scroll bars of `area` the brand look: no arrows and no groove, only a rounded thumb
/// 6 wide in zpTextSecondary at 45 % (70 % while pressed) in a lane 10 wide, so a scrolling page
/// looks the same on every desktop theme and in both appearances. The colours follow the
/// appearance (AppearanceMonitor). Call once, on the GUI thread; the area keeps the look.
void applyBrandScrollBars(QAbstractScrollArea& area);

/// Makes `area` frameless, scrolling up and down when its content is taller and keeping the content
/// as wide as itself, never scrolling sideways, with the brand's scroll bars. The area takes no
/// keyboard focus, as a stop on it would show nothing: Tab goes through the controls it holds, and
/// a key the focused control leaves alone (Page Up, Page Down) passes up to the area and scrolls
/// it. A control that takes the focus other than by a click (Tab, from outside the
/// area too, or the program) is scrolled into view; one a click focuses stays where it is, so the
/// click lands where it was aimed. GUI thread only.
void setUpVerticalScrolling(QScrollArea& area);

/// A new scroll area set up by setUpVerticalScrolling holding `content` (it takes ownership).
/// Neither the area nor `content` paints a background, so the widget behind them shows through.
/// GUI thread only.
QScrollArea* makeVerticalScrollArea(QWidget* content);

}  // namespace zephalt

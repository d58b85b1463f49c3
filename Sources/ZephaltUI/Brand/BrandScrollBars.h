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

/// A new frameless scroll area holding `content` (it takes ownership), which it scrolls up and
/// down when taller and keeps as wide as itself, never scrolling sideways. Neither the area nor
/// `content` paints a background, so the widget behind them shows through; the scroll bars have
/// the brand look. GUI thread only.
QScrollArea* makeVerticalScrollArea(QWidget* content);

}  // namespace zephalt

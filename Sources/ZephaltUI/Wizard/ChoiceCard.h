#pragma once

#include <QAbstractButton>
#include <functional>

namespace zephalt {

class SymbolView;

/// One option of a choice, as a card that is a button: a radio mark ("largecircle.fill.circle" in
/// zpPrimary when selected, else "circle" in zpTextSecondary, at 16 points), 14 of space, then
/// the title with its symbol in ZPFont::heading() and zpText above Help with `text` (5 apart).
/// Padding 16; zpPrimarySoft (selected) or zpSurface in a rounded rectangle of radius 12,
/// outlined inside its edge by zpPrimary at 1.5 (selected) or zpBorder at 1. A click anywhere
/// in the card, the empty space beside the text included, runs `action` (as does Space when it
/// has focus); the card does not select itself: the screen calls setSelected() from its model.
/// Return on a focused card presses its sheet's default button, as on a radio button (ReturnKey).
/// Keyboard focus shows the focus ring around the card (FocusRing).
class ChoiceCard : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr int padding = 16;
  static constexpr int markSpacing = 14;
  static constexpr int textSpacing = 5;
  static constexpr qreal cornerRadius = 12;

  ChoiceCard(bool selected, const QString& symbol, const QString& title, const QString& text,
             std::function<void()> action, QWidget* parent = nullptr);

  bool isSelected() const { return selected_; }
  void setSelected(bool selected);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool selected_;
  SymbolView* mark_;
};

}  // namespace zephalt

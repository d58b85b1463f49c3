#pragma once

#include <QWidget>

namespace zephalt {

/// The wizard's first page: the application's mark at 72 with 20 below it, the header "Welcome to
/// Zephalt" and a card of three points (symbol and text) saying what the application does. Shows
/// nothing of the model and changes nothing. GUI thread only.
class WelcomeStep : public QWidget {
  Q_OBJECT
 public:
  static constexpr int markSize = 72;
  static constexpr int spaceBelowMark = 20;
  static constexpr int pointSpacing = 14;

  explicit WelcomeStep(QWidget* parent = nullptr);
};

/// One point of the welcome card: `symbol` in zpPrimary in a box 18 wide, 10 of space, then `text`
/// in the 13.5-point system font and zpText, wrapping; the symbol lines up with the first line.
QWidget* makePoint(const QString& symbol, const QString& text);

}  // namespace zephalt

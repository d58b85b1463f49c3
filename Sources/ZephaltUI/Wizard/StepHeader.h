#pragma once

#include <QWidget>

namespace zephalt {

class BrandText;

/// The header every wizard step starts with: `title` in ZPFont::title() and zpText, 8 below it
/// `text` in the 14-point system font and zpTextSecondary, wrapping onto as many lines as it needs
/// (never cut off), and 18 of space below the whole. GUI thread only.
class StepHeader : public QWidget {
  Q_OBJECT
 public:
  static constexpr int spacing = 8;
  static constexpr int spaceBelow = 18;

  StepHeader(const QString& title, const QString& text, QWidget* parent = nullptr);

  QString title() const;
  QString text() const;

  /// Drops the 18 of space below, for a step whose own stack spaces its parts.
  void removeSpaceBelow();

 private:
  BrandText* title_;
  BrandText* text_;
};

}  // namespace zephalt

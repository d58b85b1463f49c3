#pragma once

#include <QWidget>

#include "ZephaltUI/Brand/BrandColors.h"

namespace zephalt {

/// One symbol (see Symbols.h) drawn at the size of `font`, in a box one line of that font high.
/// Placed top-aligned beside text in the same font, the symbol's centre sits at the middle of the
/// first line's capital letters: the way a system symbol lines up with the first baseline of its
/// text. Colour resolved at paint time. GUI thread only.
class SymbolView : public QWidget {
  Q_OBJECT
 public:
  SymbolView(const QString& symbol, const QFont& font, BrandColor color, QWidget* parent = nullptr);

  /// The symbol's name as given ("circle").
  QString symbol() const { return symbol_; }
  void setSymbol(const QString& symbol);
  /// The colour it is drawn in, resolved for the appearance at paint time.
  BrandColor color() const { return color_; }
  void setColor(BrandColor color);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString symbol_;
  BrandColor color_;
};

}  // namespace zephalt

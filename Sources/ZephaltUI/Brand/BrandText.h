#pragma once

#include <QWidget>

class QPainter;

#include "ZephaltUI/Brand/BrandColors.h"

namespace zephalt {

/// How a BrandText uses its width.
enum class TextFlow {
  wrap,           ///< breaks onto as many lines as the width needs (at word boundaries, or anywhere in a
                  ///< word longer than a line), never cut off; height follows width
  oneLine,        ///< one line; cut off with "…" when narrower than the text
  oneLineMiddle,  ///< one line; cut off in the middle with "…" (paths, names) when narrower
  figure,         ///< one line, every digit 0–9 centred in a cell as wide as the font's widest digit,
                  ///< so columns of amounts line up and changing figures do not jitter
};

/// Text in one brand font and one brand colour, the colour resolved each time it is painted. The
/// building block of every text in the shared views. Leading-aligned, top-aligned, transparent
/// background; the text is also its accessible name. GUI thread only.
class BrandText : public QWidget {
  Q_OBJECT
 public:
  BrandText(const QString& text, const QFont& font, BrandColor color, TextFlow flow = TextFlow::wrap,
            QWidget* parent = nullptr);

  QString text() const { return text_; }
  void setText(const QString& text);
  BrandColor color() const { return color_; }
  void setColor(BrandColor color);
  TextFlow flow() const { return flow_; }

  /// Natural width (longest line unbroken) by the height of those lines.
  QSize sizeHint() const override;
  /// Wrapping text: as narrow as its longest word (capped at 12 average characters) and one line
  /// high; one-line text: an ellipsis wide.
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

  /// Width of `text` drawn in `font` with equal-width digits, as TextFlow::figure draws it.
  static qreal figureWidth(const QString& text, const QFont& font);
  /// Draws `text` in `font` with equal-width digits, as TextFlow::figure does, its first line's
  /// baseline starting at `baseline`, with the painter's pen. For views that paint their own rows.
  static void drawFigure(QPainter& painter, QPointF baseline, const QString& text, const QFont& font);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  qreal naturalWidth() const;
  int lineCount(qreal width) const;
  void textChanged();

  QString text_;
  BrandColor color_;
  TextFlow flow_;
  mutable int cachedWidth_ = -1;
  mutable int cachedHeight_ = 0;
};

}  // namespace zephalt

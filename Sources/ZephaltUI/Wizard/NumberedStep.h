#pragma once

#include <QWidget>
#include <vector>

namespace zephalt {

class BrandText;

/// One numbered step of the Amazon Photos set-up: the number `n` in the 12-point bold rounded
/// font and zpOnPrimary, centred on a zpPrimary disc 22 across; 12 of space; then a column (8
/// between lines) of `text` in the 13.5-point system font and zpText, wrapping, and each of the
/// `accessories` on a line of its own, from the leading edge. The disc and the text are
/// top-aligned. The step takes ownership of the accessories. GUI thread only.
class NumberedStep : public QWidget {
  Q_OBJECT
 public:
  static constexpr int discSize = 22;
  static constexpr int spacing = 12;
  static constexpr int lineSpacing = 8;

  NumberedStep(long long n, const QString& text, const std::vector<QWidget*>& accessories = {},
               QWidget* parent = nullptr);

  long long number() const { return n_; }
  QString text() const;

 private:
  long long n_;
  BrandText* text_;
};

}  // namespace zephalt

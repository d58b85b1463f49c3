#pragma once

#include <QWidget>

namespace zephalt {

class BrandText;

/// One large figure of the costs page: `value` in the 30-point semibold rounded system font with
/// digits of equal width in zpPrimary, and 4 below it `label` in ZPFont::body() and zpText; the
/// column takes all the width it is given, its content leading, in a card filled zpPrimarySoft.
/// GUI thread only.
class Figure : public QWidget {
  Q_OBJECT
 public:
  static constexpr qreal valueSize = 30;
  static constexpr int spacing = 4;

  Figure(const QString& value, const QString& label, QWidget* parent = nullptr);

  QString value() const;
  QString label() const;

 private:
  BrandText* value_;
  BrandText* label_;
};

}  // namespace zephalt

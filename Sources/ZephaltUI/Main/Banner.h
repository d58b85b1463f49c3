#pragma once

#include <QWidget>
#include <functional>

#include "ZephaltUI/Brand/BrandColors.h"

namespace zephalt {

class BrandText;
class PlainButton;

/// A dismissible message above the archive list, in a card filled zpSurface: the `symbol` in
/// `color`, 10 apart the `text` in ZPFont::body() and zpText wrapping onto every line it needs, and
/// at the trailing edge a plain "xmark" button in zpTextSecondary named "Dismiss" that calls
/// `onClose`. The symbol and the button line up with the text's first line. GUI thread only.
class Banner : public QWidget {
  Q_OBJECT
 public:
  static constexpr int spacing = 10;

  Banner(const QString& text, const QString& symbol, BrandColor color, std::function<void()> onClose,
         QWidget* parent = nullptr);

  QString text() const;
  PlainButton* closeButton() const { return close_; }

 private:
  BrandText* text_;
  PlainButton* close_;
};

}  // namespace zephalt

#pragma once

#include <QAbstractButton>

#include "ZephaltUI/Brand/BrandColors.h"

namespace zephalt {

/// A link-style button: its title alone, in `font` and zpPrimary (40 % opaque while disabled),
/// with no background or outline, one line, the pointing-hand cursor over it. A click, or Space
/// while it has focus, presses it. Colour resolved at paint time. GUI thread only.
class LinkButton : public QAbstractButton {
  Q_OBJECT
 public:
  LinkButton(const QString& title, const QFont& font, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace zephalt

#pragma once

#include <QWidget>

#include "ZephaltUI/Brand/BrandColors.h"

namespace zephalt {

/// A determinate linear progress bar: a rounded track of zpBorder, `barHeight` high, filled from
/// the leading edge to the fraction `value` of its width in the tint. Takes the full width it is
/// given. Colours are resolved at paint time. GUI thread only.
///
///   auto* bar = new ProgressBar(zpPrimary);
///   bar->setValue(item.progress);
class ProgressBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int barHeight = 6;

  explicit ProgressBar(BrandColor tint, QWidget* parent = nullptr);

  /// The fraction shown, 0 to 1.
  double value() const { return value_; }
  /// Shows `value`, clamped to 0…1 (NaN counts as 0); repaints only when it changed.
  void setValue(double value);
  BrandColor tint() const { return tint_; }
  void setTint(BrandColor tint);

  QSize sizeHint() const override { return QSize(120, barHeight); }
  QSize minimumSizeHint() const override { return QSize(barHeight, barHeight); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BrandColor tint_;
  double value_ = 0;
};

}  // namespace zephalt

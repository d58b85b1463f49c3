#pragma once

#include <QRectF>
#include <QWidget>
#include <vector>

#include "ZephaltUI/Brand/BrandColors.h"
#include "ZephaltUI/Wizard/WizardModel.h"

class QVariantAnimation;

namespace zephalt {

/// The row of step dots at the top of the wizard: one capsule 8 high per entry of `steps`, 8
/// apart, centred in the widget. The current step's capsule is 22 wide, every other one 8; a
/// capsule whose step comes after the current one (by raw value) is zpBorder, the current step
/// and every earlier one zpPrimary. A change of the current step moves the wide capsule and the
/// colours over 0.2 s on an ease-out curve; a change of the list alone is shown at once. The
/// accessible name is "Step n of m" (see `accessibleLabel`). GUI thread only.
class StepDots : public QWidget {
  Q_OBJECT
 public:
  using Step = WizardModel::Step;

  static constexpr qreal capsuleHeight = 8;
  static constexpr qreal narrowWidth = 8;
  static constexpr qreal wideWidth = 22;
  static constexpr qreal spacing = 8;
  static constexpr int animationMilliseconds = 200;

  StepDots(std::vector<Step> steps, Step current, QWidget* parent = nullptr);

  /// Shows `steps` with `current` as the current step; animates when `current` changed.
  void set(std::vector<Step> steps, Step current);

  const std::vector<Step>& steps() const { return steps_; }
  Step current() const { return current_; }

  /// "Step n of m": n is one more than the position of the first entry of `steps` equal to
  /// `current` (position 0 when there is none), m the number of entries.
  static QString accessibleLabel(const std::vector<Step>& steps, Step current);

  /// One capsule as the row stands once any animation has ended.
  struct Capsule {
    Step step;
    QRectF rect;  ///< in the widget's coordinates
    BrandColor color;
  };
  /// Every capsule, left to right, at rest.
  std::vector<Capsule> capsules() const;
  /// Whether a change of the current step is still being animated.
  bool isAnimating() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  /// The width and colour of `step`'s capsule while `current` is the current step.
  static qreal widthFor(Step step, Step current) { return step == current ? wideWidth : narrowWidth; }
  static BrandColor colorFor(Step step, Step current) {
    return static_cast<int>(step) > static_cast<int>(current) ? zpBorder : zpPrimary;
  }
  qreal restWidth() const;

  std::vector<Step> steps_;
  Step current_;
  Step previous_;  // the current step the running animation started from
  QVariantAnimation* animation_;
};

}  // namespace zephalt

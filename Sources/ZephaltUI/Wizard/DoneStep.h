#pragma once

#include <QWidget>

#include "ZephaltUI/Wizard/WizardModel.h"

namespace zephalt {

class StepHeader;

/// The last page of both wizards: the seal "checkmark.seal.fill" at 44 points in zpSuccess with 16
/// below it, then the header for the wizard's mode ("You're all set" in the first-run wizard,
/// whatever was chosen for photos; "Amazon Photos is ready" in the Amazon-only one). Writes
/// nothing: only the frame's continue button finishes the wizard. GUI thread only.
class DoneStep : public QWidget {
  Q_OBJECT
 public:
  static constexpr qreal sealSize = 44;
  static constexpr int spaceBelowSeal = 16;

  explicit DoneStep(WizardModel::Mode mode, QWidget* parent = nullptr);

  StepHeader* header() const { return header_; }

 private:
  StepHeader* header_;
};

}  // namespace zephalt

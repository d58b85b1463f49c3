#pragma once

#include <QAbstractButton>
#include <optional>

#include "ZephaltUI/Brand/BrandColors.h"

namespace zephalt {

class BrandText;
class Help;

/// A check box: a 14-point square box, 7 of space, then the label: `text` in `font` and zpText
/// (zpTextSecondary while disabled), wrapping, and, when a detail is given, Help with it 3 below.
/// The box lines up with the label's first line. Unticked it is zpSurface outlined in
/// zpTextSecondary; ticked it is zpPrimary with a zpOnPrimary check mark; disabled it is drawn at
/// 40 %. Checkable; a click anywhere on box or label toggles it, as does Space when it has focus;
/// `toggled(bool)` reports each change. Keyboard focus shows the focus ring around the box
/// (FocusRing). Colours are resolved at paint time. GUI thread only.
///
///   auto* prime = new TickBox(tr("I have Amazon Prime"), ZPFont::system(13.5, QFont::DemiBold));
///   connect(prime, &TickBox::toggled, &model, &WizardModel::setHasPrime);
class TickBox : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr int boxEdge = 14;
  static constexpr int spacing = 7;
  static constexpr int detailSpacing = 3;
  static constexpr qreal cornerRadius = 3.5;
  static constexpr qreal disabledOpacity = 0.4;

  TickBox(const QString& text, const QFont& font, const std::optional<QString>& detail = std::nullopt,
          QWidget* parent = nullptr);

  /// The detail line, or null when none was given.
  Help* detail() const { return detail_; }
  /// Changes the label's text (the button's text too, for accessibility).
  void setLabel(const QString& text);
  /// The label's colour while enabled (zpText unless set); disabled it is zpTextSecondary.
  void setTextColor(BrandColor color);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  class Box;

  Box* box_;
  BrandText* label_;
  Help* detail_ = nullptr;
  BrandColor textColor_ = zpText;
};

}  // namespace zephalt

#pragma once

#include <QComboBox>

namespace zephalt {

/// A pop-up picker: QComboBox in the brand's colours for the appearance in effect, its closed
/// box and its open list alike: the entries in zpText on zpSurface, the frame in zpBorder, the
/// entry under the pointer on zpPrimary in zpOnPrimary, disabled text in zpTextSecondary. Its
/// colours follow the appearance (AppearanceMonitor). Keyboard focus shows the focus ring around
/// the box (FocusRing). Everything else is QComboBox's. GUI thread only.
///
///   auto* months = new Picker;
///   months->addItem("12 months", 12);
class Picker : public QComboBox {
  Q_OBJECT
 public:
  explicit Picker(QWidget* parent = nullptr);

 private:
  void applyColors();
};

}  // namespace zephalt

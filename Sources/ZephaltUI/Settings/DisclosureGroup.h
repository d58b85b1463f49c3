#pragma once

#include <QWidget>

class QAbstractButton;

namespace zephalt {

/// A disclosure group: a header row (a chevron pointing right while collapsed and down while
/// expanded, then the label) and below it, only while expanded, the content, `spacing` under the
/// header. A click anywhere on the header row, or Space or Return while it has focus, flips the
/// state. Keyboard focus shows the focus ring around the header row (FocusRing), whose corners are
/// rounded by `focusCornerRadius`. Starts collapsed. GUI thread only.
class DisclosureGroup : public QWidget {
  Q_OBJECT
 public:
  static constexpr int chevronBox = 14;
  static constexpr int chevronSpacing = 6;
  static constexpr qreal focusCornerRadius = 4;

  /// Takes ownership of `label` and `content`.
  DisclosureGroup(QWidget* label, QWidget* content, int spacing, QWidget* parent = nullptr);

  bool isExpanded() const { return expanded_; }
  void setExpanded(bool expanded);
  /// The header row: a button that flips the state.
  QAbstractButton* header() const { return header_; }
  QWidget* content() const { return content_; }

 signals:
  void expandedChanged(bool expanded);

 private:
  QAbstractButton* header_;
  QWidget* content_;
  QWidget* gap_;
  bool expanded_ = false;
};

}  // namespace zephalt

#pragma once

#include <QWidget>
#include <functional>

#include "ZephaltCore/SpaceSuggestions.h"
#include "ZephaltUI/FindSpace/FindSpaceModel.h"

class QPushButton;

namespace zephalt {

class BusySpinner;
class StatusBadge;

/// The action control of one suggestion, in its list row and in the treemap's current-folder
/// panel: what `model.rowState(suggestion)` says, at the trailing edge of a box at least 150 wide.
///
/// | state | control | a click |
/// |---|---|---|
/// | BackUpNewFiles n | "Back up n new file(s)" (n grouped) | `model.backUp` |
/// | Free b | "Free " and b as a size | `confirmFree(suggestion)` (opens the sheet) |
/// | Checking | a small spinner | — |
/// | BackUp | "Back up" | `model.backUp` |
/// | Uploading | badge "Uploading…", arrow.up.circle, zpPrimary | — |
/// | ExportFirst | "Export first" | `model.backUp` |
/// | DriveNotConnected | badge "Drive not connected", externaldrive.badge.xmark, zpWarning | — |
///
/// Buttons are quiet, in zpPrimary. The control follows the model's row states and suggestions as
/// they change. The model must outlive it. GUI thread only.
class RowButton : public QWidget {
  Q_OBJECT
 public:
  static constexpr int minimumWidth = 150;

  RowButton(FindSpaceModel& model, SpaceSuggestion suggestion, std::function<void(const SpaceSuggestion&)> confirmFree,
            QWidget* parent = nullptr);

  const SpaceSuggestion& suggestion() const { return suggestion_; }
  /// The state shown.
  const FindSpaceModel::RowState& state() const { return state_; }
  /// The button, or null while the state shows a spinner or a badge.
  QPushButton* button() const;
  /// The badge's text, or empty while none shows.
  QString badgeText() const;
  /// Whether the spinner shows.
  bool isSpinning() const;

 private:
  void showState();
  void clicked();

  FindSpaceModel& model_;
  SpaceSuggestion suggestion_;
  std::function<void(const SpaceSuggestion&)> confirmFree_;
  FindSpaceModel::RowState state_;
  QPushButton* button_;
  BusySpinner* spinner_;
  StatusBadge* badge_;
};

/// The title of the control's button for `state`, or empty for the states without one.
QString rowButtonTitle(const FindSpaceModel::RowState& state);

}  // namespace zephalt

#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "ZephaltCore/SpaceSuggestions.h"
#include "ZephaltUI/FindSpace/FindSpaceModel.h"

class QPushButton;

namespace zephalt {

class Help;

/// The bytes the Move-to-Trash sheet names for the folder at `path`: those of its row state in
/// `states` when that is `Free`, else 0.
std::int64_t trashAmount(const std::map<std::string, FindSpaceModel::RowState>& states, const std::string& path);

/// The Move-to-Trash sheet: a window-modal dialog, 440 wide, on zpBackground, padded 24, its items
/// 14 apart: "Move to Trash?", the question with the amount (trashAmount, followed as the row
/// states change) and the folder's name, the line "Photos sent to Amazon Photos stay on this computer."
/// while the Amazon Photos pathway is on, and the buttons "Cancel" (also Escape and the title-bar
/// close button: runs `cancel`) and "Move to Trash" (runs `move`). Return presses the focused
/// button, and "Move to Trash" while the focus is on none (ReturnKey). The sheet does not close itself: both functions
/// must close it, and the pass `move` starts must not depend on the sheet. The model must outlive it. GUI thread only.
class MoveToTrashSheet : public QDialog {
  Q_OBJECT
 public:
  static constexpr int sheetWidth = 440;
  static constexpr int padding = 24;
  static constexpr int spacing = 14;

  MoveToTrashSheet(FindSpaceModel& model, SpaceSuggestion suggestion, std::function<void()> cancel,
                   std::function<void()> move, QWidget* parent = nullptr);

  const SpaceSuggestion& suggestion() const { return suggestion_; }
  /// The question as shown.
  QString question() const;
  /// Whether the Amazon Photos line shows.
  bool showsAmazonLine() const;
  QPushButton* cancelButton() const { return cancel_; }
  QPushButton* moveButton() const { return move_; }

  /// Escape and the title-bar close button: runs `cancel`.
  void reject() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void showAmount();
  void fitHeight();

  FindSpaceModel& model_;
  SpaceSuggestion suggestion_;
  std::function<void()> cancelAction_;
  std::function<void()> moveAction_;
  Help* question_;
  Help* amazon_;
  QPushButton* cancel_;
  QPushButton* move_;
};

}  // namespace zephalt

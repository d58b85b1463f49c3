#pragma once

#include <QDialog>
#include <functional>
#include <optional>

class QPushButton;

namespace zephalt {

class ArchiveDetailModel;
class BrandText;
class BusySpinner;

/// The sheet that confirms moving an archive's safely stored files from this computer to the
/// Trash. Made once per opening: the summary (how many files are still on disk exactly as
/// uploaded, and their total catalog size) is worked out when the sheet is made, by
/// `removableFiles()`, and not again. With files to move: "Move <n file(s), size> to the Trash?",
/// two help lines, "Cancel" and "Move to Trash"; with none: "Nothing to remove", one help line and
/// "Close". A dialog 440 wide, 22 of inset, 14 between parts, on zpBackground.
///
/// "Cancel", "Close", Escape and the window's close button call `onDone` with no number; "Move to
/// Trash" starts the model's `removeFromMac()` (which checks every file again, on a worker) and
/// the sheet waits for it, busy: both buttons disabled, Escape and the close button ignored, and a
/// `BusySpinner` with "Moving files to the Trash…" left of the buttons. When it ends the sheet
/// closes and passes on how many were moved. The busy state is the model's (`isRemoving()`), so a
/// sheet made during a removal shows it too. `onDone` is called once, after the sheet has hidden;
/// it may schedule the sheet's deletion (deleteLater) but must not delete it directly. The model
/// must outlive the sheet. GUI thread only.
class RemoveSheet : public QDialog {
  Q_OBJECT
 public:
  static constexpr int sheetWidth = 440;
  static constexpr int inset = 22;
  static constexpr int spacing = 14;

  RemoveSheet(ArchiveDetailModel& model, std::function<void(std::optional<int>)> onDone, QWidget* parent = nullptr);

  /// The summary: the number of removable files and "<n file(s)>, <size>".
  int count() const { return count_; }
  const QString& summaryText() const { return summary_; }

  /// "Cancel" or "Close".
  QPushButton* cancelButton() const { return cancelButton_; }
  /// "Move to Trash", or null when there is nothing to move.
  QPushButton* moveButton() const { return moveButton_; }
  /// The spinner and "Moving files to the Trash…", shown while the model removes files.
  BusySpinner* busySpinner() const { return busySpinner_; }
  BrandText* busyText() const { return busyText_; }

  void done(int result) override;
  /// Cancels, except while the files are being moved.
  void reject() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* buildButtons();
  void moveToTrash();
  void showBusy();

  ArchiveDetailModel& model_;
  std::function<void(std::optional<int>)> onDone_;
  int count_ = 0;
  QString summary_;
  QPushButton* cancelButton_ = nullptr;
  QPushButton* moveButton_ = nullptr;
  BusySpinner* busySpinner_ = nullptr;
  BrandText* busyText_ = nullptr;
  std::optional<int> moved_;
  bool finished_ = false;
};

}  // namespace zephalt

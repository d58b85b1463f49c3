#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <optional>

#include "ZephaltUI/Main/ArchiveDetailModel.h"

class QPushButton;

namespace zephalt {

class BrandText;
class BusySpinner;

/// The sheet that confirms moving an archive's safely stored files from this computer to the
/// Trash. Made once per opening, it opens at once and has the model check the stored files on a
/// worker (`checkRemovableFiles`): until the summary is in, a `BusySpinner` with "Checking files…"
/// left of "Cancel" and a disabled "Move to Trash". The summary (how many files are still on disk
/// exactly as uploaded, and their total catalog size) is taken once, when it comes in. With files
/// to move: "Move <n file(s), size> to the Trash?", two help lines, "Cancel" and "Move to Trash";
/// with none: "Nothing to remove", one help line and "Close". A dialog 440 wide, 22 of inset, 14
/// between parts, on zpBackground, as tall as its content.
///
/// Return presses the focused button; no button is the default (ReturnKey).
/// "Cancel", "Close", Escape and the window's close button call `onDone` with no number; while
/// the check runs they stop it too, before its next file. "Move to Trash" starts the model's
/// `removeFromMac()` (which checks each file again just before moving it, on a worker) and the
/// sheet waits for it, busy: both buttons disabled, Escape and the close button ignored, and the
/// spinner with "Moving files to the Trash…". When it ends the sheet closes and passes on how
/// many were moved. The busy state is the model's (`isRemoving()`), so a sheet made during a
/// removal shows it too. `onDone` is called once, after the sheet has hidden; it may schedule the
/// sheet's deletion (deleteLater) but must not delete it directly. The model must outlive the
/// sheet. GUI thread only.
class RemoveSheet : public QDialog {
  Q_OBJECT
 public:
  static constexpr int sheetWidth = 440;
  static constexpr int inset = 22;
  static constexpr int spacing = 14;

  RemoveSheet(ArchiveDetailModel& model, std::function<void(std::optional<int>)> onDone, QWidget* parent = nullptr);
  /// Whether the sheet still waits for its summary.
  bool isChecking() const { return !summary_; }
  /// The number of removable files; absent while checking.
  std::optional<std::int64_t> count() const;
  /// "<n file(s)>, <size>"; empty while checking.
  const QString& summaryText() const { return summaryText_; }

  /// "Cancel" or "Close".
  QPushButton* cancelButton() const { return cancelButton_; }
  /// "Move to Trash" (disabled while checking), or null once there is nothing to move.
  QPushButton* moveButton() const { return moveButton_; }
  /// The spinner and its text ("Checking files…", "Moving files to the Trash…"), shown while the
  /// model checks or removes files.
  BusySpinner* busySpinner() const { return busySpinner_; }
  BrandText* busyText() const { return busyText_; }

  void done(int result) override;
  /// Cancels, stopping the check, except while the files are being moved.
  void reject() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* buildButtons();
  void takeSummary();
  void buildBody();
  void moveToTrash();
  void showState();

  ArchiveDetailModel& model_;
  std::function<void(std::optional<int>)> onDone_;
  std::optional<RemovableSummary> summary_;
  QString summaryText_;
  QWidget* body_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QPushButton* moveButton_ = nullptr;
  BusySpinner* busySpinner_ = nullptr;
  BrandText* busyText_ = nullptr;
  std::optional<int> moved_;
  bool finished_ = false;
};

}  // namespace zephalt

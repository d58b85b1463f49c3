#pragma once

#include <QPointer>
#include <optional>

#include "ZephaltUI/Brand/CardModifier.h"
#include "ZephaltUI/Store/QueuedUpload.h"

class QMessageBox;
class QPushButton;

namespace zephalt {

class BrandText;
class ProgressBar;
class StatusBadge;
class TapeLabel;
class UploadQueue;

/// One queued upload as a card on zpSurface in the archive list's uploading section: the
/// folder's name on tape (13), "N files, size" counting the files to store and the photos to
/// copy, the controls of its state, a progress bar while it uploads or whenever some progress was
/// made, and a status badge with the queue's status line and the state's symbol and colour.
///
/// Controls by state, all quiet buttons: waiting and uploading show "Pause" (zpPrimary);
/// waiting for the drive shows "Remove" (zpTextSecondary); paused and failed show "Remove" and
/// "Resume" (zpPrimary). Pause and Resume call the queue at once; when the new state hides the
/// button that has the keyboard focus, the button in its place (the last one shown) takes it, so
/// the focus stays on the row. Remove cancels the upload at once when the queue has no removal
/// warning for it; otherwise a window-modal alert "Remove this upload?" shows the warning with
/// "Keep uploading" (changes nothing) and "Remove" (cancels). The cancel reaches the queue on the
/// next turn of the event loop, so a host that deletes the row when its item leaves the queue
/// never deletes it inside one of its own button clicks.
///
/// The row follows its item in the queue by archive id: every change the queue reports (state,
/// progress) updates the row in place, without rebuilding it. When the item leaves the queue the
/// row keeps showing its last copy; the host removes the row. The archive list makes one row per
/// item and drops rows whose item is gone:
///
///   auto* row = new UploadRowView(item, app.queue());
///
/// `queue` must outlive the row. GUI thread only.
class UploadRowView : public CardModifier {
  Q_OBJECT
 public:
  static constexpr int spacing = 10;
  static constexpr int topLineSpacing = 12;
  static constexpr int buttonSpacing = 8;
  static constexpr qreal nameSize = 13;
  /// Width of the removal alert's message, in average characters of its font.
  static constexpr int alertMessageWidth = 64;

  UploadRowView(const QueuedUpload& item, UploadQueue& queue, QWidget* parent = nullptr);

  /// The item as the row shows it: what the row shows and acts on (name, files, photos to copy,
  /// plan, state, progress) as of the last `setItem`, the rest as the row was made with.
  const QueuedUpload& item() const { return item_; }
  /// Shows `item` (the same upload, a newer copy) in place: compares only what the row shows and
  /// acts on, and redraws only what changed, so a progress report touches the bar and the status
  /// line alone. The large lists are compared by what they share with the queue's record, not
  /// element by element, and the file line is summed again only when they changed.
  void setItem(const QueuedUpload& item);

  /// The warning of a removal waiting for confirmation: present exactly while the alert is open.
  const std::optional<QString>& confirmRemove() const { return confirmRemove_; }
  /// The open alert, or null.
  QMessageBox* removeAlert() const;

  QPushButton* pauseButton() const { return pause_; }
  QPushButton* removeButton() const { return remove_; }
  QPushButton* resumeButton() const { return resume_; }
  ProgressBar* progressBar() const { return bar_; }
  StatusBadge* statusBadge() const { return badge_; }
  /// "N files, size".
  QString fileLine() const;

 private:
  QWidget* buildContent();
  QWidget* buildTopLine();
  QWidget* buildControls();

  void followQueue();
  void showItem();
  void showControls();
  void showProgress();
  void showStatus();

  void pauseItem();
  void resumeItem();
  void removeItem();
  void askToRemove(const QString& warning);
  /// Cancels the item's upload on the next turn of the event loop.
  void cancelSoon();

  QueuedUpload item_;
  UploadQueue* queue_;
  std::optional<QString> confirmRemove_;
  QPointer<QMessageBox> alert_;
  TapeLabel* name_ = nullptr;
  BrandText* files_ = nullptr;
  QPushButton* pause_ = nullptr;
  QPushButton* remove_ = nullptr;
  QPushButton* resume_ = nullptr;
  ProgressBar* bar_ = nullptr;
  StatusBadge* badge_ = nullptr;
};

}  // namespace zephalt

#pragma once

#include <QDialog>
#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace zephalt {

class BrandText;
class DeleteArchiveModel;
class ErrorNote;

/// The delete sheet: a window-modal dialog, 460 wide, on zpBackground, padded 22, its parts 14
/// apart. The heading "Delete from storage" with the archive's name on a tape; then, until the
/// archive is deleted, what deleting destroys (the warnings), what it costs, the name to type,
/// the field, a help line and the last error; and the buttons "Cancel" and "Sign in and delete"
/// (enabled only through the model's `canDelete`). Once the archive is deleted, only a success
/// note and "Done".
///
/// The sheet starts the model's count of missing files when it is made and shows at once what it
/// knows: the warnings about later archives and the charge (worked out once). The missing-files
/// warning joins them when the count is in; until then "Sign in and delete" stays disabled.
///
/// Keys: Escape, "Cancel", the title-bar close button and "Done" all run `onClose` (which must
/// hide or delete the sheet; the sheet does not close itself). Return presses the focused button
/// (ReturnKey). No button is the default before the deletion succeeded, so Return in the name field
/// presses nothing; afterwards "Done" is the one default button, and takes the focus.
///
/// The sheet owns its model. The deletion does not depend on the sheet: closing it mid-deletion
/// lets the deletion finish and stamp the catalog. GUI thread only.
class DeleteSheet : public QDialog {
  Q_OBJECT
 public:
  static constexpr int sheetWidth = 460;
  static constexpr int padding = 22;
  static constexpr int spacing = 14;
  static constexpr int headingSpacing = 10;

  DeleteSheet(std::unique_ptr<DeleteArchiveModel> model, std::function<void()> onClose, QWidget* parent = nullptr);
  ~DeleteSheet() override;

  DeleteArchiveModel& model() const { return *model_; }
  QLineEdit* nameField() const { return nameField_; }
  QPushButton* cancelButton() const { return cancel_; }
  QPushButton* deleteButton() const { return delete_; }
  QPushButton* doneButton() const { return done_; }

  /// Escape and the title-bar close button: runs `onClose`.
  void reject() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QWidget* makeHeading();
  QWidget* makeConfirming();
  QWidget* makeDeletedNote();
  QWidget* makeButtons();
  void showWarnings();
  void showState();
  void fitHeight();

  std::unique_ptr<DeleteArchiveModel> model_;
  std::function<void()> onClose_;
  QWidget* confirming_ = nullptr;
  QWidget* warnings_ = nullptr;
  QVBoxLayout* warningsLayout_ = nullptr;
  QWidget* deletedNote_ = nullptr;
  QLineEdit* nameField_ = nullptr;
  ErrorNote* error_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* done_ = nullptr;
};

}  // namespace zephalt

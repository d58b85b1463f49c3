#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>

#include "ZephaltUI/Store/QueuedUpload.h"

class QPushButton;

namespace zephalt {

class AnalyzeModel;
class BrandText;

/// The window-modal sheet over the main window in which every dropped folder is analysed. It
/// starts the model's analysis when it is made and shows the folder's name, the position in the
/// drop ("Folder 2 of 3", none for a single folder), where the analysis stands and the two
/// actions: "Start upload" (Return; enabled once the model `canStart`) hands the model's
/// `QueuedUpload` to `onStart`, "Cancel" (or Escape) runs `onCancel`. Closing the sheet any other
/// way runs `onDismiss`. Each callback runs at most once per sheet and the sheet does nothing
/// afterwards; the owner closes and deletes it (deferred) when the model changes.
///
/// The model must outlive the sheet or be destroyed after it is closed. GUI thread only.
class AnalysisSheet : public QDialog {
  Q_OBJECT
 public:
  AnalysisSheet(AnalyzeModel& model, std::optional<std::string> position, std::function<void(QueuedUpload)> onStart,
                std::function<void()> onCancel, std::function<void()> onDismiss, QWidget* parent = nullptr);

  AnalyzeModel* model() const { return model_; }
  BrandText* positionLine() const { return position_; }
  BrandText* stateLine() const { return state_; }
  QPushButton* startButton() const { return start_; }
  QPushButton* cancelButton() const { return cancel_; }

  /// Closes the sheet without running any callback (the owner moved on).
  void dismissQuietly();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void update();
  void start();
  void cancel();

  QPointer<AnalyzeModel> model_;
  std::function<void(QueuedUpload)> onStart_;
  std::function<void()> onCancel_;
  std::function<void()> onDismiss_;
  bool answered_ = false;
  BrandText* position_;
  BrandText* state_;
  QPushButton* start_;
  QPushButton* cancel_;
};

}  // namespace zephalt

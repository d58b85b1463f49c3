#pragma once

#include <QWidget>

#include "ZephaltUI/Wizard/OpenURL.h"

class QPushButton;

namespace zephalt {

class ErrorNote;
class StatusBadge;
class TickBox;
class WizardModel;

/// The Amazon Photos set-up page, the first page of the Amazon-only wizard: the header "Set up
/// Amazon Photos" (without its own space below: the page's 16 separate the parts), the tick box
/// "I have Amazon Prime", a card of four warnings, a card of four numbered steps, and the model's
/// error of the test photo below.
///
/// Step 1's button reads "Open Amazon Photos" and starts the application through the model's
/// Amazon Photos probe when the probe reports it installed, else "Get Amazon Photos" and opens the
/// download page through `openURL`; the probe is asked again on every change of the model and
/// whenever the application becomes active (the user may have installed it meanwhile). Step 2's
/// button makes the test photo ("Make the folder") until there is one, then shows the folder
/// ("Show the folder") beside the badge "Folder ready". Step 4's tick box stays disabled until a
/// test photo exists. The tick boxes write the model; everything follows the model in place.
/// GUI thread only; `model` must outlive the view.
class AmazonSetupStep : public QWidget {
  Q_OBJECT
 public:
  static constexpr int spacing = 16;
  static constexpr int warningSpacing = 8;
  static constexpr int stepSpacing = 16;
  static constexpr int folderRowSpacing = 10;
  /// The Amazon Photos web site that step 4 sends the user to.
  static constexpr const char* amazonPhotosWebHost = "photos.amazon.com";

  AmazonSetupStep(WizardModel& model, OpenURL openURL, QWidget* parent = nullptr);

  TickBox* primeTickBox() const { return prime_; }
  /// Step 1's button: opens the application or its download page.
  QPushButton* appButton() const { return appButton_; }
  /// Step 2's button: makes the test photo or shows its folder.
  QPushButton* folderButton() const { return folderButton_; }
  StatusBadge* folderReadyBadge() const { return folderReady_; }
  /// Step 4's tick box.
  TickBox* seenTickBox() const { return seen_; }
  /// Shown only while the model has an error of the test photo.
  ErrorNote* errorNote() const { return error_; }

 private:
  QWidget* makeWarnings();
  QWidget* makeSteps();
  QWidget* makeAppButton();
  QWidget* makeFolderRow();
  void refresh();
  void appButtonPressed();
  void folderButtonPressed();

  WizardModel& model_;
  OpenURL openURL_;
  bool appInstalled_ = false;
  TickBox* prime_ = nullptr;
  QPushButton* appButton_ = nullptr;
  QPushButton* folderButton_ = nullptr;
  StatusBadge* folderReady_ = nullptr;
  TickBox* seen_ = nullptr;
  ErrorNote* error_ = nullptr;
};

}  // namespace zephalt

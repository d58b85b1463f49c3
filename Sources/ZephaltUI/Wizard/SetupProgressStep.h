#pragma once

#include <QWidget>
#include <map>

#include "ZephaltUI/Brand/BrandColors.h"
#include "ZephaltUI/Services/Services.h"
#include "ZephaltUI/Wizard/WizardModel.h"

class QPushButton;

namespace zephalt {

class BrandText;
class BusySpinner;
class ErrorNote;
class SymbolView;

/// The account-setup page: the header "Setting up your storage", a card of the ten setup steps in
/// display order (the bucket policy before CloudFront) with a status symbol each, the model's
/// CloudFront note once setup finished without it, and the model's error with "Try again" after a
/// failed run.
///
/// Starting: once per view (that is, each time the page is shown) and after the view has been
/// made, it starts a run unless all ten steps are done, an error is shown (a failed run waits for
/// "Try again") or a run is going; a later model change starts nothing. "Try again" starts a run
/// (the model ignores it while one is going). The rows, note and error follow the model in place.
/// GUI thread only; `model` must outlive the view.
class SetupProgressStep : public QWidget {
  Q_OBJECT
 public:
  static constexpr int rowSpacing = 10;
  static constexpr int iconWidth = 18;
  static constexpr int spaceAboveNote = 14;
  static constexpr int errorSpacing = 10;

  /// The status symbol of each state; absent for `running`, which shows a spinner instead.
  struct Icon {
    const char* symbol;
    BrandColor color;
  };
  static std::optional<Icon> icon(WizardModel::StepState state);

  /// One row of the card.
  struct Row {
    QWidget* widget;
    SymbolView* symbol;
    BusySpinner* spinner;
    BrandText* title;
  };

  explicit SetupProgressStep(WizardModel& model, QWidget* parent = nullptr);

  const Row& row(SetupStepUI step) const { return rows_.at(step); }
  /// The note under the card, shown only while the model has one.
  BrandText* note() const { return note_; }
  /// The error block (note and "Try again"), shown only while the model has a setup error.
  QWidget* errorBlock() const { return errorBlock_; }
  ErrorNote* errorNote() const { return error_; }
  QPushButton* tryAgainButton() const { return tryAgain_; }

 private:
  QWidget* makeRows();
  QWidget* makeNote();
  QWidget* makeError();
  void refresh();
  void startIfNeeded();

  WizardModel& model_;
  std::map<SetupStepUI, Row> rows_;
  QWidget* noteBlock_ = nullptr;
  BrandText* note_ = nullptr;
  QWidget* errorBlock_ = nullptr;
  ErrorNote* error_ = nullptr;
  QPushButton* tryAgain_ = nullptr;
};

}  // namespace zephalt

#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "ZephaltUI/Wizard/OpenURL.h"
#include "ZephaltUI/Wizard/WizardModel.h"

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace zephalt {

class StepDots;

/// The frame around every page of the setup wizard, on zpBackground: the step dots (22 below the
/// top, centred), the current page in a scrolling column (at most 560 wide, inset 32 left and
/// right and 28 above and below, centred in the full width), a zpBorder divider, and the button
/// bar on zpSurface (inset 24 and 14): "Cancel" (only with `onCancel`), "Back" (only while the
/// model's `canGoBack`), then at the right the continue button titled `continueTitle`, enabled
/// only while `canContinue`.
///
/// It holds no state of its own beyond the page's widgets: it shows the model and calls it.
/// - The page's widgets are made anew only when the model's step changes (so a page's own state,
///   such as the create-account ticks, starts afresh each time the page is shown); every other
///   change of the model updates the page and the bar in place. A focus in the old page goes to
///   the new page's first control, else to the continue button.
/// - Continue (or Return while the focus in the view is on no button, ReturnKey): on the done page, `finish()`
///   once and then `onFinish` once, after which the button stays disabled; on any other page
///   `next()`.
/// - Cancel (or Escape, within the window; neither exists without `onCancel`): runs `onCancel`
///   and nothing else. The model is not touched.
/// - `openURL` opens the web pages of the create-account and Amazon Photos pages.
///
/// Hosts: the main window embeds the first-run wizard without `onCancel`; the Amazon-only wizard
/// runs in a WizardDialog. The callbacks may destroy the model and the view (deferred deletion is
/// safest for the view); once the model is gone the view shows no page and does nothing. GUI
/// thread only; the model must not be used from elsewhere while the view shows it.
///
///   // The main window, while setup is not complete: the wizard in place of everything else.
///   auto* wizard = new WizardView(*appModel.wizard(), [this] { wizardFinished(); });
///   content->addWidget(wizard);
///   // In wizardFinished(): wizard->deleteLater(), then drop the model and show the pages.
class WizardView : public QWidget {
  Q_OBJECT
 public:
  using Step = WizardModel::Step;
  using Mode = WizardModel::Mode;

  static constexpr int spaceAboveDots = 22;
  static constexpr int columnWidth = 560;
  static constexpr int columnSideInset = 32;
  static constexpr int columnVerticalInset = 28;
  static constexpr int barSideInset = 24;
  static constexpr int barVerticalInset = 14;
  static constexpr int barSpacing = 8;

  /// A view of `model` (either mode) on its current page. `onFinish` runs after `finish()` on the
  /// done page; `onCancel`, when given, adds "Cancel" and Escape. `openURL` opens the web pages
  /// (the desktop's browser by default; tests record them).
  WizardView(WizardModel& model, std::function<void()> onFinish, std::function<void()> onCancel = {},
             OpenURL openURL = systemOpenURL(), QWidget* parent = nullptr);

  /// The continue button's title on `step` of a wizard in `mode`: "Get started", "I've made my
  /// account", "Start using Zephalt" or "Turn on Amazon Photos" (done, by mode), else "Continue".
  static QString continueTitle(Step step, Mode mode);

  /// The model shown; null once it has been destroyed.
  WizardModel* model() const { return model_; }
  /// The row of step dots at the top.
  StepDots* dots() const { return dots_; }
  /// The scrolling area that holds the page's column.
  QScrollArea* contentArea() const { return scroll_; }
  /// The current page's view; null once the model is gone.
  QWidget* stepView() const { return stepView_; }
  /// Null without `onCancel`.
  QPushButton* cancelButton() const { return cancel_; }
  /// Hidden while the model's `canGoBack` is false.
  QPushButton* backButton() const { return back_; }
  /// Always shown; titled `continueTitle`, enabled while `canContinue` (never again once finished).
  QPushButton* continueButton() const { return continue_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* makeDots();
  QWidget* makeContentArea();
  QWidget* makeButtonBar();
  void installKeys();
  QWidget* makeStepView(Step step);
  void showStep();
  /// Gives the focus to the page's first control, else to the continue button.
  void focusFirstControl();
  void refresh();
  void continuePressed();
  void cancelPressed();
  void modelGone();

  QPointer<WizardModel> model_;
  std::function<void()> onFinish_;
  std::function<void()> onCancel_;
  OpenURL openURL_;
  bool finished_ = false;

  StepDots* dots_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QVBoxLayout* stepSlot_ = nullptr;
  QWidget* stepView_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* continue_ = nullptr;
};

}  // namespace zephalt

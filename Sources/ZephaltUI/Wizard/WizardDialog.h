#pragma once

#include <QDialog>
#include <functional>

#include "ZephaltUI/Wizard/OpenURL.h"

namespace zephalt {

class WizardModel;
class WizardView;

/// The host of a wizard shown over another window: a window-modal dialog of 640 × 640 holding a
/// WizardView with both callbacks. The settings page opens the Amazon-only wizard in one.
///
/// Ending: the wizard's Cancel, Escape and the title-bar close button all run `onCancel`; the
/// continue button on the done page runs `finish()` on the model and then `onFinish`. Whichever
/// comes first runs exactly once and closes the dialog (result Accepted after finishing, Rejected
/// after cancelling); nothing runs a second callback. The callbacks may destroy the model (the view
/// then shows nothing until the dialog is gone) but must not delete the dialog: it closes itself,
/// and one made by `open` deletes itself once closed.
///
///   WizardDialog::open(*amazonWizard, [&] { wizardFinished(); }, [&] { wizardCancelled(); }, window());
///
/// GUI thread only; `model` must outlive the dialog or be destroyed in a callback.
class WizardDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int width = 640;
  static constexpr int height = 640;

  /// A dialog over `parent` showing `model`, not yet shown; the caller shows and deletes it.
  WizardDialog(WizardModel& model, std::function<void()> onFinish, std::function<void()> onCancel,
               QWidget* parent = nullptr, OpenURL openURL = systemOpenURL());

  /// Makes a dialog over `parent` that deletes itself once closed, shows it window-modal (returning
  /// at once) and returns it.
  static WizardDialog* open(WizardModel& model, std::function<void()> onFinish, std::function<void()> onCancel,
                            QWidget* parent, OpenURL openURL = systemOpenURL());

  /// The wizard view filling the dialog (with "Cancel").
  WizardView* view() const { return view_; }

  /// Runs `onCancel` (unless the wizard has ended already) and closes the dialog. Escape and the
  /// title-bar close button come here.
  void reject() override;

 private:
  void finished();
  void cancelled();

  std::function<void()> onFinish_;
  std::function<void()> onCancel_;
  bool ended_ = false;
  WizardView* view_;
};

}  // namespace zephalt

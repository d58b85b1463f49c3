#pragma once

#include <QObject>
#include <cstdint>
#include <functional>

class QAbstractButton;
class QKeyEvent;
class QWidget;

namespace zephalt {

/// Return and Enter in a sheet or dialog, as the desktop's own dialogs take them: they press the
/// button that holds the keyboard focus, so a focused "Cancel" cancels; only while the focus is on
/// something else (a text field, a list, a picker, or a button that stands for a choice: a tick
/// box, a switch, a choice card, as a check box and a radio button leave Return to their dialog)
/// they press the default button, when it is shown and enabled. Space presses the focused button,
/// as every button does.
///
/// A sheet whose first control is a button ("Cancel") opens with the focus on its default button
/// instead, as Qt's own dialogs do, and a default button that is disabled when the sheet opens
/// (an analysis still running) takes the focus once it is enabled, as long as the user has pressed
/// nothing since: Return then does what the sheet shows as its main action. A text field, a list
/// or a choice that holds the first focus keeps it.
///
///   ReturnKey::install(this, [this] { return start_; });
///
/// The scope decides for everything in it, whatever Qt's own default button would be: a push
/// button's autoDefault and the dialog's default mark have no say in it, so a sheet may keep them
/// as they are (the mark tells accessibility which button is the main action). GUI thread only.
class ReturnKey final : public QObject {
  Q_OBJECT
 public:
  using DefaultButton = std::function<QAbstractButton*()>;

  /// Makes Return and Enter act so in `scope` (a sheet, a dialog, or the part of a window that acts
  /// as one) and in everything in it. `defaultButton` names the button Return presses when the
  /// focus is on no button, or on none in the scope; without it, Return then does nothing. The
  /// filter is a child of `scope` and goes with it.
  static void install(QWidget* scope, DefaultButton defaultButton = nullptr);

  /// Marks `choice`, a button that picks one of several options (as a radio button does), as one
  /// that leaves Return to the default button.
  static void leaveToDefault(QAbstractButton* choice);

  /// Whether `event` is Return or Enter with no modifier (but the keypad's, for Enter).
  static bool isReturn(const QKeyEvent& event);

  /// Whether Return presses `widget` itself while it holds the focus: a button that is neither
  /// checkable (a tick box, a switch) nor marked with leaveToDefault.
  static bool pressesItself(const QWidget* widget);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ReturnKey(QWidget* scope, DefaultButton defaultButton);

  /// Presses the focused button or the default one.
  void press();
  /// Gives the default button the focus while nothing the user pressed since the scope opened
  /// placed it, the button can take it, and the focus is, or will first be, on another button.
  void settleFirstFocus();
  /// The first control in the scope that Tab stops on; null for none.
  QWidget* firstStop() const;

  QWidget* scope_;
  DefaultButton defaultButton_;
  /// `FocusRing::presses()` when the scope was last shown.
  std::uint64_t pressesAtOpen_ = 0;
};

}  // namespace zephalt

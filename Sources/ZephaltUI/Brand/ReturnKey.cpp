#include "ZephaltUI/Brand/ReturnKey.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QWidget>

#include "ZephaltUI/Brand/FocusRing.h"

namespace zephalt {
namespace {

/// The property leaveToDefault sets.
constexpr char choiceProperty[] = "zephaltLeavesReturnToDefault";

}  // namespace

ReturnKey::ReturnKey(QWidget* scope, DefaultButton defaultButton)
    : QObject(scope), scope_(scope), defaultButton_(std::move(defaultButton)) {
  scope->installEventFilter(this);
}

void ReturnKey::install(QWidget* scope, DefaultButton defaultButton) { new ReturnKey(scope, std::move(defaultButton)); }

void ReturnKey::leaveToDefault(QAbstractButton* choice) { choice->setProperty(choiceProperty, true); }

bool ReturnKey::isReturn(const QKeyEvent& event) {
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  if (event.key() == Qt::Key_Return) return modifiers == Qt::NoModifier;
  return event.key() == Qt::Key_Enter && (modifiers == Qt::NoModifier || modifiers == Qt::KeypadModifier);
}

bool ReturnKey::pressesItself(const QWidget* widget) {
  const auto* button = qobject_cast<const QAbstractButton*>(widget);
  return button != nullptr && !button->isCheckable() && !button->property(choiceProperty).toBool();
}

bool ReturnKey::eventFilter(QObject* watched, QEvent* event) {
  if (watched != scope_) {
    // The default button came, or became enabled.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::ShowToParent) settleFirstFocus();
    return false;
  }
  if (event->type() == QEvent::Show) {
    pressesAtOpen_ = FocusRing::presses();
    if (QAbstractButton* button = defaultButton_ ? defaultButton_() : nullptr) button->installEventFilter(this);
    settleFirstFocus();
    return false;
  }
  // A key reaches the scope when the widget that holds the focus in it left it alone: a button
  // that does not take Return itself, a text field after its returnPressed, a list.
  if (event->type() != QEvent::KeyPress || !isReturn(*static_cast<QKeyEvent*>(event))) return false;
  press();
  event->accept();
  return true;
}

QWidget* ReturnKey::firstStop() const {
  for (QWidget* widget = scope_->nextInFocusChain(); widget != scope_ && scope_->isAncestorOf(widget);
       widget = widget->nextInFocusChain())
    if ((widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isVisibleTo(scope_) && widget->isEnabled())
      return widget;
  return nullptr;
}

void ReturnKey::settleFirstFocus() {
  if (FocusRing::presses() != pressesAtOpen_) return;  // the user acted since: the focus is theirs
  QAbstractButton* button = defaultButton_ ? defaultButton_() : nullptr;
  if (button == nullptr || !button->isVisibleTo(scope_) || !button->isEnabled()) return;
  QWidget* focused = scope_->window()->focusWidget();
  // Before the window is active, the focus goes to its first stop when it is.
  if (focused == nullptr || focused == scope_) focused = firstStop();
  // From a field, a list or a choice, Return reaches the default button as it is.
  if (focused == button || (focused != nullptr && !pressesItself(focused))) return;
  button->setFocus(Qt::OtherFocusReason);
}

void ReturnKey::press() {
  QWidget* focused = scope_->window()->focusWidget();
  const bool inScope = focused != nullptr && (focused == scope_ || scope_->isAncestorOf(focused));
  if (inScope && pressesItself(focused)) return static_cast<QAbstractButton*>(focused)->click();
  QAbstractButton* button = defaultButton_ ? defaultButton_() : nullptr;
  if (button != nullptr && button->isVisible()) button->click();  // click() does nothing while disabled
}

}  // namespace zephalt

#pragma once

#include <QPointer>
#include <QWidget>

class QPushButton;

namespace zephalt {

class BusySpinner;
class ErrorNote;
class Help;
class StatusBadge;
class TextField;
class WizardModel;

/// The browser sign-in page: the header "Connect Zephalt"; the sign-in line (the green badge
/// "You're signed in" once signed in, else the button "Sign in with AWS", disabled while a sign-in
/// runs, with a small spinner and "Waiting for your browser…" beside it meanwhile); the model's
/// sign-in error below it; and the e-mail block for the spending alert, whose field writes every
/// edit straight into `budgetEmail`.
///
/// The view follows the model in place: its widgets are made once and only shown, hidden,
/// enabled or changed as the model's fields change, so the e-mail field keeps its cursor and
/// focus while the user types. The field is written from the model only when the model holds
/// another text than the field (never as the echo of an edit). GUI thread only; `model` must
/// outlive the view.
class SignInStep : public QWidget {
  Q_OBJECT
 public:
  static constexpr int lineSpacing = 12;
  static constexpr int spaceAboveError = 14;
  static constexpr int spaceAboveEmail = 22;
  static constexpr int emailSpacing = 6;
  static constexpr int emailFieldMaximumWidth = 320;
  /// The e-mail field's placeholder: an address in a domain reserved for examples.
  static constexpr const char* emailPlaceholder = "name@example.com";

  explicit SignInStep(WizardModel& model, QWidget* parent = nullptr);

  QPushButton* signInButton() const { return signInButton_; }
  BusySpinner* spinner() const { return spinner_; }
  Help* waitingText() const { return waiting_; }
  StatusBadge* signedInBadge() const { return badge_; }
  /// The error note, shown only while the model holds a sign-in error.
  ErrorNote* errorNote() const { return error_; }
  TextField* emailField() const { return email_; }

 private:
  QWidget* makeSignInLine();
  QWidget* makeError();
  QWidget* makeEmailBlock();
  void refresh();

  WizardModel& model_;
  StatusBadge* badge_ = nullptr;
  QWidget* signInRow_ = nullptr;
  QPushButton* signInButton_ = nullptr;
  BusySpinner* spinner_ = nullptr;
  Help* waiting_ = nullptr;
  QWidget* errorBlock_ = nullptr;
  ErrorNote* error_ = nullptr;
  TextField* email_ = nullptr;
};

}  // namespace zephalt

#include "ZephaltUI/Wizard/SignInStep.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/BusySpinner.h"
#include "ZephaltUI/Brand/Help.h"
#include "ZephaltUI/Brand/QuietButtonStyle.h"
#include "ZephaltUI/Brand/StatusBadge.h"
#include "ZephaltUI/Brand/Symbols.h"
#include "ZephaltUI/Brand/TextField.h"
#include "ZephaltUI/Brand/ZPFont.h"
#include "ZephaltUI/Wizard/ErrorNote.h"
#include "ZephaltUI/Wizard/StepHeader.h"
#include "ZephaltUI/Wizard/WizardModel.h"

namespace zephalt {

SignInStep::SignInStep(WizardModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new StepHeader(QStringLiteral("Connect Zephalt"),
                                   QStringLiteral("Your browser opens Amazon's sign-in page. Sign in there, then come "
                                                  "back. Zephalt never sees your password.")));
  column->addWidget(makeSignInLine());
  column->addWidget(makeError());
  column->addSpacing(spaceAboveEmail);
  column->addWidget(makeEmailBlock());
  refresh();
  connect(&model_, &WizardModel::changed, this, &SignInStep::refresh);
}

QWidget* SignInStep::makeSignInLine() {
  auto* line = new QWidget;
  auto* stack = new QVBoxLayout(line);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);

  badge_ = new StatusBadge(QStringLiteral("You're signed in"), QStringLiteral("checkmark.circle.fill"), zpSuccess);
  stack->addWidget(badge_, 0, Qt::AlignLeft);

  signInRow_ = new QWidget;
  auto* row = new QHBoxLayout(signInRow_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(lineSpacing);
  signInButton_ = new QPushButton(QStringLiteral("Sign in with AWS"));
  signInButton_->setIcon(symbolIcon(QStringLiteral("person.badge.key"), zpPrimary));
  QuietButtonStyle::apply(signInButton_, zpPrimary);
  signInButton_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(signInButton_, &QPushButton::clicked, &model_, &WizardModel::signIn);
  row->addWidget(signInButton_, 0, Qt::AlignVCenter);
  spinner_ = new BusySpinner;
  row->addWidget(spinner_, 0, Qt::AlignVCenter);
  waiting_ = new Help(QStringLiteral("Waiting for your browser…"));
  row->addWidget(waiting_, 1, Qt::AlignVCenter);
  row->addStretch(0);  // takes the width the hidden text leaves, so the button stays at the left edge
  stack->addWidget(signInRow_);
  return line;
}

QWidget* SignInStep::makeError() {
  errorBlock_ = new QWidget;
  auto* stack = new QVBoxLayout(errorBlock_);
  stack->setContentsMargins(0, spaceAboveError, 0, 0);
  error_ = new ErrorNote(QString());
  stack->addWidget(error_);
  return errorBlock_;
}

QWidget* SignInStep::makeEmailBlock() {
  auto* block = new QWidget;
  auto* stack = new QVBoxLayout(block);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(emailSpacing);
  stack->addWidget(
      new BrandText(QStringLiteral("Email for the spending alert"), ZPFont::system(13.5, QFont::DemiBold), zpText));
  email_ = new TextField;
  email_->setMaximumWidth(emailFieldMaximumWidth);
  email_->setPlaceholderText(QString::fromUtf8(emailPlaceholder));
  email_->setText(QString::fromStdString(model_.budgetEmail()));
  email_->setAccessibleName(QStringLiteral("Email for the spending alert"));
  connect(email_, &QLineEdit::textEdited, &model_,
          [this](const QString& text) { model_.setBudgetEmail(text.toStdString()); });
  stack->addWidget(email_);
  stack->addWidget(new Help(QStringLiteral(
      "Amazon emails you here if your bill passes $5 in a month. Use the email you signed up to AWS with.")));
  return block;
}

void SignInStep::refresh() {
  const bool signedIn = model_.signedIn();
  const bool signingIn = model_.isSigningIn();
  badge_->setVisible(signedIn);
  signInRow_->setVisible(!signedIn);
  signInButton_->setEnabled(!signingIn);
  spinner_->setVisible(signingIn);
  waiting_->setVisible(signingIn);

  const auto& error = model_.signInError();
  if (error) error_->setText(QString::fromStdString(*error));
  errorBlock_->setVisible(error.has_value());

  // Only a text the field does not hold already is written, so the echo of the user's own edit
  // leaves the cursor, the selection and the undo history alone.
  const QString email = QString::fromStdString(model_.budgetEmail());
  if (email_->text() != email) email_->setText(email);
}

}  // namespace zephalt

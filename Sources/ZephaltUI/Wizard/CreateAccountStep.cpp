#include "ZephaltUI/Wizard/CreateAccountStep.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "ZephaltUI/Brand/CardModifier.h"
#include "ZephaltUI/Brand/QuietButtonStyle.h"
#include "ZephaltUI/Brand/Symbols.h"
#include "ZephaltUI/Brand/TickBox.h"
#include "ZephaltUI/Brand/ZPFont.h"
#include "ZephaltUI/Wizard/StepHeader.h"
#include "ZephaltUI/Wizard/WizardModel.h"

namespace zephalt {

const std::vector<CreateAccountStep::Item>& CreateAccountStep::items() {
  static const std::vector<Item> list{
      {"Enter your email and a name for the account.", std::nullopt},
      {"Add a credit or debit card. You only pay for what you store.", std::nullopt},
      {"Type in the code Amazon sends to your phone.", std::nullopt},
      {"Choose the Paid plan when asked.",
       "The Free plan ends after 6 months and blocks some of what Zephalt needs. You still get the starting "
       "credits."},
      {"Turn on two-step sign-in (MFA).",
       "Click your account name at the top right, choose Security credentials, then Assign MFA device. It keeps "
       "your account safe if your password leaks."},
  };
  return list;
}

CreateAccountStep::CreateAccountStep(OpenURL openURL, QWidget* parent) : QWidget(parent), openURL_(std::move(openURL)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new StepHeader(QStringLiteral("Create your AWS account"),
                                   QStringLiteral("Amazon's cold storage is part of Amazon Web Services (AWS). You "
                                                  "need your own account, made in your browser. Tick things off "
                                                  "here as you go.")));
  column->addWidget(makeSignUpButton(), 0, Qt::AlignLeft);
  column->addSpacing(spaceBelowButton);
  column->addWidget(makeChecklist());
}

QWidget* CreateAccountStep::makeSignUpButton() {
  signUp_ = new QPushButton(QStringLiteral("Open the AWS sign-up page"));
  signUp_->setIcon(symbolIcon(QStringLiteral("safari"), zpPrimary));
  QuietButtonStyle::apply(signUp_, zpPrimary);
  connect(signUp_, &QPushButton::clicked, this,
          [this] { openURL_(QUrl(QString::fromUtf8(WizardModel::signUpURL))); });
  return signUp_;
}

QWidget* CreateAccountStep::makeChecklist() {
  auto* list = new QWidget;
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(itemSpacing);
  for (const Item& item : items()) {
    const QFont font = ZPFont::system(13.5, item.detail ? QFont::DemiBold : QFont::Normal);
    std::optional<QString> detail;
    if (item.detail) detail = QString::fromUtf8(*item.detail);
    auto* tick = new TickBox(QString::fromUtf8(item.text), font, detail);
    ticks_.push_back(tick);
    column->addWidget(tick);
  }
  return card(list, zpSurface);
}

std::vector<int> CreateAccountStep::checked() const {
  std::vector<int> indices;
  for (std::size_t i = 0; i < ticks_.size(); ++i) {
    if (ticks_[i]->isChecked()) indices.push_back(int(i));
  }
  return indices;
}

}  // namespace zephalt

#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "ZephaltUI/Wizard/OpenURL.h"

class QPushButton;

namespace zephalt {

class TickBox;

/// The page that sends a new user to AWS's sign-up page: the header "Create your AWS account", the
/// button "Open the AWS sign-up page" (each press opens `WizardModel::signUpURL` through `openURL`
/// and stays on the page) and a card of five reminders to tick off. The ticks are this view's own:
/// nothing reads them, they gate nothing, and a new view (the page shown again) starts with all
/// five empty. GUI thread only.
class CreateAccountStep : public QWidget {
  Q_OBJECT
 public:
  static constexpr int spaceBelowButton = 16;
  static constexpr int itemSpacing = 12;

  /// One reminder: its text and, for the ones that need explaining, a detail shown below it.
  struct Item {
    const char* text;
    std::optional<const char*> detail;
  };
  /// The five reminders, in order.
  static const std::vector<Item>& items();

  explicit CreateAccountStep(OpenURL openURL, QWidget* parent = nullptr);

  QPushButton* signUpButton() const { return signUp_; }
  /// The tick boxes, one per reminder, in order.
  const std::vector<TickBox*>& tickBoxes() const { return ticks_; }
  /// The indices of the ticked reminders, ascending.
  std::vector<int> checked() const;

 private:
  QWidget* makeSignUpButton();
  QWidget* makeChecklist();

  OpenURL openURL_;
  QPushButton* signUp_ = nullptr;
  std::vector<TickBox*> ticks_;
};

}  // namespace zephalt

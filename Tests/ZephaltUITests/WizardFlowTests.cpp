// The first-run wizard end to end, clicked and typed through as a user does: every page, the
// browser sign-in, the account-setup run, the photos choice and the Amazon Photos set-up, ending
// with Return on the done page and "settings.json" read back. One table of variants covers the
// troubles a user can meet on the way and how the pages let them recover.
#include <gtest/gtest.h>

#include <QPushButton>
#include <optional>
#include <string>
#include <vector>

#include "WizardViewTesting.h"
#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/StatusBadge.h"
#include "ZephaltUI/Brand/TextField.h"
#include "ZephaltUI/Brand/TickBox.h"
#include "ZephaltUI/Fakes/FakeError.h"
#include "ZephaltUI/Wizard/AmazonSetupStep.h"
#include "ZephaltUI/Wizard/ChoiceCard.h"
#include "ZephaltUI/Wizard/CreateAccountStep.h"
#include "ZephaltUI/Wizard/DoneStep.h"
#include "ZephaltUI/Wizard/ErrorNote.h"
#include "ZephaltUI/Wizard/PhotosChoiceStep.h"
#include "ZephaltUI/Wizard/SetupProgressStep.h"
#include "ZephaltUI/Wizard/SignInStep.h"
#include "ZephaltUI/Wizard/StepDots.h"
#include "ZephaltUI/Wizard/StepHeader.h"
#include "ZephaltUI/Wizard/WelcomeStep.h"

namespace zephalt {
namespace {

using namespace test;
using Mode = WizardModel::Mode;
using Step = WizardModel::Step;
using PhotosChoice = WizardModel::PhotosChoice;

constexpr const char* email = "me@example.com";

/// What goes wrong during setup in one run through the wizard.
enum class SetupTrouble {
  none,
  failAtStep,    ///< the first run stops at `failAt`; "Try again" succeeds
  expired,       ///< the first run finds the sign-in expired; Back, sign in again, "Try again"
  afterAllRows,  ///< the first run fails after all ten steps are done; "Try again" succeeds
};

struct FlowCase {
  std::string name;
  PhotosChoice photos = PhotosChoice::deepArchive;
  bool signInFailsFirst = false;
  SetupTrouble trouble = SetupTrouble::none;
  SetupStepUI failAt = SetupStepUI::identity;
};

std::vector<FlowCase> flowCases() {
  std::vector<FlowCase> cases{
      {"AmazonPhotos", PhotosChoice::amazonPhotos},
      {"DeepArchive"},
      {"SignInFailsThenSucceeds", PhotosChoice::deepArchive, true},
      {"SignInExpiresDuringSetup", PhotosChoice::deepArchive, false, SetupTrouble::expired},
      {"FailsAfterAllTenRows", PhotosChoice::deepArchive, false, SetupTrouble::afterAllRows},
  };
  for (const SetupStepUI step : allSetupStepsUI) {
    cases.push_back(
        {"FailsAt_" + std::string(toString(step)), PhotosChoice::deepArchive, false, SetupTrouble::failAtStep, step});
  }
  return cases;
}

class WizardFlow : public ::testing::TestWithParam<FlowCase>, public WizardFixture {
 protected:
  void SetUp() override {
    model = make(Mode::full, service());
    // Counted from the model, since a service may fail a run before it counts it.
    QObject::connect(model.get(), &WizardModel::isRunningSetupChanged, [this] {
      if (model->isRunningSetup()) ++runsStarted;
    });
    window = std::make_unique<WizardWindow>(*model);
  }

  /// The fake, or for a failure after all ten rows (which the fake cannot play) a scripted service.
  std::shared_ptr<StorageService> service() {
    if (GetParam().trouble != SetupTrouble::afterAllRows) return fake;
    scripted->setupScript = [this](const std::string&, const SetupProgress& progress, std::stop_token) {
      reportAll(progress, engineOrder);
      if (scripted->setupCalls() == 1) throw FakeError("The new key could not be saved.");
      return SetupInfoUI{"zephalt-scripted", "us-east-1", std::nullopt};
    };
    return scripted;
  }

  /// Setup runs the model started.
  int setupRuns() const { return runsStarted; }

  QPushButton* continueButton() const { return window->view->continueButton(); }
  QPushButton* backButton() const { return window->view->backButton(); }

  void welcomeAndAccount() {
    ASSERT_TRUE(window->page<WelcomeStep>());
    EXPECT_EQ(window->view->cancelButton(), nullptr);
    EXPECT_FALSE(shown(backButton()));
    EXPECT_EQ(continueButton()->text(), "Get started");
    ASSERT_TRUE(click(continueButton()));

    auto* account = window->page<CreateAccountStep>();
    ASSERT_TRUE(account);
    ASSERT_TRUE(click(account->signUpButton()));
    EXPECT_EQ(*window->urls.pages, std::vector<QString>{"https://portal.aws.amazon.com/billing/signup"});
    EXPECT_EQ(continueButton()->text(), "I've made my account");
    account->findChild<TickBox*>()->setFocus();  // off the sign-up button, which would take Return
    press(window->window, Qt::Key_Return);
  }

  void signIn() {
    auto* page = window->page<SignInStep>();
    ASSERT_TRUE(page);
    EXPECT_EQ(continueButton()->text(), "Continue");
    page->emailField()->setFocus();
    QTest::keyClicks(page->emailField(), email);
    EXPECT_EQ(model->budgetEmail(), email);
    EXPECT_FALSE(continueButton()->isEnabled());  // not signed in yet

    if (GetParam().signInFailsFirst) {
      fake->setSignInError(std::make_exception_ptr(FakeError("The browser was closed.")));
      ASSERT_TRUE(click(page->signInButton()));
      ASSERT_TRUE(processEventsUntil([&] { return !model->isSigningIn(); }));
      ASSERT_TRUE(shown(page->errorNote()));
      EXPECT_EQ(page->errorNote()->text(), QString::fromUtf8(WizardModel::signInFailedMessage));
      EXPECT_TRUE(page->signInButton()->isEnabled());
      EXPECT_FALSE(continueButton()->isEnabled());
      fake->setSignInError(nullptr);
    }
    ASSERT_TRUE(click(page->signInButton()));
    ASSERT_TRUE(processEventsUntil([&] { return shown(page->signedInBadge()); }));
    EXPECT_FALSE(shown(page->signInButton()));
    EXPECT_FALSE(shown(page->errorNote()));
    EXPECT_TRUE(continueButton()->isEnabled());
    ASSERT_TRUE(click(continueButton()));
  }

  /// Waits for the setup page's run to end; returns the page.
  SetupProgressStep* setupPageAfterRun() {
    auto* page = window->page<SetupProgressStep>();
    if (!page) return nullptr;
    processEventsUntil([&] { return setupRuns() > 0 && !model->isRunningSetup(); });
    flushPostedEvents();
    return page;
  }

  void setup() {
    const FlowCase& flow = GetParam();
    switch (flow.trouble) {
      case SetupTrouble::none:
        break;
      case SetupTrouble::failAtStep:
        fake->setSetupFailures({flow.failAt});
        break;
      case SetupTrouble::expired:
        fake->setSetupError(std::make_exception_ptr(SignInExpired()));
        break;
      case SetupTrouble::afterAllRows:
        break;
    }
    ASSERT_TRUE(window->page<SetupProgressStep>());
    auto* page = setupPageAfterRun();
    ASSERT_TRUE(page);
    EXPECT_EQ(setupRuns(), 1);

    switch (flow.trouble) {
      case SetupTrouble::none:
        break;
      case SetupTrouble::failAtStep:
        EXPECT_EQ(shownRows(*page), rowsStoppedAt(flow.failAt, 'f'));
        ASSERT_TRUE(shown(page->errorNote()));
        EXPECT_TRUE(page->errorNote()->text().startsWith("Setup stopped while " +
                                                         QString::fromUtf8(title(flow.failAt)).toLower() + "."));
        retry(*page);
        break;
      case SetupTrouble::expired:
        reSignIn(*page);
        if (HasFatalFailure()) return;
        page = window->page<SetupProgressStep>();
        ASSERT_TRUE(page);
        retry(*page);
        break;
      case SetupTrouble::afterAllRows:
        EXPECT_EQ(shownRows(*page), "dddddddddd");
        ASSERT_TRUE(shown(page->errorNote()));
        retry(*page);
        break;
    }
    if (HasFatalFailure()) return;
    EXPECT_EQ(shownRows(*page), "dddddddddd");
    EXPECT_FALSE(shown(page->errorBlock()));
    EXPECT_TRUE(shown(backButton()));
    EXPECT_TRUE(continueButton()->isEnabled());
    EXPECT_EQ(model->budgetEmail(), email);
    ASSERT_TRUE(click(continueButton()));
  }

  /// After a failed run: Continue stays off and Back shows; "Try again" hides the error at once
  /// and runs setup again, to success.
  void retry(SetupProgressStep& page) {
    EXPECT_FALSE(continueButton()->isEnabled());
    EXPECT_TRUE(shown(backButton()));
    const int runs = setupRuns();
    ASSERT_TRUE(click(page.tryAgainButton()));
    EXPECT_FALSE(shown(page.errorBlock()));
    EXPECT_FALSE(shown(backButton()));
    ASSERT_TRUE(processEventsUntil([&] { return setupRuns() == runs + 1 && !model->isRunningSetup(); }));
    flushPostedEvents();
  }

  /// After the sign-in expired: the message, Back to the sign-in page, which offers the sign-in
  /// again; a new sign-in, and back on the setup page the error waits for "Try again".
  void reSignIn(SetupProgressStep& page) {
    EXPECT_EQ(shownRows(page), "pppppppppp");
    ASSERT_TRUE(shown(page.errorNote()));
    EXPECT_EQ(page.errorNote()->text(), QString::fromUtf8(SignInExpired::message));
    EXPECT_FALSE(continueButton()->isEnabled());
    ASSERT_TRUE(click(backButton()));

    auto* signInPage = window->page<SignInStep>();
    ASSERT_TRUE(signInPage);
    EXPECT_TRUE(shown(signInPage->signInButton()));
    EXPECT_FALSE(shown(signInPage->signedInBadge()));
    EXPECT_FALSE(continueButton()->isEnabled());
    EXPECT_EQ(signInPage->emailField()->text(), email);
    fake->setSetupError(nullptr);
    ASSERT_TRUE(click(signInPage->signInButton()));
    ASSERT_TRUE(processEventsUntil([&] { return shown(signInPage->signedInBadge()); }));
    ASSERT_TRUE(click(continueButton()));

    auto* setupPage = window->page<SetupProgressStep>();
    ASSERT_TRUE(setupPage);
    flushPostedEvents();
    EXPECT_EQ(setupRuns(), 1);  // the error waits for the user
    EXPECT_TRUE(shown(setupPage->errorNote()));
  }

  void photos() {
    auto* page = window->page<PhotosChoiceStep>();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->deepArchiveCard()->isSelected());
    EXPECT_FALSE(page->amazonPhotosCard()->isSelected());
    EXPECT_TRUE(continueButton()->isEnabled());
    EXPECT_EQ(window->view->dots()->steps().size(), 6u);
    if (GetParam().photos == PhotosChoice::deepArchive) {
      ASSERT_TRUE(click(continueButton()));
      return;
    }
    ASSERT_TRUE(click(page->amazonPhotosCard()));
    EXPECT_TRUE(page->amazonPhotosCard()->isSelected());
    EXPECT_EQ(window->view->dots()->steps().size(), 7u);
    ASSERT_TRUE(click(continueButton()));

    auto* amazonPage = window->page<AmazonSetupStep>();
    ASSERT_TRUE(amazonPage);
    EXPECT_FALSE(continueButton()->isEnabled());
    EXPECT_FALSE(amazonPage->seenTickBox()->isEnabled());
    ASSERT_TRUE(click(amazonPage->primeTickBox()));
    EXPECT_FALSE(continueButton()->isEnabled());
    EXPECT_EQ(amazonPage->folderButton()->text(), "Make the folder");
    ASSERT_TRUE(click(amazonPage->folderButton()));
    EXPECT_TRUE(std::filesystem::exists(amazon->folder() / "Zephalt test photo.jpg"));
    EXPECT_EQ(amazonPage->folderButton()->text(), "Show the folder");
    EXPECT_TRUE(shown(amazonPage->folderReadyBadge()));
    EXPECT_FALSE(continueButton()->isEnabled());
    ASSERT_TRUE(amazonPage->seenTickBox()->isEnabled());
    ASSERT_TRUE(click(amazonPage->seenTickBox()));
    EXPECT_TRUE(continueButton()->isEnabled());
    press(window->window, Qt::Key_Return);
  }

  void done() {
    auto* page = window->page<DoneStep>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->header()->title(), "You're all set");
    EXPECT_EQ(continueButton()->text(), "Start using Zephalt");
    EXPECT_EQ(window->finishes, 0);
    press(window->window, Qt::Key_Return);
    EXPECT_EQ(window->finishes, 1);
    press(window->window, Qt::Key_Return);
    EXPECT_EQ(window->finishes, 1);
  }

  std::shared_ptr<ScriptedStorageService> scripted = std::make_shared<ScriptedStorageService>();
  std::unique_ptr<WizardModel> model;
  std::unique_ptr<WizardWindow> window;
  int runsStarted = 0;
};

TEST_P(WizardFlow, ClickThroughToTheSettings) {
  welcomeAndAccount();
  ASSERT_FALSE(HasFatalFailure());
  signIn();
  ASSERT_FALSE(HasFatalFailure());
  setup();
  ASSERT_FALSE(HasFatalFailure());
  photos();
  ASSERT_FALSE(HasFatalFailure());
  done();
  ASSERT_FALSE(HasFatalFailure());

  // What a new start of the application reads.
  store->flush();
  const AppSettings settings = LocalStore(store->directory()).settings();
  EXPECT_TRUE(settings.setupComplete);
  EXPECT_EQ(settings.amazonPathwayOn, GetParam().photos == PhotosChoice::amazonPhotos);
  EXPECT_EQ(settings.region, "us-east-1");
  if (GetParam().trouble == SetupTrouble::afterAllRows) {
    EXPECT_EQ(settings.bucket, "zephalt-scripted");
    EXPECT_EQ(settings.cloudFrontDomain, std::nullopt);
  } else {
    EXPECT_EQ(settings.bucket, std::string(FakeStorageService::setupBucket));
    EXPECT_EQ(settings.cloudFrontDomain, std::string(FakeStorageService::exampleCloudFrontDomain));
    EXPECT_EQ(fake->setupEmails().back(), email);
  }
  EXPECT_EQ(*window->urls.pages, std::vector<QString>{"https://portal.aws.amazon.com/billing/signup"});
}

INSTANTIATE_TEST_SUITE_P(Variants, WizardFlow, ::testing::ValuesIn(flowCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zephalt

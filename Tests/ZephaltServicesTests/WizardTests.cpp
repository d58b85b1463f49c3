// The first-run wizard's sign-in and setup pages clicked through against the real storage service
// and the AWS peer: the sign-in hands over the peer's credentials in place of the browser, the key
// lands in the test session's Secret Service, and finishing stores what setup made.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <cstdlib>
#include <memory>

#include "ServiceTestSupport.h"
#include "ZephaltUI/Brand/StatusBadge.h"
#include "ZephaltUI/Brand/TextField.h"
#include "ZephaltUI/Wizard/ErrorNote.h"
#include "ZephaltUI/Wizard/PhotosChoiceStep.h"
#include "ZephaltUI/Wizard/SetupProgressStep.h"
#include "ZephaltUI/Wizard/SignInStep.h"
#include "ZephaltUI/Worker.h"
#include "ZephaltUITests/WizardViewTesting.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using namespace test;

/// The widgets need an application; this target's other tests have none.
void ensureApplication() {
  if (QApplication::instance()) return;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "ZephaltServicesTests";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);  // lives as long as the process
}

class WizardWithRealServiceTest : public StorageServicePeerTest {
 protected:
  void SetUp() override {
    StorageServicePeerTest::SetUp();
    ensureApplication();
    service = makeService();
    model = std::make_unique<WizardModel>(store, service, amazon, WizardModel::Mode::full);
    model->demoJump(WizardModel::Step::createAccount);
    window = std::make_unique<WizardWindow>(*model);
  }

  void TearDown() override {
    window.reset();
    model.reset();
    // The service's workers are done with this test's folder and keychain before they go.
    waitForAllWorkers(std::chrono::seconds(30));
    StorageServicePeerTest::TearDown();
  }

  /// From the create-account page: type the address, sign in, and go on to the setup page.
  void signInAndGoOn() {
    ASSERT_TRUE(click(window->view->continueButton()));
    auto* page = window->page<SignInStep>();
    ASSERT_TRUE(page);
    QTest::keyClicks(page->emailField(), "owner@example.com");
    ASSERT_TRUE(click(page->signInButton()));
    ASSERT_TRUE(processEventsUntil([&] { return shown(page->signedInBadge()); }, std::chrono::seconds(30)));
    // A run against the local peer can start and end within one pass of the event loop, so its
    // start is counted as it happens rather than looked for afterwards.
    int runsStarted = 0;
    const auto counting = QObject::connect(model.get(), &WizardModel::isRunningSetupChanged, [&] {
      if (model->isRunningSetup()) ++runsStarted;
    });
    ASSERT_TRUE(click(window->view->continueButton()));
    ASSERT_TRUE(window->page<SetupProgressStep>());
    ASSERT_TRUE(processEventsUntil([&] { return runsStarted > 0 && !model->isRunningSetup(); },
                                   std::chrono::seconds(60)));
    QObject::disconnect(counting);
    flushPostedEvents();
  }

  std::shared_ptr<LocalStore> store = std::make_shared<LocalStore>(home_ / "store");
  std::shared_ptr<FakeAmazonPhotosHelper> amazon =
      std::make_shared<FakeAmazonPhotosHelper>(home_ / "Pictures" / "Zephalt for Amazon Photos", false, false);
  std::shared_ptr<StorageService> service;
  std::unique_ptr<WizardModel> model;
  std::unique_ptr<WizardWindow> window;
};

TEST_F(WizardWithRealServiceTest, SignInAndSetupThenFinishStoresTheAccount) {
  signInAndGoOn();
  ASSERT_FALSE(HasFatalFailure());
  auto* page = window->page<SetupProgressStep>();
  ASSERT_TRUE(page);
  EXPECT_EQ(shownRows(*page), "dddddddddd");
  EXPECT_FALSE(shown(page->errorBlock()));
  EXPECT_EQ(signIn_.logins(), 1);
  EXPECT_TRUE(fs::exists(support_ / RealStorageService::accountFileName));
  EXPECT_TRUE(keychain_.get(RealStorageService::limitedKeyAccount).has_value());
  const auto account = RealStorageService::Account::fromJSON(accountFileText());

  ASSERT_TRUE(click(window->view->continueButton()));
  ASSERT_TRUE(window->page<PhotosChoiceStep>());
  ASSERT_TRUE(click(window->view->continueButton()));
  EXPECT_EQ(window->view->continueButton()->text(), "Start using Zephalt");
  press(window->window, Qt::Key_Return);
  EXPECT_EQ(window->finishes, 1);

  store->flush();  // the store writes its files in the background
  const AppSettings settings = LocalStore(store->directory()).settings();
  EXPECT_TRUE(settings.setupComplete);
  EXPECT_FALSE(settings.amazonPathwayOn);
  EXPECT_EQ(settings.bucket, account.setup.bucket);
  EXPECT_EQ(settings.region, "us-east-1");
  EXPECT_EQ(settings.cloudFrontDomain, account.setup.cloudFrontDomain);
  EXPECT_TRUE(settings.cloudFrontDomain.has_value());
}

TEST_F(WizardWithRealServiceTest, CredentialsThePeerRefusesAsExpiredSendTheUserBack) {
  signIn_.willSucceed(temporaryCredentials(/*expired=*/true));
  signInAndGoOn();
  ASSERT_FALSE(HasFatalFailure());
  auto* page = window->page<SetupProgressStep>();
  ASSERT_TRUE(page);
  ASSERT_TRUE(shown(page->errorNote()));
  EXPECT_EQ(page->errorNote()->text(), QString::fromUtf8(SignInExpired::message));
  EXPECT_EQ(shownRows(*page), "pppppppppp");
  EXPECT_FALSE(window->view->continueButton()->isEnabled());
  EXPECT_FALSE(fs::exists(support_ / RealStorageService::accountFileName));

  ASSERT_TRUE(click(window->view->backButton()));
  auto* signInPage = window->page<SignInStep>();
  ASSERT_TRUE(signInPage);
  EXPECT_TRUE(shown(signInPage->signInButton()));
  EXPECT_FALSE(shown(signInPage->signedInBadge()));
  EXPECT_FALSE(window->view->continueButton()->isEnabled());
}

}  // namespace
}  // namespace zephalt

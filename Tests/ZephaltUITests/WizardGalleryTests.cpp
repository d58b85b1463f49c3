// Renders every page of the setup wizard, in the states that look different, in both appearances
// (build/test/gallery/wizard-<state>-light.png and -dark.png) for a person to look at. Each page
// is drawn in the window's width and tall enough to show all of it; "amazonSetup-window" shows the
// long Amazon Photos page at the main window's own height, scrolled to the top.
#include <gtest/gtest.h>

#include <QScrollArea>
#include <fstream>

#include "GalleryShots.h"
#include "WidgetTesting.h"
#include "WizardViewTesting.h"
#include "ZephaltUI/Brand/TickBox.h"
#include "ZephaltUI/Fakes/FakeError.h"
#include "ZephaltUI/Wizard/CreateAccountStep.h"
#include "ZephaltUI/Wizard/StepDots.h"
#include "ZephaltUI/Wizard/WizardDialog.h"

namespace zephalt {
namespace {

using namespace test;
using Mode = WizardModel::Mode;
using Step = WizardModel::Step;

/// From the sign-in page on to the setup page, whose view then starts the run.
void goToSetup(WizardModel& model) {
  model.setBudgetEmail("me@example.com");
  WizardFixture::signIn(model);
  model.next();
}

class WizardGallery : public ::testing::Test, public WizardFixture {
 protected:
  void TearDown() override { useAppearance(Appearance::light); }

  /// Saves `view` at `width` × the height it needs (at least `minimumHeight`) under `name`.
  void save(WizardView& view, const QString& name, int width, int minimumHeight, bool fullHeight = true) {
    QWidget* host = view.window();
    int height = minimumHeight;
    if (fullHeight) {
      // What the page needs beyond the visible part of the scroll area.
      QWidget* page = view.contentArea()->widget();
      const int needed = page->heightForWidth(view.contentArea()->viewport()->width());
      height = std::max(minimumHeight, view.height() - view.contentArea()->height() + needed);
    }
    host->resize(width, height);
    // Every pending layout request runs (the scroll area sizes its page on one), and the dots
    // come to rest.
    flushPostedEvents();
    processEventsUntil([&] { return !view.dots()->isAnimating(); });
    flushPostedEvents();
    const QImage image = renderOver(*host, Qt::magenta, 2);
    saveGalleryImage(*host, image, "wizard-" + name, AppearanceMonitor::shared().current());
    EXPECT_TRUE(colorNear(pixel(image, 4, 4), zpBackground.current(), 0)) << qPrintable(name);
  }

  /// The first-run wizard on `step`, reached through the model's demo jump and then `prepare`.
  void saveFullWizard(const QString& name, Step step, const std::function<void(WizardModel&, WizardWindow&)>& prepare,
                      std::shared_ptr<StorageService> service = nullptr, bool fullHeight = true) {
    for (const Appearance appearance : bothAppearances) {
      useAppearance(appearance);
      auto model = make(Mode::full, service);
      model->demoJump(step);
      WizardWindow window(*model);
      if (prepare) prepare(*model, window);
      save(*window.view, name, WizardWindow::width, WizardWindow::height, fullHeight);
    }
  }
};

TEST_F(WizardGallery, WelcomeAndCreateAccount) {
  saveFullWizard("welcome", Step::welcome, nullptr);
  saveFullWizard("createAccount", Step::createAccount, [](WizardModel&, WizardWindow& window) {
    auto* page = window.page<CreateAccountStep>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(click(page->tickBoxes()[0]));
    ASSERT_TRUE(click(page->tickBoxes()[3]));
  });
}

TEST_F(WizardGallery, SignIn) {
  auto gated = std::make_shared<ScriptedStorageService>();
  auto gate = std::make_shared<Gate>();
  OpenAtEnd open{gate};
  gated->signInScript = [gate](std::stop_token) { gate->pass(); };
  saveFullWizard("signIn", Step::signIn, nullptr);
  saveFullWizard(
      "signIn-waiting", Step::signIn,
      [](WizardModel& model, WizardWindow&) {
        model.setBudgetEmail("me@example");
        model.signIn();
      },
      gated);
  fake->setSignInError(std::make_exception_ptr(FakeError("browser closed")));
  saveFullWizard("signIn-error", Step::signIn, [](WizardModel& model, WizardWindow&) {
    WizardFixture::signIn(model);
  });
  fake->setSignInError(nullptr);
  saveFullWizard("signIn-done", Step::signIn, [](WizardModel& model, WizardWindow&) {
    model.setBudgetEmail("me@example.com");
    WizardFixture::signIn(model);
  });
}

TEST_F(WizardGallery, Setup) {
  // Arriving: the run has started and reported nothing yet.
  auto held = std::make_shared<ScriptedStorageService>();
  auto gate = std::make_shared<Gate>();
  OpenAtEnd open{gate};
  held->setupScript = [gate](const std::string&, const SetupProgress&, std::stop_token) {
    gate->pass();
    return SetupInfoUI{"bucket", "us-east-1", std::nullopt};
  };
  saveFullWizard(
      "setup-pending", Step::signIn,
      [](WizardModel& model, WizardWindow&) {
        goToSetup(model);
        processEventsUntil([&] { return model.isRunningSetup(); });
      },
      held);
  // The demo jump shows a run halfway, at CloudFront.
  saveFullWizard("setup-running", Step::setup, nullptr);

  fake->setSetupFailures({SetupStepUI::budget, SetupStepUI::budget});
  saveFullWizard("setup-failed", Step::signIn, [](WizardModel& model, WizardWindow&) {
    goToSetup(model);
    processEventsUntil([&] { return model.setupError().has_value(); });
  });
  fake->setSetupCloudFrontDomain(std::nullopt);
  saveFullWizard("setup-finished-without-cloudfront", Step::signIn, [](WizardModel& model, WizardWindow&) {
    goToSetup(model);
    processEventsUntil([&] { return model.setupFinished() && !model.isRunningSetup(); });
  });
}

TEST_F(WizardGallery, PhotosAndAmazon) {
  saveFullWizard("photosChoice", Step::photosChoice, nullptr);
  saveFullWizard("photosChoice-amazon", Step::photosChoice,
                 [](WizardModel& model, WizardWindow&) { model.setPhotosChoice(WizardModel::PhotosChoice::amazonPhotos); });
  saveFullWizard("amazonSetup", Step::amazonSetup, nullptr);
  saveFullWizard("amazonSetup-window", Step::amazonSetup, nullptr, nullptr, false);
  amazon->setInstalled(true);
  saveFullWizard("amazonSetup-photo", Step::amazonSetup, [](WizardModel& model, WizardWindow&) {
    model.writeTestPhoto();
    model.setTestPhotoConfirmed(true);
  });
  amazon->setInstalled(false);
}

TEST_F(WizardGallery, AmazonSetupError) {
  // A file where the folder should be: the test photo cannot be written.
  std::filesystem::create_directories(amazon->folder().parent_path());
  { std::ofstream(amazon->folder()) << "in the way"; }
  saveFullWizard("amazonSetup-error", Step::amazonSetup, [](WizardModel& model, WizardWindow&) {
    model.writeTestPhoto();
  });
}

TEST_F(WizardGallery, Done) {
  saveFullWizard("done", Step::done, nullptr);
  for (const Appearance appearance : bothAppearances) {
    useAppearance(appearance);
    auto model = make(Mode::amazonOnly);
    model->demoJump(Step::done);
    WizardDialog dialog(*model, [] {}, [] {}, nullptr, RecordedURLs().opener());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    save(*dialog.view(), "done-amazonOnly", WizardDialog::width, WizardDialog::height, false);
  }
  for (const Appearance appearance : bothAppearances) {
    useAppearance(appearance);
    auto model = make(Mode::amazonOnly);
    WizardDialog dialog(*model, [] {}, [] {}, nullptr, RecordedURLs().opener());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    save(*dialog.view(), "amazonOnly-dialog", WizardDialog::width, WizardDialog::height, false);
  }
}

}  // namespace
}  // namespace zephalt

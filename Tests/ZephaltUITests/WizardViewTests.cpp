// The wizard window's frame and pages under the clicks and keys of a user: which buttons each host
// shows on each page, what the keys do, the step dots, the e-mail field while typing, the pages'
// own state, the setup page's automatic start, and the web pages and application the pages open.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QScrollArea>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "WizardViewTesting.h"
#include "ZephaltUI/Brand/BusySpinner.h"
#include "ZephaltUI/Brand/FocusRing.h"
#include "ZephaltUI/Brand/Help.h"
#include "ZephaltUI/Brand/StatusBadge.h"
#include "ZephaltUI/Brand/TextField.h"
#include "ZephaltUI/Brand/TickBox.h"
#include "ZephaltUI/Fakes/FakeError.h"
#include "ZephaltUI/Wizard/AmazonSetupStep.h"
#include "ZephaltUI/Wizard/ChoiceCard.h"
#include "ZephaltUI/Wizard/CreateAccountStep.h"
#include "ZephaltUI/Wizard/PhotosChoiceStep.h"
#include "ZephaltUI/Wizard/SetupProgressStep.h"
#include "ZephaltUI/Wizard/SignInStep.h"
#include "ZephaltUI/Wizard/StepDots.h"
#include "ZephaltUI/Wizard/WizardDialog.h"

namespace zephalt {
namespace {

using namespace test;
using Mode = WizardModel::Mode;
using Step = WizardModel::Step;

// Drives the wizard's view the way a user does and checks the model, the shown widgets, the URLs
// the view asked to open and the settings the store wrote. Each test makes a model from the
// fixture, jumps it to a page with `demoJump` and hosts it in a `WizardWindow`, or in a
// `WizardDialog` for the Amazon-only wizard. Sign-in and setup that must stay in progress run on a
// `ScriptedStorageService` whose script waits at a `Gate` until the test opens it. `runsStarted`
// counts setup starts once `countRuns` is hooked up, and `settingsWritten` tells whether anything
// was saved to disk.
class WizardViewTest : public ::testing::Test, public WizardFixture {
 protected:
  /// Setup runs `model` starts from now on.
  void countRuns(WizardModel& model) {
    // The signal fires both when a run starts and when it ends, so counting only while
    // `isRunningSetup()` is true counts starts; the model as context object drops the connection
    // when the model goes.
    QObject::connect(&model, &WizardModel::isRunningSetupChanged, &model, [this, &model] {
      if (model.isRunningSetup()) ++runsStarted;
    });
  }

  /// A service whose sign-in waits at `gate`.
  static std::shared_ptr<ScriptedStorageService> signingInThrough(const std::shared_ptr<Gate>& gate) {
    auto service = std::make_shared<ScriptedStorageService>();
    // The sign-in blocks in `pass()` on the model's worker until the test opens the gate, so the
    // test can inspect the page while sign-in is still running.
    service->signInScript = [gate](std::stop_token) { gate->pass(); };
    return service;
  }

  bool settingsWritten() const {
    // Flushing first means a write still pending in the background is not missed; without
    // `settings.json` nothing has been saved.
    store->flush();  // the store writes its files in the background
    return std::filesystem::exists(store->directory() / "settings.json");
  }

  // Starts at zero in every test, since gtest makes a new fixture for each one.
  int runsStarted = 0;
};

// MARK: The frame

TEST_F(WizardViewTest, ButtonsOfEachHostOnEachPage) {
  struct Case {
    Mode mode;
    Step step;
    bool back;
    QString title;
  };
  // Each row gives the host's mode, the page, whether Back shows, and the Continue button's title.
  const std::vector<Case> cases{
      {Mode::full, Step::welcome, false, "Get started"},
      {Mode::full, Step::createAccount, true, "I've made my account"},
      {Mode::full, Step::signIn, true, "Continue"},
      {Mode::full, Step::setup, false, "Continue"},  // the demo jump shows a run going
      {Mode::full, Step::photosChoice, true, "Continue"},
      {Mode::full, Step::amazonSetup, true, "Continue"},
      {Mode::full, Step::done, true, "Start using Zephalt"},
      {Mode::amazonOnly, Step::amazonSetup, false, "Continue"},
      {Mode::amazonOnly, Step::done, true, "Turn on Amazon Photos"},
  };
  // Every case gets its own model and window, which are destroyed at the end of the iteration.
  for (const Case& each : cases) {
    SCOPED_TRACE(std::string(toString(each.mode)) + " " + std::string(toString(each.step)));
    auto model = make(each.mode);
    model->demoJump(each.step);
    // Only the Amazon-only host gets a cancel callback, as its dialog does; without one the Cancel
    // button stays hidden.
    const bool cancellable = each.mode == Mode::amazonOnly;
    WizardWindow window(*model, cancellable);
    EXPECT_EQ(shown(window.view->cancelButton()), cancellable);
    EXPECT_EQ(shown(window.view->backButton()), each.back);
    EXPECT_EQ(window.view->continueButton()->text(), each.title);
    // The static title must agree with the text the live button shows.
    EXPECT_EQ(WizardView::continueTitle(each.step, each.mode), each.title);
    // The button's enabled state follows the model's `canContinue()`.
    EXPECT_EQ(window.view->continueButton()->isEnabled(), model->canContinue());

    // Escape cancels only where there is a Cancel, and nothing else happens.
    press(window.window, Qt::Key_Escape);
    EXPECT_EQ(window.cancels, cancellable ? 1 : 0);
    EXPECT_EQ(model->step(), each.step);
    EXPECT_EQ(window.finishes, 0);
  }
  // Neither a jump, a shown page nor an Escape saved any settings.
  EXPECT_FALSE(settingsWritten());
}

TEST_F(WizardViewTest, ReturnDoesNothingWhileContinueIsOffAndBackGoesBack) {
  auto model = make(Mode::full);
  model->demoJump(Step::createAccount);
  WizardWindow window(*model);
  ASSERT_TRUE(click(window.view->continueButton()));
  ASSERT_TRUE(window.page<SignInStep>());
  EXPECT_FALSE(window.view->continueButton()->isEnabled());
  // Continue is off before sign-in, so neither Return nor keypad Enter may leave the sign-in page.
  window.view->setFocus();  // on no button: Return and Enter go to the continue button
  press(window.window, Qt::Key_Return);
  press(window.window, Qt::Key_Enter);
  EXPECT_EQ(model->step(), Step::signIn);
  ASSERT_TRUE(click(window.view->backButton()));
  EXPECT_EQ(model->step(), Step::createAccount);
  EXPECT_TRUE(window.page<CreateAccountStep>());
}

TEST_F(WizardViewTest, ReturnFromATickBoxMovesOnAndTheNextPageTakesTheFocusItHeld) {
  auto model = make(Mode::full);
  model->demoJump(Step::createAccount);
  WizardWindow window(*model);
  auto* tick = window.page<CreateAccountStep>()->findChild<TickBox*>();
  ASSERT_NE(tick, nullptr);
  tick->setFocus(Qt::TabFocusReason);
  press(window.window, Qt::Key_Return);  // a tick box leaves Return to the continue button
  ASSERT_EQ(model->step(), Step::signIn);
  // The page that held the focus went: the new page's first control has it, with the ring.
  EXPECT_TRUE(window.page<SignInStep>()->signInButton()->hasFocus());
  EXPECT_TRUE(FocusRing::isShown(window.page<SignInStep>()->signInButton()));
}

TEST_F(WizardViewTest, DoneFinishesOnceAndNeverMovesOn) {
  auto model = make(Mode::full);
  model->demoJump(Step::done);
  int steps = 0;
  // Done has no next page: finishing must not emit `stepChanged`.
  QObject::connect(model.get(), &WizardModel::stepChanged, [&] { ++steps; });
  WizardWindow window(*model);
  ASSERT_TRUE(click(window.view->continueButton()));
  EXPECT_EQ(window.finishes, 1);
  EXPECT_EQ(steps, 0);
  store->flush();
  // A fresh store on the same directory reads the flag from disk, not from the running store's
  // memory.
  EXPECT_TRUE(LocalStore(store->directory()).settings().setupComplete);
  // Continue turns off after finishing, which is why the later Return cannot finish a second time.
  EXPECT_FALSE(window.view->continueButton()->isEnabled());
  press(window.window, Qt::Key_Return);
  EXPECT_EQ(window.finishes, 1);
}

TEST_F(WizardViewTest, StepDotsWithSevenStepsOnTheAmazonPage) {
  auto model = make(Mode::full);
  model->demoJump(Step::amazonSetup);
  WizardWindow window(*model);
  StepDots* dots = window.view->dots();
  // Capsule rects move while the dots animate; waiting lets them settle at their final places.
  processEventsUntil([&] { return !dots->isAnimating(); });
  EXPECT_EQ(dots->accessibleName(), "Step 6 of 7");

  const auto capsules = dots->capsules();
  ASSERT_EQ(capsules.size(), 7u);
  for (std::size_t index = 0; index < capsules.size(); ++index) {
    SCOPED_TRACE(index);
    const auto& capsule = capsules[index];
    EXPECT_EQ(capsule.rect.height(), StepDots::capsuleHeight);
    // Index 5 is the sixth capsule, the current step of "Step 6 of 7", drawn wide; indices 0 to 5
    // are coloured as reached.
    EXPECT_EQ(capsule.rect.width(), index == 5 ? StepDots::wideWidth : StepDots::narrowWidth);
    EXPECT_EQ(capsule.color, index < 6 ? zpPrimary : zpBorder);
    if (index > 0) {
      // `QRectF::right()` is left plus width, so this difference is the gap between neighbouring
      // capsules.
      EXPECT_EQ(capsule.rect.left() - capsules[index - 1].rect.right(), StepDots::spacing);
    }
  }
  // Centred in the window.
  const QRect onWindow(dots->mapTo(&window.window, capsules.front().rect.topLeft().toPoint()),
                       dots->mapTo(&window.window, capsules.back().rect.bottomRight().toPoint()));
  // The 1.5 tolerance absorbs rounding the capsules' fractional corners to whole points.
  EXPECT_NEAR(onWindow.center().x(), window.window.width() / 2.0, 1.5);
  EXPECT_EQ(dots->mapTo(&window.window, QPoint(0, 0)).y(), WizardView::spaceAboveDots);

  // Deep Archive chosen on the photos page: six dots, the name follows.
  ASSERT_TRUE(click(window.view->backButton()));
  auto* photos = window.page<PhotosChoiceStep>();
  ASSERT_TRUE(photos);
  ASSERT_TRUE(click(photos->deepArchiveCard()));
  // Deep Archive drops the Amazon page: seven steps become six, and the photos page is the fifth
  // of them.
  EXPECT_EQ(dots->steps().size(), 6u);
  EXPECT_EQ(dots->accessibleName(), "Step 5 of 6");
  // The label is computed from a step list and a current step alone, without a view.
  EXPECT_EQ(StepDots::accessibleLabel({Step::amazonSetup, Step::done}, Step::welcome), "Step 1 of 2");
}

TEST_F(WizardViewTest, ThePageColumnIsAtMost560WideAndCentred) {
  auto model = make(Mode::full);
  WizardWindow window(*model);
  // Wider than the column, so the column's width cap is what limits the page.
  window.window.resize(1200, 600);
  // Layout after the resize runs from posted events; flushing them settles the geometry.
  flushPostedEvents();
  QWidget* page = window.view->stepView();
  EXPECT_EQ(page->width(), WizardView::columnWidth);
  const int left = page->mapTo(&window.window, QPoint(0, 0)).x();
  EXPECT_NEAR(left + page->width() / 2.0, window.window.width() / 2.0, 1.5);
  // The page's top sits at the fixed inset within the scroll area's content widget.
  EXPECT_EQ(page->mapTo(window.view->contentArea()->widget(), QPoint(0, 0)).y(), WizardView::columnVerticalInset);
}

// MARK: The Amazon-only wizard in its dialog

TEST_F(WizardViewTest, EveryWayOutOfTheDialogCancelsOnceAndChangesNothing) {
  // Cancel button, Escape and closing the window must each cancel exactly once.
  enum class Way { cancelButton, escape, closeButton };
  for (const Way way : {Way::cancelButton, Way::escape, Way::closeButton}) {
    SCOPED_TRACE(static_cast<int>(way));
    auto model = make(Mode::amazonOnly);
    int finishes = 0;
    int cancels = 0;
    QWidget parent;
    parent.show();
    RecordedURLs urls;
    // The dialog is not owned by the test; the `QPointer` goes null once it is deleted after
    // closing.
    auto* dialog = WizardDialog::open(
        *model, [&] { ++finishes; }, [&] { ++cancels; }, &parent, urls.opener());
    const QPointer<WizardDialog> alive(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    // Either application-modal or window-modal is accepted.
    EXPECT_TRUE(dialog->isModal() || dialog->windowModality() == Qt::WindowModal);
    // A change made before leaving must stay in the model and must not be saved.
    model->setHasPrime(true);
    switch (way) {
      case Way::cancelButton:
        ASSERT_TRUE(click(dialog->view()->cancelButton()));
        break;
      case Way::escape:
        press(*dialog, Qt::Key_Escape);
        break;
      case Way::closeButton:
        dialog->close();
        break;
    }
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(finishes, 0);
    // Deletion may be deferred to the event loop, so the test waits for it.
    processEventsUntil([&] { return alive.isNull(); });
    EXPECT_TRUE(alive.isNull());  // closed and gone
    EXPECT_EQ(model->step(), Step::amazonSetup);
    EXPECT_TRUE(model->hasPrime());
    EXPECT_FALSE(settingsWritten());
  }
}

TEST_F(WizardViewTest, TheDialogFinishesOnceWithReturnOnTheDonePage) {
  auto model = make(Mode::amazonOnly);
  model->demoJump(Step::done);
  int finishes = 0;
  int cancels = 0;
  // A dialog on the stack with no parent, shown directly rather than through `open`.
  WizardDialog dialog(
      *model, [&] { ++finishes; }, [&] { ++cancels; }, nullptr, RecordedURLs().opener());
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_EQ(dialog.view()->continueButton()->text(), "Turn on Amazon Photos");
  press(dialog, Qt::Key_Return);
  EXPECT_EQ(finishes, 1);
  // Finishing accepts the dialog and hides it.
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog.isVisible());
  dialog.close();
  // Return on the closed dialog must not finish again.
  press(dialog, Qt::Key_Return);
  EXPECT_EQ(finishes, 1);
  EXPECT_EQ(cancels, 0);
  store->flush();
  // Finishing the Amazon-only wizard writes `amazonPathwayOn` to disk.
  EXPECT_TRUE(LocalStore(store->directory()).settings().amazonPathwayOn);
}

// MARK: Pages

TEST_F(WizardViewTest, TypingKeepsTheCursorAndFocusOfTheEmailField) {
  auto model = make(Mode::full);
  model->demoJump(Step::createAccount);
  WizardWindow window(*model);
  ASSERT_TRUE(click(window.view->continueButton()));
  auto* page = window.page<SignInStep>();
  ASSERT_TRUE(page);
  TextField* field = page->emailField();
  EXPECT_LE(field->width(), SignInStep::emailFieldMaximumWidth);
  EXPECT_EQ(field->placeholderText(), "name@example.com");
  QTest::mouseClick(field, Qt::LeftButton);
  QTest::keyClicks(field, "me@example.com");
  // Back into the middle, then type there: every edit reaches the model, nothing jumps.
  for (int left = 0; left < 8; ++left) QTest::keyClick(field, Qt::Key_Left);
  QTest::keyClicks(field, "x");
  EXPECT_EQ(model->budgetEmail(), "me@exaxmple.com");
  EXPECT_EQ(field->text(), "me@exaxmple.com");
  EXPECT_EQ(field->cursorPosition(), 7);
  EXPECT_TRUE(field->hasFocus());
  // The same page pointer shows that the view kept the page across the model's changes.
  EXPECT_EQ(window.page<SignInStep>(), page);  // the page was not made anew

  // A text the model gets elsewhere is shown.
  model->setBudgetEmail("other@example.com");
  // The model-to-field direction: a text set in the model replaces what the field shows.
  EXPECT_EQ(field->text(), "other@example.com");
}

TEST_F(WizardViewTest, SignInShowsTheSpinnerAndHidesBackWhileItRuns) {
  auto gate = std::make_shared<Gate>();
  OpenAtEnd open{gate};
  auto model = make(Mode::full, signingInThrough(gate));
  model->demoJump(Step::createAccount);
  WizardWindow window(*model);
  ASSERT_TRUE(click(window.view->continueButton()));
  auto* page = window.page<SignInStep>();
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->signInButton()->isEnabled());
  EXPECT_FALSE(shown(page->spinner()));
  // Continue is off until sign-in succeeds.
  EXPECT_FALSE(window.view->continueButton()->isEnabled());

  ASSERT_TRUE(click(page->signInButton()));
  EXPECT_FALSE(page->signInButton()->isEnabled());
  EXPECT_TRUE(shown(page->spinner()));
  EXPECT_TRUE(shown(page->waitingText()));
  EXPECT_EQ(page->waitingText()->text(), QString::fromUtf8("Waiting for your browser\u2026"));
  EXPECT_FALSE(shown(window.view->backButton()));
  // Pressing the disabled button must not start a second sign-in; the gate's arrival count proves
  // it.
  QTest::mouseClick(page->signInButton(), Qt::LeftButton);  // disabled: a second press starts nothing
  // Waits until the worker's sign-in has reached the gate.
  ASSERT_TRUE(processEventsUntil([&] { return gate->arrivals() == 1; }));

  gate->open();
  ASSERT_TRUE(processEventsUntil([&] { return shown(page->signedInBadge()); }));
  // Still one arrival after sign-in ends: the second press started nothing.
  EXPECT_EQ(gate->arrivals(), 1);
  EXPECT_FALSE(shown(page->spinner()));
  EXPECT_TRUE(shown(window.view->backButton()));
  // Signed in, but the address has a space inside: Continue stays off until it is mended.
  QTest::keyClicks(page->emailField(), "me @example.com");
  EXPECT_FALSE(window.view->continueButton()->isEnabled());
  // Clears the invalid address before typing a valid one, so the field holds only the new text.
  page->emailField()->clear();
  QTest::keyClicks(page->emailField(), "me@example.com");
  EXPECT_TRUE(window.view->continueButton()->isEnabled());
}

TEST_F(WizardViewTest, TheSignInButtonStandsAtTheLeftEdgeWithThePageText) {
  for (const int width : {WizardWindow::width, 1400}) {
    SCOPED_TRACE(width);
    auto gate = std::make_shared<Gate>();
    OpenAtEnd open{gate};
    auto model = make(Mode::full, signingInThrough(gate));
    model->demoJump(Step::signIn);
    WizardWindow window(*model);
    window.window.resize(width, WizardWindow::height);
    auto* page = window.page<SignInStep>();
    ASSERT_TRUE(page);
    // Processing events first lets the layout apply the resize or state change before positions
    // are read.
    const auto leftOf = [&](const QWidget* widget) {
      QCoreApplication::processEvents();
      return widget->mapTo(page, QPoint()).x();
    };
    const int textLeft = leftOf(page->emailField());
    EXPECT_EQ(leftOf(page->signInButton()), textLeft);
    // The button keeps its size hint and is not stretched across the column.
    EXPECT_EQ(page->signInButton()->width(), page->signInButton()->sizeHint().width());

    ASSERT_TRUE(click(page->signInButton()));  // the spinner and its text follow the button
    EXPECT_EQ(leftOf(page->signInButton()), textLeft);
    // The spinner stands 12 pixels past the button's right edge; with the text at 0 and a button
    // 120 wide it is at 132.
    EXPECT_EQ(leftOf(page->spinner()), textLeft + page->signInButton()->width() + 12);
    // Sign-in is let through to its end in each iteration, before the model goes out of scope.
    ASSERT_TRUE(processEventsUntil([&] { return gate->arrivals() == 1; }));
    gate->open();
    ASSERT_TRUE(processEventsUntil([&] { return !model->isSigningIn(); }));
  }
}

TEST_F(WizardViewTest, TheCreateAccountTicksGateNothingAndStartEmptyEachTime) {
  auto model = make(Mode::full);
  model->demoJump(Step::createAccount);
  WizardWindow window(*model);
  auto* page = window.page<CreateAccountStep>();
  ASSERT_TRUE(page);
  ASSERT_EQ(page->tickBoxes().size(), 5u);
  for (std::size_t index = 0; index < 5; ++index) {
    // Only the last two tick boxes, indices 3 and 4, carry a detail.
    EXPECT_EQ(page->tickBoxes()[index]->detail() != nullptr, index >= 3) << index;
  }
  // Continue is on with nothing ticked: the ticks gate nothing.
  EXPECT_TRUE(window.view->continueButton()->isEnabled());
  ASSERT_TRUE(click(page->tickBoxes()[1]));
  ASSERT_TRUE(click(page->tickBoxes()[4]));
  // `checked()` lists the indices of the ticked boxes in order.
  EXPECT_EQ(page->checked(), (std::vector<int>{1, 4}));
  EXPECT_TRUE(window.view->continueButton()->isEnabled());
  ASSERT_TRUE(click(page->tickBoxes()[4]));
  EXPECT_EQ(page->checked(), (std::vector<int>{1}));

  // Each press opens the page again and stays.
  ASSERT_TRUE(click(page->signUpButton()));
  ASSERT_TRUE(click(page->signUpButton()));
  // Both presses open the sign-up page, and the wizard stays on its page.
  EXPECT_EQ(*window.urls.pages, std::vector<QString>(2, QString::fromUtf8(WizardModel::signUpURL)));
  EXPECT_EQ(model->step(), Step::createAccount);

  ASSERT_TRUE(click(window.view->continueButton()));
  ASSERT_TRUE(click(window.view->backButton()));
  page = window.page<CreateAccountStep>();
  ASSERT_TRUE(page);
  // Going on and coming back builds a new page whose boxes all start unticked.
  EXPECT_TRUE(page->checked().empty());
}

// MARK: The setup page's start

TEST_F(WizardViewTest, ArrivingStartsOneRunAndComingBackToAFinishedSetupStartsNone) {
  auto model = make(Mode::full);
  // Hooked up before anything else, so every start is counted.
  countRuns(*model);
  model->demoJump(Step::signIn);
  model->setBudgetEmail("me@example.com");
  // A finished sign-in lets arriving on the setup page start a run.
  signIn(*model);
  WizardWindow window(*model);
  ASSERT_TRUE(click(window.view->continueButton()));
  ASSERT_TRUE(window.page<SetupProgressStep>());
  ASSERT_TRUE(processEventsUntil([&] { return model->setupFinished() && !model->isRunningSetup(); }));
  // Flushing posted events lets a late second start show up in the count before it is checked.
  flushPostedEvents();
  EXPECT_EQ(runsStarted, 1);
  // The fake service saw exactly one setup run.
  EXPECT_EQ(fake->setupRuns(), 1);

  ASSERT_TRUE(click(window.view->continueButton()));
  ASSERT_TRUE(window.page<PhotosChoiceStep>());
  ASSERT_TRUE(click(window.view->backButton()));
  auto* page = window.page<SetupProgressStep>();
  ASSERT_TRUE(page);
  flushPostedEvents();
  // Coming back shows all ten rows done and starts no new run.
  EXPECT_EQ(shownRows(*page), "dddddddddd");
  EXPECT_EQ(runsStarted, 1);
  EXPECT_TRUE(window.view->continueButton()->isEnabled());
}

TEST_F(WizardViewTest, TryAgainPressedTwiceStartsOneRun) {
  auto scripted = std::make_shared<ScriptedStorageService>();
  auto gate = std::make_shared<Gate>();
  OpenAtEnd open{gate};
  // A raw pointer, so the script stored in the service does not keep its own service alive.
  scripted->setupScript = [gate, scripted = scripted.get()](const std::string&, const SetupProgress& progress,
                                                            std::stop_token) {
    progress(SetupStepUI::identity, false);
    // `runSetup` counts the call before running the script, so the first call sees 1 and fails
    // after identity started.
    if (scripted->setupCalls() == 1) throw FakeError("No connection.");
    gate->pass();
    reportAll(progress, engineOrder);
    // A CloudFront domain in the result, which is why no note shows at the end.
    return SetupInfoUI{"bucket", "us-east-1", "d1.cloudfront.net"};
  };
  auto model = make(Mode::full, scripted);
  countRuns(*model);
  model->demoJump(Step::signIn);
  model->setBudgetEmail("me@example.com");
  signIn(*model);
  WizardWindow window(*model);
  ASSERT_TRUE(click(window.view->continueButton()));
  auto* page = window.page<SetupProgressStep>();
  ASSERT_TRUE(page);
  // Waits for the first run's failure to reach the model.
  ASSERT_TRUE(processEventsUntil([&] { return model->setupError().has_value(); }));
  flushPostedEvents();
  // Identity failed while the other nine rows stay pending.
  EXPECT_EQ(shownRows(*page), "fppppppppp");
  EXPECT_TRUE(shown(page->tryAgainButton()));

  // The second press comes before the first one's run has shown anything.
  page->tryAgainButton()->click();
  page->tryAgainButton()->click();
  // The error block hides as soon as Try Again is pressed.
  EXPECT_FALSE(shown(page->errorBlock()));
  ASSERT_TRUE(processEventsUntil([&] { return gate->arrivals() == 1; }));
  flushPostedEvents();
  // The retry has started identity and waits at the gate, so the first row shows a spinner.
  EXPECT_EQ(shownRows(*page), "rppppppppp");
  gate->open();
  ASSERT_TRUE(processEventsUntil([&] { return !model->isRunningSetup(); }));
  // The failed first run and one retry: the second press added no run.
  EXPECT_EQ(runsStarted, 2);
  EXPECT_EQ(scripted->setupCalls(), 2);
  EXPECT_EQ(shownRows(*page), "dddddddddd");
  EXPECT_FALSE(shown(page->note()));  // with CloudFront: no note
}

// MARK: Amazon Photos

TEST_F(WizardViewTest, TheAmazonPageOpensTheDownloadPageOrTheApplicationThroughTheProbe) {
  auto model = make(Mode::amazonOnly);
  WizardWindow window(*model, true);
  auto* page = window.page<AmazonSetupStep>();
  ASSERT_TRUE(page);
  // The fake helper was made with the application not installed, so the button offers the
  // download.
  EXPECT_EQ(page->appButton()->text(), "Get Amazon Photos");
  ASSERT_TRUE(click(page->appButton()));
  EXPECT_EQ(*window.urls.pages, std::vector<QString>{QString::fromUtf8(WizardModel::amazonPhotosInstallURL)});
  // The download page is opened as a URL, and the application itself is not opened.
  EXPECT_EQ(amazon->appOpens(), 0);

  // Installed meanwhile: asked again when the application becomes active.
  amazon->setInstalled(true);
  // Becoming the active application makes the page ask the helper again whether the application is
  // installed.
  emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  EXPECT_EQ(page->appButton()->text(), "Open Amazon Photos");
  ASSERT_TRUE(click(page->appButton()));
  EXPECT_EQ(amazon->appOpens(), 1);
  // Opening the installed application adds no URL.
  EXPECT_EQ(window.urls.pages->size(), 1u);

  // And on any change of the model.
  amazon->setInstalled(false);
  // Ticking Prime changes the model, which makes the page ask again; the helper now says not
  // installed.
  ASSERT_TRUE(click(page->primeTickBox()));
  EXPECT_EQ(page->appButton()->text(), "Get Amazon Photos");

  // The test photo: the confirmation waits for it; shown, then its folder.
  EXPECT_FALSE(page->seenTickBox()->isEnabled());
  QTest::mouseClick(page->seenTickBox(), Qt::LeftButton);
  EXPECT_FALSE(model->testPhotoConfirmed());
  ASSERT_TRUE(click(page->folderButton()));
  EXPECT_TRUE(page->seenTickBox()->isEnabled());
  ASSERT_TRUE(click(page->folderButton()));
  ASSERT_TRUE(click(page->folderButton()));
  // The first press shows the test photo and the next two reveal its folder, hence two reveals
  // from three presses.
  EXPECT_EQ(amazon->reveals(), 2);
  // Continue stays off until the photo is confirmed as seen.
  EXPECT_FALSE(window.view->continueButton()->isEnabled());
  ASSERT_TRUE(click(page->seenTickBox()));
  EXPECT_TRUE(window.view->continueButton()->isEnabled());
  // Unticking Prime turns Continue off again: Continue needs both Prime and the confirmation.
  ASSERT_TRUE(click(page->primeTickBox()));
  EXPECT_FALSE(window.view->continueButton()->isEnabled());
}

}  // namespace
}  // namespace zephalt

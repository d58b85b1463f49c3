// The wizard model's two operations that talk to the storage service: the browser sign-in and the
// account-setup run, with their ordering across threads and the model's lifetime.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "WizardTesting.h"
#include "ZephaltCore/Cancellation.h"
#include "ZephaltUI/Fakes/FakeError.h"
#include "ZephaltUI/Wizard/WizardModel.h"
#include "ZephaltUI/Worker.h"

namespace zephalt {
namespace {

using namespace test;
using Mode = WizardModel::Mode;
using Step = WizardModel::Step;
using StepState = WizardModel::StepState;

// Every failed sign-in shows this fixed text, whatever the error said; see the runtime_error and
// FakeError cases below.
constexpr std::string_view signInFailed =
    "We couldn't finish signing in. Make sure you signed in all the way in your browser, then try again.";
// Expected setup errors are built as "Setup stopped while " plus the row's phrase plus this text,
// followed by " AWS said: …" only when the error has a description.
constexpr std::string_view pickUp = ". Nothing is lost. Try again and it picks up from there.";

/// An error of the kind the real service throws when it holds no sign-in: a fixed message that is
/// its user-facing description.
class NotSignedInError : public FixedMessageError {
 public:
  // Its fixed message is what the model quotes after "AWS said:"; a plain runtime_error gets no
  // quote (see the description test below).
  NotSignedInError() : FixedMessageError("Sign in with AWS first.") {}
};

class WizardSetupRunTest : public ::testing::Test, public WizardFixture {
 protected:
  /// A full wizard on the setup page, signed in with an acceptable address, on `service`.
  std::unique_ptr<WizardModel> onSetupPage(std::shared_ptr<StorageService> service) {
    // Reaches setup the way a user does: jump to signIn, finish a sign-in, give an address, then
    // call next(). The step check fails the test if any gate held.
    auto model = make(Mode::full, std::move(service));
    model->demoJump(Step::signIn);
    signIn(*model);
    model->setBudgetEmail("me@example.com");
    model->next();
    EXPECT_EQ(model->step(), Step::setup);
    return model;
  }

  // One shared scripted service; each test installs its own signInScript or setupScript before the
  // call that uses it.
  std::shared_ptr<ScriptedStorageService> scripted = std::make_shared<ScriptedStorageService>();
};

// MARK: Sign-in

TEST_F(WizardSetupRunTest, AFailedSignInAfterASuccessKeepsTheSignInAndANewSuccessClearsTheText) {
  // Three sign-ins run: success, failure, success. A failure after a success keeps signedIn but
  // shows the fixed text, the next success clears it, and the fake counts all three.
  auto model = make(Mode::full);
  signIn(*model);
  EXPECT_TRUE(model->signedIn());
  EXPECT_FALSE(model->signInError());

  fake->setSignInError(std::make_exception_ptr(FakeError("browser closed")));
  signIn(*model);
  EXPECT_TRUE(model->signedIn());
  EXPECT_EQ(model->signInError(), signInFailed);

  fake->setSignInError(nullptr);
  signIn(*model);
  EXPECT_TRUE(model->signedIn());
  EXPECT_FALSE(model->signInError());
  EXPECT_EQ(fake->signIns(), 3);
}

TEST_F(WizardSetupRunTest, AFailedFirstSignInLeavesTheUserSignedOut) {
  auto model = make(Mode::full);
  // The underlying message is not shown; the user gets the same fixed text.
  fake->setSignInError(std::make_exception_ptr(std::runtime_error("the command-line tool failed")));
  signIn(*model);
  EXPECT_FALSE(model->signedIn());
  EXPECT_EQ(model->signInError(), signInFailed);
}

TEST_F(WizardSetupRunTest, IsBusyWhileTheBrowserSignInBlocksAndClearsTheBusyFlagLast) {
  auto gate = std::make_shared<Gate>();
  OpenAtEnd openAtEnd{gate};
  auto model = make(Mode::full, scripted);
  // A failing attempt comes first, so there is an error for the next attempt to clear when it
  // starts.
  scripted->signInScript = [](std::stop_token) { throw std::runtime_error("cancelled in the browser"); };
  signIn(*model);
  ASSERT_TRUE(model->signInError());

  scripted->signInScript = [gate](std::stop_token) { gate->pass(); };
  // Returns to the sign-in page, where back is otherwise allowed, so canGoBack reflects only the
  // running sign-in.
  model->demoJump(Step::signIn);
  model->signIn();
  EXPECT_TRUE(model->isSigningIn());
  EXPECT_FALSE(model->signInError()) << "cleared when the attempt starts";
  EXPECT_FALSE(model->canGoBack());
  // The script has reached the gate and blocks there; flushing posted events makes sure no queued
  // update can change the flags early.
  ASSERT_TRUE(processEventsUntil([&] { return gate->arrivals() == 1; }));
  flushPostedEvents();
  EXPECT_TRUE(model->isSigningIn());
  EXPECT_FALSE(model->signedIn());

  std::optional<bool> signedInWhenIdle;
  // Records signedIn at the moment isSigningIn turns false. It must already be true, so anything
  // watching the busy flag sees the final state.
  QObject::connect(model.get(), &WizardModel::isSigningInChanged, model.get(), [&] {
    if (!model->isSigningIn()) signedInWhenIdle = model->signedIn();
  });
  gate->open();
  ASSERT_TRUE(processEventsUntil([&] { return !model->isSigningIn(); }));
  EXPECT_EQ(signedInWhenIdle, true);
  EXPECT_TRUE(model->canGoBack());
}

// The script waits up to an hour unless its stop token fires. stopAllWorkers triggers the stop,
// and the model then reports the attempt as failed with the fixed text.
TEST_F(WizardSetupRunTest, StoppingEveryWorkerEndsABrowserSignInThatNeverFinishes) {
  auto model = make(Mode::full, scripted);
  scripted->signInScript = [](std::stop_token stop) { waitFor(std::chrono::hours(1), stop); };
  model->signIn();
  stopAllWorkers();
  ASSERT_TRUE(processEventsUntil([&] { return !model->isSigningIn(); }));
  EXPECT_FALSE(model->signedIn());
  EXPECT_EQ(model->signInError(), signInFailed);
}

// MARK: Setup with the fake service

TEST_F(WizardSetupRunTest, AFailureAtEachStepMarksThatRowAndARetryMovesOnlyTheRest) {
  // Rows in display order, each with the phrase its error uses; a row's position in this list
  // equals its raw value.
  const std::vector<std::pair<SetupStepUI, std::string>> stops{
      {SetupStepUI::identity, "checking your account"},
      {SetupStepUI::bucket, "making your private storage space"},
      {SetupStepUI::blockPublicAccess, "locking it so only you can see it"},
      {SetupStepUI::encryption, "turning on encryption"},
      {SetupStepUI::lifecycle, "setting up automatic cleanup of unfinished uploads"},
      {SetupStepUI::bucketPolicy, "making sure nothing stored can be changed or erased"},
      {SetupStepUI::cloudFront, "setting up free downloads"},
      {SetupStepUI::budget, "adding a spending alert"},
      {SetupStepUI::limitedUser, "creating a key just for this computer"},
      {SetupStepUI::accessKey, "saving that key in your computer's keyring"},
  };
  for (const auto& [stop, lowered] : stops) {
    SCOPED_TRACE(toString(stop));
    auto service = std::make_shared<FakeStorageService>();
    auto model = onSetupPage(service);
    // The address has outer whitespace, and both runs below must pass the trimmed form to the
    // service.
    model->setBudgetEmail(" me@example.com\n");
    service->setSetupFailures({stop});
    runSetup(*model);

    const auto index = static_cast<std::size_t>(stop);
    // Rows before the failed one are done, the failed row is f and the rest are pending. For
    // example, budget has raw value 7, giving seven d, then f, then pp.
    EXPECT_EQ(rows(*model), std::string(index, 'd') + "f" + std::string(9 - index, 'p'));
    // The fake's error has a description, so the message ends with what AWS said.
    EXPECT_EQ(model->setupError(), "Setup stopped while " + lowered + std::string(pickUp) +
                                       " AWS said: Setup stopped at " + std::string(toString(stop)));
    EXPECT_FALSE(model->setupInfo());
    EXPECT_FALSE(model->canContinue());
    EXPECT_TRUE(model->canGoBack());

    // Records every row change made during the retry.
    RowRecorder recorder(*model);
    runSetup(*model);
    EXPECT_EQ(rows(*model), "dddddddddd");
    EXPECT_FALSE(model->setupError());
    EXPECT_TRUE(model->setupInfo());
    EXPECT_TRUE(model->canContinue());
    // The retry never touches rows before the failed one. It starts by putting the failed row back
    // to pending, then running, then done.
    for (const auto& change : recorder.changes) {
      EXPECT_GE(static_cast<std::size_t>(change.step), index) << toString(change.step) << " changed again";
    }
    ASSERT_GE(recorder.changes.size(), 3u);
    EXPECT_EQ(recorder.changes[0], (RowChange{stop, StepState::pending}));
    EXPECT_EQ(recorder.changes[1], (RowChange{stop, StepState::running}));
    EXPECT_EQ(recorder.changes[2], (RowChange{stop, StepState::done}));
    // The fake received the cleaned address on both runs.
    EXPECT_EQ(service->setupEmails(), (std::vector<std::string>{"me@example.com", "me@example.com"}));
  }
}

// The cleaned address keeps its case, and an address that cleanedBudgetEmail rejects reaches the
// service as empty text rather than as the typed text.
TEST_F(WizardSetupRunTest, PassesTheCleanedAddressOrEmptyText) {
  auto model = make(Mode::full);
  model->setBudgetEmail("  Me@Example.com ");
  runSetup(*model);
  model->setBudgetEmail("not an address");
  runSetup(*model);
  EXPECT_EQ(fake->setupEmails(), (std::vector<std::string>{"Me@Example.com", ""}));
}

// MARK: Setup with scripted runs

TEST_F(WizardSetupRunTest, RowsFollowTheEngineOrderThroughACloudFrontFailureAndItsRetry) {
  // The script reports the first five steps of engineOrder done, then starts cloudFront and
  // throws.
  auto model = onSetupPage(scripted);
  scripted->setupScript = [](const std::string&, const SetupProgress& progress, std::stop_token) -> SetupInfoUI {
    reportAll(progress, {engineOrder.begin(), engineOrder.begin() + 5});
    progress(SetupStepUI::cloudFront, false);
    throw std::runtime_error("CloudFront refused the distribution");
  };
  runSetup(*model);
  // The sixth row, bucketPolicy, is still pending while cloudFront, the seventh, failed, because
  // the engine runs cloudFront before bucketPolicy.
  EXPECT_EQ(rows(*model), "dddddpfppp");
  // A runtime_error has no description, so the message has no "AWS said" part.
  EXPECT_EQ(model->setupError(), "Setup stopped while setting up free downloads" + std::string(pickUp));

  scripted->setupScript = [](const std::string&, const SetupProgress& progress, std::stop_token) {
    reportAll(progress, engineOrder);
    return SetupInfoUI{"bucket", "us-east-1", "d1.cloudfront.net"};
  };
  RowRecorder recorder(*model);
  runSetup(*model);
  // Only the failed row is reset to pending, then rows change in engine order. Reports for rows
  // that are already done change nothing and so are not recorded.
  const std::vector<RowChange> expected{
      {SetupStepUI::cloudFront, StepState::pending}, {SetupStepUI::cloudFront, StepState::running},
      {SetupStepUI::cloudFront, StepState::done},    {SetupStepUI::bucketPolicy, StepState::running},
      {SetupStepUI::bucketPolicy, StepState::done},  {SetupStepUI::budget, StepState::running},
      {SetupStepUI::budget, StepState::done},        {SetupStepUI::limitedUser, StepState::running},
      {SetupStepUI::limitedUser, StepState::done},   {SetupStepUI::accessKey, StepState::running},
      {SetupStepUI::accessKey, StepState::done},
  };
  EXPECT_EQ(recorder.changes, expected);
  EXPECT_EQ(model->setupInfo(), (SetupInfoUI{"bucket", "us-east-1", "d1.cloudfront.net"}));
}

// An expired sign-in is handled unlike other failures: the running row goes back to pending, no
// row is marked failed, the user is signed out, and back leads to a sign-in page that needs a new
// sign-in.
TEST_F(WizardSetupRunTest, AnExpiredSignInPutsTheRunningRowBackAndSignsTheUserOut) {
  auto model = onSetupPage(scripted);
  scripted->setupScript = [](const std::string&, const SetupProgress& progress, std::stop_token) -> SetupInfoUI {
    reportAll(progress, {SetupStepUI::identity, SetupStepUI::bucket, SetupStepUI::blockPublicAccess});
    progress(SetupStepUI::encryption, false);
    throw SignInExpired();
  };
  runSetup(*model);
  // Encryption, the fourth row, was running and is pending again.
  EXPECT_EQ(rows(*model), "dddppppppp");
  EXPECT_FALSE(model->signedIn());
  EXPECT_EQ(model->setupError(),
            "Your AWS sign-in timed out before setup finished. Click Back, sign in again, then continue. Nothing is "
            "lost.");
  EXPECT_FALSE(model->canContinue());
  ASSERT_TRUE(model->canGoBack());

  model->back();
  EXPECT_EQ(model->step(), Step::signIn);
  EXPECT_FALSE(model->canContinue());
  signIn(*model);
  EXPECT_TRUE(model->canContinue());
}

// With no progress report, the failure lands on the first row that is not done.
TEST_F(WizardSetupRunTest, AFailureBeforeAnyReportNamesTheFirstRowNotDone) {
  auto model = onSetupPage(scripted);
  scripted->setupScript = [](const std::string&, const SetupProgress&, std::stop_token) -> SetupInfoUI {
    throw NotSignedInError();
  };
  runSetup(*model);
  EXPECT_EQ(rows(*model), "fppppppppp");
  EXPECT_EQ(model->setupError(),
            "Setup stopped while checking your account" + std::string(pickUp) + " AWS said: Sign in with AWS first.");

  scripted->setupScript = [](const std::string&, const SetupProgress& progress, std::stop_token) -> SetupInfoUI {
    reportAll(progress, {SetupStepUI::identity, SetupStepUI::bucket});
    progress(SetupStepUI::blockPublicAccess, false);
    throw std::runtime_error("connection reset");
  };
  // Identity and bucket are done, then blockPublicAccess fails.
  runSetup(*model);
  EXPECT_EQ(rows(*model), "ddfppppppp");

  // A failure before any report now falls on the first row not done, which is the already failed
  // blockPublicAccess, so the rows stay the same. The message names that row and quotes nothing.
  scripted->setupScript = [](const std::string&, const SetupProgress&, std::stop_token) -> SetupInfoUI {
    throw std::runtime_error("connection reset");
  };
  runSetup(*model);
  EXPECT_EQ(rows(*model), "ddfppppppp");
  EXPECT_EQ(model->setupError(), "Setup stopped while locking it so only you can see it" + std::string(pickUp));
}

// Every row is reported done, then the call throws. The rows read all done and setupFinished is
// true, yet with no result continue stays off and next() does nothing.
TEST_F(WizardSetupRunTest, AFailureAfterTenDoneRowsHoldsContinueBackUntilARetrySucceeds) {
  auto model = onSetupPage(scripted);
  scripted->setupScript = [](const std::string&, const SetupProgress& progress, std::stop_token) -> SetupInfoUI {
    reportAll(progress, engineOrder);
    throw FakeError("The key could not be saved.");
  };
  runSetup(*model);
  EXPECT_EQ(rows(*model), "dddddddddd");
  EXPECT_TRUE(model->setupFinished());
  // With no row left to name, the message says "before it finished", and FakeError's text is
  // quoted.
  EXPECT_EQ(model->setupError(),
            "Setup stopped before it finished. Nothing is lost. Try again and it picks up from "
            "there. AWS said: The key could not be saved.");
  EXPECT_FALSE(model->setupInfo());
  EXPECT_FALSE(model->canContinue());
  model->next();
  EXPECT_EQ(model->step(), Step::setup);

  // A retry that returns a result, even one without a domain, enables continue.
  scripted->setupScript = [](const std::string&, const SetupProgress& progress, std::stop_token) {
    reportAll(progress, engineOrder);
    return SetupInfoUI{"bucket", "us-east-1", std::nullopt};
  };
  runSetup(*model);
  EXPECT_FALSE(model->setupError());
  EXPECT_TRUE(model->canContinue());
  model->next();
  EXPECT_EQ(model->step(), Step::photosChoice);
}

TEST_F(WizardSetupRunTest, TellsWhatAWSSaidOnlyWhenTheErrorHasADescription) {
  // Only errors with a user-facing description are quoted: runtime_error, filesystem_error and a
  // thrown int give no suffix, while FakeError and DifferentAccount do.
  struct Case {
    std::exception_ptr error;
    std::string suffix;
  };
  const std::vector<Case> cases{
      {std::make_exception_ptr(std::runtime_error("curl: connection refused")), ""},
      {std::make_exception_ptr(std::filesystem::filesystem_error("cannot write", std::error_code())), ""},
      {std::make_exception_ptr(42), ""},
      {std::make_exception_ptr(FakeError("Access Denied")), " AWS said: Access Denied"},
      {std::make_exception_ptr(DifferentAccount()), " AWS said: " + std::string(DifferentAccount::message)},
  };
  for (const auto& [error, suffix] : cases) {
    SCOPED_TRACE(suffix);
    auto model = make(Mode::full, scripted);
    // Starts identity so the message names that row, then rethrows the case's error.
    scripted->setupScript = [error](const std::string&, const SetupProgress& progress, std::stop_token) -> SetupInfoUI {
      progress(SetupStepUI::identity, false);
      std::rethrow_exception(error);
    };
    runSetup(*model);
    EXPECT_EQ(model->setupError(), "Setup stopped while checking your account" + std::string(pickUp) + suffix);
  }
}

// Reports made on another thread before the call returns must all be applied before the result is
// stored; the setupInfoChanged handler captures the rows at that moment.
TEST_F(WizardSetupRunTest, ReportsFromAnotherThreadBeforeTheCallReturnsAreAllAppliedFirst) {
  auto model = onSetupPage(scripted);
  scripted->setupScript = [](const std::string&, const SetupProgress& progress, std::stop_token) {
    // The reporter is joined before the lambda returns, so the progress it holds by reference is
    // still alive while it runs.
    std::thread reporter([&] { reportAll(progress, engineOrder); });
    reporter.join();
    return SetupInfoUI{"bucket", "us-east-1", std::nullopt};
  };
  std::optional<std::string> rowsWhenStored;
  QObject::connect(model.get(), &WizardModel::setupInfoChanged, model.get(), [&] { rowsWhenStored = rows(*model); });
  runSetup(*model);
  EXPECT_EQ(rowsWhenStored, "dddddddddd");

  // Identity is started and then done on the other thread before the throw, so the failure must
  // land on the next row.
  scripted->setupScript = [](const std::string&, const SetupProgress& progress, std::stop_token) -> SetupInfoUI {
    std::thread reporter([&] {
      progress(SetupStepUI::identity, false);
      progress(SetupStepUI::identity, true);
    });
    reporter.join();
    throw std::runtime_error("lost");
  };
  // Uses a fresh model so the first run's done rows do not carry over.
  auto fresh = onSetupPage(scripted);
  runSetup(*fresh);
  EXPECT_EQ(rows(*fresh), "dfpppppppp") << "the failure saw identity done";
}

TEST_F(WizardSetupRunTest, DropsAReportMadeAfterTheCallReturned) {
  auto model = onSetupPage(scripted);
  // Keeps a copy of the progress callback so it can be called after the run has ended.
  auto kept = std::make_shared<std::optional<SetupProgress>>();
  scripted->setupScript = [kept](const std::string&, const SetupProgress& progress, std::stop_token) {
    *kept = progress;  // the worker is done with it before the test reads it
    return SetupInfoUI{"bucket", "us-east-1", std::nullopt};
  };
  runSetup(*model);
  // Waits until no worker is running, so the setup call has certainly returned.
  ASSERT_TRUE(processEventsUntil([] { return runningWorkerCount() == 0; }));
  ASSERT_TRUE(kept->has_value());

  // A late report from another thread; after posted events are flushed, the rows must still read
  // all pending.
  std::thread late([&] { (**kept)(SetupStepUI::identity, false); });
  late.join();
  flushPostedEvents();
  EXPECT_EQ(rows(*model), "pppppppppp");
}

TEST_F(WizardSetupRunTest, ASecondRunWhileOneIsInProgressChangesNothing) {
  auto gate = std::make_shared<Gate>();
  OpenAtEnd openAtEnd{gate};
  auto model = onSetupPage(scripted);
  scripted->setupScript = [gate](const std::string&, const SetupProgress& progress, std::stop_token) {
    // Identity starts, then the script blocks at the gate with the run still in progress.
    progress(SetupStepUI::identity, false);
    gate->pass();
    reportAll(progress, engineOrder);
    return SetupInfoUI{"bucket", "us-east-1", std::nullopt};
  };
  model->runSetup();
  ASSERT_TRUE(processEventsUntil([&] { return gate->arrivals() == 1; }));
  flushPostedEvents();
  // The first row is running and the rest are pending.
  EXPECT_EQ(rows(*model), "rppppppppp");

  QSignalSpy changed(model.get(), &WizardModel::changed);
  // A second runSetup during the run emits nothing, and setupCalls later shows it never reached
  // the service.
  model->runSetup();
  EXPECT_EQ(changed.count(), 0);
  gate->open();
  ASSERT_TRUE(processEventsUntil([&] { return !model->isRunningSetup(); }));
  EXPECT_EQ(scripted->setupCalls(), 1);
  EXPECT_EQ(rows(*model), "dddddddddd");
}

// MARK: Lifetime

TEST_F(WizardSetupRunTest, AModelDestroyedWhileItsSignInBlocksIsNeverTouchedAgain) {
  // The sign-in blocks at the gate and the model is destroyed while it waits. Opening the gate
  // lets the worker finish, and flushing delivers anything it queued; the test passes only if none
  // of that touches the destroyed model.
  auto gate = std::make_shared<Gate>();
  OpenAtEnd openAtEnd{gate};
  scripted->signInScript = [gate](std::stop_token) { gate->pass(); };
  auto model = make(Mode::full, scripted);
  model->signIn();
  ASSERT_TRUE(processEventsUntil([&] { return gate->arrivals() == 1; }));
  model.reset();
  gate->open();
  ASSERT_TRUE(processEventsUntil([] { return runningWorkerCount() == 0; }));
  flushPostedEvents();
}

TEST_F(WizardSetupRunTest, AModelDestroyedDuringASetupRunDropsItsLaterReportsAndOutcome) {
  auto gate = std::make_shared<Gate>();
  OpenAtEnd openAtEnd{gate};
  // The run starts identity and blocks. After the model is destroyed, releasing the gate lets the
  // script report every step and return, and none of that may reach the destroyed model.
  scripted->setupScript = [gate](const std::string&, const SetupProgress& progress, std::stop_token) {
    progress(SetupStepUI::identity, false);
    gate->pass();
    reportAll(progress, engineOrder);
    return SetupInfoUI{"bucket", "us-east-1", std::nullopt};
  };
  auto model = make(Mode::full, scripted);
  model->runSetup();
  ASSERT_TRUE(processEventsUntil([&] { return gate->arrivals() == 1; }));
  model.reset();
  gate->open();
  ASSERT_TRUE(processEventsUntil([] { return runningWorkerCount() == 0; }));
  flushPostedEvents();
}

}  // namespace
}  // namespace zephalt

/*
 * Checks the wizard model on its own, without views: the step enumeration's conversions, each
 * mode's starting values, which change signals fire, how the budget e-mail is cleaned, which pages
 * each mode and photos choice visit, and what enables each page's continue button. It also covers
 * what finish writes to the settings store, the state demo jumps fake, the Amazon Photos
 * test-photo write and the free-downloads note. Fixture tests build models with make, which uses
 * the fixture's fake service unless a test passes another. They read the ten setup rows as one
 * letter per row through rows.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "WizardTesting.h"
#include "ZephaltCore/Decimal.h"
#include "ZephaltUI/Store/AppSettings.h"
#include "ZephaltUI/Store/LocalStore.h"
#include "ZephaltUI/Wizard/WizardModel.h"
#include "ZephaltUI/Worker.h"

namespace zephalt {
namespace {

using namespace test;
using Mode = WizardModel::Mode;
using Step = WizardModel::Step;
using StepState = WizardModel::StepState;
using PhotosChoice = WizardModel::PhotosChoice;

// Fixture tests get make, fake, amazon, store and folder from WizardFixture; this class adds
// nothing of its own.
class WizardModelTest : public ::testing::Test, public WizardFixture {};

// MARK: Enumerations

TEST(WizardModelStep, RawValuesAndNamesGoBothWaysAndNothingElseMakesAStep) {
  // Names in raw-value order, so names[i] is the name of the step whose raw value is i.
  const std::vector<std::string> names{"welcome",      "createAccount", "signIn", "setup",
                                       "photosChoice", "amazonSetup",   "done"};
  // Raw values 0 through 6 must each round-trip through the step, its name and allSteps.
  for (int raw = 0; raw < 7; ++raw) {
    const auto step = WizardModel::stepFromRawValue(raw);
    ASSERT_TRUE(step.has_value()) << raw;
    EXPECT_EQ(static_cast<int>(*step), raw);
    EXPECT_EQ(toString(*step), names[raw]);
    EXPECT_EQ(WizardModel::stepFromName(names[raw]), step);
    EXPECT_EQ(WizardModel::allSteps[raw], *step);
  }
  // Values just outside 0..6, and one far beyond, give no step.
  for (int raw : {-1, 7, 100}) EXPECT_FALSE(WizardModel::stepFromRawValue(raw).has_value()) << raw;
  // Name lookup is exact: a different case, a hyphen, a surrounding space, another enumeration's
  // name, a digit and empty text all fail.
  for (const char* name : {"", "SignIn", "sign-in", "signin", " done", "done ", "amazonOnly", "3"}) {
    EXPECT_FALSE(WizardModel::stepFromName(name).has_value()) << name;
  }
  // toString also covers the other enumerations, each giving the enumerator's own name.
  EXPECT_EQ(toString(Mode::amazonOnly), "amazonOnly");
  EXPECT_EQ(toString(StepState::failed), "failed");
  EXPECT_EQ(toString(PhotosChoice::amazonPhotos), "amazonPhotos");
}

// MARK: Initial values and change signals

TEST_F(WizardModelTest, StartsWithTheInitialValuesOfItsMode) {
  // Full mode starts on welcome with Deep Archive chosen; Amazon-only mode starts on the Amazon
  // setup page with Amazon Photos chosen.
  for (const auto mode : {Mode::full, Mode::amazonOnly}) {
    auto model = make(mode);
    const bool full = mode == Mode::full;
    EXPECT_EQ(model->mode(), mode);
    EXPECT_EQ(model->step(), full ? Step::welcome : Step::amazonSetup);
    EXPECT_EQ(model->photosChoice(), full ? PhotosChoice::deepArchive : PhotosChoice::amazonPhotos);
    EXPECT_FALSE(model->isSigningIn());
    EXPECT_FALSE(model->signedIn());
    EXPECT_FALSE(model->signInError());
    EXPECT_EQ(model->budgetEmail(), "");
    EXPECT_FALSE(model->isRunningSetup());
    // There are ten setup rows, and all are pending before any run.
    ASSERT_EQ(model->setupStates().size(), 10u);
    EXPECT_EQ(rows(*model), "pppppppppp");
    EXPECT_FALSE(model->setupError());
    EXPECT_FALSE(model->setupInfo());
    EXPECT_FALSE(model->hasPrime());
    EXPECT_FALSE(model->testPhotoConfirmed());
    EXPECT_FALSE(model->testPhotoURL());
    EXPECT_FALSE(model->amazonError());
    EXPECT_FALSE(model->setupFinished());
    EXPECT_FALSE(model->setupNote());
  }
}

// Setting a value to what it already holds, a jump to the current step, and back on the first page
// must each leave changed silent.
TEST_F(WizardModelTest, SignalsOnlyRealChanges) {
  auto model = make(Mode::full);
  QSignalSpy changed(model.get(), &WizardModel::changed);
  QSignalSpy emailChanged(model.get(), &WizardModel::budgetEmailChanged);
  QSignalSpy stepChanged(model.get(), &WizardModel::stepChanged);

  model->setBudgetEmail("");
  model->setHasPrime(false);
  model->setTestPhotoConfirmed(false);
  model->setPhotosChoice(PhotosChoice::deepArchive);
  model->demoJump(Step::welcome);
  model->back();
  EXPECT_EQ(changed.count(), 0);

  // Only the first of two equal assignments counts, giving one budgetEmailChanged and one changed.
  model->setBudgetEmail("me@example.com");
  model->setBudgetEmail("me@example.com");
  EXPECT_EQ(emailChanged.count(), 1);
  EXPECT_EQ(changed.count(), 1);

  // A step change emits stepChanged and also changed, which takes changed to 2.
  model->next();
  EXPECT_EQ(stepChanged.count(), 1);
  EXPECT_EQ(changed.count(), 2);

  // A jump that sets every row to the value it already has leaves the rows' signal silent.
  model->demoJump(Step::photosChoice);
  // The spy is made after the jump to photosChoice, so it sees only the jump to done. The
  // demo-jump table below gives all ten rows done for both targets.
  QSignalSpy statesChanged(model.get(), &WizardModel::setupStatesChanged);
  model->demoJump(Step::done);
  EXPECT_EQ(statesChanged.count(), 0);
}

// MARK: The spending-alert e-mail

TEST_F(WizardModelTest, CleansTheBudgetEmailByItsSixRules) {
  // Each case pairs the typed text with the cleaned address, or with nullopt when the text is
  // rejected.
  struct Case {
    std::string typed;
    std::optional<std::string> cleaned;
  };
  // Outer whitespace is trimmed, including Unicode spaces and line breaks, and case and inner text
  // are kept. Rejected are empty text, anything other than exactly one @, an empty side, a domain
  // without a dot or one that starts or ends with a dot, and an ordinary space anywhere inside. An
  // inner tab, no-break space or newline is kept as typed.
  const std::vector<Case> cases{
      {"me@example.com", "me@example.com"},
      {"  me@example.com \n", "me@example.com"},
      {"\t\r\nme@example.com\r\n", "me@example.com"},
      {"\u00A0me@example.com\u2028", "me@example.com"},  // a no-break space and a line separator
      {"\u3000me@example.com\u0085", "me@example.com"},  // an ideographic space and a next-line character
      {"Me.Name@Example.COM", "Me.Name@Example.COM"},
      {"me@example..com", "me@example..com"},
      {"me@a.b", "me@a.b"},
      {"m\te@example.com", "m\te@example.com"},
      {"m\u00A0e@example.com", "m\u00A0e@example.com"},
      {"me\n@example.com", "me\n@example.com"},
      {"", std::nullopt},
      {" \n ", std::nullopt},
      {"me.example.com", std::nullopt},
      {"me@you@example.com", std::nullopt},
      {"@example.com", std::nullopt},
      {"me@", std::nullopt},
      {"me@example", std::nullopt},
      {"me@.example.com", std::nullopt},
      {"me@example.com.", std::nullopt},
      {"me@.", std::nullopt},
      {"m e@example.com", std::nullopt},
      {"me@exa mple.com", std::nullopt},
      {"me @example.com", std::nullopt},
  };
  // One model is reused for every case; each setBudgetEmail replaces the whole text.
  auto model = make(Mode::full);
  for (const auto& [typed, cleaned] : cases) {
    model->setBudgetEmail(typed);
    EXPECT_EQ(model->cleanedBudgetEmail(), cleaned) << '"' << typed << '"';
  }
}

// MARK: Pages and navigation

/// Makes the continue button of the current page enabled the way a user would.
void satisfy(WizardModel& model) {
  // Does the least that enables continue on the three gated pages; the other pages need nothing.
  switch (model.step()) {
    case Step::signIn:
      WizardFixture::signIn(model);
      model.setBudgetEmail("me@example.com");
      break;
    case Step::setup:
      WizardFixture::runSetup(model);
      break;
    case Step::amazonSetup:
      // All three are needed; the mask test below checks every subset.
      model.setHasPrime(true);
      model.writeTestPhoto();
      model.setTestPhotoConfirmed(true);
      break;
    case Step::welcome:
    case Step::createAccount:
    case Step::photosChoice:
    case Step::done:
      break;
  }
}

TEST_F(WizardModelTest, WalksForwardAndBackThroughTheVisiblePagesOfEachModeAndChoice) {
  struct Case {
    Mode mode;
    PhotosChoice choice;
    std::vector<Step> pages;
  };
  // Deep Archive skips the Amazon page, and Amazon-only mode shows only the Amazon page and done.
  const std::vector<Case> cases{
      {Mode::full,
       PhotosChoice::deepArchive,
       {Step::welcome, Step::createAccount, Step::signIn, Step::setup, Step::photosChoice, Step::done}},
      {Mode::full,
       PhotosChoice::amazonPhotos,
       {Step::welcome, Step::createAccount, Step::signIn, Step::setup, Step::photosChoice, Step::amazonSetup,
        Step::done}},
      {Mode::amazonOnly, PhotosChoice::amazonPhotos, {Step::amazonSetup, Step::done}},
  };
  for (const auto& [mode, choice, pages] : cases) {
    SCOPED_TRACE(std::string(toString(mode)) + ", " + std::string(toString(choice)));
    auto model = make(mode);
    model->setPhotosChoice(choice);
    EXPECT_EQ(model->visibleSteps(), pages);

    // Records the step reached after each next(), starting from the mode's first page.
    std::vector<Step> forward{model->step()};
    while (model->step() != Step::done) {
      // Continue is gated on these three pages, so next() must leave the step unchanged before
      // satisfy runs.
      const bool gated =
          model->step() == Step::signIn || model->step() == Step::setup || model->step() == Step::amazonSetup;
      if (gated) {
        EXPECT_FALSE(model->canContinue()) << toString(model->step());
        const auto before = model->step();
        model->next();
        EXPECT_EQ(model->step(), before) << "next() moved while continue was disabled";
      }
      satisfy(*model);
      ASSERT_TRUE(model->canContinue()) << toString(model->step());
      // Back is offered on every page except the first one of this mode.
      EXPECT_EQ(model->canGoBack(), model->step() != pages.front()) << toString(model->step());
      model->next();
      forward.push_back(model->step());
      // Stops a runaway walk as soon as it has visited more steps than there are pages.
      ASSERT_LE(forward.size(), pages.size());
    }
    EXPECT_EQ(forward, pages);
    EXPECT_TRUE(model->canContinue());
    // Clears the stored settings so the read-back below shows only what finishing on done wrote.
    store->setSettings(AppSettings());
    // next() on done finishes: it writes the settings, and the step stays done.
    model->next();
    EXPECT_EQ(model->step(), Step::done) << "next() on done finishes and stays there";
    // Flushes first so that a fresh LocalStore on the same directory reads the written file.
    store->flush();
    const auto written = LocalStore(store->directory()).settings();
    // Only full mode marks setup complete; in both modes the Amazon pathway follows the photos
    // choice.
    EXPECT_EQ(written.setupComplete, mode == Mode::full);
    EXPECT_EQ(written.amazonPathwayOn, choice == PhotosChoice::amazonPhotos);

    std::vector<Step> backward{model->step()};
    // Walking back from done must retrace the pages in reverse order.
    while (model->canGoBack()) {
      model->back();
      backward.push_back(model->step());
      ASSERT_LE(backward.size(), pages.size());
    }
    EXPECT_EQ(backward, std::vector<Step>(pages.rbegin(), pages.rend()));
    // back() on the first page leaves the model there.
    model->back();
    EXPECT_EQ(model->step(), pages.front());
  }
}

// Deep Archive gives six visible pages; choosing Amazon Photos inserts amazonSetup, making seven.
TEST_F(WizardModelTest, ChoosingAmazonPhotosAddsItsPageAndBackFromDoneFollowsTheChoice) {
  auto model = make(Mode::full);
  model->demoJump(Step::photosChoice);
  EXPECT_EQ(model->visibleSteps().size(), 6u);
  model->setPhotosChoice(PhotosChoice::amazonPhotos);
  EXPECT_EQ(model->visibleSteps().size(), 7u);
  model->next();
  EXPECT_EQ(model->step(), Step::amazonSetup);

  // back() from done goes to amazonSetup or to photosChoice according to the current choice, even
  // when the choice changes while on done.
  model->demoJump(Step::done);
  model->back();
  EXPECT_EQ(model->step(), Step::amazonSetup);
  model->demoJump(Step::done);
  model->setPhotosChoice(PhotosChoice::deepArchive);
  model->back();
  EXPECT_EQ(model->step(), Step::photosChoice);
}

// Continue on the sign-in page needs both a finished sign-in and an address that
// cleanedBudgetEmail accepts, in either order; an address with an inner space fails.
TEST_F(WizardModelTest, SignInPageNeedsBothASignInAndAnAcceptableEmailInEitherOrder) {
  auto first = make(Mode::full);
  first->demoJump(Step::signIn);
  signIn(*first);
  EXPECT_TRUE(first->signedIn());
  EXPECT_FALSE(first->canContinue());
  first->setBudgetEmail("me @example.com");
  EXPECT_FALSE(first->canContinue());
  first->setBudgetEmail("me@example.com");
  EXPECT_TRUE(first->canContinue());

  auto second = make(Mode::full);
  second->demoJump(Step::signIn);
  second->setBudgetEmail("me@example.com");
  EXPECT_FALSE(second->canContinue());
  signIn(*second);
  EXPECT_TRUE(second->canContinue());
}

TEST_F(WizardModelTest, AmazonSetupPageNeedsPrimeATestPhotoAndTheConfirmation) {
  for (const auto mode : {Mode::full, Mode::amazonOnly}) {
    // Bits 1, 2 and 4 are Prime, a written test photo and the confirmation, and only mask 7, all
    // three, enables continue. For example, mask 5 has Prime and the confirmation but no photo, so
    // continue stays off.
    for (int mask = 0; mask < 8; ++mask) {
      auto model = make(mode);
      model->demoJump(Step::amazonSetup);
      model->setHasPrime(mask & 1);
      if (mask & 2) model->writeTestPhoto();
      model->setTestPhotoConfirmed(mask & 4);
      EXPECT_EQ(model->canContinue(), mask == 7) << toString(mode) << " " << mask;
    }
  }
}

// The scripted sign-in waits at the gate until gate->open() below, so every model is still signing
// in when back() is tried.
TEST_F(WizardModelTest, BackIsHiddenOnEveryPageWhileASignInRuns) {
  auto service = std::make_shared<ScriptedStorageService>();
  auto gate = std::make_shared<Gate>();
  OpenAtEnd openAtEnd{gate};
  service->signInScript = [gate](std::stop_token) { gate->pass(); };
  // Covers every step, not only signIn: back stays blocked on any page while a sign-in runs.
  for (const auto step : WizardModel::allSteps) {
    auto model = make(Mode::full, service);
    model->demoJump(step);
    model->signIn();
    EXPECT_FALSE(model->canGoBack()) << toString(step);
    model->back();
    EXPECT_EQ(model->step(), step);
  }
  // Releases all seven waiting sign-ins and waits until their workers have ended, so none is left
  // running when the test ends.
  gate->open();
  EXPECT_TRUE(processEventsUntil([] { return runningWorkerCount() == 0; }));
}

// A demo jump to setup fakes a run in progress (see the demo-jump table), and that alone locks
// back.
TEST_F(WizardModelTest, BackIsHiddenOnTheSetupPageWhileARunIsInProgress) {
  auto model = make(Mode::full);
  model->demoJump(Step::setup);
  EXPECT_TRUE(model->isRunningSetup());
  EXPECT_FALSE(model->canGoBack());
  model->back();
  EXPECT_EQ(model->step(), Step::setup);
}

// MARK: Finishing

TEST_F(WizardModelTest, FinishWritesTheOutcomeOfEachModeAndKeepsEveryOtherSetting) {
  // These settings exist before the wizard, and finish must leave every field it does not write as
  // it was.
  AppSettings earlier;
  earlier.amazonPathwayOn = true;
  earlier.restoreDays = 7;
  earlier.budgetUSD = Decimal("12.50");
  earlier.bucket = "old-bucket";
  earlier.region = "eu-west-1";
  earlier.cloudFrontDomain = "old.cloudfront.net";
  earlier.staleAfterMonths = 6;
  earlier.minimumSuggestionBytes = 1'000'000;
  earlier.findSpaceDrives = {"/media/ana/Backup"};

  struct Case {
    std::string name;
    Mode mode;
    PhotosChoice choice;
    // The outer optional says whether a setup run happens; the inner one is the CloudFront domain
    // that run reports, empty when it has none.
    std::optional<std::optional<std::string>> setupDomain;  ///< absent: no setup run
    bool pathwayBefore;
    AppSettings expected;
  };
  const std::string bucket(FakeStorageService::setupBucket);
  // Builds an expected value by applying one change to a copy of earlier.
  auto expect = [&](auto change) {
    AppSettings settings = earlier;
    change(settings);
    return settings;
  };
  // Full mode sets setupComplete and the pathway from the choice, and copies bucket, region and
  // domain only from a setup result, clearing the domain when the result has none. Amazon-only
  // mode only turns the pathway on.
  const std::vector<Case> cases{
      {"full-deep-archive-after-setup", Mode::full, PhotosChoice::deepArchive, "d1.cloudfront.net", true,
       expect([&](AppSettings& s) {
         s.setupComplete = true;
         s.amazonPathwayOn = false;
         s.bucket = bucket;
         s.region = "us-east-1";
         s.cloudFrontDomain = "d1.cloudfront.net";
       })},
      {"full-amazon-photos-without-cloudfront", Mode::full, PhotosChoice::amazonPhotos, std::optional<std::string>(),
       false, expect([&](AppSettings& s) {
         s.setupComplete = true;
         s.amazonPathwayOn = true;
         s.bucket = bucket;
         s.region = "us-east-1";
         s.cloudFrontDomain = std::nullopt;
       })},
      {"full-without-a-setup-result", Mode::full, PhotosChoice::deepArchive, std::nullopt, true,
       expect([&](AppSettings& s) {
         s.setupComplete = true;
         s.amazonPathwayOn = false;
       })},
      {"amazon-only", Mode::amazonOnly, PhotosChoice::amazonPhotos, std::nullopt, false,
       expect([&](AppSettings& s) { s.amazonPathwayOn = true; })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own store directory under the fixture folder, so one case's file cannot
    // feed another.
    auto caseStore = std::make_shared<LocalStore>(folder / c.name);
    AppSettings before = earlier;
    // The stored pathway starts opposite to what every case expects, so the read-back proves that
    // finish wrote it.
    before.amazonPathwayOn = c.pathwayBefore;
    caseStore->setSettings(before);
    WizardModel model(caseStore, fake, amazon, c.mode);
    if (c.setupDomain) {
      // The fake then reports this domain, or none, in its setup result.
      fake->setSetupCloudFrontDomain(*c.setupDomain);
      runSetup(model);
      ASSERT_TRUE(model.setupInfo());
    }
    model.setPhotosChoice(c.choice);

    QSignalSpy changed(&model, &WizardModel::changed);
    // finish runs twice: the second call must write the same file, and neither call may emit
    // changed.
    model.finish();
    caseStore->flush();
    EXPECT_EQ(LocalStore(folder / c.name).settings(), c.expected) << "settings.json read back";
    model.finish();
    caseStore->flush();
    EXPECT_EQ(LocalStore(folder / c.name).settings(), c.expected) << "a second finish writes the same";
    EXPECT_EQ(caseStore->settings(), c.expected);
    EXPECT_EQ(changed.count(), 0);
  }
}

// MARK: Demo jumps

TEST_F(WizardModelTest, DemoJumpsSetBelievableStateWithoutTouchingTheService) {
  struct Case {
    Step target;
    bool signedIn;
    std::string rows;
    bool running;
    PhotosChoice choice;
    bool prime;
  };
  // A jump to setup fakes a run with six rows done and the seventh running, and later pages show
  // all rows done. Only amazonSetup claims Prime, and only amazonSetup and done choose Amazon
  // Photos.
  const std::vector<Case> cases{
      {Step::welcome, false, "pppppppppp", false, PhotosChoice::deepArchive, false},
      {Step::createAccount, false, "pppppppppp", false, PhotosChoice::deepArchive, false},
      {Step::signIn, false, "pppppppppp", false, PhotosChoice::deepArchive, false},
      {Step::setup, true, "ddddddrppp", true, PhotosChoice::deepArchive, false},
      {Step::photosChoice, true, "dddddddddd", false, PhotosChoice::deepArchive, false},
      {Step::amazonSetup, true, "dddddddddd", false, PhotosChoice::amazonPhotos, true},
      {Step::done, true, "dddddddddd", false, PhotosChoice::amazonPhotos, false},
  };
  for (const auto& expected : cases) {
    SCOPED_TRACE(toString(expected.target));
    auto model = make(Mode::full);
    model->demoJump(expected.target);
    EXPECT_EQ(model->step(), expected.target);
    EXPECT_EQ(model->signedIn(), expected.signedIn);
    // Every jump that marks the user signed in also fills in a sample address; the other jumps
    // leave it empty.
    EXPECT_EQ(model->budgetEmail(), expected.signedIn ? "you@example.com" : "");
    EXPECT_EQ(rows(*model), expected.rows);
    EXPECT_EQ(model->isRunningSetup(), expected.running);
    EXPECT_EQ(model->photosChoice(), expected.choice);
    EXPECT_EQ(model->hasPrime(), expected.prime);
    // No jump invents a setup result or a setup error.
    EXPECT_FALSE(model->setupInfo());
    EXPECT_FALSE(model->setupError());
    if (expected.target == Step::setup) {
      // runSetup on a jumped-to setup page finds the faked run and does nothing, so continue stays
      // off and the service is not called.
      model->runSetup();  // the page's automatic start finds a run in progress
      EXPECT_FALSE(model->canContinue());
    }
  }
  // Delivers anything the jumps queued before checking that the fake saw no sign-in and no setup
  // run.
  QCoreApplication::processEvents();
  EXPECT_EQ(fake->signIns(), 0);
  EXPECT_EQ(fake->setupRuns(), 0);
}

// MARK: Amazon Photos

TEST_F(WizardModelTest, TestPhotoWriteSetsItsLocationAndAFailureKeepsTheEarlierOne) {
  // The photo is written under the Amazon helper's folder with a fixed file name.
  auto model = make(Mode::amazonOnly);
  model->writeTestPhoto();
  const auto photo = amazon->folder() / "Zephalt test photo.jpg";
  EXPECT_EQ(model->testPhotoURL(), photo);
  EXPECT_TRUE(std::filesystem::exists(photo));
  EXPECT_FALSE(model->amazonError());
  model->setTestPhotoConfirmed(true);

  // The folder becomes a plain file: the next write cannot make it.
  std::filesystem::remove_all(amazon->folder());
  // Puts a plain file where the folder was, so the second write must fail.
  writeTextFile(amazon->folder(), "not a folder");
  // The failure sets the user-facing error but keeps both the earlier location and the
  // confirmation.
  model->writeTestPhoto();
  EXPECT_EQ(model->amazonError(),
            "We couldn't put the test photo in the folder. Check that your Pictures folder has free space, then try "
            "again.");
  EXPECT_EQ(model->testPhotoURL(), photo);
  EXPECT_TRUE(model->testPhotoConfirmed());

  // With the file gone the write succeeds again, clears the error and reports the same location.
  std::filesystem::remove(amazon->folder());
  model->writeTestPhoto();
  EXPECT_FALSE(model->amazonError());
  EXPECT_EQ(model->testPhotoURL(), photo);
}

TEST_F(WizardModelTest, AFirstTestPhotoWriteThatFailsLeavesNoLocation) {
  // A file named Pictures in the scratch folder blocks the Amazon folder; with no earlier success
  // there is no location to keep.
  writeTextFile(folder / "Pictures", "not a folder");
  auto model = make(Mode::full);
  model->writeTestPhoto();
  EXPECT_TRUE(model->amazonError());
  EXPECT_FALSE(model->testPhotoURL());
}

// Each call reaches the helper, so two calls give two reveals.
TEST_F(WizardModelTest, RevealsTheFolderThroughTheHelper) {
  auto model = make(Mode::amazonOnly);
  model->revealFolder();
  model->revealFolder();
  EXPECT_EQ(amazon->reveals(), 2);
}

// Pins the exact user-facing texts and links, so any change to the wording shows up here.
TEST(WizardModelTexts, AreTheOnesTheUserReads) {
  EXPECT_EQ(WizardModel::rosettaNote,
            "Amazon Photos for Mac is built for older Intel Macs. The first time you open it, your computer may ask to "
            "install Rosetta. Say yes.");
  EXPECT_EQ(WizardModel::signUpURL, "https://portal.aws.amazon.com/billing/signup");
  EXPECT_EQ(WizardModel::amazonPhotosInstallURL, "https://www.amazon.com/photos/download");
}

// MARK: The free-downloads note

TEST_F(WizardModelTest, SetupNoteShowsOnlyAfterASetupWithoutCloudFront) {
  const std::string note =
      "Everything is set up, except AWS hasn't turned on free downloads (CloudFront) for this account yet. Getting "
      "files back will use regular downloads instead: the first 100 GB each month are free, then about $0.09 per "
      "GB. To turn on free downloads, ask AWS Support to verify your account for CloudFront, then click Sign in "
      "again in Settings.";
  // There is no note before any run, nor after a run whose result has a CloudFront domain.
  auto model = make(Mode::full);
  EXPECT_FALSE(model->setupNote());
  runSetup(*model);
  ASSERT_TRUE(model->setupInfo());
  EXPECT_EQ(model->setupInfo()->cloudFrontDomain, std::string(FakeStorageService::exampleCloudFrontDomain));
  EXPECT_FALSE(model->setupNote());

  // A run whose result has no domain brings the note.
  fake->setSetupCloudFrontDomain(std::nullopt);
  runSetup(*model);
  EXPECT_EQ(model->setupNote(), note);

  // A failed run keeps the earlier result, and with it the note.
  fake->setSetupFailures({SetupStepUI::identity});
  runSetup(*model);
  EXPECT_TRUE(model->setupError());
  EXPECT_EQ(model->setupNote(), note);
}

}  // namespace
}  // namespace zephalt

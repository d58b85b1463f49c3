// The settings model on a temporary store and the fake storage service: stored settings read and
// written afresh, the Amazon Photos switch's three states, the budget text's reading, the texts of
// every operation's outcome, and the list of deletable archives.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "SettingsTesting.h"
#include "ZephaltCore/Files.h"
#include "ZephaltUI/Fakes/FakeError.h"

namespace zephalt {
namespace {

using test::archive;
using test::Gate;
using test::object;
using test::OpenAtEnd;
using test::processEventsUntil;
using test::utc;

/// The names of the model's signals in the order they came (`changed` left out).
class SignalLog {
 public:
  // Each property signal is connected with its own name, and every connection uses context_ as its
  // receiver. Destroying the log therefore ends the connections, so a model that outlives one
  // SignalLog never calls into a dead log.
  explicit SignalLog(SettingsModel& model) {
    watch(model, &SettingsModel::pathwayOnChanged, "pathwayOn");
    watch(model, &SettingsModel::pathwayMessageChanged, "pathwayMessage");
    watch(model, &SettingsModel::needsAmazonSetupChanged, "needsAmazonSetup");
    watch(model, &SettingsModel::budgetTextChanged, "budgetText");
    watch(model, &SettingsModel::budgetErrorChanged, "budgetError");
    watch(model, &SettingsModel::budgetSavedChanged, "budgetSaved");
    watch(model, &SettingsModel::isWorkingChanged, "isWorking");
    watch(model, &SettingsModel::signInMessageChanged, "signInMessage");
    // The general changed signal is only counted, so names holds just the per-property signals and
    // tests can compare exact sequences against it.
    QObject::connect(&model, &SettingsModel::changed, &context_, [this] { ++changes; });
  }

  // Property signal names in the order they arrived, for example {"isWorking", "budgetSaved",
  // "isWorking"} for one accepted budget save.
  std::vector<std::string> names;
  int changes = 0;

 private:
  // The name is captured by value because the lambda runs long after this call has returned.
  void watch(SettingsModel& model, void (SettingsModel::*signal)(), std::string name) {
    QObject::connect(&model, signal, &context_, [this, name] { names.push_back(name); });
  }

  QObject context_;  // ends the connections with the log
};

// Reads the whole file as raw bytes, so two snapshots can be compared for exact equality, as in
// the budget failure test.
std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class SettingsModelTest : public ::testing::Test {
 protected:
  /// The settings file as written so far.
  std::filesystem::path settingsFile() const {
    // The store is flushed first so the file on disk holds everything set so far before a test
    // reads, deletes or overwrites it.
    fixture.store->flush();
    return fixture.store->directory() / "settings.json";
  }

  // Read, change, write: fields the change leaves alone keep their stored values. The plain
  // function pointer accepts only lambdas that capture nothing.
  void storeSettings(void (*change)(AppSettings&)) {
    AppSettings settings = fixture.store->settings();
    change(settings);
    fixture.store->setSettings(settings);
  }

  test::SettingsFixture fixture;
};

// MARK: Initial values and observation

TEST_F(SettingsModelTest, StartsFromTheStoredSettings) {
  // A model over a freshly made store, so every value here is a default; the budget text starts as
  // "5".
  auto defaults = fixture.make();
  EXPECT_FALSE(defaults->pathwayOn());
  EXPECT_EQ(defaults->budgetText(), "5");
  EXPECT_FALSE(defaults->pathwayMessage());
  EXPECT_FALSE(defaults->needsAmazonSetup());
  EXPECT_FALSE(defaults->budgetError());
  EXPECT_FALSE(defaults->budgetSaved());
  EXPECT_FALSE(defaults->isWorking());
  EXPECT_FALSE(defaults->signInMessage());

  // The stored amount is set to 12.50, and the model is expected to show it as "12.5", with the
  // trailing zero gone.
  storeSettings([](AppSettings& settings) {
    settings.amazonPathwayOn = true;
    settings.budgetUSD = Decimal("12.50");
  });
  auto stored = fixture.make();
  EXPECT_TRUE(stored->pathwayOn());
  EXPECT_EQ(stored->budgetText(), "12.5");
}

// Writing the values already shown ("5" and off) must emit nothing at all. "$7" differs from "5"
// as text, so it emits exactly one budgetText and one changed.
TEST_F(SettingsModelTest, SignalsOnlyARealChange) {
  auto model = fixture.make();
  SignalLog log(*model);
  model->setBudgetText("5");
  model->setPathway(false);
  EXPECT_TRUE(log.names.empty());
  EXPECT_EQ(log.changes, 0);
  model->setBudgetText("$7");
  EXPECT_EQ(log.names, std::vector<std::string>{"budgetText"});
  EXPECT_EQ(log.changes, 1);
}

// The store is changed after the model exists, and the model still sees the new bucket, so
// settings() reads the store on every call rather than keeping a copy.
TEST_F(SettingsModelTest, SettingsAreReadAfreshEachTime) {
  auto model = fixture.make();
  storeSettings([](AppSettings& settings) { settings.bucket = "zephalt-bucket"; });
  EXPECT_EQ(model->settings().bucket, "zephalt-bucket");
}

// MARK: Thawed days

TEST_F(SettingsModelTest, RestoreDayWritesAreClampedAndAlwaysStored) {
  struct Case {
    int written;
    int stored;
  };
  // Values below 1 are stored as 1 and values above 7 as 7, for example 0 and -5 become 1, and 8
  // and 9 become 7.
  const Case cases[] = {{0, 1}, {-5, 1}, {1, 1}, {3, 3}, {7, 7}, {8, 7}, {9, 7}};
  auto model = fixture.make();
  for (const auto& c : cases) {
    // The file is removed before each write, so finding it again proves this particular write
    // produced it.
    std::filesystem::remove(settingsFile());
    model->setRestoreDays(c.written);
    EXPECT_EQ(model->restoreDays(), c.stored) << c.written;
    // Decoding the file checks that the clamped value, not the value passed in, is the one written
    // to disk.
    EXPECT_EQ(decodeSettings(fileText(settingsFile())).restoreDays, c.stored) << c.written;
  }
  // Writing the value already stored writes the file again.
  std::filesystem::remove(settingsFile());
  // The last case left 7 stored, and writing 7 again still recreates the file, so the setter skips
  // no write when the value is unchanged.
  model->setRestoreDays(7);
  EXPECT_TRUE(std::filesystem::exists(settingsFile()));
}

// The expected notes grow by about $0.077 a day, rounded to cents: 2 days is 0.1538, shown as
// $0.15, and 7 days is 0.5383, shown as $0.54.
TEST_F(SettingsModelTest, CostNotePerDayCount) {
  const char* expected[] = {"1 day costs about $0.08.",  "2 days costs about $0.15.", "3 days costs about $0.23.",
                            "4 days costs about $0.31.", "5 days costs about $0.38.", "6 days costs about $0.46.",
                            "7 days costs about $0.54."};
  auto model = fixture.make();
  for (int days = 1; days <= 7; ++days) {
    model->setRestoreDays(days);
    EXPECT_EQ(model->restoreDaysCostNote(),
              std::string("Keeping 100 GB of thawed files ready for ") + expected[days - 1]);
  }
}

// Clamping happens only on a write. A 9 already in the file is read and priced as it stands.
TEST_F(SettingsModelTest, AnOutOfRangeStoredValueIsReadAndUsedUnchanged) {
  // settingsFile() flushes the current store before the raw JSON replaces the file.
  test::writeTextFile(settingsFile(), R"({"restoreDays": 9})");
  // A new LocalStore on the same directory is needed to read the hand-written file; the old store
  // would keep its own in-memory settings.
  fixture.store = std::make_shared<LocalStore>(fixture.store->directory());
  auto model = fixture.make();
  EXPECT_EQ(model->restoreDays(), 9);
  // 9 days at about $0.077 a day gives 0.692, shown as $0.69.
  EXPECT_EQ(model->restoreDaysCostNote(), "Keeping 100 GB of thawed files ready for 9 days costs about $0.69.");
}

// MARK: The Amazon Photos switch

TEST_F(SettingsModelTest, TurningOnOnlyAsksForTheWizard) {
  // Turning the switch on only raises the wizard request; the shown state, the note and the stored
  // setting all stay off until setup ends.
  auto model = fixture.make();
  model->setPathway(true);
  EXPECT_TRUE(model->needsAmazonSetup());
  EXPECT_FALSE(model->pathwayOn());
  EXPECT_FALSE(model->pathwayMessage());
  EXPECT_FALSE(fixture.store->settings().amazonPathwayOn);
}

TEST_F(SettingsModelTest, CancellingTheWizardLeavesThePathwayOffAndClearsTheNote) {
  storeSettings([](AppSettings& settings) { settings.amazonPathwayOn = true; });
  auto model = fixture.make();
  // The switch is turned off first so that a note exists, which lets the test prove that ending
  // setup clears it.
  model->setPathway(false);
  ASSERT_EQ(model->pathwayMessage(), std::string(SettingsModel::pathwayOffMessage));
  model->setPathway(true);
  // Setup ends without the wizard storing anything, so the stored setting is still off and the
  // pathway stays off.
  model->amazonSetupEnded();
  EXPECT_FALSE(model->needsAmazonSetup());
  EXPECT_FALSE(model->pathwayOn());
  EXPECT_FALSE(model->pathwayMessage());
}

TEST_F(SettingsModelTest, FinishingTheWizardTurnsThePathwayOnWithItsNote) {
  auto model = fixture.make();
  model->setPathway(true);
  // The wizard shares the model's store, so finishing it writes the pathway setting that
  // amazonSetupEnded then reads.
  WizardModel wizard(fixture.store, fixture.fake, fixture.amazon, WizardModel::Mode::amazonOnly);
  wizard.finish();
  model->amazonSetupEnded();
  EXPECT_FALSE(model->needsAmazonSetup());
  EXPECT_TRUE(model->pathwayOn());
  EXPECT_EQ(model->pathwayMessage(), std::string(SettingsModel::pathwayOnMessage));
}

// Turning the switch off needs no wizard. It stores off at once and shows the off note.
TEST_F(SettingsModelTest, TurningOffActsAtOnceAndKeepsTheWizardRequest) {
  storeSettings([](AppSettings& settings) {
    settings.amazonPathwayOn = true;
    settings.restoreDays = 5;
  });
  auto model = fixture.make();
  SignalLog log(*model);
  model->setPathway(false);
  EXPECT_FALSE(model->pathwayOn());
  EXPECT_EQ(model->pathwayMessage(), std::string(SettingsModel::pathwayOffMessage));
  EXPECT_FALSE(fixture.store->settings().amazonPathwayOn);
  EXPECT_FALSE(decodeSettings(fileText(settingsFile())).amazonPathwayOn);
  // The restore days survive the write, so turning the pathway off changes only that one field.
  EXPECT_EQ(fixture.store->settings().restoreDays, 5);
  // Exactly two property signals, in this order; no wizard-request signal fires when turning off.
  EXPECT_EQ(log.names, (std::vector<std::string>{"pathwayOn", "pathwayMessage"}));
}

// Setting each position already shown does nothing: off gives no note, and on neither asks for the
// wizard nor emits any signal.
TEST_F(SettingsModelTest, SwitchingToThePositionShownChangesNothing) {
  auto off = fixture.make();
  off->setPathway(false);
  EXPECT_FALSE(off->pathwayMessage());

  storeSettings([](AppSettings& settings) { settings.amazonPathwayOn = true; });
  auto on = fixture.make();
  SignalLog log(*on);
  on->setPathway(true);
  EXPECT_FALSE(on->needsAmazonSetup());
  EXPECT_TRUE(log.names.empty());
}

// MARK: Spending alert

TEST(BudgetText, AcceptedTexts) {
  // Each case pairs the typed text with the amount parseBudget should return, compared as a
  // Decimal.
  struct Case {
    const char* text;
    const char* amount;
  };
  // Accepted forms include spaces and tabs at either end, any number of dollar signs in any place,
  // one leading + or -, and leading zeros. Long digit strings are kept exactly. "-3" and "0" parse
  // here but are refused later, when saving.
  const Case cases[] = {
      {"5", "5"},
      {"$5", "5"},
      {" $12.50\t", "12.5"},
      {"1", "1"},
      {"+2", "2"},
      {"250", "250"},
      {"1.5", "1.5"},
      {"$ 5", "5"},
      {"5$", "5"},
      {"$$7$", "7"},
      {"0.99", "0.99"},
      {"-3", "-3"},
      {"0", "0"},
      {"007.10", "7.1"},
      {"\t 42 \t", "42"},
      {"123456789012345678901234567890", "123456789012345678901234567890"},
  };
  for (const auto& c : cases) {
    const auto amount = SettingsModel::parseBudget(c.text);
    ASSERT_TRUE(amount) << c.text;
    EXPECT_EQ(*amount, Decimal(c.amount)) << c.text;
  }
}

TEST(BudgetText, UnreadableTexts) {
  // Refused forms include embedded newlines, grouping commas or spaces, exponents, hex, a missing
  // digit on either side of the point, non-ASCII digits, a non-breaking space and other currency
  // signs.
  const char* cases[] = {"",    "   ",     "$",   "abc",   "five", "1,000", "1e3",  "5 dollars", "5\n",
                         "\n5", ".5",      "5.",  "1.2.3", "--5",  "+-5",   "5 5",  "0x10",      "٥",
                         "5€",  "\u00a05", "inf", "nan",   "5.0.", "$5 $5", "1 000"};
  for (const char* text : cases) EXPECT_FALSE(SettingsModel::parseBudget(text)) << '"' << text << '"';
}

TEST_F(SettingsModelTest, RefusedBudgetsCallNoServiceAndLeaveTheWorkFlag) {
  // A mix of amounts that parse but are below 1 ("0.99", "0", "-3") and texts that do not parse;
  // all of them get the same unreadable message.
  const char* cases[] = {"0.99", "0", "-3", "", "letters", "1,000", "1e3", "5 dollars"};
  auto model = fixture.make();
  for (const char* text : cases) {
    model->setBudgetText(text);
    // The log starts after the text is set, so it sees only what saveBudget does.
    SignalLog log(*model);
    model->saveBudget();
    EXPECT_EQ(model->budgetError(), std::string(SettingsModel::budgetUnreadableMessage)) << text;
    // A refused budget is turned down before any work begins, so isWorking never changes.
    EXPECT_EQ(std::count(log.names.begin(), log.names.end(), "isWorking"), 0) << text;
    EXPECT_FALSE(model->isWorking());
  }
  // Queued events are delivered first, so a service call that had been posted would show up in the
  // fake before the checks.
  test::flushPostedEvents();
  EXPECT_TRUE(fixture.fake->budgets().empty());
  EXPECT_EQ(fixture.fake->signIns(), 0);
}

// The stored amount is the parsed value 12.5, but the field keeps " $12.50 " exactly as it was
// typed.
TEST_F(SettingsModelTest, AcceptedBudgetIsStoredAsReadAndTheTextKept) {
  auto model = fixture.make();
  model->setBudgetText(" $12.50 ");
  SignalLog log(*model);
  test::SettingsFixture::saveBudget(*model);
  EXPECT_EQ(fixture.fake->budgets(), std::vector<Decimal>{Decimal("12.5")});
  EXPECT_EQ(fixture.store->settings().budgetUSD, Decimal("12.5"));
  EXPECT_EQ(decodeSettings(fileText(settingsFile())).budgetUSD, Decimal("12.5"));
  EXPECT_TRUE(model->budgetSaved());
  EXPECT_FALSE(model->budgetError());
  EXPECT_EQ(model->budgetText(), " $12.50 ");
  // isWorking rises and falls around the single budgetSaved signal, with no budgetError in
  // between.
  EXPECT_EQ(log.names, (std::vector<std::string>{"isWorking", "budgetSaved", "isWorking"}));
}

// The saved badge survives edits to the text. The next save attempt clears it, even one refused
// for being below 1.
TEST_F(SettingsModelTest, TheSavedBadgeLastsUntilTheNextAttempt) {
  auto model = fixture.make();
  test::SettingsFixture::saveBudget(*model);
  ASSERT_TRUE(model->budgetSaved());
  model->setBudgetText("6");
  EXPECT_TRUE(model->budgetSaved());
  model->setBudgetText("0");
  model->saveBudget();
  EXPECT_FALSE(model->budgetSaved());
}

TEST_F(SettingsModelTest, BudgetFailuresStoreNothing) {
  struct Case {
    std::exception_ptr budgetError;
    std::exception_ptr signInError;
    std::string_view message;
  };
  // Only a BudgetAlertOff error has a message of its own. An access error, a rejected key, and a
  // sign-in failure with no budget error all end in the generic unchanged message.
  const Case cases[] = {
      {std::make_exception_ptr(BudgetAlertOff()), nullptr, SettingsModel::budgetAlertOffMessage},
      {std::make_exception_ptr(FakeError("AccessDenied")), nullptr, SettingsModel::budgetUnchangedMessage},
      {std::make_exception_ptr(KeyRejected()), nullptr, SettingsModel::budgetUnchangedMessage},
      {nullptr, std::make_exception_ptr(FakeError("browser closed")), SettingsModel::budgetUnchangedMessage},
  };
  for (const auto& c : cases) {
    // Settings are reset for each case, which also rewrites the file, so before is a fresh
    // snapshot to compare against.
    fixture.store->setSettings(AppSettings());
    const std::string before = fileText(settingsFile());
    fixture.fake->setBudgetError(c.budgetError);
    fixture.fake->setSignInError(c.signInError);
    // A new model for each case, so an error or badge left by an earlier case cannot carry over.
    auto model = fixture.make();
    model->setBudgetText("20");
    SignalLog log(*model);
    test::SettingsFixture::saveBudget(*model);
    EXPECT_EQ(model->budgetError(), std::string(c.message));
    EXPECT_FALSE(model->budgetSaved());
    EXPECT_EQ(fileText(settingsFile()), before);
    // 5 is the default budget, so nothing was stored by the failed attempt.
    EXPECT_EQ(fixture.store->settings().budgetUSD, Decimal(5));
    EXPECT_EQ(model->budgetText(), "20");
    EXPECT_EQ(log.names, (std::vector<std::string>{"isWorking", "budgetError", "isWorking"}));
  }
}

// MARK: Signing in again

TEST_F(SettingsModelTest, SignInAgainTexts) {
  struct Case {
    std::exception_ptr reconnectError;
    std::exception_ptr signInError;
    std::string_view message;
  };
  const Case cases[] = {
      {nullptr, nullptr, SettingsModel::signedInMessage},
      {std::make_exception_ptr(DifferentAccount()), nullptr, SettingsModel::differentAccountMessage},
      {std::make_exception_ptr(FakeError("ExpiredToken")), nullptr, SettingsModel::signInUnfinishedMessage},
      {nullptr, std::make_exception_ptr(FakeError("browser closed")), SettingsModel::signInUnfinishedMessage},
  };
  for (const auto& c : cases) {
    // Each case sets both errors, clearing any error that an earlier case left on the shared fake.
    fixture.fake->setReconnectError(c.reconnectError);
    fixture.fake->setSignInError(c.signInError);
    auto model = fixture.make();
    model->setBudgetText("$8");
    // The snapshot lets the test check that signing in again changes no stored setting.
    const AppSettings before = fixture.store->settings();
    SignalLog log(*model);
    model->signInAgain();
    processEventsUntil([&] { return !model->isWorking(); });
    EXPECT_EQ(model->signInMessage(), std::string(c.message));
    // Exactly one signInMessage signal, between isWorking going up and going down.
    EXPECT_EQ(log.names, (std::vector<std::string>{"isWorking", "signInMessage", "isWorking"}));
    EXPECT_EQ(fixture.store->settings(), before);
    EXPECT_EQ(model->budgetText(), "$8");
  }
}

TEST_F(SettingsModelTest, TheSignInMessageStaysWhileANewAttemptRuns) {
  auto model = fixture.make();
  // The first, ungated attempt succeeds and leaves the signed-in message.
  model->signInAgain();
  processEventsUntil([&] { return !model->isWorking(); });
  auto gate = std::make_shared<Gate>();
  OpenAtEnd openAtEnd{gate};
  // The gate is set only after the first attempt, so only the second one waits.
  fixture.gated->hold(gate);
  fixture.fake->setReconnectError(std::make_exception_ptr(DifferentAccount()));
  model->signInAgain();
  // One arrival means the second reconnect call is blocked at the gate while the old message is
  // still shown.
  ASSERT_TRUE(processEventsUntil([&] { return gate->arrivals() == 1; }));
  EXPECT_TRUE(model->isWorking());
  EXPECT_EQ(model->signInMessage(), std::string(SettingsModel::signedInMessage));
  gate->open();
  processEventsUntil([&] { return !model->isWorking(); });
  // The new message replaces the old one only once the second attempt ends.
  EXPECT_EQ(model->signInMessage(), std::string(SettingsModel::differentAccountMessage));
}

TEST_F(SettingsModelTest, IsWorkingHoldsUntilTheLastOperationEnds) {
  auto model = fixture.make();
  auto gate = std::make_shared<Gate>();
  OpenAtEnd openAtEnd{gate};
  fixture.gated->hold(gate);
  // Both operations run together and both stop at the gate: two arrivals.
  model->saveBudget();
  model->signInAgain();
  ASSERT_TRUE(processEventsUntil([&] { return gate->arrivals() == 2; }));
  EXPECT_TRUE(model->isWorking());
  gate->open();
  // This waits for both results, so the check below proves isWorking fell only after the last of
  // the two ended.
  processEventsUntil([&] { return model->budgetSaved() && model->signInMessage(); });
  EXPECT_FALSE(model->isWorking());
}

TEST_F(SettingsModelTest, ALateResultAfterTheModelIsGoneIsDropped) {
  auto model = fixture.make();
  auto gate = std::make_shared<Gate>();
  OpenAtEnd openAtEnd{gate};
  fixture.gated->hold(gate);
  model->saveBudget();
  ASSERT_TRUE(processEventsUntil([&] { return gate->arrivals() == 1; }));
  // The model is destroyed while its budget call is still blocked at the gate.
  model.reset();
  gate->open();
  // The fake records the budget, which shows the call itself completed after the model was gone.
  processEventsUntil([&] { return fixture.fake->budgets().size() == 1; });
  // Queued events are delivered, so a posted result would have had its chance to run.
  test::flushPostedEvents();
  // The stored budget is still the default 5, so the late result changed nothing.
  EXPECT_EQ(fixture.store->settings().budgetUSD, Decimal(5));
}

// MARK: Deletable archives

TEST_F(SettingsModelTest, DeletableArchivesAreThoseWithALiveObjectNewestFirst) {
  const Date day = utc(2025, 1, 10);
  // An archive with no files has no objects, so it cannot be deleted.
  auto noObjects = archive("a-photos-only", "Photos only", day + std::chrono::hours(5), "/p", {});
  auto allDeleted = archive("b-deleted", "Deleted", day + std::chrono::hours(4));
  allDeleted.objects[0].deletedAt = day + std::chrono::hours(6);
  auto partlyDeleted = archive("c-partly", "Partly", day + std::chrono::hours(1), "/p", {"x", "y"});
  // One of two objects is deleted; the one that remains keeps the archive deletable.
  partlyDeleted.objects[0].deletedAt = day + std::chrono::hours(6);
  const auto oldest = archive("d-oldest", "Oldest", day);
  // The two archives share a creation time and B is saved first. The expected order puts "e-same"
  // first, so ties are ordered by id.
  const auto sameTimeB = archive("f-same", "Same B", day + std::chrono::hours(3));
  const auto sameTimeA = archive("e-same", "Same A", day + std::chrono::hours(3));
  for (const auto& record : {noObjects, allDeleted, partlyDeleted, oldest, sameTimeB, sameTimeA})
    fixture.store->save(record);

  auto model = fixture.make();
  std::vector<std::string> ids;
  for (const auto& record : model->deletableArchives()) ids.push_back(record->id);
  // Newest first: e and f at +3h, c at +1h, d at +0h. The archive with no objects and the fully
  // deleted one are left out.
  EXPECT_EQ(ids, (std::vector<std::string>{"e-same", "f-same", "c-partly", "d-oldest"}));
}

TEST_F(SettingsModelTest, NoDeletableArchivesWithoutALiveObject) {
  auto deleted = archive("a", "A", utc(2025, 1, 1));
  deleted.objects[0].deletedAt = utc(2025, 2, 1);
  fixture.store->save(deleted);
  EXPECT_TRUE(fixture.make()->deletableArchives().empty());
}

TEST_F(SettingsModelTest, EachDeleteModelReadsTheClockWhenItIsMade) {
  const auto record = archive("a", "A", utc(2025, 1, 1));
  fixture.store->save(record);
  auto model = fixture.make();
  fixture.clock.set(utc(2025, 3, 1));
  // The clock is read when each delete model is made, not when the settings model was made.
  const auto first = model->deleteModel("a");
  fixture.clock.set(utc(2025, 5, 1));
  const auto second = model->deleteModel("a");
  EXPECT_EQ(first->now(), utc(2025, 3, 1));
  EXPECT_EQ(second->now(), utc(2025, 5, 1));
  EXPECT_EQ(second->record(), record);
  // Each call builds a new delete model.
  EXPECT_NE(first.get(), second.get());
}

TEST_F(SettingsModelTest, ADeleteModelSharesTheStoresRecordAsItStandsNow) {
  auto record = archive("a", "A", utc(2025, 1, 1));
  fixture.store->save(record);
  auto model = fixture.make();
  const auto rows = model->deletableArchives();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(&model->deleteModel("a")->record(), rows[0].get());  // not a copy
  record.name = "Renamed";
  fixture.store->save(record);
  // After the archive is saved again, a new delete model sees the renamed record, so the record is
  // looked up afresh on each call.
  EXPECT_EQ(model->deleteModel("a")->record().name, "Renamed");
  // An id with no stored record gives a null delete model.
  EXPECT_EQ(model->deleteModel("unknown"), nullptr);
}

}  // namespace
}  // namespace zephalt

// The delete sheet's model on a temporary store and the fake storage service: the charge around
// the six-month boundary, the warnings, the typed confirmation, and the deletion with the catalog
// it leaves behind.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "SettingsTesting.h"
#include "ZephaltCore/Cancellation.h"
#include "ZephaltCore/CatalogCodec.h"
#include "ZephaltUI/Fakes/FakeError.h"
#include "ZephaltUI/Worker.h"

namespace zephalt {
namespace {

using namespace std::chrono_literals;
using test::archive;
using test::Gate;
using test::object;
using test::OpenAtEnd;
using test::processEventsUntil;
using test::utc;

// Reads in binary so the byte-identical checks compare the file's exact bytes.
std::string deleteFileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class DeleteArchiveModelTest : public ::testing::Test {
 protected:
  // The model gets a shared const copy of the record, the fixture's store and gated service, and
  // the `now` passed here. Its charge and deletion stamps come from that `now`, not from the
  // fixture clock.
  std::unique_ptr<DeleteArchiveModel> make(const ArchiveRecord& record, Date now) {
    return std::make_unique<DeleteArchiveModel>(std::make_shared<const ArchiveRecord>(record), fixture.store,
                                                fixture.gated, PriceTable::usEast1(), now);
  }

  /// A model for `record` at `now` whose count of missing files has ended.
  std::unique_ptr<DeleteArchiveModel> counted(const ArchiveRecord& record, Date now) {
    auto model = make(record, now);
    test::SettingsFixture::countMissing(*model);
    return model;
  }

  /// The archive's catalog file as written so far.
  std::filesystem::path catalogFile(const std::string& id) const {
    // Flushes first so the path points at a file that holds every save made so far.
    fixture.store->flush();
    std::string name = id;
    // Slashes in the id become underscores, so "2025/01" maps to the single file
    // archives/2025_01.json rather than a subfolder.
    std::replace(name.begin(), name.end(), '/', '_');
    return fixture.store->directory() / "archives" / (name + ".json");
  }

  /// A folder holding `files` under the temporary folder.
  std::string sourceFolder(const std::vector<std::string>& files) {
    // Always the same "source" folder, so a test that builds several must clear it between uses.
    // Each file holds "x".
    const auto folder = fixture.folder / "source";
    std::filesystem::create_directories(folder);
    for (const auto& file : files) test::writeTextFile(folder / file, "x");
    return folder.string();
  }

  test::SettingsFixture fixture;
  // A fixed upload date that the charge, warning and stamp expectations are measured from.
  const Date uploaded = utc(2025, 1, 1);
};

// MARK: The charge

TEST_F(DeleteArchiveModelTest, ChargeAroundTheSixMonthBoundary) {
  // 100 GiB live at $0.00099 per GiB-month: $0.0033 a day for the days left of 180.
  struct Case {
    Date now;
    std::string text;
  };
  const std::string before = "Deleting now still costs ";
  const std::string after = ", because Amazon charges for 6 months of storage even if you delete sooner.";
  const std::string nothing = "Deleting now costs nothing. These files are past their 6-month minimum.";
  // Traced: at upload, 180 days left × $0.0033 = $0.594, shown as $0.59. After 90 days, 90 ×
  // $0.0033 = $0.297, shown as $0.30. At day 179, and one second before day 180, the part-day left
  // falls below a cent. From exactly 180 days on there is no charge.
  const Case cases[] = {
      {uploaded, before + "$0.59" + after},
      {uploaded + std::chrono::days(90), before + "$0.30" + after},
      {uploaded + std::chrono::days(179), before + "less than $0.01" + after},
      {uploaded + std::chrono::days(180) - 1s, before + "less than $0.01" + after},
      {uploaded + std::chrono::days(180), nothing},
      {uploaded + std::chrono::days(400), nothing},
  };
  auto record = archive("a", "Photos", uploaded);
  // "gone" was deleted a day after upload, so its 500 is left out. Only 60 + 40 = 100 stays live
  // and is charged.
  record.objects = {object("k1", 60, uploaded), object("k2", 40, uploaded),
                    object("gone", 500, uploaded, uploaded + std::chrono::days(1))};
  for (const auto& c : cases) {
    auto model = make(record, c.now);
    EXPECT_EQ(model->chargeText(), c.text);
    // The number and the text must agree: a positive charge exactly when the text is not the
    // no-charge one.
    EXPECT_EQ(model->earlyDeleteCharge() > Decimal(0), c.text != nothing);
  }
}

// MARK: Warnings

TEST_F(DeleteArchiveModelTest, MissingFilesWarning) {
  const std::string tail = " on this computer anymore. After deleting, there's no other copy.";
  struct Case {
    const char* name;
    std::vector<std::string> present;
    std::vector<std::string> catalog;
    std::string expected;  // empty: no warning
  };
  // One missing file gives singular "isn't", two give "aren't". With only "a" present, the four
  // path entries that are parent-relative, absolute, dot-prefixed or empty all count as missing,
  // even those that would resolve to an existing file.
  const Case cases[] = {
      {"all present", {"a", "b"}, {"a", "b"}, ""},
      {"one missing", {"a"}, {"a", "b"}, "1 file from this archive isn't" + tail},
      {"two missing", {}, {"a", "b"}, "2 files from this archive aren't" + tail},
      {"unsafe paths count as missing",
       {"a"},
       {"a", "../source/a", "/etc/hostname", "./a", ""},
       "4 files from this archive aren't" + tail},
  };
  for (const auto& c : cases) {
    // Clears the previous case's files so only this case's `present` list exists.
    std::filesystem::remove_all(fixture.folder / "source");
    auto record = archive("a", "Docs", uploaded, sourceFolder(c.present), c.catalog);
    // `counted` waits for the count to end, so the missing-file warning is already decided.
    const auto warnings = counted(record, uploaded)->warnings();
    if (c.expected.empty()) {
      EXPECT_TRUE(warnings.empty()) << c.name;
    } else {
      EXPECT_EQ(warnings, std::vector<std::string>{c.expected}) << c.name;
    }
  }
}

TEST_F(DeleteArchiveModelTest, ARemovedSourceFolderCountsEveryFileWithGrouping) {
  std::vector<std::string> files;
  for (int i = 0; i < 1234; ++i) files.push_back("f" + std::to_string(i));
  // The source folder is never created, so every catalog entry counts as missing. The warning
  // groups the thousands as "1,234".
  auto record = archive("a", "Big", uploaded, (fixture.folder / "gone").string(), files);
  auto model = counted(record, uploaded);
  EXPECT_EQ(model->missingFromMacCount(), 1234);
  EXPECT_EQ(
      model->warnings(),
      std::vector<std::string>{
          "1,234 files from this archive aren't on this computer anymore. After deleting, there's no other copy."});
}

TEST_F(DeleteArchiveModelTest, LinksAreFollowed) {
  const std::string folder = sourceFolder({"real"});
  // A link that resolves to an existing file counts as present. The dangling link counts as
  // missing, giving a total of 1.
  std::filesystem::create_symlink(folder + "/real", folder + "/good-link");
  std::filesystem::create_symlink(folder + "/nothing", folder + "/dangling");
  auto record = archive("a", "Links", uploaded, folder, {"real", "good-link", "dangling"});
  EXPECT_EQ(counted(record, uploaded)->missingFromMacCount(), 1);
}

TEST_F(DeleteArchiveModelTest, DependentWarningsOnlyForLiveDirectSuccessors) {
  const std::string folder = sourceFolder({"a.txt"});
  // Only archives that name "base" as previous and still hold a live object are dependents.
  // later-deleted has its object stamped deleted, and second-level and on-deleted point at other
  // archives, so all three are left out.
  const auto base = archive("base", "Base", uploaded, folder);
  auto live = archive("later-live", "Later", uploaded + 24h, folder);
  live.previousArchiveID = "base";
  auto deleted = archive("later-deleted", "Gone later", uploaded + 48h, folder);
  deleted.previousArchiveID = "base";
  deleted.objects[0].deletedAt = uploaded + 72h;
  auto second = archive("second-level", "Second", uploaded + 96h, folder);
  second.previousArchiveID = "later-live";
  auto onDeleted = archive("on-deleted", "On deleted", uploaded + 120h, folder);
  onDeleted.previousArchiveID = "later-deleted";
  auto earlier = archive("also-live", "Also", uploaded + 12h, folder);
  earlier.previousArchiveID = "base";
  for (const auto& record : {base, live, deleted, second, onDeleted, earlier}) fixture.store->save(record);

  // No count is needed here: dependent warnings come from the store's saved records alone.
  auto model = make(base, uploaded);
  std::vector<std::string> ids;
  for (const auto& dependent : model->dependentArchives()) ids.push_back(dependent->id);
  EXPECT_EQ(ids, (std::vector<std::string>{"also-live", "later-live"}));
  const std::string tail =
      "\" only stored what changed after this archive. Its other files live here, so deleting this removes them "
      "from storage too.";
  // Each dependent warning quotes that archive's name and follows the same order as
  // `dependentArchives`.
  EXPECT_EQ(model->warnings(), (std::vector<std::string>{"\"Also" + tail, "\"Later" + tail}));
}

TEST_F(DeleteArchiveModelTest, MissingFilesComeBeforeDependents) {
  // The base's folder does not exist, so its file counts as missing. That warning must come before
  // the one for its dependent, "Later".
  auto base = archive("base", "Base", uploaded, (fixture.folder / "gone").string());
  auto later = archive("later", "Later", uploaded + 24h);
  later.previousArchiveID = "base";
  fixture.store->save(later);
  const auto warnings = counted(base, uploaded)->warnings();
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_TRUE(warnings[0].starts_with("1 file from this archive"));
  EXPECT_TRUE(warnings[1].starts_with("\"Later\""));
}

TEST_F(DeleteArchiveModelTest, TheCountRunsOnceOffTheWindowAndHoldsTheDeleteUntilItIsIn) {
  auto record = archive("a", "Docs", uploaded, (fixture.folder / "gone").string(), {"a", "b", "c"});
  auto model = make(record, uploaded);
  model->setTypedName("Docs");
  // Before any count is asked for, a typed name alone confirms.
  EXPECT_TRUE(model->canDelete());  // no count asked for
  std::vector<std::string> log;
  QObject::connect(model.get(), &DeleteArchiveModel::isCountingChanged,
                   [&] { log.push_back(model->isCounting() ? "counting" : "idle"); });
  QObject::connect(model.get(), &DeleteArchiveModel::missingFromMacCountChanged, [&] { log.push_back("count"); });

  model->countMissingFiles();
  EXPECT_TRUE(model->isCounting());
  // No count is held while one runs, and no missing-file warning is shown yet.
  EXPECT_FALSE(model->missingFromMacCount());
  EXPECT_TRUE(model->warnings().empty());
  // While counting, the delete is held: canDelete is false and deleteArchive starts nothing.
  EXPECT_FALSE(model->canDelete());
  model->deleteArchive();
  EXPECT_FALSE(model->isDeleting());

  ASSERT_TRUE(processEventsUntil([&] { return !model->isCounting(); }));
  EXPECT_EQ(model->missingFromMacCount(), 3);
  EXPECT_EQ(model->warnings().size(), 1u);
  EXPECT_TRUE(model->canDelete());
  // A finished count is not run again, so the log gains no second "counting" entry.
  model->countMissingFiles();  // counted already
  EXPECT_FALSE(model->isCounting());
  // The count is published before counting ends, so listeners see the number before "idle".
  EXPECT_EQ(log, (std::vector<std::string>{"counting", "count", "idle"}));
}

TEST_F(DeleteArchiveModelTest, ACountStopsWhenAskedAndWithItsModel) {
  auto record = archive("a", "Docs", uploaded, (fixture.folder / "gone").string(), {"a"});
  std::stop_source stop;
  stop.request_stop();
  // An already-stopped token makes the static count throw OperationCancelled instead of returning
  // a number.
  EXPECT_THROW(DeleteArchiveModel::countMissing(record, stop.get_token()), OperationCancelled);

  auto model = make(record, uploaded);
  model->countMissingFiles();
  // The model is destroyed while its count still runs. The worker must still finish within the
  // wait.
  model.reset();
  EXPECT_TRUE(waitForAllWorkers(std::chrono::seconds(10)));
  test::flushPostedEvents();  // the late outcome finds no model and is dropped
}

// MARK: Confirmation

TEST_F(DeleteArchiveModelTest, OnlyTheExactNameConfirms) {
  struct Case {
    std::string recordName;
    std::string typed;
    bool confirms;
  };
  const std::string composed = "Caf\u00e9 2019";
  const std::string decomposed = "Cafe\u0301 2019";
  // Case, leading, trailing or doubled spaces, a shortened name and an empty entry all fail.
  // Composed and decomposed "é" confirm either way round, while plain "e" does not match "é".
  const Case cases[] = {
      {"Photos 2019", "Photos 2019", true},
      {"Photos 2019", "photos 2019", false},
      {"Photos 2019", "PHOTOS 2019", false},
      {"Photos 2019", " Photos 2019", false},
      {"Photos 2019", "Photos 2019 ", false},
      {"Photos 2019", "Photos  2019", false},
      {"Photos 2019", "Photos 201", false},
      {"Photos 2019", "", false},
      {decomposed, composed, true},
      {composed, decomposed, true},
      {composed, composed, true},
      {"Cafe 2019", composed, false},
  };
  for (const auto& c : cases) {
    auto record = archive("a", c.recordName, uploaded);
    auto model = make(record, uploaded);
    model->setTypedName(c.typed);
    EXPECT_EQ(model->canDelete(), c.confirms) << c.recordName << " / " << c.typed;
  }
}

TEST_F(DeleteArchiveModelTest, AnUnconfirmedDeleteDoesNothing) {
  auto model = make(archive("a", "Photos", uploaded), uploaded);
  model->setTypedName("photos");
  // An unconfirmed delete neither starts nor reaches the service, even after posted events are
  // handled.
  model->deleteArchive();
  EXPECT_FALSE(model->isDeleting());
  test::flushPostedEvents();
  EXPECT_TRUE(fixture.fake->deletedArchiveIDs().empty());
}

// MARK: Deleting

TEST_F(DeleteArchiveModelTest, SuccessStampsLiveObjectsWithTheModelsDateAndSaves) {
  // The slashed id exercises the file-name mapping. Object 1 already has a stamp, and the skipped
  // entry must survive the save.
  auto record = archive("2025/01", "Photos", uploaded, "/p", {"a", "b", "c"});
  record.objects[1].deletedAt = uploaded + 24h;
  record.skipped.push_back(SkippedFile{"odd", SkipReason::unreadable});
  fixture.store->save(record);
  // The expected catalog stamps exactly this value, so it must round-trip through encoding without
  // loss.
  const Date now = utc(2025, 4, 2, 9, 30, 15, 250'000);
  auto model = make(record, now);
  fixture.clock.set(utc(2030, 1, 1));  // the time of the click is not used
  model->setTypedName("Photos");
  std::vector<std::string> log;
  QObject::connect(model.get(), &DeleteArchiveModel::deletedChanged, [&] { log.push_back("deleted"); });
  QObject::connect(model.get(), &DeleteArchiveModel::isDeletingChanged,
                   [&] { log.push_back(model->isDeleting() ? "deleting" : "idle"); });
  test::SettingsFixture::deleteArchive(*model);

  EXPECT_TRUE(model->deleted());
  EXPECT_FALSE(model->error());
  EXPECT_FALSE(model->canDelete());
  // The deleted flag is set before deleting turns off.
  EXPECT_EQ(log, (std::vector<std::string>{"deleting", "deleted", "idle"}));
  EXPECT_EQ(fixture.fake->deletedArchiveIDs(), std::vector<std::string>{"2025/01"});
  // The model keeps the record it was given. The stamps go only to the store.
  EXPECT_EQ(model->record(), record);

  const ArchiveRecord read = CatalogCodec::decode(deleteFileText(catalogFile("2025/01")));
  ArchiveRecord expected = record;
  // Only the live objects 0 and 2 take `now`. Object 1 keeps its earlier stamp.
  expected.objects[0].deletedAt = now;
  expected.objects[2].deletedAt = now;
  EXPECT_EQ(read, expected);
  fixture.store->flush();
  // A fresh store over the same folder reads the same record, so the stamps reached disk, not only
  // memory.
  EXPECT_EQ(LocalStore(fixture.store->directory()).archives(), std::vector<ArchiveRecord>{expected});
  EXPECT_EQ(fixture.store->archives(), std::vector<ArchiveRecord>{expected});
}

TEST_F(DeleteArchiveModelTest, FailuresLeaveTheCatalogByteIdentical) {
  struct Case {
    std::exception_ptr deleteError;
    std::exception_ptr signInError;
    std::string_view message;
  };
  // DeleteIncomplete gets its own message. Any other delete failure, or a failed sign-in before
  // deleting, reports that nothing was deleted.
  const Case cases[] = {
      {std::make_exception_ptr(DeleteIncomplete()), nullptr, DeleteArchiveModel::incompleteMessage},
      {std::make_exception_ptr(FakeError("NotSetUp")), nullptr, DeleteArchiveModel::nothingDeletedMessage},
      {nullptr, std::make_exception_ptr(FakeError("browser closed")), DeleteArchiveModel::nothingDeletedMessage},
  };
  const auto record = archive("a", "Photos", uploaded);
  fixture.store->save(record);
  // Captured once, so every case is checked against the bytes as first saved.
  const std::string before = deleteFileText(catalogFile("a"));
  for (const auto& c : cases) {
    fixture.fake->setDeleteError(c.deleteError);
    fixture.fake->setSignInError(c.signInError);
    auto model = make(record, uploaded + 24h);
    model->setTypedName("Photos");
    test::SettingsFixture::deleteArchive(*model);
    EXPECT_EQ(model->error(), std::string(c.message));
    EXPECT_FALSE(model->deleted());
    // The failure leaves the typed name in place, so the same model can try again.
    EXPECT_TRUE(model->canDelete());  // another try, with the same typed name
    EXPECT_EQ(deleteFileText(catalogFile("a")), before);
    EXPECT_EQ(fixture.store->archives(), std::vector<ArchiveRecord>{record});
  }
}

TEST_F(DeleteArchiveModelTest, ARetryClearsTheErrorFirstAndCanSucceed) {
  const auto record = archive("a", "Photos", uploaded);
  fixture.fake->setDeleteError(std::make_exception_ptr(DeleteIncomplete()));
  auto model = make(record, uploaded + 24h);
  model->setTypedName("Photos");
  test::SettingsFixture::deleteArchive(*model);
  ASSERT_TRUE(model->error());

  fixture.fake->setDeleteError(nullptr);
  auto gate = std::make_shared<Gate>();
  OpenAtEnd openAtEnd{gate};
  // The gated service holds the deletion so the model can be checked while it runs.
  fixture.gated->hold(gate);
  model->deleteArchive();
  EXPECT_TRUE(model->isDeleting());
  // Starting the retry clears the old error before the result arrives.
  EXPECT_FALSE(model->error());
  EXPECT_FALSE(model->canDelete());
  model->deleteArchive();  // a second click while it runs does nothing
  gate->open();
  processEventsUntil([&] { return !model->isDeleting(); });
  EXPECT_TRUE(model->deleted());
  // One id only: the click made while deleting started no second deletion.
  EXPECT_EQ(fixture.fake->deletedArchiveIDs(), std::vector<std::string>{"a"});
}

TEST_F(DeleteArchiveModelTest, ASheetMadeAfterTheClockMovedStampsTheNewReading) {
  const auto record = archive("a", "Photos", uploaded);
  fixture.store->save(record);
  auto settings = fixture.make();
  fixture.clock.set(utc(2025, 2, 1));
  // A sheet takes the clock's reading when it is made. The earlier sheet's February reading does
  // not carry over to later sheets.
  settings->deleteModel("a");  // a sheet opened and closed
  fixture.clock.set(utc(2025, 9, 1));
  auto model = settings->deleteModel("a");
  // September is more than 180 days past the January 1 upload, so there is no charge.
  EXPECT_EQ(model->chargeText(), "Deleting now costs nothing. These files are past their 6-month minimum.");
  model->setTypedName("Photos");
  test::SettingsFixture::deleteArchive(*model);
  EXPECT_EQ(fixture.store->archives().at(0).objects.at(0).deletedAt, utc(2025, 9, 1));
}

TEST_F(DeleteArchiveModelTest, ASheetClosedMidDeletionStillStampsAndSaves) {
  const auto record = archive("a", "Photos", uploaded);
  fixture.store->save(record);
  auto gate = std::make_shared<Gate>();
  OpenAtEnd openAtEnd{gate};
  fixture.gated->hold(gate);
  auto model = make(record, uploaded + 24h);
  model->setTypedName("Photos");
  model->deleteArchive();
  // Waits until the deletion has reached the service before dropping the model.
  ASSERT_TRUE(processEventsUntil([&] { return gate->arrivals() == 1; }));
  model.reset();
  gate->open();
  // The save still happens after the model is gone, using the model's date of uploaded + 24h.
  ASSERT_TRUE(processEventsUntil([&] { return !hasLiveObject(fixture.store->archives().at(0)); }));
  const ArchiveRecord read = CatalogCodec::decode(deleteFileText(catalogFile("a")));
  EXPECT_EQ(read.objects.at(0).deletedAt, uploaded + 24h);
  test::flushPostedEvents();
}

}  // namespace
}  // namespace zephalt

/*
 * Tests the scriptable fake storage service and fake Amazon Photos helper. With nothing scripted
 * every call succeeds and is recorded. Setters queue setup failures, set an upload error that is
 * used once, or set other errors that persist until cleared with nullptr. Helpers build a small
 * two-file job, sum its planned object bytes and turn thrown errors into their text, so failures
 * compare as strings. Timing tests run uploads on threads to check the delay spread over four
 * progress reports, prompt cancellation, and replacing the clock during uploads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Support/TemporaryFolder.h"
#include "Support/TestDates.h"
#include "ZephaltCore/BundlePlanner.h"
#include "ZephaltCore/Cancellation.h"
#include "ZephaltCore/Files.h"
#include "ZephaltUI/Fakes/FakeAmazonPhotosHelper.h"
#include "ZephaltUI/Fakes/FakeError.h"
#include "ZephaltUI/Fakes/FakeStorageService.h"
#include "ZephaltUI/Services/RecordBuilder.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using test::utc;

UploadJob sampleJob(std::string archiveID) {
  UploadJob job;
  job.scan.root = "/home/ana/Music";
  job.archiveID = std::move(archiveID);
  job.name = "Music";
  // Fixed sizes and dates make the plan and any record built from it equal on every run.
  job.plan = planArchive({{"a.mp3", 1000, utc(2023, 1, 1), false}, {"b.mp3", 2000, utc(2023, 1, 1), false}},
                         PlanMode::smartBundling, 1500, 1 << 20, 100);
  job.createdAt = utc(2024, 5, 1, 12);
  return job;
}

std::int64_t objectBytes(const UploadJob& job) {
  // Sums the bytes of the objects the plan yields under this archive id. The fake's progress
  // reports count toward this total.
  std::int64_t total = 0;
  for (const auto& object : objects(job.plan, job.archiveID)) total += object.bytes;
  return total;
}

/// The text of the error `operation` throws, or "" when it returns.
template <typename Operation>
std::string failureOf(Operation&& operation) {
  // Only std::exception and its subclasses are caught; anything else propagates out of the test.
  // An empty result means the operation returned.
  try {
    operation();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "";
}

std::exception_ptr fakeError(const std::string& message) { return std::make_exception_ptr(FakeError(message)); }

struct SetupCall {
  SetupStepUI step;
  bool done;
  bool operator==(const SetupCall&) const = default;
};

// Builds the expected callback sequence: each step reports start (false) then finish (true), in
// allSetupStepsUI order. It stops after `last` starts when lastDone is false, otherwise after it
// finishes. callsUpTo(accessKey, true) has 20 entries, so ten steps up to accessKey are each
// reported twice.
std::vector<SetupCall> callsUpTo(SetupStepUI last, bool lastDone) {
  std::vector<SetupCall> calls;
  for (const auto step : allSetupStepsUI) {
    calls.push_back({step, false});
    if (step == last && !lastDone) break;
    calls.push_back({step, true});
    if (step == last) break;
  }
  return calls;
}

TEST(FakeStorageService, WithoutScriptsEveryOperationSucceeds) {
  FakeStorageService fake;
  // A fixed clock makes the record's second date predictable for the makeRecord comparison.
  fake.setNow([] { return utc(2024, 6, 1); });
  fake.signIn({});
  EXPECT_EQ(fake.signIns(), 1);

  std::vector<SetupCall> calls;
  const auto info = fake.runSetup("ana@example.com",
                                  [&](SetupStepUI step, bool done) {
                                    calls.push_back({step, done});
                                  },
                                  {});
  EXPECT_EQ(calls, callsUpTo(SetupStepUI::accessKey, true));
  EXPECT_EQ(calls.size(), 20u);
  EXPECT_EQ(info, (SetupInfoUI{"zephalt-123456789012-demo01", "us-east-1", "d111111abcdef8.cloudfront.net"}));

  const auto job = sampleJob("first");
  const auto total = objectBytes(job);
  std::vector<UploadProgressUI> reports;
  const auto record = fake.upload(job, [&](const UploadProgressUI& p) { reports.push_back(p); }, {});
  // Four reports at quarters of the total, each labelled bundle-1 to bundle-4. Integer division
  // means total / 4 rounds down.
  EXPECT_EQ(reports, (std::vector<UploadProgressUI>{{total / 4, total, "bundle-1"},
                                                    {total * 2 / 4, total, "bundle-2"},
                                                    {total * 3 / 4, total, "bundle-3"},
                                                    {total, total, "bundle-4"}}));
  // The record must equal what makeRecord builds from the job, its creation date and the fake's
  // clock.
  EXPECT_EQ(record, makeRecord(job, job.createdAt, utc(2024, 6, 1)));
  EXPECT_EQ(fake.uploadedArchiveIDs(), std::vector<std::string>{"first"});
  EXPECT_EQ(fake.uploadedJobDates(), std::vector<Date>{job.createdAt});
}

TEST(FakeStorageService, ScriptedSetupFailuresAreUsedOneARun) {
  FakeStorageService fake;
  // Failures are used one per run in order: the first run stops at bucket, the second at
  // cloudFront, and the third succeeds.
  fake.setSetupFailures({SetupStepUI::bucket, SetupStepUI::cloudFront});
  // With no scripted domain, the fourth run returns setup info without a CloudFront domain.
  fake.setSetupCloudFrontDomain(std::nullopt);
  const auto run = [&](const std::string& email, std::vector<SetupCall>& calls) {
    return failureOf([&] { fake.runSetup(email, [&](SetupStepUI s, bool done) { calls.push_back({s, done}); }, {}); });
  };
  std::vector<SetupCall> first, second, third;
  EXPECT_EQ(run("1@x", first), "Setup stopped at bucket");
  EXPECT_EQ(first, callsUpTo(SetupStepUI::bucket, false));
  EXPECT_EQ(run("2@x", second), "Setup stopped at cloudFront");
  EXPECT_EQ(second, callsUpTo(SetupStepUI::cloudFront, false));
  EXPECT_EQ(second.size(), 13u);  // six steps started and finished, then cloudFront started
  EXPECT_EQ(run("3@x", third), "");
  EXPECT_EQ(third.size(), 20u);
  EXPECT_EQ(fake.runSetup("4@x", {}, {}).cloudFrontDomain, std::nullopt);
  // Failed runs still count, and every email is recorded in call order.
  EXPECT_EQ(fake.setupRuns(), 4);
  EXPECT_EQ(fake.setupEmails(), (std::vector<std::string>{"1@x", "2@x", "3@x", "4@x"}));
  EXPECT_TRUE(fake.setupFailures().empty());
}

TEST(FakeStorageService, TheSetupErrorStopsARunBeforeItCounts) {
  FakeStorageService fake;
  fake.setSetupError(std::make_exception_ptr(SignInExpired()));
  int calls = 0;
  // The setup error is thrown before any step is reported and before the run is counted.
  EXPECT_THROW(fake.runSetup("a@x", [&](SetupStepUI, bool) { ++calls; }, {}), SignInExpired);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(fake.setupRuns(), 0);
  fake.setSetupError(nullptr);
  EXPECT_EQ(fake.setupError(), nullptr);
  EXPECT_NO_THROW(fake.runSetup("a@x", {}, {}));
}

TEST(FakeStorageService, AScriptedUploadErrorFailsOneUploadAtItsSecondStep) {
  FakeStorageService fake;
  fake.setUploadError(std::make_exception_ptr(KeyRejected()));
  const auto job = sampleJob("one");
  std::vector<double> fractions;
  // The upload reports its first quarter, then throws the scripted error.
  EXPECT_THROW(fake.upload(job, [&](const UploadProgressUI& p) { fractions.push_back(p.fraction()); }, {}),
               KeyRejected);
  EXPECT_EQ(fractions, std::vector<double>{0.25});
  // The upload error is used once and then cleared, so the second upload succeeds.
  EXPECT_EQ(fake.uploadError(), nullptr);
  fractions.clear();
  EXPECT_NO_THROW(
      fake.upload(sampleJob("two"), [&](const UploadProgressUI& p) { fractions.push_back(p.fraction()); }, {}));
  EXPECT_EQ(fractions, (std::vector<double>{0.25, 0.5, 0.75, 1.0}));
  // The failed upload's id is recorded along with the successful one.
  EXPECT_EQ(fake.uploadedArchiveIDs(), (std::vector<std::string>{"one", "two"}));
}

TEST(FakeStorageService, StoppingAnUploadEndsItsLongWaitAtOnce) {
  FakeStorageService fake;
  fake.setUploadDelay(seconds{600});
  std::stop_source stop;
  std::atomic<bool> cancelled = false;
  steady_clock::time_point finished;
  std::thread worker([&] {
    try {
      fake.upload(sampleJob("slow"), {}, stop.get_token());
    } catch (const OperationCancelled&) {
      cancelled = true;
    }
    finished = steady_clock::now();
  });
  // The sleep gives the worker time to enter its 600 s wait before the stop is requested.
  std::this_thread::sleep_for(milliseconds{50});
  const auto stoppedAt = steady_clock::now();
  stop.request_stop();
  worker.join();
  EXPECT_TRUE(cancelled);
  // Far below the 600 s delay: the stop ends the wait itself. The bound leaves room for a loaded
  // machine running sanitized tests in parallel, where thread wake-ups alone can take 100 ms.
  EXPECT_LT(finished - stoppedAt, milliseconds{2000});
  // Even a cancelled upload is recorded by its id.
  EXPECT_EQ(fake.uploadedArchiveIDs(), std::vector<std::string>{"slow"});
}

TEST(FakeStorageService, UploadsWaitAQuarterOfTheDelayBeforeEachReport) {
  FakeStorageService fake;
  fake.setUploadDelay(milliseconds{200});
  std::vector<steady_clock::duration> at;
  const auto start = steady_clock::now();
  fake.upload(sampleJob("timed"), [&](const UploadProgressUI&) { at.push_back(steady_clock::now() - start); }, {});
  ASSERT_EQ(at.size(), 4u);
  // 200 ms spread over four reports is 50 ms before each. Only lower bounds are checked because
  // sleeping can overrun but never undershoot.
  for (std::size_t k = 0; k < 4; ++k) EXPECT_GE(at[k], milliseconds{50} * static_cast<int>(k + 1)) << k;
}

TEST(FakeStorageService, SignInStepCountsForEachOperationThatSignsIn) {
  FakeStorageService fake;
  fake.setSignInError(fakeError("browser closed"));
  const ArchiveRecord record{.id = "gone"};
  // Each of these four operations signs in first, so a sign-in error fails all of them. Every
  // attempt counts a sign-in and none records its own result.
  EXPECT_EQ(failureOf([&] { fake.signIn({}); }), "browser closed");
  EXPECT_EQ(failureOf([&] { fake.deleteArchive(record, {}); }), "browser closed");
  EXPECT_EQ(failureOf([&] { fake.updateBudget(Decimal(12), {}); }), "browser closed");
  EXPECT_EQ(failureOf([&] { fake.reconnect({}); }), "browser closed");
  EXPECT_EQ(fake.signIns(), 4);
  EXPECT_TRUE(fake.deletedArchiveIDs().empty());
  EXPECT_TRUE(fake.budgets().empty());
  EXPECT_EQ(fake.reconnects(), 0);

  // An operation's own scripted error comes first and no sign-in is counted.
  fake.setDeleteError(std::make_exception_ptr(DeleteIncomplete()));
  fake.setBudgetError(std::make_exception_ptr(BudgetAlertOff()));
  fake.setReconnectError(std::make_exception_ptr(DifferentAccount()));
  // An operation's own scripted error is thrown before signing in, so the count stays at 4.
  EXPECT_THROW(fake.deleteArchive(record, {}), DeleteIncomplete);
  EXPECT_THROW(fake.updateBudget(Decimal(12), {}), BudgetAlertOff);
  EXPECT_THROW(fake.reconnect({}), DifferentAccount);
  EXPECT_EQ(fake.signIns(), 4);

  // Scripted errors stay set until cleared.
  EXPECT_THROW(fake.deleteArchive(record, {}), DeleteIncomplete);
  fake.setDeleteError(nullptr);
  fake.setBudgetError(nullptr);
  fake.setReconnectError(nullptr);
  fake.setSignInError(nullptr);
  fake.deleteArchive(record, {});
  fake.updateBudget(Decimal("7.5"), {});
  fake.reconnect({});
  // Three successful operations each sign in once: 4 + 3 = 7.
  EXPECT_EQ(fake.signIns(), 7);
  EXPECT_EQ(fake.deletedArchiveIDs(), std::vector<std::string>{"gone"});
  EXPECT_EQ(fake.budgets(), std::vector<Decimal>{Decimal("7.5")});
  EXPECT_EQ(fake.reconnects(), 1);
}

TEST(FakeStorageService, ThawStatesFollowRequestsAndScripts) {
  FakeStorageService fake;
  const auto until = utc(2024, 7, 1);
  fake.setRestoreStatuses({{"k3", RestoreStatusUI::available(until)}});
  // Keys with no request and no script report notRequested.
  EXPECT_EQ(fake.restoreStatus({"k1", "k2"}, {}),
            (std::map<std::string, RestoreStatusUI>{{"k1", RestoreStatusUI::notRequested()},
                                                    {"k2", RestoreStatusUI::notRequested()}}));
  fake.requestRestore({"k1", "k3"}, RestoreTierUI::standard, 5, {});
  // Requesting marks k1 in progress, while k3's scripted available status wins over the request.
  EXPECT_EQ(fake.restoreStatus({"k1", "k2", "k3"}, {}),
            (std::map<std::string, RestoreStatusUI>{{"k1", RestoreStatusUI::inProgress()},
                                                    {"k2", RestoreStatusUI::notRequested()},
                                                    {"k3", RestoreStatusUI::available(until)}}));
  EXPECT_EQ(fake.restoreRequests(),
            (std::vector<FakeStorageService::RestoreRequest>{{{"k1", "k3"}, RestoreTierUI::standard, 5}}));

  fake.setRestoreError(std::make_exception_ptr(SavedKeyUnavailable()));
  // A failed request is neither recorded nor gives its key a status.
  EXPECT_THROW(fake.requestRestore({"k9"}, RestoreTierUI::economy, 1, {}), SavedKeyUnavailable);
  EXPECT_EQ(fake.restoreRequests().size(), 1u);
  EXPECT_EQ(fake.restoreStatuses().count("k9"), 0u);
  fake.setRestoreStatusError(fakeError("status failed"));
  EXPECT_EQ(failureOf([&] { fake.restoreStatus({"k1"}, {}); }), "status failed");
}

TEST(FakeStorageService, DownloadsAreRecordedAndWriteNothing) {
  test::TemporaryFolder target;
  FakeStorageService fake;
  fake.download({"a.txt", "b/c.txt"}, ArchiveRecord{.id = "arch"}, target.path(), {});
  EXPECT_EQ(fake.downloads(),
            (std::vector<FakeStorageService::Download>{{{"a.txt", "b/c.txt"}, "arch", target.path()}}));
  // The download is recorded with its paths, archive id and target, yet writes nothing there.
  EXPECT_TRUE(fs::is_empty(target.path()));
  fake.setDownloadError(fakeError("no"));
  EXPECT_EQ(failureOf([&] { fake.download({"x"}, {}, target.path(), {}); }), "no");
  // A failing download is not added to the list.
  EXPECT_EQ(fake.downloads().size(), 1u);
}

TEST(FakeStorageService, TheClockMayBeReplacedWhileUploadsRun) {
  FakeStorageService fake;
  fake.setNow([] { return utc(2024, 1, 1); });
  std::atomic<bool> done = false;
  std::thread setter([&] {
    // Keeps replacing the clock with one of two values while uploads run on the main thread.
    for (int i = 0; !done; ++i) fake.setNow([i] { return utc(2024, 1, 1) + seconds{i % 2}; });
  });
  for (int i = 0; i < 200; ++i) {
    const auto record = fake.upload(sampleJob("a" + std::to_string(i)), {}, {});
    const auto uploaded = record.objects.front().uploadedAt;
    // Every upload date must come from one of the two clocks.
    EXPECT_TRUE(uploaded == utc(2024, 1, 1) || uploaded == utc(2024, 1, 1) + seconds{1});
  }
  done = true;
  setter.join();
}

TEST(FakeError, DescriptionIsTheMessage) {
  const FakeError error("Setup stopped at bucket");
  EXPECT_STREQ(error.what(), "Setup stopped at bucket");
  EXPECT_EQ(error.message(), "Setup stopped at bucket");
  // The message is returned unchanged by what(), message() and userFacingDescription, and equality
  // compares messages.
  EXPECT_EQ(userFacingDescription(error), "Setup stopped at bucket");
  EXPECT_EQ(error, FakeError("Setup stopped at bucket"));
  EXPECT_FALSE(error == FakeError("other"));
}

TEST(FakeAmazonPhotosHelper, TestPhotoIsWrittenOnceAndRevealsAreCounted) {
  test::TemporaryFolder home;
  // The two flags set installed and running; the setters below override them independently.
  FakeAmazonPhotosHelper helper(home / "Pictures/Zephalt for Amazon Photos", true, false);
  EXPECT_TRUE(helper.isAmazonAppInstalled());
  EXPECT_FALSE(helper.isAmazonAppRunning());
  helper.setRunning(true);
  helper.setInstalled(false);
  EXPECT_TRUE(helper.isAmazonAppRunning());
  EXPECT_FALSE(helper.isAmazonAppInstalled());

  // The test photo gets a fixed name inside the helper's folder and starts with four bytes of
  // content.
  const auto photo = helper.writeTestPhoto();
  EXPECT_EQ(photo, home / "Pictures/Zephalt for Amazon Photos/Zephalt test photo.jpg");
  EXPECT_EQ(readFileContents(photo), std::string("\xFF\xD8\xFF\xD9", 4));
  // An existing photo is left as it is: the second write returns the same path and the text "kept"
  // survives.
  writeFileAtomically(photo, "kept");
  EXPECT_EQ(helper.writeTestPhoto(), photo);
  EXPECT_EQ(readFileContents(photo), "kept");

  helper.revealFolder();
  helper.revealFolder();
  helper.openAmazonApp();
  // Reveals and app opens are counted separately.
  EXPECT_EQ(helper.reveals(), 2);
  EXPECT_EQ(helper.appOpens(), 1);
}

TEST(FakeAmazonPhotosHelper, AFolderThatCannotBeMadeIsAnError) {
  test::TemporaryFolder home;
  test::writeTextFile(home / "file", "x");
  // The folder would need a regular file as its parent, so writing the photo throws
  // std::system_error.
  FakeAmazonPhotosHelper helper(home / "file/Photos", true, true);
  EXPECT_THROW(helper.writeTestPhoto(), std::system_error);
}

}  // namespace
}  // namespace zephalt

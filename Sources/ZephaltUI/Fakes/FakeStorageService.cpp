/*
 * Scriptable storage service for tests and the demo. Each contract call first checks a scripted
 * error, either a field of its own or an entry of errors_ keyed by names such as "setup" or
 * "status", then records its arguments for tests to read back. All shared state sits behind lock_,
 * and copyUnder and assignUnder copy values in and out under it. upload is the only call that
 * waits: four steps of a quarter of the delay each, reporting progress and optionally failing at
 * step 2, before makeRecord builds the record with the injectable clock.
 */
#include "ZephaltUI/Fakes/FakeStorageService.h"

#include "ZephaltCore/BundlePlanner.h"
#include "ZephaltCore/Cancellation.h"
#include "ZephaltUI/Fakes/FakeError.h"
#include "ZephaltUI/Services/RecordBuilder.h"

namespace zephalt {

namespace {

template <typename T>
T copyUnder(std::mutex& lock, const T& field) {
  std::lock_guard guard(lock);
  return field;
}

template <typename T>
void assignUnder(std::mutex& lock, T& field, T value) {
  std::lock_guard guard(lock);
  field = std::move(value);
}

void throwIfSet(const std::exception_ptr& error) {
  if (error) std::rethrow_exception(error);
}

}  // namespace

// Defaults the clock to the wall clock; setNow replaces it.
FakeStorageService::FakeStorageService() : now_(currentDate) {}

// MARK: The contract

std::exception_ptr FakeStorageService::countSignIn() {
  // The sign-in is counted even when the scripted error is then thrown, so tests see failed
  // attempts too.
  std::lock_guard guard(lock_);
  ++signIns_;
  // The error is copied, not cleared: every later sign-in fails until it is reset.
  return signInError_;
}

void FakeStorageService::signIn(std::stop_token) { throwIfSet(countSignIn()); }

SetupInfoUI FakeStorageService::runSetup(const std::string& budgetEmail, const SetupProgress& progress,
                                         std::stop_token) {
  // Checked before counting, so a scripted "setup" error leaves setupRuns_ and setupEmails_
  // unchanged.
  throwIfSet(error("setup"));
  std::optional<SetupStepUI> stopAt;
  {
    std::lock_guard guard(lock_);
    ++setupRuns_;
    setupEmails_.push_back(budgetEmail);
    // Each run consumes one queued step in order: with failures {a, b}, run one stops at a, run
    // two at b, and run three succeeds.
    if (!setupFailures_.empty()) {
      stopAt = setupFailures_.front();
      setupFailures_.erase(setupFailures_.begin());
    }
  }
  const auto report = [&](SetupStepUI step, bool done) {
    if (progress) progress(step, done);
  };
  // The stopping step is reported as started but never as done; the steps before it get both
  // reports.
  for (const auto step : allSetupStepsUI) {
    report(step, false);
    if (step == stopAt) throw FakeError("Setup stopped at " + std::string(toString(step)));
    report(step, true);
  }
  // setupCloudFrontDomain takes lock_ itself, which is why it runs after the block above released
  // it; std::mutex is not recursive.
  return {std::string(setupBucket), "us-east-1", setupCloudFrontDomain()};
}

ArchiveRecord FakeStorageService::upload(const UploadJob& job, const UploadProgressCallback& progress,
                                         std::stop_token stop) {
  std::chrono::microseconds delay;
  std::exception_ptr failure;
  {
    std::lock_guard guard(lock_);
    uploadedArchiveIDs_.push_back(job.archiveID);
    uploadedJobDates_.push_back(job.createdAt);
    delay = uploadDelay_;
    // Taking the error out makes it fail only this upload; the archive ID and date are recorded
    // either way.
    failure = std::exchange(uploadError_, nullptr);
  }
  std::int64_t total = 0;
  for (const auto& object : objects(job.plan, job.archiveID)) total += object.bytes;
  for (std::int64_t step = 1; step <= 4; ++step) {
    // With the demo's 600 seconds each quarter waits 150 seconds, while a zero delay skips
    // waiting; cancellation is checked after each wait.
    if (delay > std::chrono::microseconds::zero()) waitFor(delay / 4, stop);
    throwIfCancelled(stop);
    // The failure comes after step 1's progress was reported, so a failing upload first shows a
    // quarter done: with total 1000 it reports 250, then throws.
    if (step == 2) throwIfSet(failure);
    // Integer division floors: a total of 10 reports 2, 5, 7 and 10.
    if (progress) progress({total * step / 4, total, "bundle-" + std::to_string(step)});
  }
  // now() returns a copy of the clock, which is called here outside the lock, so a clock that
  // calls back into the service cannot deadlock.
  return makeRecord(job, job.createdAt, now()());
}

void FakeStorageService::requestRestore(const std::vector<std::string>& objectKeys, RestoreTierUI tier, int days,
                                        std::stop_token) {
  // Checked before taking the lock because restoreError() takes lock_ itself.
  throwIfSet(restoreError());
  std::lock_guard guard(lock_);
  restoreRequests_.push_back({objectKeys, tier, days});
  // try_emplace keeps a status already scripted through setRestoreStatuses; only new keys become
  // in progress.
  for (const auto& key : objectKeys) restoreStatuses_.try_emplace(key, RestoreStatusUI::inProgress());
}

std::map<std::string, RestoreStatusUI> FakeStorageService::restoreStatus(const std::vector<std::string>& objectKeys,
                                                                         std::stop_token) {
  throwIfSet(error("status"));
  std::lock_guard guard(lock_);
  std::map<std::string, RestoreStatusUI> answer;
  for (const auto& key : objectKeys) {
    const auto found = restoreStatuses_.find(key);
    // Keys never requested answer "not requested"; a key listed twice collapses into one map
    // entry.
    answer.insert_or_assign(key, found != restoreStatuses_.end() ? found->second : RestoreStatusUI::notRequested());
  }
  return answer;
}

void FakeStorageService::download(const std::vector<std::string>& paths, const ArchiveRecord& record,
                                  const std::filesystem::path& folder, std::stop_token) {
  throwIfSet(downloadError());
  std::lock_guard guard(lock_);
  downloads_.push_back({paths, record.id, folder});
}

void FakeStorageService::deleteArchive(const ArchiveRecord& record, std::stop_token) {
  throwIfSet(error("delete"));
  // Deleting, budget updates and reconnecting also pass through countSignIn, so a scripted sign-in
  // error fails them and each counts as a sign-in.
  throwIfSet(countSignIn());
  std::lock_guard guard(lock_);
  deletedArchiveIDs_.push_back(record.id);
}

void FakeStorageService::updateBudget(const Decimal& usd, std::stop_token) {
  throwIfSet(error("budget"));
  throwIfSet(countSignIn());
  std::lock_guard guard(lock_);
  budgets_.push_back(usd);
}

void FakeStorageService::reconnect(std::stop_token) {
  throwIfSet(error("reconnect"));
  throwIfSet(countSignIn());
  std::lock_guard guard(lock_);
  ++reconnects_;
}

// MARK: Scripts

std::exception_ptr FakeStorageService::signInError() const { return copyUnder(lock_, signInError_); }
void FakeStorageService::setSignInError(std::exception_ptr error) {
  assignUnder(lock_, signInError_, std::move(error));
}

std::vector<SetupStepUI> FakeStorageService::setupFailures() const { return copyUnder(lock_, setupFailures_); }
void FakeStorageService::setSetupFailures(std::vector<SetupStepUI> steps) {
  assignUnder(lock_, setupFailures_, std::move(steps));
}

std::optional<std::string> FakeStorageService::setupCloudFrontDomain() const {
  return copyUnder(lock_, setupCloudFrontDomain_);
}
void FakeStorageService::setSetupCloudFrontDomain(std::optional<std::string> domain) {
  assignUnder(lock_, setupCloudFrontDomain_, std::move(domain));
}

std::chrono::microseconds FakeStorageService::uploadDelay() const { return copyUnder(lock_, uploadDelay_); }
void FakeStorageService::setUploadDelay(std::chrono::microseconds delay) { assignUnder(lock_, uploadDelay_, delay); }

std::exception_ptr FakeStorageService::uploadError() const { return copyUnder(lock_, uploadError_); }
void FakeStorageService::setUploadError(std::exception_ptr error) {
  assignUnder(lock_, uploadError_, std::move(error));
}

std::map<std::string, RestoreStatusUI> FakeStorageService::restoreStatuses() const {
  return copyUnder(lock_, restoreStatuses_);
}
void FakeStorageService::setRestoreStatuses(std::map<std::string, RestoreStatusUI> statuses) {
  assignUnder(lock_, restoreStatuses_, std::move(statuses));
}

std::exception_ptr FakeStorageService::restoreError() const { return copyUnder(lock_, restoreError_); }
void FakeStorageService::setRestoreError(std::exception_ptr error) {
  assignUnder(lock_, restoreError_, std::move(error));
}

std::exception_ptr FakeStorageService::downloadError() const { return copyUnder(lock_, downloadError_); }
void FakeStorageService::setDownloadError(std::exception_ptr error) {
  assignUnder(lock_, downloadError_, std::move(error));
}

std::exception_ptr FakeStorageService::error(std::string_view key) const {
  std::lock_guard guard(lock_);
  const auto found = errors_.find(key);
  return found != errors_.end() ? found->second : nullptr;
}

void FakeStorageService::setError(std::string_view key, std::exception_ptr error) {
  std::lock_guard guard(lock_);
  // Setting a null error removes the key, so error(key) answers null again.
  if (error)
    errors_.insert_or_assign(std::string(key), std::move(error));
  else if (const auto found = errors_.find(key); found != errors_.end())
    errors_.erase(found);
}

std::function<Date()> FakeStorageService::now() const { return copyUnder(lock_, now_); }
void FakeStorageService::setNow(std::function<Date()> now) { assignUnder(lock_, now_, std::move(now)); }

// MARK: Records

std::vector<std::string> FakeStorageService::uploadedArchiveIDs() const {
  return copyUnder(lock_, uploadedArchiveIDs_);
}
std::vector<Date> FakeStorageService::uploadedJobDates() const { return copyUnder(lock_, uploadedJobDates_); }
std::vector<std::string> FakeStorageService::setupEmails() const { return copyUnder(lock_, setupEmails_); }
int FakeStorageService::setupRuns() const { return copyUnder(lock_, setupRuns_); }
std::vector<FakeStorageService::RestoreRequest> FakeStorageService::restoreRequests() const {
  return copyUnder(lock_, restoreRequests_);
}
std::vector<FakeStorageService::Download> FakeStorageService::downloads() const { return copyUnder(lock_, downloads_); }
std::vector<std::string> FakeStorageService::deletedArchiveIDs() const { return copyUnder(lock_, deletedArchiveIDs_); }
std::vector<Decimal> FakeStorageService::budgets() const { return copyUnder(lock_, budgets_); }
int FakeStorageService::signIns() const { return copyUnder(lock_, signIns_); }
int FakeStorageService::reconnects() const { return copyUnder(lock_, reconnects_); }

}  // namespace zephalt

#pragma once

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ZephaltCore/Date.h"
#include "ZephaltCore/Decimal.h"
#include "ZephaltUI/Services/Services.h"

namespace zephalt {

/// The storage service of tests and demo mode: keeps everything in memory, touches neither the
/// network nor the disk, records every call and can be scripted to fail, to be slow and to report
/// chosen thaw states.
///
/// Every script and record is read and written through its accessor, which takes the service's
/// one lock for that single access and hands out copies; operations take the lock for their own
/// bookkeeping but never while they sleep, call a progress callback or throw. Scripted errors are
/// `std::exception_ptr`s (null: none), thrown unchanged. Safe to use from any thread.
class FakeStorageService final : public StorageService {
 public:
  /// One accepted restore request.
  struct RestoreRequest {
    std::vector<std::string> keys;
    RestoreTierUI tier = RestoreTierUI::economy;
    int days = 0;
    bool operator==(const RestoreRequest&) const = default;
  };

  /// One accepted download.
  struct Download {
    std::vector<std::string> paths;
    std::string archiveID;
    std::filesystem::path folder;
    bool operator==(const Download&) const = default;
  };

  /// The bucket every successful setup reports.
  static constexpr std::string_view setupBucket = "zephalt-123456789012-demo01";
  /// The CloudFront domain setup reports until `setSetupCloudFrontDomain` says otherwise.
  static constexpr std::string_view exampleCloudFrontDomain = "d111111abcdef8.cloudfront.net";

  /// No scripts, no records, the system clock.
  FakeStorageService();

  // MARK: The contract

  /// The sign-in step: counts one sign-in, then throws `signInError` when one is set.
  void signIn(std::stop_token stop) override;

  /// Throws the "setup" error when one is set. Otherwise counts the run, records the e-mail and
  /// takes the first entry of `setupFailures` (if any) as the step to stop at; reports every step
  /// in display order as started and finished, but at the stop step throws
  /// `FakeError("Setup stopped at <step name>")` right after reporting it started. Returns
  /// `setupBucket`, "us-east-1" and `setupCloudFrontDomain`.
  SetupInfoUI runSetup(const std::string& budgetEmail, const SetupProgress& progress, std::stop_token stop) override;

  /// Records the job's archive id and creation date and takes (uses up) `uploadError`; then, in
  /// four steps each preceded by a quarter of `uploadDelay` (a stop ends the wait at once with
  /// `OperationCancelled`), reports total × k ÷ 4 bytes of the plan's objects with the current
  /// object "bundle-k"; the taken upload error is thrown at step 2 instead of its report. Returns
  /// `makeRecord(job, job.createdAt, now())`.
  ArchiveRecord upload(const UploadJob& job, const UploadProgressCallback& progress, std::stop_token stop) override;

  /// Throws `restoreError` when set; else records the request and marks every key without a
  /// state `inProgress` (a key with a state, such as a scripted `available`, keeps it).
  void requestRestore(const std::vector<std::string>& objectKeys, RestoreTierUI tier, int days,
                      std::stop_token stop) override;

  /// Throws the "status" error when set; else each key's state from `restoreStatuses`, or
  /// `notRequested` for a key without one.
  std::map<std::string, RestoreStatusUI> restoreStatus(const std::vector<std::string>& objectKeys,
                                                       std::stop_token stop) override;

  /// Throws `downloadError` when set; else records the download. Writes no file.
  void download(const std::vector<std::string>& paths, const ArchiveRecord& record, const std::filesystem::path& folder,
                std::stop_token stop) override;

  /// Throws the "delete" error when set, then runs the sign-in step; records the archive's id.
  void deleteArchive(const ArchiveRecord& record, std::stop_token stop) override;

  /// Throws the "budget" error when set, then runs the sign-in step; records the amount.
  void updateBudget(const Decimal& usd, std::stop_token stop) override;

  /// Throws the "reconnect" error when set, then runs the sign-in step; counts the reconnection.
  void reconnect(std::stop_token stop) override;

  // MARK: Scripts

  /// Thrown by every sign-in step while set.
  std::exception_ptr signInError() const;
  void setSignInError(std::exception_ptr error);
  /// The step at which each coming setup run stops; each run uses up the first entry.
  std::vector<SetupStepUI> setupFailures() const;
  void setSetupFailures(std::vector<SetupStepUI> steps);
  /// The domain setup reports; absent for a setup without CloudFront.
  std::optional<std::string> setupCloudFrontDomain() const;
  void setSetupCloudFrontDomain(std::optional<std::string> domain);
  /// The total time one upload takes (zero: no waiting).
  std::chrono::microseconds uploadDelay() const;
  void setUploadDelay(std::chrono::microseconds delay);
  /// Thrown by the next upload only, at its second step.
  std::exception_ptr uploadError() const;
  void setUploadError(std::exception_ptr error);
  /// The thaw state of each key; requests add `inProgress` states to it.
  std::map<std::string, RestoreStatusUI> restoreStatuses() const;
  void setRestoreStatuses(std::map<std::string, RestoreStatusUI> statuses);
  /// Thrown by every restore request while set.
  std::exception_ptr restoreError() const;
  void setRestoreError(std::exception_ptr error);
  /// Thrown by every download while set.
  std::exception_ptr downloadError() const;
  void setDownloadError(std::exception_ptr error);

  /// The scripted error stored under `key` ("status", "setup", "delete", "budget", "reconnect"),
  /// or null. The five properties below read and write these keys; setting null removes one.
  std::exception_ptr error(std::string_view key) const;
  std::exception_ptr restoreStatusError() const { return error("status"); }
  void setRestoreStatusError(std::exception_ptr error) { setError("status", std::move(error)); }
  std::exception_ptr setupError() const { return error("setup"); }
  void setSetupError(std::exception_ptr error) { setError("setup", std::move(error)); }
  std::exception_ptr deleteError() const { return error("delete"); }
  void setDeleteError(std::exception_ptr error) { setError("delete", std::move(error)); }
  std::exception_ptr budgetError() const { return error("budget"); }
  void setBudgetError(std::exception_ptr error) { setError("budget", std::move(error)); }
  std::exception_ptr reconnectError() const { return error("reconnect"); }
  void setReconnectError(std::exception_ptr error) { setError("reconnect", std::move(error)); }

  /// The clock that dates uploaded objects; the system clock at first. Read and replaced under
  /// the lock, because an upload reads it on its worker thread while a test may replace it.
  std::function<Date()> now() const;
  void setNow(std::function<Date()> now);

  // MARK: Records (they only grow)

  std::vector<std::string> uploadedArchiveIDs() const;  ///< every upload started
  std::vector<Date> uploadedJobDates() const;           ///< the job's `createdAt` of every upload started
  std::vector<std::string> setupEmails() const;         ///< the budget e-mail of every setup run
  int setupRuns() const;                                ///< setup runs started
  std::vector<RestoreRequest> restoreRequests() const;  ///< every accepted restore request
  std::vector<Download> downloads() const;              ///< every accepted download
  std::vector<std::string> deletedArchiveIDs() const;   ///< every accepted deletion
  std::vector<Decimal> budgets() const;                 ///< every accepted budget amount
  int signIns() const;     ///< sign-in steps run, those of deletion, budget and reconnection included
  int reconnects() const;  ///< accepted reconnections

 private:
  void setError(std::string_view key, std::exception_ptr error);
  /// Counts a sign-in and gives the sign-in error to throw (null: none), under the lock.
  std::exception_ptr countSignIn();

  mutable std::mutex lock_;
  std::exception_ptr signInError_;
  std::vector<SetupStepUI> setupFailures_;
  std::optional<std::string> setupCloudFrontDomain_{std::string(exampleCloudFrontDomain)};
  std::chrono::microseconds uploadDelay_{0};
  std::exception_ptr uploadError_;
  std::map<std::string, RestoreStatusUI> restoreStatuses_;
  std::vector<std::string> uploadedArchiveIDs_;
  std::vector<Date> uploadedJobDates_;
  std::vector<std::string> setupEmails_;
  int setupRuns_ = 0;
  std::vector<RestoreRequest> restoreRequests_;
  std::vector<Download> downloads_;
  std::vector<std::string> deletedArchiveIDs_;
  std::vector<Decimal> budgets_;
  int signIns_ = 0;
  int reconnects_ = 0;
  std::map<std::string, std::exception_ptr, std::less<>> errors_;
  std::exception_ptr restoreError_;
  std::exception_ptr downloadError_;
  std::function<Date()> now_;
};

}  // namespace zephalt

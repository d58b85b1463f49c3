#pragma once

// The boundary between the screens and everything that talks to AWS, to the Amazon Photos
// desktop application and to the desktop's notifications. Screen models hold these interfaces
// only; start-up chooses the real implementations, demo mode and tests the fakes. Nothing here
// includes Qt, so the real storage service can build on it without any screen.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "ZephaltCore/BundlePlanner.h"
#include "ZephaltCore/Catalog.h"
#include "ZephaltCore/Date.h"
#include "ZephaltCore/Decimal.h"
#include "ZephaltCore/ScanResult.h"
#include "ZephaltCore/SourceKind.h"
#include "ZephaltCore/UserFacingError.h"

namespace zephalt {

// MARK: Values that cross the storage boundary

/// Everything one upload needs, built by the upload queue from a queued folder. Neither compared
/// nor coded.
struct UploadJob {
  ScanResult scan;                               ///< the scanned source folder
  ArchivePlan plan;                              ///< bundles and individual files to upload
  std::string archiveID;                         ///< names every object key and the catalog
  std::string name;                              ///< the archive's display name
  SourceKind sourceKind = SourceKind::regularFolder;
  std::optional<std::string> previousArchiveID;  ///< the earlier archive of the same folder
  std::vector<AmazonPhotosFile> amazonPhotos;    ///< photos already copied, recorded in the catalog
  std::vector<SkippedFile> skipped;              ///< files left out, recorded in the catalog
  Date createdAt{};                              ///< when the folder was opened for analysis
};

/// One progress report of an upload.
struct UploadProgressUI {
  std::int64_t bytesDone = 0;
  std::int64_t bytesTotal = 0;
  std::string currentObject;  ///< the object key being sent

  /// 1 when `bytesTotal` is below 1, else bytesDone / bytesTotal capped at 1 (no lower clamp).
  double fraction() const;

  bool operator==(const UploadProgressUI&) const = default;
};

/// What a finished setup gives the wizard, which writes it into the settings.
struct SetupInfoUI {
  std::string bucket;
  std::string region;
  std::optional<std::string> cloudFrontDomain;  ///< absent when setup finished without CloudFront

  bool operator==(const SetupInfoUI&) const = default;
};

/// The ten setup steps in the order the wizard shows them. The setup engine runs `cloudFront`
/// before `bucketPolicy`; reports are matched by name, so only the display order differs.
enum class SetupStepUI {
  identity,
  bucket,
  blockPublicAccess,
  encryption,
  lifecycle,
  bucketPolicy,
  cloudFront,
  budget,
  limitedUser,
  accessKey,
};

/// Every step, in display order.
constexpr std::array<SetupStepUI, 10> allSetupStepsUI{
    SetupStepUI::identity,     SetupStepUI::bucket,     SetupStepUI::blockPublicAccess,
    SetupStepUI::encryption,   SetupStepUI::lifecycle,  SetupStepUI::bucketPolicy,
    SetupStepUI::cloudFront,   SetupStepUI::budget,     SetupStepUI::limitedUser,
    SetupStepUI::accessKey};

/// The step's name ("blockPublicAccess").
std::string_view toString(SetupStepUI step);
/// The step with exactly this name; absent for any other text ("CloudFront" included).
std::optional<SetupStepUI> setupStepUIFromString(std::string_view text);
/// The title shown to the user ("Checking your account", …).
std::string_view title(SetupStepUI step);

/// The thaw speed the user picks. Stored as its name in "restores.json".
enum class RestoreTierUI {
  economy,   ///< "economy": S3's Bulk tier
  standard,  ///< "standard": S3's Standard tier
};

/// Every tier, in order.
constexpr std::array<RestoreTierUI, 2> allRestoreTiersUI{RestoreTierUI::economy, RestoreTierUI::standard};

std::string_view toString(RestoreTierUI tier);
/// The tier with exactly this name; absent for any other text ("bulk" included).
std::optional<RestoreTierUI> restoreTierUIFromString(std::string_view text);

/// The thaw state of one stored object.
class RestoreStatusUI {
 public:
  enum class Case { notRequested, inProgress, available };

  static RestoreStatusUI notRequested() { return RestoreStatusUI(Case::notRequested, {}); }
  static RestoreStatusUI inProgress() { return RestoreStatusUI(Case::inProgress, {}); }
  /// Thawed; the copy stays readable until `until`.
  static RestoreStatusUI available(Date until) { return RestoreStatusUI(Case::available, until); }

  Case kind() const { return kind_; }
  /// The date the thawed copy stays readable until; absent unless `available`.
  std::optional<Date> availableUntil() const {
    return kind_ == Case::available ? std::optional<Date>(until_) : std::nullopt;
  }

  /// Same case, and for `available` equal dates.
  bool operator==(const RestoreStatusUI&) const = default;

 private:
  RestoreStatusUI(Case kind, Date until) : kind_(kind), until_(until) {}
  Case kind_;
  Date until_;  ///< the epoch unless `available`, so defaulted equality compares cases only
};

// MARK: Errors the screens tell apart

/// An error whose whole description is one fixed sentence for the user.
class FixedMessageError : public std::runtime_error, public UserFacingError {
 public:
  std::string userFacingDescription() const override { return what(); }

 protected:
  explicit FixedMessageError(std::string_view message) : std::runtime_error(std::string(message)) {}
};

/// Errors that only a new sign-in cures (Settings, Advanced, "Sign in again"). An upload failing
/// with one waits for the user to resume it; the restore pages show its description.
class NeedsSignInAgain : public FixedMessageError {
 protected:
  using FixedMessageError::FixedMessageError;
};

/// The saved limited key cannot be read on this machine.
class SavedKeyUnavailable : public NeedsSignInAgain {
 public:
  static constexpr std::string_view message =
      "Zephalt can't read its saved key on this computer. This can happen after an update. Open Settings, then "
      "Advanced, and click Sign in again. Then try again.";
  SavedKeyUnavailable() : NeedsSignInAgain(message) {}
  bool operator==(const SavedKeyUnavailable&) const { return true; }
};

/// AWS refused the saved limited key.
class KeyRejected : public NeedsSignInAgain {
 public:
  static constexpr std::string_view message =
      "Amazon didn't accept this computer's saved key. That happens when Zephalt is set up on another computer. Open "
      "Settings, then Advanced, and click Sign in again. Then try again.";
  KeyRejected() : NeedsSignInAgain(message) {}
  bool operator==(const KeyRejected&) const { return true; }
};

/// The browser sign-in ran out before setup finished.
class SignInExpired : public FixedMessageError {
 public:
  static constexpr std::string_view message =
      "Your AWS sign-in timed out before setup finished. Click Back, sign in again, then continue. Nothing is "
      "lost.";
  SignInExpired() : FixedMessageError(message) {}
  bool operator==(const SignInExpired&) const { return true; }
};

/// A deletion stopped after some objects may already be gone.
class DeleteIncomplete : public FixedMessageError {
 public:
  static constexpr std::string_view message =
      "The delete stopped partway, so some files may already be gone from storage. Try again to finish "
      "deleting.";
  DeleteIncomplete() : FixedMessageError(message) {}
  bool operator==(const DeleteIncomplete&) const { return true; }
};

/// The old spending alert was removed and the new one was not created.
class BudgetAlertOff : public FixedMessageError {
 public:
  static constexpr std::string_view message =
      "Your spending alert is off right now: the old one was removed but the new one didn't save. Try again "
      "to turn it back on.";
  BudgetAlertOff() : FixedMessageError(message) {}
  bool operator==(const BudgetAlertOff&) const { return true; }
};

/// A new sign-in belongs to another AWS account than the one set up; nothing was changed.
class DifferentAccount : public FixedMessageError {
 public:
  static constexpr std::string_view message =
      "That's a different AWS account from the one Zephalt uses on this computer, so nothing changed. Sign out of "
      "AWS in your browser, sign in to the account you set up with, then try again.";
  DifferentAccount() : FixedMessageError(message) {}
  bool operator==(const DifferentAccount&) const { return true; }
};

// MARK: Interfaces

/// Called with a step and false when it starts, with true when it has finished (a failing step
/// gets no second call). May be called on any thread.
using SetupProgress = std::function<void(SetupStepUI step, bool done)>;
/// Called with each upload progress report on the uploading thread.
using UploadProgressCallback = std::function<void(const UploadProgressUI&)>;

/// The storage service. Every operation blocks until it is done, so callers run it on a worker
/// thread; implementations are shared and safe to call from several threads at once. A stopped
/// `stop` ends an operation with `OperationCancelled` where the operation can stop.
class StorageService {
 public:
  virtual ~StorageService() = default;

  /// Signs the user in to AWS in the browser and keeps the temporary credentials in memory only.
  virtual void signIn(std::stop_token stop) = 0;

  /// Sets up the signed-in account (all ten steps, every call) and stores what later operations
  /// need. Fails with `SignInExpired` when the browser sign-in has run out.
  virtual SetupInfoUI runSetup(const std::string& budgetEmail, const SetupProgress& progress,
                               std::stop_token stop) = 0;

  /// Stores the archive and returns its catalog record. A later call with the same job continues
  /// where an earlier one stopped. Fails with a `NeedsSignInAgain` error, or `OperationCancelled`.
  virtual ArchiveRecord upload(const UploadJob& job, const UploadProgressCallback& progress,
                               std::stop_token stop) = 0;

  /// Asks storage to thaw every key for `days` days; keys already thawing count as requested. A
  /// failure may leave earlier keys requested.
  virtual void requestRestore(const std::vector<std::string>& objectKeys, RestoreTierUI tier, int days,
                              std::stop_token stop) = 0;

  /// Every key's thaw state. When any key has no stored object the whole call fails.
  virtual std::map<std::string, RestoreStatusUI> restoreStatus(const std::vector<std::string>& objectKeys,
                                                               std::stop_token stop) = 0;

  /// Fetches the archive's files at `paths` into `folder`, never overwriting a file; the first
  /// failing path stops the rest. An empty list succeeds.
  virtual void download(const std::vector<std::string>& paths, const ArchiveRecord& record,
                        const std::filesystem::path& folder, std::stop_token stop) = 0;

  /// Removes every live object of the archive, then its catalog object. `DeleteIncomplete` means
  /// some objects may already be gone; any other failure means nothing was deleted.
  virtual void deleteArchive(const ArchiveRecord& record, std::stop_token stop) = 0;

  /// Replaces the monthly spending alert. `BudgetAlertOff`: the old one is gone, no new one.
  virtual void updateBudget(const Decimal& usd, std::stop_token stop) = 0;

  /// Signs in again (same AWS account, else `DifferentAccount` with nothing changed), runs setup
  /// again and replaces the saved key. Cures `NeedsSignInAgain`.
  virtual void reconnect(std::stop_token stop) = 0;
};

/// The Amazon Photos desktop application and the folder it backs up. Safe from any thread.
class AmazonPhotosHelper {
 public:
  virtual ~AmazonPhotosHelper() = default;

  /// The folder the Amazon Photos application backs up.
  virtual std::filesystem::path folder() const = 0;
  virtual bool isAmazonAppInstalled() = 0;
  virtual bool isAmazonAppRunning() = 0;
  /// Places a test photo in `folder` and returns its location; throws on a file error.
  virtual std::filesystem::path writeTestPhoto() = 0;
  /// Shows `folder` in the file manager; never fails.
  virtual void revealFolder() = 0;
  /// Starts the Amazon Photos application; never fails (does nothing when it is not installed).
  virtual void openAmazonApp() = 0;
};

/// Raises desktop notifications. Never blocks for long and never throws.
class Notifier {
 public:
  virtual ~Notifier() = default;
  virtual void notify(const std::string& title, const std::string& body) = 0;
};

}  // namespace zephalt

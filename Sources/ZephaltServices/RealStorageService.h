#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "ZephaltAWS/AWSCredentials.h"
#include "ZephaltAWS/AWSEndpoints.h"
#include "ZephaltAWS/AWSHTTP.h"
#include "ZephaltAWS/Keychain.h"
#include "ZephaltAWS/Restore.h"
#include "ZephaltAWS/SetupResult.h"
#include "ZephaltUI/Services/Services.h"

namespace zephalt {

class AWSCLI;
class HTTPTransport;

/// The storage service over the user's own AWS account: the one place where the contract meets
/// the AWS clients and workflows. It owns no network or process code of its own; every call builds
/// the clients it needs and keeps three things between calls:
/// - the browser sign-in's temporary credentials, in memory only, from `signIn` until setup uses
///   them (they never reach a file, a log line or an error text);
/// - "account.json" in the support folder: what setup made (see `Account`);
/// - the limited IAM user's access key in the Keychain item "limited-access-key" (see `StoredKey`).
///
/// Setup, "Sign in again", deletion and the budget change sign in through the browser; uploads,
/// restores and downloads use the limited key. Browser sign-ins share the command-line tool's one
/// configuration folder, so they run one at a time: a second waits until the first has finished
/// and forgotten its sign-in, and gives up with `OperationCancelled` when its own token is stopped
/// meanwhile.
///
/// Every operation blocks its calling thread and may be called from several threads at once. The
/// lock over the sign-in credentials is held only for single reads and writes, never across a
/// request, a child process or a wait. A stopped token ends an operation with
/// `OperationCancelled`, also when it cuts a transfer short (the transport's own cancellation
/// error never reaches the caller); only a deletion under way reports `DeleteIncomplete` instead,
/// since objects may be gone by then.
class RealStorageService final : public StorageService {
 public:
  /// How to sign in through the browser and forget that sign-in again.
  struct SignIn {
    /// Signs in for the region and returns temporary credentials (with session token and expiry).
    /// Honours `stop` (throws `OperationCancelled`), so quitting never waits for a browser.
    using Login = std::function<AWSCredentials(const std::string& region, std::stop_token stop)>;
    /// Removes whatever the sign-in left behind; may throw.
    using Forget = std::function<void()>;

    Login login;
    Forget forget;

    /// Through the AWS command-line tool: `login` installs the tool first when it is missing,
    /// then runs its browser sign-in; `forget` deletes its private configuration folder. The
    /// tool's runner and transport must outlive the pair.
    static SignIn cli(std::shared_ptr<const AWSCLI> tool);
    /// The application's: the tool in `supportDirectory`, run by the system's process runner,
    /// downloading over the shared transport, with its built-in settings. Nothing is read or
    /// started before the first call.
    static SignIn cli(const std::filesystem::path& supportDirectory);
  };

  /// What a finished setup leaves for later calls, kept in "account.json".
  struct Account {
    SetupResult setup;
    /// The address of the spending alert, exactly as entered at setup (may be empty).
    std::string budgetEmail;

    bool operator==(const Account&) const = default;

    /// {"setup": {…}, "budgetEmail": "…"}, compact.
    std::string toJSON() const;
    /// Reads that form: "setup" (see `SetupResult::fromJSON`) and "budgetEmail" are required,
    /// other keys are ignored. Throws on anything else.
    static Account fromJSON(std::string_view text);
  };

  /// The limited user's access key as the Keychain item holds it.
  struct StoredKey {
    std::string accessKeyID;
    std::string secretAccessKey;

    bool operator==(const StoredKey&) const = default;

    /// {"accessKeyID": "…", "secretAccessKey": "…"}, compact.
    std::string toJSON() const;
    /// Reads that form; both keys are required texts. Throws on anything else, with a message
    /// that holds none of the item's content.
    static StoredKey fromJSON(std::string_view text);
  };

  /// "account.json" is missing or cannot be read or decoded.
  class NotSetUp : public FixedMessageError {
   public:
    static constexpr std::string_view message =
        "Zephalt isn't connected to your AWS account on this computer yet. Finish setup first.";
    NotSetUp() : FixedMessageError(message) {}
  };

  /// `runSetup` was called without sign-in credentials in memory.
  class NotSignedIn : public FixedMessageError {
   public:
    static constexpr std::string_view message = "Sign in with AWS first.";
    NotSignedIn() : FixedMessageError(message) {}
  };

  /// What tests put in place of the application's shared pieces. Empty members take the real
  /// ones: `CurlHTTPTransport::shared()`, `ActivityLog::shared()`, the system clock, and the
  /// request path's stop-aware pause between retries.
  struct Environment {
    /// Every request and download goes through it; must outlive the service.
    HTTPTransport* transport = nullptr;
    /// Receives one line per request and setup step; must outlive the service.
    ActivityLog* log = nullptr;
    /// The clock that sign-in expiry is checked against.
    std::function<Date()> now;
    /// The wait between two tries of a request.
    AWSHTTP::Pause pause;
  };

  /// The Keychain account of the limited key.
  static constexpr std::string_view limitedKeyAccount = "limited-access-key";
  /// The account file's name in the support folder.
  static constexpr std::string_view accountFileName = "account.json";
  /// The uploader's resume-state folder in the support folder.
  static constexpr std::string_view uploadStateFolderName = "upload-state";
  /// The monthly limit setup gives the spending alert, whatever the settings say.
  static constexpr int setupBudgetUSD = 5;

  /// Keeps the arguments; reads and writes nothing. Without `signIn` the command-line tool in
  /// `supportDirectory` signs in (`SignIn::cli`). `cloudFrontDownloads`: downloads may go through
  /// the account's distribution when it has one. `partSize`: the uploader's multipart part size.
  RealStorageService(std::filesystem::path supportDirectory, AWSEndpoints endpoints, Keychain keychain,
                     std::optional<SignIn> signIn, bool cloudFrontDownloads, std::int64_t partSize);
  /// The same with pieces of `environment` in place of the application's.
  RealStorageService(std::filesystem::path supportDirectory, AWSEndpoints endpoints, Keychain keychain,
                     std::optional<SignIn> signIn, bool cloudFrontDownloads, std::int64_t partSize,
                     Environment environment);

  const std::filesystem::path& supportDirectory() const { return supportDirectory_; }
  const AWSEndpoints& endpoints() const { return endpoints_; }
  const Keychain& keychain() const { return keychain_; }
  bool cloudFrontDownloads() const { return cloudFrontDownloads_; }
  std::int64_t partSize() const { return partSize_; }

  // Account, keys and sign-in (RealStorageService.cpp, RealStorageServiceSetup.cpp).

  /// A browser sign-in whose credentials are kept in memory for the next `runSetup`, replacing
  /// earlier ones. The sign-in is forgotten right after the login, whether it worked or not (a
  /// failing forget is ignored). A failed login passes its error on unchanged.
  void signIn(std::stop_token stop) override;

  /// Runs all ten setup steps with the sign-in credentials and a $5 budget alert to
  /// `budgetEmail` (an empty address included), reporting each step by its name; stores the new
  /// limited key, then "account.json"; then drops the credentials and forgets the sign-in.
  /// Throws `NotSignedIn` without credentials; `SignInExpired` when they expired by the clock or
  /// AWS answers "ExpiredToken", "ExpiredTokenException", "RequestExpired" or
  /// "TokenRefreshRequired" (the credentials are dropped); any other failure unchanged, the
  /// credentials kept so a retry needs no new sign-in.
  SetupInfoUI runSetup(const std::string& budgetEmail, const SetupProgress& progress, std::stop_token stop) override;

  /// A fresh browser sign-in that must belong to the account set up (else `DifferentAccount`,
  /// nothing changed), then all ten setup steps again with the stored e-mail; replaces the
  /// limited key and "account.json". Throws `NotSetUp`, the sign-in's error, STS's and setup's
  /// errors unchanged. The credentials of `signIn` are neither read nor changed.
  void reconnect(std::stop_token stop) override;

  // Stored archives and the budget (RealStorageServiceArchives.cpp).

  /// Uploads with the limited key, resuming from "upload-state"; progress reports are forwarded
  /// at once on the calling thread. Throws `NotSetUp`, `SavedKeyUnavailable`, `KeyRejected`,
  /// `OperationCancelled` (the state stays for the next call) or the uploader's error.
  ArchiveRecord upload(const UploadJob& job, const UploadProgressCallback& progress, std::stop_token stop) override;

  /// Asks S3 to thaw every key in order: `economy` as Bulk, `standard` as Standard. Keys asked
  /// before a failure stay asked. Throws as `upload`.
  void requestRestore(const std::vector<std::string>& objectKeys, RestoreTierUI tier, int days,
                      std::stop_token stop) override;

  /// One HEAD per key, in order. A key without an object fails the whole call with
  /// `RestoreError::objectMissing` naming it. Throws as `upload`.
  std::map<std::string, RestoreStatusUI> restoreStatus(const std::vector<std::string>& objectKeys,
                                                       std::stop_token stop) override;

  /// Downloads each path in order by `downloadRoute()`; the first failure stops the rest (files
  /// already written stay). Throws as `upload`, and `SavedKeyUnavailable` before any request when
  /// the route needs a CloudFront key pair the Keychain lacks.
  void download(const std::vector<std::string>& paths, const ArchiveRecord& record, const std::filesystem::path& folder,
                std::stop_token stop) override;

  /// With a fresh browser sign-in, deletes the record's live objects in order, then
  /// "catalog/<id>.json". Throws `NotSetUp` or the sign-in's error (nothing deleted), or
  /// `DeleteIncomplete` for any failure among the deletions.
  void deleteArchive(const ArchiveRecord& record, std::stop_token stop) override;

  /// With a fresh browser sign-in, replaces the monthly budget "Zephalt monthly" with `usd`,
  /// alerting the stored e-mail. Throws `BudgetAlertOff` when the old budget went and the new one
  /// was not made; `NotSetUp`, the sign-in's and the deletion's errors unchanged.
  void updateBudget(const Decimal& usd, std::stop_token stop) override;

  /// How downloads fetch their bytes: through the account's CloudFront distribution with the
  /// Keychain's signing key when downloads through it are on and the account has one, else
  /// presigned S3 URLs. Throws `NotSetUp`, or `SavedKeyUnavailable` when the distribution's key
  /// pair cannot be read.
  DownloadRoute downloadRoute() const;

 private:
  /// Holds the one turn for browser sign-ins while it lives; no mutex is held meanwhile.
  class SignInTurn;

  Account readAccount() const;
  AWSCredentials limitedKey() const;
  void saveAccount(const Account& account) const;
  void saveLimitedKey(const AWSCredentials& key) const;
  /// Login, then forget at once; the credentials are for the one call.
  AWSCredentials freshSignIn(std::stop_token stop);
  /// Forgets the sign-in, ignoring a failure; left to a sign-in running now, which forgets its own.
  void forgetSignIn();
  std::shared_ptr<const AWSHTTP> client(const AWSCredentials& credentials) const;
  std::optional<AWSCredentials> sessionCredentials() const;
  void setSessionCredentials(std::optional<AWSCredentials> credentials);
  /// Drops the sign-in credentials when they are still `used` (a sign-in meanwhile stays).
  void dropSessionCredentials(const AWSCredentials& used);
  Date now() const;

  std::filesystem::path supportDirectory_;
  AWSEndpoints endpoints_;
  Keychain keychain_;
  SignIn signInMethod_;
  bool cloudFrontDownloads_;
  std::int64_t partSize_;
  Environment environment_;

  mutable std::mutex lock_;  ///< guards `sessionCredentials_` only
  std::optional<AWSCredentials> sessionCredentials_;

  /// Whether a browser sign-in runs; guarded by `signInLock_`, waited on through `signInDone_`.
  std::mutex signInLock_;
  std::condition_variable_any signInDone_;
  bool signInRunning_ = false;
};

}  // namespace zephalt

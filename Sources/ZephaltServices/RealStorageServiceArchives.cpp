// Uploads, restores, downloads, deletion and the budget change.

#include "ZephaltAWS/AccountSetup.h"
#include "ZephaltAWS/ArchiveUploader.h"
#include "ZephaltAWS/BudgetsClient.h"
#include "ZephaltAWS/BudgetsError.h"
#include "ZephaltAWS/CloudFrontSigner.h"
#include "ZephaltAWS/S3Client.h"
#include "ZephaltCore/Cancellation.h"
#include "ZephaltServices/RealStorageService.h"
#include "ZephaltServices/ServiceErrors.h"

namespace zephalt {

namespace {

// Economy restores ask S3 for the bulk tier and standard for the standard tier; a value outside
// both enumerators also gets bulk.
RestoreTier s3Tier(RestoreTierUI tier) {
  switch (tier) {
    case RestoreTierUI::economy:
      return RestoreTier::bulk;
    case RestoreTierUI::standard:
      return RestoreTier::standard;
  }
  return RestoreTier::bulk;
}

// Only the available state carries a date (`state.until`), and each kind maps to the UI state of
// the same name. A kind outside the switch shows as not requested.
RestoreStatusUI shownState(const RestoreState& state) {
  switch (state.kind) {
    case RestoreState::Kind::available:
      return RestoreStatusUI::available(state.until);
    case RestoreState::Kind::notRequested:
      return RestoreStatusUI::notRequested();
    case RestoreState::Kind::inProgress:
      return RestoreStatusUI::inProgress();
  }
  return RestoreStatusUI::notRequested();
}

/// A restore plan of exactly these keys; the restorer reads no byte count.
RestorePlan planOf(const std::vector<std::string>& objectKeys) { return RestorePlan{objectKeys, 0}; }

/// The CloudFront signing key in the Keychain; absent when it is missing or cannot be read.
std::optional<CloudFrontSigningKey> storedSigningKey(const Keychain& keychain) {
  try {
    return AccountSetup::cloudFrontSigningKey(keychain);
  } catch (const KeychainError&) {
    return std::nullopt;
  } catch (const CloudFrontSignerError&) {
    return std::nullopt;  // bytes that are no private key are as good as none
  }
}

}  // namespace

// Signs with the saved limited key, not a fresh sign-in. The uploader keeps its resume state under
// `supportDirectory_ / uploadStateFolderName` and cuts parts of `partSize_` bytes. Failures go
// through `withLimitedKeyErrors`: a refused key becomes `KeyRejected`, and a transfer ended by
// `stop` becomes `OperationCancelled`.
ArchiveRecord RealStorageService::upload(const UploadJob& job, const UploadProgressCallback& progress,
                                         std::stop_token stop) {
  const Account account = readAccount();
  const AWSCredentials key = limitedKey();
  const ArchiveUploader uploader{S3Client(client(key), account.setup.bucket), supportDirectory_ / uploadStateFolderName,
                                 partSize_};
  // `progress` is captured by reference, which holds because the uploader only runs inside this
  // call. An empty callback drops every report.
  const auto forward = [&progress](const UploadProgress& report) {
    if (progress) progress(UploadProgressUI{report.bytesDone, report.bytesTotal, report.currentObject});
  };
  return withLimitedKeyErrors(stop, [&] {
    return uploader.upload(job.scan, job.plan, job.archiveID, job.name, job.sourceKind, job.previousArchiveID,
                           job.amazonPhotos, job.skipped, job.createdAt, forward, stop);
  });
}

void RealStorageService::requestRestore(const std::vector<std::string>& objectKeys, RestoreTierUI tier, int days,
                                        std::stop_token stop) {
  const Account account = readAccount();
  const Restorer restorer(S3Client(client(limitedKey()), account.setup.bucket));
  // The keys are passed through as given and `days` goes to the restorer unchanged; the restorer
  // reads no byte count from the plan.
  withLimitedKeyErrors(stop, [&] { restorer.request(planOf(objectKeys), s3Tier(tier), days, stop); });
}

std::map<std::string, RestoreStatusUI> RealStorageService::restoreStatus(const std::vector<std::string>& objectKeys,
                                                                         std::stop_token stop) {
  const Account account = readAccount();
  const Restorer restorer(S3Client(client(limitedKey()), account.setup.bucket));
  // Statuses come back keyed by object key, and each is converted on its own below, so the result
  // has exactly the keys the restorer reported.
  const auto states = withLimitedKeyErrors(stop, [&] { return restorer.status(planOf(objectKeys), stop); });
  std::map<std::string, RestoreStatusUI> shown;
  for (const auto& [key, state] : states) shown.emplace(key, shownState(state));
  return shown;
}

// The signing key is read before the route is chosen, even when the route will not use it. With
// CloudFront off or no domain, the route is presigned S3 whatever the key. With a domain but no
// readable key, the call throws `SavedKeyUnavailable` rather than falling back to S3.
DownloadRoute RealStorageService::downloadRoute() const {
  auto signingKey = storedSigningKey(keychain_);
  const Account account = readAccount();
  if (!cloudFrontDownloads_ || !account.setup.cloudFrontDomain) return DownloadRoute::s3Presigned();
  if (!signingKey) throw SavedKeyUnavailable();
  return DownloadRoute::cloudFront(*account.setup.cloudFrontDomain, std::move(signingKey->keyPairID),
                                   std::move(signingKey->privateKey));
}

void RealStorageService::download(const std::vector<std::string>& paths, const ArchiveRecord& record,
                                  const std::filesystem::path& folder, std::stop_token stop) {
  const Account account = readAccount();
  const Restorer restorer(S3Client(client(limitedKey()), account.setup.bucket));
  // The route is settled once, before any file and outside `withLimitedKeyErrors`, so a missing
  // key fails the whole call with `SavedKeyUnavailable` unmapped. The paths then download in
  // order, and the first failure ends the loop.
  const DownloadRoute route = downloadRoute();
  withLimitedKeyErrors(stop, [&] {
    for (const auto& path : paths) restorer.download(path, record, folder, route, stop);
  });
}

// Deletion needs a fresh browser sign-in, not the limited key. Objects already marked with
// `deletedAt` are skipped, and the catalog entry `catalog/<id>.json` goes last, so the record's
// listing outlives every object delete.
void RealStorageService::deleteArchive(const ArchiveRecord& record, std::stop_token stop) {
  const Account account = readAccount();
  const AWSCredentials credentials = freshSignIn(stop);
  throwIfCancelled(stop);  // nothing is deleted yet, so a stop here is a plain cancellation
  const S3Client s3(client(credentials), account.setup.bucket);
  // From here on every failure becomes `DeleteIncomplete`, including a stop part-way and a missing
  // object, because the catch takes everything.
  try {
    for (const auto& object : record.objects)
      if (!object.deletedAt) s3.deleteObject(object.key, stop);
    s3.deleteObject("catalog/" + record.id + ".json", stop);
  } catch (...) {
    // Some objects may be gone already; a retry walks the same list again from the start.
    throw DeleteIncomplete();
  }
}

// Uses a fresh sign-in and the stored account's ID and budget e-mail. Any `BudgetsError` becomes
// `BudgetAlertOff`, and other failures go through `contractError`.
void RealStorageService::updateBudget(const Decimal& usd, std::stop_token stop) {
  const Account account = readAccount();
  const AWSCredentials credentials = freshSignIn(stop);
  const BudgetsClient budgets(client(credentials));
  withContractErrors(stop, [&] {
    try {
      budgets.setMonthlyBudget(account.setup.accountID, std::string(AccountSetup::budgetName), usd, account.budgetEmail,
                               stop);
    } catch (const BudgetsError&) {
      throw BudgetAlertOff();
    }
  });
}

}  // namespace zephalt

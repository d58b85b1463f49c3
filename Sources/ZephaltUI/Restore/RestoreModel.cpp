/*
 * Builds a restore quote from an archive record and the picked tree rows, and sends the thaw
 * request. The constructor works out, once, the selected files, their distinct object keys and the
 * thaw and download byte totals. The cost methods combine these with the price table and with
 * figures read afresh from the store. request copies what the answer needs into a PendingRestore
 * and hands the work to a worker whose context is the RestoresModel, so finishRequest runs only
 * while this model still exists.
 */
#include "ZephaltUI/Restore/RestoreModel.h"

#include <QPointer>
#include <string_view>
#include <unordered_set>

#include "ZephaltCore/Ledger.h"
#include "ZephaltCore/PathOrder.h"
#include "ZephaltCore/UUID.h"
#include "ZephaltCore/Units.h"
#include "ZephaltUI/Format/Format.h"
#include "ZephaltUI/Restore/FailureText.h"
#include "ZephaltUI/Restore/RestoresModel.h"
#include "ZephaltUI/Store/LocalStore.h"
#include "ZephaltUI/Worker.h"

namespace zephalt {

namespace {

constexpr std::string_view requestFailure =
    "Zephalt couldn't ask for your files. Check your internet connection and try again. Nothing was charged.";

/// Which relative paths the picked rows stand for: a row path ending in "/" every path that
/// begins with it, any other row path exactly itself.
class PickedPaths {
 public:
  // Both sets hold views into `paths`, so that set must outlive this object; the constructor below
  // uses one only while it runs.
  explicit PickedPaths(const std::set<std::string>& paths) {
    for (const std::string& path : paths) {
      exact_.insert(path);
      if (path.ends_with('/')) folders_.insert(path);
    }
  }

  bool contains(std::string_view path) const {
    if (exact_.contains(path)) return true;
    // With no folder rows, only exact matches count. Otherwise, for "a/b/c.txt" the prefixes "a/"
    // and "a/b/" are tried in turn, so a row "a/" picks files at any depth below it.
    if (folders_.empty()) return false;
    // A folder row's path that begins `path` ends where `path` has a "/".
    for (std::size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1))
      if (folders_.contains(path.substr(0, slash + 1))) return true;
    return false;
  }

 private:
  std::unordered_set<std::string_view> exact_;
  std::unordered_set<std::string_view> folders_;
};

}  // namespace

RestoreModel::RestoreModel(const ArchiveRecord& record, const std::set<std::string>& paths,
                           std::shared_ptr<LocalStore> store, std::shared_ptr<StorageService> service,
                           PriceTable prices, Date now, QObject* parent)
    : QObject(parent),
      archiveID_(record.id),
      archiveName_(record.name),
      store_(std::move(store)),
      service_(std::move(service)),
      prices_(std::move(prices)),
      now_(now) {
  const PickedPaths picked(paths);
  std::unordered_set<std::string_view> deletedKeys;
  // Only objects marked deleted exclude their files; a key with no object record at all keeps its
  // file.
  for (const StoredObject& object : record.objects)
    if (object.deletedAt) deletedKeys.insert(object.key);
  for (const CatalogFile& file : record.files)
    if (picked.contains(file.relativePath) && !deletedKeys.contains(file.location.objectKey()))
      selectedFiles_.push_back(file);
  // Sorting here fixes the order of the request's paths and of the sheet's list.
  sortByPath(selectedFiles_, [](const CatalogFile& file) -> const std::string& { return file.relativePath; });
  for (const AmazonPhotosFile& photo : record.amazonPhotos)
    if (picked.contains(photo.relativePath)) amazonPhotos_.push_back(photo);

  // Each key is kept once, in order of first use. Example: files in objects X, X, Y give [X, Y],
  // so X thaws and is billed as one request although two files need it.
  std::unordered_set<std::string_view> keys;
  for (const CatalogFile& file : selectedFiles_) {
    downloadBytes_ += file.size;
    if (keys.insert(file.location.objectKey()).second) objectKeys_.push_back(file.location.objectKey());
  }
  // Thaw bytes count whole objects, so a bundle costs its full size even when one small file of it
  // is picked.
  for (const StoredObject& object : record.objects)
    if (keys.contains(object.key)) thawBytes_ += object.bytes;
}

int RestoreModel::restoreDays() const { return store_->settings().restoreDays; }

Decimal RestoreModel::retrievalCost(RestoreTierUI tier) const {
  // Example, standard tier: 2 GB and 3 keys cost 2 × retrievalStandardPerGB + 3 ×
  // restoreRequestStandardPer1000 / 1000.
  const Decimal gigabytes = Units::gb(thawBytes_);
  const Decimal requests(static_cast<std::int64_t>(objectKeys_.size()));
  switch (tier) {
    case RestoreTierUI::standard:
      return gigabytes * prices_.retrievalStandardPerGB +
             requests * prices_.restoreRequestStandardPer1000 / Decimal(1000);
    case RestoreTierUI::economy:
      return gigabytes * prices_.retrievalBulkPerGB + requests * prices_.restoreRequestBulkPer1000 / Decimal(1000);
  }
  // This line is reached only for a tier value outside the enum, which costs zero.
  return Decimal();
}

Decimal RestoreModel::temporaryCopyCost() const {
  // Example: with restoreDays 7, a copy costs 7/30 of a month of standard storage for thawBytes.
  return Units::gb(thawBytes_) * prices_.standardPerGBMonth * Decimal(restoreDays()) / Decimal(30);
}

Decimal RestoreModel::totalCost(RestoreTierUI tier) const { return retrievalCost(tier) + temporaryCopyCost(); }

std::pair<std::int64_t, std::int64_t> RestoreModel::freeAllowance() const {
  // The ledger is read on every call, so downloads logged while the sheet is open change the
  // quote.
  const FreeDownloadUse use = freeDownloadUsed(store_->downloadLog(), now_, prices_);
  return {use.usedBytes, use.remaining};
}

Decimal RestoreModel::downloadCost() const {
  // The cost is worked out from the bytes already used this month, not from the bytes left.
  return zephalt::downloadCost(downloadBytes_, freeAllowance().first, prices_);
}

bool RestoreModel::overFreeAllowance() const { return freeAllowance().second < downloadBytes_; }

std::string RestoreModel::downloadNote() const {
  const auto [used, left] = freeAllowance();
  // Format::money rounds the exact cost to cents for this line only.
  if (left < downloadBytes_) {
    return "Downloading costs about " + Format::money(zephalt::downloadCost(downloadBytes_, used, prices_)) +
           ", because it's more than the " + Format::allowanceBytes(left) + " left of your free 1 TB this month.";
  }
  return "Downloading is free. It fits in the " + Format::allowanceBytes(left) + " left of your free 1 TB this month.";
}

std::string RestoreModel::speedText(RestoreTierUI tier) {
  switch (tier) {
    case RestoreTierUI::standard:
      return "Standard, about 12 hours";
    case RestoreTierUI::economy:
      return "Economy, about 2 to 3 days";
  }
  return {};
}

void RestoreModel::setTier(RestoreTierUI tier) {
  // Setting the current tier again emits no signal.
  if (tier == tier_) return;
  tier_ = tier;
  emit tierChanged();
}

bool RestoreModel::canRequest() const { return !selectedFiles_.empty() && !isRequesting_ && !requested_; }

void RestoreModel::request(RestoresModel& restores) {
  if (!canRequest()) return;
  setIsRequesting(true);
  // An earlier failure is cleared, so the sheet shows no stale error while the new request runs.
  setError(std::nullopt);

  // The record is filled in now, so the answer handler needs nothing from this model to record it.
  PendingRestore made;
  made.archiveID = archiveID_;
  made.archiveName = archiveName_;
  for (const CatalogFile& file : selectedFiles_) made.paths.push_back(file.relativePath);
  made.objectKeys = objectKeys_;
  made.tier = tier_;
  made.requestedAt = now_;
  made.downloadBytes = downloadBytes_;

  // The tracker is the context: the answer is handled as long as it exists, whether or not this
  // model (and its sheet) still does.
  startWorker(
      &restores, "restore request",
      [service = service_, keys = objectKeys_, tier = tier_, days = restoreDays()](std::stop_token stop) {
        // Runs on the worker with copies of the service, keys, tier and days, so it reads nothing
        // of this model.
        service->requestRestore(keys, tier, days, stop);
      },
      [self = QPointer<RestoreModel>(this), tracker = &restores, store = store_,
       made = std::move(made)](Outcome<void> outcome) mutable {
        std::optional<std::string> failure;
        if (outcome.succeeded()) {
          made.id = makeUUID();
          // The days are read again on success; a change of the setting while the request was out
          // goes into the record, although the service was asked with the captured days.
          made.days = store->settings().restoreDays;
          tracker->add(std::move(made));
        } else {
          failure = failureText(outcome.error(), requestFailure);
        }
        // The QPointer is null once the model is destroyed, and the outcome is then only recorded.
        if (self) self->finishRequest(std::move(failure));
      });
}

void RestoreModel::finishRequest(std::optional<std::string> failure) {
  if (failure) {
    setError(std::move(failure));
  } else if (!requested_) {
    requested_ = true;
    emit requestedChanged();
  }
  // isRequesting is cleared last, so observers see the error or the accepted state before the
  // request counts as over.
  setIsRequesting(false);
}

void RestoreModel::setIsRequesting(bool requesting) {
  if (requesting == isRequesting_) return;
  isRequesting_ = requesting;
  emit isRequestingChanged();
}

void RestoreModel::setError(std::optional<std::string> error) {
  // An unchanged error emits no signal.
  if (error == error_) return;
  error_ = std::move(error);
  emit errorChanged();
}

}  // namespace zephalt

/*
 * Holds the restore requests in memory, loaded once from the local store, and writes the whole
 * list back after each change. Polling runs in passes: `beginPass` snapshots the requests that are
 * not ready, `askNext` queries one at a time on a worker, `applyStatus` marks a request ready and
 * announces it, and `endPass` either starts a queued pass or arms the single-shot timer. Downloads
 * run on their own workers and finish in `finishDownload`, which books the ledger. Each worker's
 * stop source sits in `running_` under a run number until its answer arrives.
 */
#include "ZephaltUI/Restore/RestoresModel.h"

#include <algorithm>
#include <memory>

#include "ZephaltCore/Ledger.h"
#include "ZephaltUI/Format/Format.h"
#include "ZephaltUI/Restore/FailureText.h"
#include "ZephaltUI/Store/LocalStore.h"

namespace zephalt {

namespace {

using StatusMap = std::map<std::string, RestoreStatusUI>;

/// The earliest expiry when every key is available (absent without keys), or nothing when some
/// key is missing, not requested or still thawing.
std::optional<std::optional<Date>> readiness(const std::vector<std::string>& keys, const StatusMap& statuses) {
  // The outer empty result means not ready. For keys a and b available until the 10th and 12th,
  // the result is the 10th. An empty key list gives a present but empty date, meaning ready with
  // no expiry.
  std::optional<Date> earliest;
  for (const std::string& key : keys) {
    const auto found = statuses.find(key);
    if (found == statuses.end()) return std::nullopt;
    const std::optional<Date> until = found->second.availableUntil();
    if (!until) return std::nullopt;
    if (!earliest || *until < *earliest) earliest = until;
  }
  return earliest;
}

}  // namespace

RestoresModel::RestoresModel(std::shared_ptr<LocalStore> store, std::shared_ptr<StorageService> service,
                             std::shared_ptr<Notifier> notifier, PriceTable prices, std::function<Date()> now,
                             QObject* parent)
    : QObject(parent),
      store_(std::move(store)),
      service_(std::move(service)),
      notifier_(std::move(notifier)),
      prices_(std::move(prices)),
      now_(std::move(now)),
      pending_(store_->pendingRestores()) {
  // Single-shot, so the next pass is armed only by `endPass`, once a pass has ended.
  nextPass_.setSingleShot(true);
  connect(&nextPass_, &QTimer::timeout, this, &RestoresModel::poll);
}

RestoresModel::~RestoresModel() {
  for (auto& [run, stop] : running_) stop.request_stop();
}

const PendingRestore* RestoresModel::find(const std::string& id) const {
  const auto found = std::find_if(pending_.begin(), pending_.end(), [&](const auto& r) { return r.id == id; });
  return found == pending_.end() ? nullptr : &*found;
}

// Reuses `find`'s search; the element belongs to the non-const `pending_`, so writing through the
// result is valid.
PendingRestore* RestoresModel::findMutable(const std::string& id) { return const_cast<PendingRestore*>(find(id)); }

void RestoresModel::add(PendingRestore restore) {
  pending_.push_back(std::move(restore));
  save();
  emit pendingChanged();
}

void RestoresModel::save() { store_->setPendingRestores(pending_); }

void RestoresModel::remove(const std::string& id) {
  // Saves even when nothing matched; the signal fires only when something was removed.
  const auto removed = std::erase_if(pending_, [&](const PendingRestore& restore) { return restore.id == id; });
  save();
  if (removed > 0) emit pendingChanged();
}

// MARK: Polling

void RestoresModel::startPolling(std::chrono::milliseconds interval) {
  interval_ = interval;
  // Drops a pass the old loop had scheduled, so the pass started below is the only one.
  nextPass_.stop();
  if (!polling_) {
    polling_ = true;
    emit pollingChanged();
  }
  poll();
}

void RestoresModel::poll() {
  // Any number of calls during a pass collapse into a single queued pass.
  if (passRunning_) {
    passQueued_ = true;
    return;
  }
  beginPass();
}

void RestoresModel::beginPass() {
  nextPass_.stop();
  passRunning_ = true;
  passItems_.clear();
  // Ids and keys are copied, so adding or removing requests during the pass leaves the snapshot
  // intact.
  for (const PendingRestore& restore : pending_)
    if (!restore.ready) passItems_.push_back({restore.id, restore.objectKeys});
  passPosition_ = 0;
  askNext();
}

void RestoresModel::askNext() {
  if (passPosition_ == passItems_.size()) {
    endPass();
    return;
  }
  // The next item is asked about only from the previous one's completion, so each pass keeps at
  // most one status query running.
  const PassItem& item = passItems_[passPosition_++];
  const std::uint64_t run = nextRun_++;
  running_.emplace(run, startWorker(
                            this, "restore status",
                            [service = service_, keys = item.objectKeys](std::stop_token stop) {
                              return service->restoreStatus(keys, stop);
                            },
                            [this, run, id = item.id, keys = item.objectKeys](Outcome<StatusMap> outcome) {
                              // The completion removes its own stop source first, so `running_`
                              // holds only workers still running.
                              running_.erase(run);
                              applyStatus(id, keys, outcome);
                              askNext();
                            }));
}

void RestoresModel::applyStatus(const std::string& id, const std::vector<std::string>& keys,
                                const Outcome<StatusMap>& outcome) {
  if (!outcome.succeeded()) {
    // Only a sign-in problem reaches the user; anything else is asked again at the next pass.
    if (auto text = signInAgainText(outcome.error())) {
      setError(std::move(text));
      signInError_ = true;
    }
    return;
  }
  // Only an error that polling set is cleared, so a failed download's message stays.
  if (signInError_) {
    setError(std::nullopt);
    signInError_ = false;
  }
  const auto ready = readiness(keys, outcome.value());
  if (!ready) return;
  PendingRestore* restore = findMutable(id);
  // The request is found again by id because the list may have changed while the worker ran.
  if (restore == nullptr || restore->ready) return;  // removed while we asked
  restore->ready = true;
  restore->availableUntil = *ready;
  // The flag stays on the request and is saved with it, so a request is announced once.
  if (!restore->notified) {
    restore->notified = true;
    notifier_->notify("Ready to download",
                      "Your files from " + Format::quoted(restore->archiveName) + " are ready to download.");
  }
  save();
  emit pendingChanged();
}

void RestoresModel::endPass() {
  passRunning_ = false;
  passItems_.clear();
  emit passFinished();
  // A queued pass starts at once, without waiting out the interval.
  if (passQueued_) {
    passQueued_ = false;
    beginPass();
  } else if (polling_) {
    nextPass_.start(interval_);
  }
}

// MARK: Texts

bool RestoresModel::isExpired(const PendingRestore& restore) const {
  // Without `availableUntil` a request never expires; a date equal to now is not yet expired.
  return restore.availableUntil && *restore.availableUntil < now_();
}

bool RestoresModel::canDownload(const PendingRestore& restore) const { return restore.ready && !isExpired(restore); }

std::string RestoresModel::downloadButtonTitle(const PendingRestore& restore) const {
  // The cost counts only the bytes of this request that exceed what is left of the free allowance,
  // given what the download log has used; a zero cost gives the free title.
  const std::int64_t used = freeDownloadUsed(store_->downloadLog(), now_(), prices_).usedBytes;
  const Decimal cost = downloadCost(restore.downloadBytes, used, prices_);
  if (cost.isZero()) return "Download (free)\u2026";
  return "Download (about " + Format::money(cost) + ")\u2026";
}

std::string RestoresModel::statusText(const PendingRestore& restore) const {
  // Downloaded comes first, so a downloaded request keeps that line after its copy expires.
  if (restore.downloadedAt) return "Downloaded " + Format::day(*restore.downloadedAt);
  if (isExpired(restore))
    return "The thawed copy expired on " + Format::day(*restore.availableUntil) + ". Open the archive and ask again.";
  if (restore.ready) {
    if (!restore.availableUntil) return "Ready to download";
    return "Ready to download until " + Format::day(*restore.availableUntil);
  }
  switch (restore.tier) {
    case RestoreTierUI::standard:
      return "Thawing, about 12 hours from when you asked";
    case RestoreTierUI::economy:
      return "Thawing, about 2 to 3 days from " + Format::day(restore.requestedAt);
  }
  return {};
}

// MARK: Downloads

void RestoresModel::download(const std::string& id, const std::filesystem::path& folder) {
  const PendingRestore* restore = find(id);
  // A second download of the same id while one runs is ignored.
  if (restore == nullptr || !canDownload(*restore) || downloading_.contains(id)) return;
  // The store's shared record: the download reads it on its worker, and a large catalog is not
  // copied for it.
  const auto archives = store_->sharedArchives();
  const auto archive = std::find_if(archives.begin(), archives.end(),
                                    [&](const auto& record) { return record->id == restore->archiveID; });
  // A missing archive stops the download before anything is marked as downloading.
  if (archive == archives.end()) return;

  downloading_.insert(id);
  emit downloadingChanged();
  setError(std::nullopt);
  const std::uint64_t run = nextRun_++;
  running_.emplace(
      run, startWorker(
               this, "restore download",
               [service = service_, paths = restore->paths, record = *archive, folder](std::stop_token stop) {
                 service->download(paths, *record, folder, stop);
               },
               [this, run, id, bytes = restore->downloadBytes, name = restore->archiveName](Outcome<void> outcome) {
                 running_.erase(run);
                 finishDownload(id, bytes, name, outcome.error());
               }));
}

void RestoresModel::finishDownload(const std::string& id, std::int64_t bytes, const std::string& archiveName,
                                   const std::exception_ptr& failure) {
  if (failure) {
    setError(failureText(failure, "The download from " + Format::quoted(archiveName) +
                                      " stopped. Check your internet connection and try again."));
  } else {
    // The download is booked even when its request has been removed from the list.
    DownloadLog log = store_->downloadLog();
    log.entries.push_back({now_(), bytes});
    store_->setDownloadLog(std::move(log));
    bool changed = false;
    if (PendingRestore* restore = findMutable(id)) {
      const Date downloadedAt = now_();
      // `pendingChanged` fires only when the date actually moved.
      changed = restore->downloadedAt != downloadedAt;
      restore->downloadedAt = downloadedAt;
    }
    save();
    if (changed) emit pendingChanged();
    emit ledgerChanged();
  }
  // Runs on success and on failure alike, so the id always leaves `downloading`.
  downloading_.erase(id);
  emit downloadingChanged();
}

void RestoresModel::setError(std::optional<std::string> error) {
  // An unchanged error sends no signal.
  if (error == error_) return;
  error_ = std::move(error);
  emit errorChanged();
}

}  // namespace zephalt

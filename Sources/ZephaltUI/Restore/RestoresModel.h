#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "ZephaltCore/Date.h"
#include "ZephaltCore/PriceTable.h"
#include "ZephaltUI/Services/Services.h"
#include "ZephaltUI/Store/PendingRestore.h"
#include "ZephaltUI/Worker.h"

namespace zephalt {

class LocalStore;

/// The application's one restore tracker. Holds every restore request (`PendingRestore`), polls
/// the storage service until every object of a request has thawed, announces each request once
/// ("Ready to download"), downloads a thawed request's files into a folder, books each finished
/// download in the free-download ledger, and gives the restores page its texts.
///
/// A request goes thawing → ready (announced once) → possibly downloaded (again and again while
/// its thawed copy lasts) → expired, derived from the clock; only the user removes one. `pending`
/// is the truth at run time: it is read from the store once, at construction, and every change
/// writes the whole list back to "restores.json".
///
/// Lives on the GUI thread; status queries and downloads run on workers, and every answer is
/// applied to the request found again by id, so a request removed or added meanwhile is handled
/// correctly. Destroying the tracker asks its running workers to stop; their answers are dropped.
class RestoresModel : public QObject {
  Q_OBJECT

 public:
  /// The tracker over the store's restores. `now` is the clock, read afresh at every use.
  RestoresModel(std::shared_ptr<LocalStore> store, std::shared_ptr<StorageService> service,
                std::shared_ptr<Notifier> notifier, PriceTable prices, std::function<Date()> now,
                QObject* parent = nullptr);
  ~RestoresModel() override;

  /// Every tracked request, oldest first. Signalled by `pendingChanged`.
  const std::vector<PendingRestore>& pending() const { return pending_; }
  /// The request with this id, or null. The pointer lasts until `pending` next changes.
  const PendingRestore* find(const std::string& id) const;
  /// Ids of the requests whose download runs. Signalled by `downloadingChanged`.
  const std::set<std::string>& downloading() const { return downloading_; }
  /// The last failure to show on the restores page: a sign-in problem met while polling, or a
  /// failed download. Signalled by `errorChanged`.
  const std::optional<std::string>& error() const { return error_; }
  /// Set when polling met a sign-in problem; the next successful status answer clears it and
  /// `error` together. Only polling reads it.
  bool signInError() const { return signInError_; }

  /// Appends `restore` and saves the list.
  void add(PendingRestore restore);
  /// Writes the whole list to the store ("restores.json").
  void save();
  /// Removes every request with this id and saves the list (also when none matched). Nothing is
  /// cancelled at AWS; a running download of it goes on and is still booked in the ledger.
  void remove(const std::string& id);

  /// Starts polling: a pass at once, then the next `interval` after each pass has ended; passes
  /// never overlap. Calling it again replaces the loop (a pass already running finishes first,
  /// and the new loop's first pass follows it at once).
  void startPolling(std::chrono::milliseconds interval);
  /// Whether the poll loop is running. Signalled by `pollingChanged`.
  bool isPolling() const { return polling_; }
  /// The pause between passes that `startPolling` was given; absent before it.
  std::optional<std::chrono::milliseconds> pollInterval() const {
    return polling_ ? std::optional(interval_) : std::nullopt;
  }
  /// Runs one pass now, or right after the one that is running. A pass takes a snapshot of the
  /// requests that are not ready and asks the storage service for each one's thaw states, one
  /// request after another, on workers. A sign-in problem sets `error` and `signInError`; any
  /// other failure leaves the request to the next pass; when every key is available the request
  /// becomes ready until the earliest expiry (none without keys), is announced once and the list
  /// is saved. A pass where nothing became ready writes nothing. A key reported not requested
  /// keeps its request thawing and is asked about again at every pass.
  void poll();
  /// Whether a pass is running.
  bool isPassRunning() const { return passRunning_; }

  /// The tracker's clock, read now.
  Date now() const { return now_(); }
  /// `availableUntil` is present and earlier than `now()`.
  bool isExpired(const PendingRestore& restore) const;
  /// Ready and not expired.
  bool canDownload(const PendingRestore& restore) const;
  /// "Download (free)…" when the download fits in what is left of this month's free allowance,
  /// else "Download (about <money>)…" (one ellipsis character).
  std::string downloadButtonTitle(const PendingRestore& restore) const;
  /// The restores page's line for `restore` (downloaded, expired, ready or thawing).
  std::string statusText(const PendingRestore& restore) const;

  /// Downloads the request's files into `folder` on a worker. Does nothing unless the request is
  /// listed, can be downloaded, is not downloading already and its archive is in the store.
  /// While it runs its id is in `downloading`, and `error` is cleared at the start. Success: the
  /// ledger gains an entry of the request's `downloadBytes` dated `now()`, the request (when still
  /// listed) gets `downloadedAt` = `now()`, and the list is saved. Failure: `error` is the
  /// error's text when it needs a new sign-in, else "The download from "<name>" stopped. Check
  /// your internet connection and try again."; nothing else changes. Requests of different ids
  /// download at the same time.
  void download(const std::string& id, const std::filesystem::path& folder);

 signals:
  void pendingChanged();
  void downloadingChanged();
  void errorChanged();
  void pollingChanged();
  /// A finished download was booked in the free-download ledger ("downloads.json").
  void ledgerChanged();
  /// A pass has ended (its changes are applied).
  void passFinished();

 private:
  /// What a pass asks about one request, taken when the pass starts.
  struct PassItem {
    std::string id;
    std::vector<std::string> objectKeys;
  };

  void beginPass();
  void askNext();
  void applyStatus(const std::string& id, const std::vector<std::string>& keys,
                   const Outcome<std::map<std::string, RestoreStatusUI>>& outcome);
  void endPass();
  void finishDownload(const std::string& id, std::int64_t bytes, const std::string& archiveName,
                      const std::exception_ptr& failure);
  void setError(std::optional<std::string> error);
  PendingRestore* findMutable(const std::string& id);

  std::shared_ptr<LocalStore> store_;
  std::shared_ptr<StorageService> service_;
  std::shared_ptr<Notifier> notifier_;
  PriceTable prices_;
  std::function<Date()> now_;

  std::vector<PendingRestore> pending_;
  std::set<std::string> downloading_;
  std::optional<std::string> error_;
  bool signInError_ = false;

  bool polling_ = false;
  std::chrono::milliseconds interval_{0};
  QTimer nextPass_;
  bool passRunning_ = false;
  bool passQueued_ = false;
  std::vector<PassItem> passItems_;
  std::size_t passPosition_ = 0;
  std::map<std::uint64_t, std::stop_source> running_;  ///< workers to stop when the tracker goes
  std::uint64_t nextRun_ = 0;
};

}  // namespace zephalt

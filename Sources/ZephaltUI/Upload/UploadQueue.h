#pragma once

#include <QObject>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "ZephaltCore/Catalog.h"
#include "ZephaltCore/Date.h"
#include "ZephaltCore/PriceTable.h"
#include "ZephaltUI/Store/QueuedUpload.h"

class QTimer;

namespace zephalt {

class AmazonPhotosHelper;
class LocalStore;
class StorageService;

/// The persistent queue of confirmed uploads. It runs one upload at a time, in the order the
/// folders were confirmed: first it copies the record's photos into the Amazon Photos folder,
/// then it hands the rest to the storage service, saves the returned catalog in the local store,
/// drops the record and calls `onFinished`. A failed upload stays: a missing folder waits for its
/// drive, a failure only a new sign-in or a new drop cures waits for Resume, and any other failure
/// is tried again on a growing schedule (60 s doubling up to 30 minutes) by the drive poll.
///
/// The list is written whole to the store ("upload-queue.json") at every change of state, every
/// added or removed record, the photo bookkeeping, `start()` and `cancel()`, never for progress
/// alone, so a restart picks up where it stopped (`start()` puts a record left `uploading` back
/// to waiting).
///
/// Lives on the GUI thread and is used only there. The photo copy and the upload run on worker
/// threads (Worker.h); Pause and Remove stop the upload but let a running photo copy finish, and
/// its result is saved on the record, so the photos are never copied twice. After every wait the
/// queue finds its record again by id and acts on a failure only while the record is still
/// `uploading`, so a Pause or a Remove made meanwhile is never overwritten. An upload that returns its catalog has
/// succeeded, even when Pause or Remove came while it finished: its bytes are stored and paid for, so the catalog is
/// saved and the record leaves the queue.
///
/// Signals fire only on a real change. The store must outlive the queue; the service and the
/// Amazon Photos probe are shared with the workers. Destroying the queue stops its polling and its
/// running upload and waits for that upload's worker to return.
class UploadQueue : public QObject {
  Q_OBJECT

 public:
  /// The clock, read at each use (retry dates, the photo folder's date, due retries).
  using Clock = std::function<Date()>;
  /// Told about every upload that finished and whose catalog was saved.
  using FinishedCallback = std::function<void(const ArchiveRecord& record)>;

  /// A queue over `store`'s saved list, as loaded (records saved `uploading` stay so until
  /// `start()`). Starts nothing.
  UploadQueue(LocalStore& store, std::shared_ptr<StorageService> service, std::shared_ptr<AmazonPhotosHelper> amazon,
              PriceTable prices, Clock now, QObject* parent = nullptr);
  ~UploadQueue() override;

  // MARK: State

  /// The records, oldest first.
  const std::vector<QueuedUpload>& items() const { return items_; }
  /// A warning about the running upload (Amazon Photos not open); shown until dismissed.
  const std::optional<std::string>& warning() const { return warning_; }
  /// A reminder after an upload that handed photos to Amazon Photos; shown until dismissed.
  const std::optional<std::string>& reminder() const { return reminder_; }
  /// The id of the record whose upload runs now; absent when none runs.
  const std::optional<std::string>& runningID() const { return runningID_; }
  /// Whether an upload runs now.
  bool isUploading() const { return runningID_.has_value(); }
  /// Whether the periodic drive and retry check runs.
  bool isPolling() const { return pollTimer_ != nullptr; }
  /// The period `startDrivePolling` was given; absent while the check does not run.
  std::optional<std::chrono::milliseconds> pollInterval() const;

  /// Sets the callback told about every finished upload (replacing any earlier one).
  void setOnFinished(FinishedCallback callback) { onFinished_ = std::move(callback); }

  // MARK: Operations

  /// At launch: every record left `uploading` (none runs yet) waits again; saves, lets records
  /// whose folder is back wait again, and starts the first waiting one.
  void start();

  /// Checks every `every` for disconnected folders that are back (they wait again) and failed
  /// uploads whose retry time has come (they wait again, the time cleared), saving and starting
  /// the next upload when something changed. Replaces an earlier poll. `every` must be positive.
  void startDrivePolling(std::chrono::milliseconds every);

  /// Appends `upload` as `waiting` (whatever state it came with), saves, and starts it when no
  /// other upload runs.
  void enqueue(QueuedUpload upload);

  /// Pauses a waiting or uploading record (stopping its upload); other states: nothing.
  void pause(const std::string& id);
  /// Lets a paused or failed record wait again, clearing its retry time (its failure count
  /// stays), and starts it when nothing else runs; other states: nothing.
  void resume(const std::string& id);
  /// Stops the record's upload if it runs and removes every record with the id; always saves.
  /// The next upload starts once the stopped one has ended. Nothing stored or copied is removed.
  void cancel(const std::string& id);

  void dismissWarning();
  void dismissReminder();

  /// Calls `done` on the GUI thread once no upload runs: at once when none runs, else when a run
  /// ends without another starting after it.
  void waitUntilIdle(std::function<void()> done);

  // MARK: Texts

  /// The record's status line (see `uploadStatusText`).
  std::string statusText(const QueuedUpload& upload) const;
  /// For a record with some progress, what its stored pieces cost over their six-month minimum:
  /// the plan's six-month minimum (thawed copies kept 7 days) times the progress, as money;
  /// absent when the progress is 0 or below.
  std::optional<std::string> removalWarning(const QueuedUpload& upload) const;

 signals:
  /// Records were added, removed or changed in place (state, progress, photo bookkeeping).
  void itemsChanged();
  void warningChanged();
  void reminderChanged();
  /// An upload started or its run ended (`runningID`, `isUploading`).
  void runningChanged();
  void pollingChanged();

 private:
  struct Run;

  void save();
  void kick();
  void process(const std::string& id);
  void copyPhotos(QueuedUpload upload);
  void upload(const QueuedUpload& upload);
  void succeed(const std::string& id, const ArchiveRecord& record);
  void fail(const std::string& id, const std::exception_ptr& error);
  void finishRun();
  void checkPausedDrives();
  void retryDueUploads();
  void applyProgress(const std::string& id, double fraction);

  /// Starts `work` for the current run on a worker, with a stop token that `runStop` (one of the
  /// run's stops) and the worker's own stop (quitting) both reach.
  template <typename Work, typename Done>
  void startRunWorker(const char* name, std::stop_token runStop, Work work, Done done);

  /// The first record with the id, or null. Never kept across a wait.
  QueuedUpload* find(const std::string& id);
  /// Sets a record's state, telling observers when it changed.
  void setState(QueuedUpload& upload, QueuedUpload::State state);
  void setWarning(std::optional<std::string> warning);
  void setReminder(std::optional<std::string> reminder);

  LocalStore& store_;
  const std::shared_ptr<StorageService> service_;
  const std::shared_ptr<AmazonPhotosHelper> amazon_;
  const PriceTable prices_;
  const Clock now_;
  FinishedCallback onFinished_;

  std::vector<QueuedUpload> items_;
  std::optional<std::string> warning_;
  std::optional<std::string> reminder_;
  std::optional<std::string> runningID_;
  std::unique_ptr<Run> run_;  ///< the running upload's stop and worker; present exactly while `runningID_` is
  QTimer* pollTimer_ = nullptr;
  std::vector<std::function<void()>> idleWaiters_;
};

}  // namespace zephalt

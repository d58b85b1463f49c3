#include "ZephaltUI/Upload/UploadQueue.h"

#include <QTimer>
#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>

#include "ZephaltCore/AmazonPhotosCopier.h"
#include "ZephaltCore/BundlePlanner.h"
#include "ZephaltCore/Cancellation.h"
#include "ZephaltCore/CostEstimator.h"
#include "ZephaltCore/Decimal.h"
#include "ZephaltCore/UserFacingError.h"
#include "ZephaltUI/Format/Format.h"
#include "ZephaltUI/Services/Services.h"
#include "ZephaltUI/Store/LocalStore.h"
#include "ZephaltUI/Upload/UploadTexts.h"
#include "ZephaltUI/Worker.h"

namespace zephalt {

namespace {

using State = QueuedUpload::State;

bool isDirectory(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

/// The text a failure leaves on its record, and whether it schedules a retry (rows 2 to 5 of the
/// failure handling; a missing folder is decided before).
struct FailureOutcome {
  State state;
  bool retries = false;
};

FailureOutcome classifyFailure(const std::exception_ptr& error, const std::string& name) {
  if (isCancellation(error)) return {State::waiting()};
  try {
    std::rethrow_exception(error);
  } catch (const NeedsSignInAgain& signInError) {
    std::string message = signInError.userFacingDescription();
    if (message.empty()) message = std::string(SavedKeyUnavailable::message);
    return {State::failed(std::move(message))};
  } catch (const AmazonCopyError&) {
    return {State::failed(photoChangedText(name))};
  } catch (...) {
    return {State::failed(connectionFailureText(name)), true};
  }
}

}  // namespace

/// The one upload in progress: its id (in `runningID_`), the stop that Pause and Remove request,
/// the stop that only the queue's end requests, and the completion of the worker it runs now.
struct UploadQueue::Run {
  // Nested rather than file-local: a member of the queue's class must not have a type of internal
  // linkage.
  /// Set once the work of one worker has returned (or thrown), so the queue's destructor can wait
  /// for it. The worker helper's own threads are detached; this is the queue's join.
  class WorkDone {
   public:
    void markDone() {
      std::lock_guard lock(mutex_);
      done_ = true;
      finished_.notify_all();
    }
    void wait() {
      std::unique_lock lock(mutex_);
      finished_.wait(lock, [&] { return done_; });
    }

   private:
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
  };

  /// Marks the work done however its scope is left.
  struct MarkDoneOnExit {
    WorkDone& done;
    ~MarkDoneOnExit() { done.markDone(); }
  };

  std::stop_source stop;             ///< Pause, Remove or the queue's end
  std::stop_source quit;             ///< the queue's end only
  std::shared_ptr<WorkDone> worker;  ///< null until the run starts a worker
};

UploadQueue::UploadQueue(LocalStore& store, std::shared_ptr<StorageService> service,
                         std::shared_ptr<AmazonPhotosHelper> amazon, PriceTable prices, Clock now, QObject* parent)
    : QObject(parent),
      store_(store),
      service_(std::move(service)),
      amazon_(std::move(amazon)),
      prices_(std::move(prices)),
      now_(std::move(now)),
      items_(store_.uploadQueue()) {}

UploadQueue::~UploadQueue() {
  if (run_) {
    run_->stop.request_stop();
    run_->quit.request_stop();
    if (run_->worker) run_->worker->wait();
  }
}

// MARK: Bookkeeping

QueuedUpload* UploadQueue::find(const std::string& id) {
  const auto found =
      std::find_if(items_.begin(), items_.end(), [&](const QueuedUpload& upload) { return upload.id() == id; });
  return found == items_.end() ? nullptr : &*found;
}

void UploadQueue::setState(QueuedUpload& upload, State state) {
  if (upload.state == state) return;
  upload.state = std::move(state);
  emit itemsChanged();
}

void UploadQueue::setWarning(std::optional<std::string> warning) {
  if (warning_ == warning) return;
  warning_ = std::move(warning);
  emit warningChanged();
}

void UploadQueue::setReminder(std::optional<std::string> reminder) {
  if (reminder_ == reminder) return;
  reminder_ = std::move(reminder);
  emit reminderChanged();
}

void UploadQueue::save() { store_.setUploadQueue(items_); }

void UploadQueue::dismissWarning() { setWarning(std::nullopt); }

void UploadQueue::dismissReminder() { setReminder(std::nullopt); }

void UploadQueue::waitUntilIdle(std::function<void()> done) {
  if (!run_) {
    done();
    return;
  }
  idleWaiters_.push_back(std::move(done));
}

// MARK: Operations

void UploadQueue::enqueue(QueuedUpload upload) {
  upload.state = State::waiting();
  items_.push_back(std::move(upload));
  emit itemsChanged();
  save();
  kick();
}

void UploadQueue::start() {
  for (auto& upload : items_) {
    if (upload.state.kind() == State::Case::uploading && upload.id() != runningID_) setState(upload, State::waiting());
  }
  save();
  checkPausedDrives();
  kick();
}

void UploadQueue::startDrivePolling(std::chrono::milliseconds every) {
  const bool wasPolling = pollTimer_ != nullptr;
  delete pollTimer_;
  pollTimer_ = new QTimer(this);
  pollTimer_->setInterval(every);
  connect(pollTimer_, &QTimer::timeout, this, [this] {
    checkPausedDrives();
    retryDueUploads();
  });
  pollTimer_->start();
  if (!wasPolling) emit pollingChanged();
}

std::optional<std::chrono::milliseconds> UploadQueue::pollInterval() const {
  if (pollTimer_ == nullptr) return std::nullopt;
  return pollTimer_->intervalAsDuration();
}

void UploadQueue::pause(const std::string& id) {
  QueuedUpload* upload = find(id);
  if (upload == nullptr) return;
  const State::Case state = upload->state.kind();
  if (state != State::Case::waiting && state != State::Case::uploading) return;
  setState(*upload, State::paused());
  save();
  if (run_ && runningID_ == id) run_->stop.request_stop();
}

void UploadQueue::resume(const std::string& id) {
  QueuedUpload* upload = find(id);
  if (upload == nullptr) return;
  const State::Case state = upload->state.kind();
  if (state != State::Case::paused && state != State::Case::failed) return;
  upload->state = State::waiting();
  upload->retryAt.reset();
  emit itemsChanged();
  save();
  kick();
}

void UploadQueue::cancel(const std::string& id) {
  if (run_ && runningID_ == id) run_->stop.request_stop();
  if (std::erase_if(items_, [&](const QueuedUpload& upload) { return upload.id() == id; }) > 0) emit itemsChanged();
  save();
}

void UploadQueue::checkPausedDrives() {
  bool changed = false;
  for (auto& upload : items_) {
    if (upload.state.kind() == State::Case::driveDisconnected && isDirectory(upload.rootPath)) {
      setState(upload, State::waiting());
      changed = true;
    }
  }
  if (!changed) return;
  save();
  kick();
}

void UploadQueue::retryDueUploads() {
  const Date now = now_();
  bool changed = false;
  for (auto& upload : items_) {
    if (upload.state.kind() == State::Case::failed && upload.retryAt && *upload.retryAt <= now) {
      upload.state = State::waiting();
      upload.retryAt.reset();
      changed = true;
    }
  }
  if (!changed) return;
  emit itemsChanged();
  save();
  kick();
}

// MARK: Running one upload

void UploadQueue::kick() {
  if (run_) return;
  const auto next = std::find_if(items_.begin(), items_.end(), [](const QueuedUpload& upload) {
    return upload.state.kind() == State::Case::waiting;
  });
  if (next == items_.end()) return;
  const std::string id = next->id();
  // The run exists before anyone hears of it: an observer that enqueues or resumes from the
  // change signal below then finds an upload running and starts no second one.
  run_ = std::make_unique<Run>();
  runningID_ = id;
  setState(*next, State::uploading());
  save();
  emit runningChanged();
  process(id);
}

template <typename Work, typename Done>
void UploadQueue::startRunWorker(const char* name, std::stop_token runStop, Work work, Done done) {
  auto worker = std::make_shared<Run::WorkDone>();
  run_->worker = worker;
  startWorker(
      this, name,
      [worker, runStop = std::move(runStop), work = std::move(work)](std::stop_token ownStop) mutable {
        const Run::MarkDoneOnExit markDone{*worker};
        std::stop_source either;
        const std::stop_callback onRunStop(runStop, [&] { either.request_stop(); });
        const std::stop_callback onOwnStop(ownStop, [&] { either.request_stop(); });
        return work(either.get_token());
      },
      std::move(done));
}

void UploadQueue::process(const std::string& id) {
  QueuedUpload* record = find(id);
  if (record == nullptr) return finishRun();
  if (!isDirectory(record->rootPath)) {
    setState(*record, State::driveDisconnected());
    save();
    return finishRun();
  }
  if (run_->stop.stop_requested()) return fail(id, std::make_exception_ptr(OperationCancelled()));
  if (record->copiedPhotos) return upload(*record);
  copyPhotos(*record);
}

void UploadQueue::copyPhotos(QueuedUpload upload) {
  if (upload.photosToCopy.empty()) {
    // Nothing to copy: the step counts as done, on the record in the list too, without a save.
    upload.copiedPhotos.emplace();
    if (QueuedUpload* listed = find(upload.id()); listed != nullptr && listed->copiedPhotos != upload.copiedPhotos) {
      listed->copiedPhotos.emplace();
      emit itemsChanged();
    }
    return this->upload(upload);
  }
  if (!amazon_->isAmazonAppRunning()) setWarning(std::string(amazonPhotosNotOpenWarning));
  const Date date = now_();
  const std::filesystem::path folder = amazon_->folder();
  // Made before the record moves into the completion below.
  auto copy = [photos = upload.photosToCopy, root = upload.root(), folder, name = upload.name,
               date](std::stop_token stop) { return copyPhotosForAmazon(photos, root, folder, name, date, stop); };
  // Pause and Remove let the copy finish: stopped halfway it would leave a sub-folder of partial
  // copies behind, and the next attempt would copy every photo again into a second one. Its
  // result is kept on the record (when still listed) and saved, so a retry copies nothing.
  startRunWorker("upload-photos", run_->quit.get_token(), std::move(copy),
                 [this, upload = std::move(upload)](Outcome<AmazonCopyResult> outcome) mutable {
                   if (!outcome.succeeded()) return fail(upload.id(), outcome.error());
                   const AmazonCopyResult& result = outcome.value();
                   const auto record = [&](QueuedUpload& target) {
                     target.copiedPhotos = result.copied;
                     target.skipped.insert(target.skipped.end(), result.skipped.begin(), result.skipped.end());
                   };
                   record(upload);
                   if (QueuedUpload* listed = find(upload.id()); listed != nullptr) {
                     record(*listed);
                     emit itemsChanged();
                   }
                   save();
                   this->upload(upload);
                 });
}

void UploadQueue::upload(const QueuedUpload& upload) {
  const std::string id = upload.id();
  // A Pause or Remove that came during the photo copy ends the run here, as the service would.
  if (run_->stop.stop_requested()) return fail(id, std::make_exception_ptr(OperationCancelled()));
  UploadJob job = upload.job(upload.copiedPhotos.value_or(std::vector<AmazonPhotosFile>{}), {});
  // Reports come on the uploading thread; each is handed to the GUI thread on its own and lands
  // only while the queue exists.
  GuiPoster poster(this);
  UploadProgressCallback progress = [poster, id, queue = this](const UploadProgressUI& report) {
    poster.post([queue, id, fraction = report.fraction()] { queue->applyProgress(id, fraction); });
  };
  startRunWorker(
      "upload", run_->stop.get_token(),
      [service = service_, job = std::move(job), progress = std::move(progress)](std::stop_token stop) {
        return service->upload(job, progress, stop);
      },
      [this, id](Outcome<ArchiveRecord> outcome) {
        // A returned catalog means the archive is stored and paid for, even when Pause or Remove
        // asked the upload to stop while it was finishing: keeping it is the only sound outcome.
        if (!outcome.succeeded()) return fail(id, outcome.error());
        succeed(id, outcome.value());
      });
}

void UploadQueue::applyProgress(const std::string& id, double fraction) {
  QueuedUpload* upload = find(id);
  if (upload == nullptr || upload->progress == fraction) return;
  upload->progress = fraction;
  emit itemsChanged();
}

void UploadQueue::succeed(const std::string& id, const ArchiveRecord& record) {
  store_.save(record);
  if (std::erase_if(items_, [&](const QueuedUpload& upload) { return upload.id() == id; }) > 0) emit itemsChanged();
  save();
  if (onFinished_) onFinished_(record);
  if (!record.amazonPhotos.empty()) {
    setReminder(amazonPhotosReminder(static_cast<std::int64_t>(record.amazonPhotos.size()), record.name));
  }
  finishRun();
}

void UploadQueue::fail(const std::string& id, const std::exception_ptr& error) {
  QueuedUpload* upload = find(id);
  // Paused or removed while it ran: the user's choice stands.
  if (upload != nullptr && upload->state.kind() == State::Case::uploading) {
    if (!isDirectory(upload->rootPath)) {
      setState(*upload, State::driveDisconnected());
    } else {
      FailureOutcome outcome = classifyFailure(error, upload->name);
      upload->state = std::move(outcome.state);
      if (outcome.retries) {
        const int earlier = upload->retryCount.value_or(0);
        upload->retryCount = earlier + 1;
        upload->retryAt = now_() + retryDelay(earlier);
      }
      emit itemsChanged();
    }
    save();
  }
  finishRun();
}

void UploadQueue::finishRun() {
  run_.reset();
  runningID_.reset();
  emit runningChanged();
  kick();
  if (run_) return;
  auto waiters = std::move(idleWaiters_);
  idleWaiters_.clear();
  for (auto& waiter : waiters) waiter();
}

// MARK: Texts

std::string UploadQueue::statusText(const QueuedUpload& upload) const { return uploadStatusText(upload); }

std::optional<std::string> UploadQueue::removalWarning(const QueuedUpload& upload) const {
  if (!(upload.progress > 0)) return std::nullopt;
  const UploadEstimate estimate = estimateUpload(objects(upload.plan, upload.archiveID), prices_, 7);
  // The fraction enters the decimal through its shortest text, so 0.5 is exactly one half.
  const Decimal part = estimate.sixMonthMinimum * Decimal(shortestDoubleText(upload.progress));
  return removalWarningText(upload.name, Format::money(part));
}

}  // namespace zephalt

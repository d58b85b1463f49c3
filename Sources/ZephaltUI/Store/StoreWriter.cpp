#include "ZephaltUI/Store/StoreWriter.h"

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <new>
#include <system_error>
#include <utility>

namespace zephalt {

namespace {

/// Short enough for a string's own buffer: assigning it allocates nothing, so it can be said
/// when memory has run out.
constexpr const char* outOfMemory = "out of memory";

/// Sets `reason` to what `describe` gives, or, when making that text fails (no memory for it),
/// to `outOfMemory`. Allocates nothing that can throw past it, so an error handler that says why
/// a try failed never ends the writer.
template <typename Describe>
void describeInto(std::string& reason, Describe describe) noexcept {
  try {
    reason = describe();
  } catch (...) {
    reason = outOfMemory;
  }
}

bool isForSpace(const std::error_code& code) {
  const bool isErrno = code.category() == std::generic_category() || code.category() == std::system_category();
  return code == std::errc::no_space_on_device || (isErrno && code.value() == EDQUOT);
}

}  // namespace

StoreWriter::StoreWriter(WriteFile writeFile, Reports reports, Backoff backoff, RoomFor roomFor)
    : writeFile_(std::move(writeFile)),
      reports_(std::move(reports)),
      backoff_(backoff),
      roomFor_(std::move(roomFor)),
      thread_([this] { run(); }) {}

StoreWriter::~StoreWriter() {
  finish();
  thread_.join();
}

void StoreWriter::write(std::filesystem::path path, Encode encode) {
  std::unique_lock lock(mutex_);
  if (stopped_) return;
  const std::size_t number = ++requested_;
  if (!waiting_.empty() && waiting_.back().path == path && !waiting_.back().inFlight) {
    // Nothing else is between the two: skipping the older content changes no order.
    Job& last = waiting_.back();
    last.fallback = std::move(last.content);
    last.content = Content{std::move(encode), std::nullopt};
    last.number = number;
  } else {
    waiting_.push_back(Job{std::move(path), Content{std::move(encode), std::nullopt}, std::nullopt, number});
  }
  changed_.notify_all();
}

void StoreWriter::flush() {
  std::unique_lock lock(mutex_);
  const std::size_t wanted = requested_;
  const std::size_t failuresBefore = failures_;
  if (failing_) retryNow_ = true;
  changed_.notify_all();
  changed_.wait(lock, [&] { return done_ >= wanted || failures_ > failuresBefore || stopped_; });
}

void StoreWriter::finish() {
  std::unique_lock lock(mutex_);
  finishing_ = true;
  changed_.notify_all();
  changed_.wait(lock, [&] { return stopped_; });
}

bool StoreWriter::failing() {
  std::lock_guard lock(mutex_);
  return failing_;
}

template <typename Report, typename... Arguments>
void StoreWriter::tell(const Report& report, const Arguments&... arguments) noexcept {
  if (!report) return;
  try {
    report(arguments...);
  } catch (...) {
    // A report that fails (no memory for a log line, a notifier that throws) changes nothing
    // about the write it reports; ending the writer would lose every write in line.
  }
}

bool StoreWriter::hasRoom(const std::filesystem::path& path, std::size_t bytes) noexcept {
  if (!roomFor_) return true;
  try {
    return roomFor_(path, bytes);
  } catch (...) {
    return true;  // no way to tell: the write itself will say
  }
}

StoreWriter::Try StoreWriter::attempt(Job& job, bool checkRoom) noexcept {
  Try result;
  try {
    while (!job.content.text) {
      try {
        job.content.text = job.content.encode();
      } catch (const std::bad_alloc&) {
        throw;  // memory may come back: a failed try, not a value that cannot be encoded
      } catch (const std::exception& error) {
        describeInto(result.reason, [&] { return std::string(error.what()); });
      } catch (...) {
        describeInto(result.reason, [] { return std::string("the content could not be encoded"); });
      }
      if (job.content.text) break;
      // A value the file's form cannot carry: the change is lost, and the content it replaced,
      // if any, stands.
      tell(reports_.dropped, job.path, result.reason);
      if (!job.fallback) {
        result.outcome = Outcome::dropped;
        return result;
      }
      job.content = std::move(*job.fallback);
      job.fallback.reset();
    }
    if (checkRoom && !hasRoom(job.path, job.content.text->size())) {
      result.outcome = Outcome::skipped;
      result.forSpace = true;
      describeInto(result.reason, [] { return std::make_error_code(std::errc::no_space_on_device).message(); });
      return result;
    }
    writeFile_(job.path, *job.content.text);
    result.outcome = Outcome::landed;
  } catch (const Unwritable& error) {
    result.outcome = Outcome::dropped;
    describeInto(result.reason, [&] { return std::string(error.what()); });
    tell(reports_.dropped, job.path, result.reason);
  } catch (const std::system_error& error) {
    result.forSpace = isForSpace(error.code());
    // "No space left on device", without the paths.
    describeInto(result.reason, [&] { return error.code().message(); });
  } catch (const std::bad_alloc&) {
    result.reason = outOfMemory;
  } catch (const std::exception& error) {
    describeInto(result.reason, [&] { return std::string(error.what()); });
  } catch (...) {
    result.reason = "unknown error";  // short enough for the string's own buffer
  }
  return result;
}

void StoreWriter::keepForRetry() {
  Job& failed = waiting_.front();
  failed.inFlight = false;
  if (waiting_.size() < 2 || waiting_[1].path != failed.path) return;
  // A newer content of the same file is next in line: it replaces the one that failed.
  Job& next = waiting_[1];
  if (!next.fallback) next.fallback = std::move(failed.content);
  waiting_.pop_front();
}

void StoreWriter::waitToRetry(std::unique_lock<std::mutex>& lock) {
  const auto due = std::chrono::steady_clock::now() + delay_;
  const auto askedToGo = [&] { return retryNow_ || finishing_; };
  if (!spaceShort_ || !roomFor_) {
    changed_.wait_until(lock, due, askedToGo);
  } else {
    // Out of space: look for room now and then, and try as soon as it comes back. Room found
    // without having been missing (a quota the free space does not show) waits for the due time.
    for (;;) {
      const auto lookAgain = std::min(due, std::chrono::steady_clock::now() + backoff_.roomPoll);
      if (changed_.wait_until(lock, lookAgain, askedToGo) || std::chrono::steady_clock::now() >= due) break;
      const Job& job = waiting_.front();  // only this thread takes jobs out: it stays while unlocked
      const std::size_t bytes = job.content.text ? job.content.text->size() : 0;
      lock.unlock();
      const bool room = hasRoom(job.path, bytes);
      lock.lock();
      if (room && roomMissing_) break;
      roomMissing_ = !room;
    }
  }
  retryNow_ = false;
}

void StoreWriter::run() {
  pthread_setname_np(pthread_self(), "store-writer");
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !waiting_.empty() || finishing_; });
    if (waiting_.empty()) break;  // finishing, with nothing left to write
    if (failing_ && !finishing_) waitToRetry(lock);
    // The job stays at the head of the line while it is tried: whatever happens, it is not lost.
    Job& job = waiting_.front();
    job.inFlight = true;
    const bool wasFailing = failing_;
    const bool checkRoom = spaceShort_ && !finishing_;
    lock.unlock();

    const Try result = attempt(job, checkRoom);
    if (result.outcome == Outcome::landed && wasFailing) tell(reports_.recovered, job.path);

    lock.lock();
    if (result.outcome == Outcome::landed || result.outcome == Outcome::dropped) {
      Job done = std::move(job);
      waiting_.pop_front();
      failing_ = spaceShort_ = roomMissing_ = false;
      spellFailures_ = 0;
      delay_ = {};
      lock.unlock();
      const std::size_t number = done.number;
      done = Job{};  // the snapshot goes before the write counts as done
      lock.lock();
      done_ = number;
      changed_.notify_all();
      continue;
    }

    ++failures_;
    if (finishing_) {
      // That was the last try: it and everything behind it stay unsaved, so the files on disk
      // still show the store at one moment.
      std::vector<std::filesystem::path> unsaved;
      try {
        for (const auto& waiting : waiting_)
          if (std::find(unsaved.begin(), unsaved.end(), waiting.path) == unsaved.end()) unsaved.push_back(waiting.path);
      } catch (const std::bad_alloc&) {
        // Named as far as memory allows.
      }
      waiting_.clear();
      done_ = requested_;
      lock.unlock();
      tell(reports_.unsaved, unsaved, result.reason);
      lock.lock();
      break;
    }
    delay_ = wasFailing ? std::min(delay_ * 2, backoff_.longest) : backoff_.first;
    failing_ = true;
    spaceShort_ = result.forSpace;
    if (result.outcome == Outcome::skipped) roomMissing_ = true;
    if (result.outcome == Outcome::failed) roomMissing_ = false;  // to be seen afresh
    keepForRetry();
    changed_.notify_all();
    // A refusal that the first retry outlasts is worth telling the user about; one that passes
    // within a second (an indexer or a virus scanner holding the file) is only logged.
    const auto& report = ++spellFailures_ == 1 ? reports_.failing : reports_.lasting;
    if (spellFailures_ <= 2) {
      // The head of the line is this file still (or its newer content); only this thread takes
      // it out, so its path can be read without the lock.
      const std::filesystem::path& path = waiting_.front().path;
      lock.unlock();
      tell(report, path, result.reason);
      lock.lock();
    }
  }
  stopped_ = true;
  changed_.notify_all();
}

}  // namespace zephalt

#include "ZephaltUI/Store/StoreWriter.h"

#include <pthread.h>

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

namespace zephalt {

namespace {

StoreWriter::Encode textOf(std::string text) {
  return [text = std::move(text)] { return text; };
}

}  // namespace

StoreWriter::StoreWriter(WriteFile writeFile, Reports reports, Backoff backoff)
    : writeFile_(std::move(writeFile)),
      reports_(std::move(reports)),
      backoff_(backoff),
      thread_([this] { run(); }) {}

StoreWriter::~StoreWriter() {
  finish();
  thread_.join();
}

void StoreWriter::write(std::filesystem::path path, Encode encode) {
  std::unique_lock lock(mutex_);
  if (stopped_) return;
  const std::size_t number = ++requested_;
  if (!waiting_.empty() && waiting_.back().path == path) {
    // Nothing else is between the two: skipping the older content changes no order.
    Job& last = waiting_.back();
    last.fallback = last.text ? textOf(std::move(*last.text)) : std::move(last.encode);
    last.encode = std::move(encode);
    last.text.reset();
    last.number = number;
  } else {
    changed_.wait(lock, [&] { return waiting_.size() < maxWaiting || failing_ || finishing_; });
    waiting_.push_back(Job{std::move(path), std::move(encode), {}, {}, number});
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

StoreWriter::Outcome StoreWriter::attempt(Job& job, std::string& reason) {
  try {
    if (!job.text) {
      try {
        job.text = job.encode();
      } catch (const std::exception&) {
        if (!job.fallback) throw;
        job.text = job.fallback();  // a value JSON cannot carry: the content before it stands
      }
    }
  } catch (const std::exception& error) {
    reason = error.what();
    return Outcome::dropped;
  }
  try {
    writeFile_(job.path, *job.text);
    return Outcome::landed;
  } catch (const Unwritable& error) {
    reason = error.what();
    return Outcome::dropped;
  } catch (const std::system_error& error) {
    reason = error.code().message();  // "No space left on device", without the paths
    return Outcome::failed;
  } catch (const std::exception& error) {
    reason = error.what();
    return Outcome::failed;
  }
}

void StoreWriter::keepForRetry(Job job) {
  if (!waiting_.empty() && waiting_.front().path == job.path) {
    // A newer content of the same file is next in line: it replaces the one that failed.
    Job& next = waiting_.front();
    if (!next.fallback) next.fallback = job.text ? textOf(std::move(*job.text)) : std::move(job.encode);
    return;
  }
  waiting_.push_front(std::move(job));
}

void StoreWriter::waitToRetry(std::unique_lock<std::mutex>& lock) {
  const auto due = std::chrono::steady_clock::now() + delay_;
  changed_.wait_until(lock, due, [&] { return retryNow_ || finishing_; });
  retryNow_ = false;
}

void StoreWriter::run() {
  pthread_setname_np(pthread_self(), "store-writer");
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !waiting_.empty() || finishing_; });
    if (waiting_.empty()) break;  // finishing, with nothing left to write
    if (failing_ && !finishing_) waitToRetry(lock);
    Job job = std::move(waiting_.front());
    waiting_.pop_front();
    changed_.notify_all();  // room for a waiting `write`
    const bool wasFailing = failing_;
    lock.unlock();

    std::string reason;
    const Outcome outcome = attempt(job, reason);
    const std::filesystem::path path = job.path;
    if (outcome != Outcome::failed) {
      if (outcome == Outcome::landed && wasFailing && reports_.recovered) reports_.recovered(path);
      if (outcome == Outcome::dropped && reports_.dropped) reports_.dropped(path, reason);
      const std::size_t number = job.number;
      job = Job{};  // the snapshot goes before the write counts as done
      lock.lock();
      done_ = number;
      failing_ = false;
      delay_ = {};
      changed_.notify_all();
      continue;
    }

    lock.lock();
    ++failures_;
    if (finishing_) {
      // That was the last try: everything still in line stays unsaved.
      std::vector<std::filesystem::path> unsaved{path};
      for (const auto& waiting : waiting_)
        if (std::find(unsaved.begin(), unsaved.end(), waiting.path) == unsaved.end()) unsaved.push_back(waiting.path);
      waiting_.clear();
      done_ = requested_;
      lock.unlock();
      if (reports_.unsaved) reports_.unsaved(unsaved, reason);
      lock.lock();
      break;
    }
    delay_ = wasFailing ? std::min(delay_ * 2, backoff_.longest) : backoff_.first;
    failing_ = true;
    keepForRetry(std::move(job));
    changed_.notify_all();
    if (!wasFailing && reports_.failing) {
      lock.unlock();
      reports_.failing(path, reason);
      lock.lock();
    }
  }
  stopped_ = true;
  changed_.notify_all();
}

}  // namespace zephalt

#include "ZephaltUI/Store/StoreWriter.h"

#include <pthread.h>

#include <exception>
#include <utility>

namespace zephalt {

StoreWriter::StoreWriter(WriteFile writeFile) : writeFile_(std::move(writeFile)), thread_([this] { run(); }) {}

StoreWriter::~StoreWriter() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
    changed_.notify_all();
  }
  thread_.join();
}

void StoreWriter::write(std::filesystem::path path, Encode encode) {
  std::unique_lock lock(mutex_);
  const std::size_t number = ++requested_;
  if (!waiting_.empty() && waiting_.back().path == path) {
    // Nothing else is between the two: skipping the older content changes no order.
    Job& last = waiting_.back();
    last.fallback = std::exchange(last.encode, std::move(encode));
    last.number = number;
  } else {
    changed_.wait(lock, [&] { return waiting_.size() < maxWaiting; });
    waiting_.push_back(Job{std::move(path), std::move(encode), {}, number});
  }
  changed_.notify_all();
}

void StoreWriter::flush() {
  std::unique_lock lock(mutex_);
  const std::size_t wanted = requested_;
  changed_.wait(lock, [&] { return done_ >= wanted; });
}

void StoreWriter::run() {
  pthread_setname_np(pthread_self(), "store-writer");
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !waiting_.empty() || ending_; });
    if (waiting_.empty()) return;  // ending, with nothing left to write
    Job job = std::move(waiting_.front());
    waiting_.pop_front();
    changed_.notify_all();  // room for a waiting `write`
    lock.unlock();
    try {
      std::string text;
      try {
        text = job.encode();
      } catch (const std::exception&) {
        if (!job.fallback) throw;
        text = job.fallback();  // a value JSON cannot carry: the content before it stands
      }
      writeFile_(job.path, text);
    } catch (const std::exception&) {
      // A value JSON cannot carry, a full disk, a removed folder or no permission: the old
      // content stays and the next write of the file tries again.
    }
    const std::size_t number = job.number;
    job = Job{};  // the snapshot goes before the write counts as done
    lock.lock();
    done_ = number;
    changed_.notify_all();
  }
}

}  // namespace zephalt

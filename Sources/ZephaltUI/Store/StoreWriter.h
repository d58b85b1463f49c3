#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace zephalt {

/// The local store's one writer: a thread of its own that makes the text of each file the store
/// asks for and writes it atomically, one file after another in the order they were asked for,
/// so the caller (the GUI thread) only takes a snapshot and never waits for encoding, writing or
/// flushing to the disk. Readers of a file see its old or its new content, never a mix, also
/// when the process ends in the middle of a write.
///
/// A write asked for while the write before it in line is for the same file and has not started
/// replaces that one: the file goes straight to its newer content, and every other file still
/// lands in the order of the requests. The replaced content is kept as a fallback, written only
/// when the newer one cannot be encoded, so such a failure leaves the file as the write before
/// it would have. More than `maxWaiting` writes waiting makes `write` wait
/// for room, so a caller that writes faster than the disk cannot fill the memory with snapshots.
///
/// Thread-safe. Destroying the writer writes everything still waiting, then ends the thread.
class StoreWriter {
 public:
  /// Makes the text of a file; runs on the writer's thread. Throwing leaves the file as it was.
  using Encode = std::function<std::string()>;
  /// Writes `text` as the file `path` names, atomically (a temporary file beside it, flushed,
  /// renamed over it); runs on the writer's thread. Throwing leaves the file as it was.
  using WriteFile = std::function<void(const std::filesystem::path& path, const std::string& text)>;

  static constexpr std::size_t maxWaiting = 64;

  /// A writer whose writes go through `writeFile`.
  explicit StoreWriter(WriteFile writeFile);
  ~StoreWriter();

  StoreWriter(const StoreWriter&) = delete;
  StoreWriter& operator=(const StoreWriter&) = delete;

  /// Queues the write of `encode()`'s text to `path`. An encoding or write failure is dropped:
  /// the file keeps what it had, and the next write of it tries again.
  void write(std::filesystem::path path, Encode encode);

  /// Waits until every write asked for before this call has been done (or has failed).
  void flush();

 private:
  struct Job {
    std::filesystem::path path;
    Encode encode;
    Encode fallback;         ///< the content it replaced, for when `encode` throws; may be empty
    std::size_t number = 0;  ///< the request's place in line; a replaced job takes the newest
  };

  void run();

  const WriteFile writeFile_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> waiting_;
  std::size_t requested_ = 0;  ///< writes asked for so far
  std::size_t done_ = 0;       ///< every write with a number up to this one is done
  bool ending_ = false;
  std::thread thread_;
};

}  // namespace zephalt

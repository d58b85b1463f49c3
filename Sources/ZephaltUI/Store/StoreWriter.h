#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zephalt {

/// How long the store's writer waits before trying a failed write again: `first`, then twice as
/// long each time, at most `longest`. After a failure for want of space it also asks every
/// `roomPoll` whether the file system has room again, and tries at once when it has.
struct StoreWriteBackoff {
  std::chrono::milliseconds first = std::chrono::seconds(1);
  std::chrono::milliseconds longest = std::chrono::minutes(1);
  std::chrono::milliseconds roomPoll = std::chrono::seconds(1);
};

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
/// it would have (and is reported as dropped).
///
/// A write that fails (a full disk, a read-only folder, a rename refused while another program
/// holds the file, no memory to encode it) is never dropped: it stays at the head of the line and
/// is tried again, after 1 s at first and then twice as long each time up to `Backoff::longest`,
/// until it lands or a newer content of the same file replaces it; the writes behind it wait, so
/// the files on disk always show the store as it was at one moment, in the order of the
/// requests. After a failure for want of space (ENOSPC, EDQUOT) a try is skipped while `RoomFor`
/// says the content does not fit, so a retry does not fill the disk again and again, and is made
/// as soon as the room is there. Only a failure that no retry can mend (`Unwritable`) and a
/// content that cannot be encoded are dropped, leaving the file as it was.
///
/// Nothing thrown on the writer's thread ends it or the process: a throwing report is ignored,
/// and running out of memory anywhere in a try is a failed try, also while saying why it failed
/// (the reason is then "out of memory").
///
/// A caller never waits for the writer: not for a slow disk, a failing one or one that hangs (a
/// hard-mounted network share), so a backlog drains without holding anyone up. The line stays
/// short where the order allows (a newer content of the last file in line replaces the older
/// one), and each waiting write holds only a snapshot that shares the large values, made into
/// text when its turn comes.
///
/// Thread-safe. Destroying the writer (or `finish`) writes what is still waiting, in order, and
/// stops at the first write that still fails (tried once more, whatever the room): that one and
/// everything behind it are reported as unsaved, so the files on disk still show one moment.
class StoreWriter {
 public:
  /// Makes the text of a file; runs on the writer's thread. Throwing std::bad_alloc makes a failed
  /// try; throwing anything else drops the write (or writes the content it replaced).
  using Encode = std::function<std::string()>;
  /// Writes `text` as the file `path` names, atomically (a temporary file beside it, flushed,
  /// renamed over it); runs on the writer's thread. Throwing `Unwritable` drops the write;
  /// throwing anything else keeps it for another try.
  using WriteFile = std::function<void(const std::filesystem::path& path, const std::string& text)>;
  /// Whether the file system that `path` goes to has room for `bytes` more now; runs on the
  /// writer's thread, only after a failure for want of space. Empty, or throwing, counts as room.
  using RoomFor = std::function<bool(const std::filesystem::path& path, std::size_t bytes)>;

  /// A failure to write one file that no retry can mend (a name too long for the file system, a
  /// folder in its place that cannot be moved away): the write is dropped.
  class Unwritable : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };

  /// What the writer tells its owner, from the writer's thread. Each may be empty; what one
  /// throws is ignored.
  struct Reports {
    /// A write failed after the ones before it had landed: the start of a spell of failures.
    /// `reason` says why, for a person.
    std::function<void(const std::filesystem::path& path, const std::string& reason)> failing;
    /// The first retry of a spell failed too (or was skipped for want of room): the failure
    /// outlasts a momentary refusal. Once per spell; `reason` is the retry's.
    std::function<void(const std::filesystem::path& path, const std::string& reason)> lasting;
    /// The first write that landed after a spell of failures.
    std::function<void(const std::filesystem::path& path)> recovered;
    /// A change dropped because it cannot be encoded or is `Unwritable`; when it replaced an
    /// older content, that one is written in its place.
    std::function<void(const std::filesystem::path& path, const std::string& reason)> dropped;
    /// When finishing: the files whose newest content could not be written, in line order.
    std::function<void(const std::vector<std::filesystem::path>& paths, const std::string& reason)> unsaved;
  };

  using Backoff = StoreWriteBackoff;

  /// A writer whose writes go through `writeFile`, asking `roomFor` after a failure for want of
  /// space.
  explicit StoreWriter(WriteFile writeFile, Reports reports = {}, Backoff backoff = {}, RoomFor roomFor = {});
  /// `finish()`, then ends the thread.
  ~StoreWriter();

  StoreWriter(const StoreWriter&) = delete;
  StoreWriter& operator=(const StoreWriter&) = delete;

  /// Queues the write of `encode()`'s text to `path`. Never waits for the writer. After
  /// `finish()` the write is dropped.
  void write(std::filesystem::path path, Encode encode);

  /// Waits until every write asked for before this call has landed, or until a write has failed
  /// (or been skipped for want of room) at least once since the call; a failing write is tried at
  /// once rather than at its next time, so this never waits for ever on a broken disk.
  void flush();

  /// Writes what is still waiting, in order, until the first write that fails once more; reports
  /// that one and the rest through `Reports::unsaved`, and stops the writer: later writes are
  /// dropped. For the last moments of the process; returns once done. Idempotent.
  void finish();

  /// Whether the last write tried failed and is waiting to be tried again.
  bool failing();

 private:
  /// One content of a file: how to make its text, and the text once made (kept after a failed
  /// try, so a retry need not encode again).
  struct Content {
    Encode encode;
    std::optional<std::string> text;
  };

  struct Job {
    std::filesystem::path path;
    Content content;
    std::optional<Content> fallback;  ///< the content it replaced, for when `content` cannot be encoded
    std::size_t number = 0;           ///< the request's place in line; a replaced job takes the newest
    /// Being tried on the writer's thread, which uses it without the lock: `write` must not
    /// replace its content meanwhile.
    bool inFlight = false;
  };

  /// How one try of a job ended.
  enum class Outcome { landed, dropped, failed, skipped };
  struct Try {
    Outcome outcome = Outcome::failed;
    std::string reason;     ///< why it failed or was dropped, for a person
    bool forSpace = false;  ///< it failed for want of space
  };

  void run();
  /// Encodes `job` (once; reporting a content that cannot be encoded) and writes it, or skips it
  /// when `checkRoom` and the file system has no room for it. On the writer's thread, without the
  /// lock. Never throws.
  Try attempt(Job& job, bool checkRoom) noexcept;
  /// After a failed try of the job at the head of the line: a newer content of the same file next
  /// in line takes its place. With the lock held; allocates nothing.
  void keepForRetry();
  /// Waits, with `lock` held, until the next try is due, a flush asks for one at once, `finish`
  /// is called, or (after a failure for want of space) room has come back.
  void waitToRetry(std::unique_lock<std::mutex>& lock);
  /// `roomFor_` for the job at the head of the line, `true` when there is no way to tell.
  bool hasRoom(const std::filesystem::path& path, std::size_t bytes) noexcept;
  /// Calls `report` with `arguments` when it is set, ignoring what it throws.
  template <typename Report, typename... Arguments>
  static void tell(const Report& report, const Arguments&... arguments) noexcept;

  const WriteFile writeFile_;
  const Reports reports_;
  const Backoff backoff_;
  const RoomFor roomFor_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> waiting_;
  std::size_t requested_ = 0;           ///< writes asked for so far
  std::size_t done_ = 0;                ///< every write with a number up to this one has landed or was dropped
  std::size_t failures_ = 0;            ///< failed or skipped tries so far
  bool failing_ = false;                ///< the last try failed: a spell of failures is going on
  int spellFailures_ = 0;               ///< failed or skipped tries in the spell going on
  bool spaceShort_ = false;             ///< the last try failed, or was skipped, for want of space
  bool roomMissing_ = false;            ///< while `spaceShort_`: the last look found no room
  std::chrono::milliseconds delay_{0};  ///< the wait before the next try while failing
  bool retryNow_ = false;               ///< a flush asks for the failing write to be tried at once
  bool finishing_ = false;
  bool stopped_ = false;
  std::thread thread_;
};

}  // namespace zephalt

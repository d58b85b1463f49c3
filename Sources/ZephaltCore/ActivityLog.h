#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

#include "ZephaltCore/Date.h"

namespace zephalt {

/// A plain text log with one line per event: "2024-03-05T14:07:09Z message\n". When the file is
/// larger than `maxBytes` before a write it becomes the older generation ("activity.log" →
/// "activity.old.log", replacing the one before). Logging never fails its caller: every
/// file-system error is swallowed. Only a regular file is appended to: the open never waits (a
/// named pipe or a device put there cannot hold up the app) and never follows a link at the
/// file's own name. A file that cannot be opened is reported once (through `report`, standard
/// error unless a test brings its own) and its lines are dropped; the app runs on without the log.
/// Safe from any thread; lines never interleave.
class ActivityLog {
 public:
  /// Takes one line of text for a person, saying that the log's file cannot be used.
  using Report = std::function<void(std::string_view)>;

  explicit ActivityLog(std::optional<std::filesystem::path> file = std::nullopt, std::int64_t maxBytes = 2'000'000,
                       Report report = reportOnStandardError);

  /// The process-wide log, with no file until the application gives it one (lines are dropped).
  static ActivityLog& shared();

  /// Points later lines at `file`; a failure to open it is reported again (once).
  void setFile(const std::filesystem::path& file);

  /// Appends one line for `message` stamped with `date` (callers pass the current time).
  void write(std::string_view message, Date date = currentDate()) noexcept;

  /// The name of the older generation of a log file: its last extension replaced by "old.log".
  static std::filesystem::path olderGeneration(const std::filesystem::path& file);

  /// Writes the line, prefixed with "zephalt: ", to standard error.
  static void reportOnStandardError(std::string_view line);

 private:
  std::mutex lock_;
  std::optional<std::filesystem::path> file_;
  std::int64_t maxBytes_;
  /// Called with the lock held; must not write to the log.
  Report report_;
  /// Whether the current file's failure to open was reported already.
  bool reported_ = false;
};

}  // namespace zephalt

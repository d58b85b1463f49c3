#pragma once

// What the Trash refused during one pass over many files, for the activity log: a removal that
// the Trash refuses file after file (a drive it cannot serve, a system mount) writes one line per
// reason, not one per file, so a million refusals cannot push the log's history out of its files.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace zephalt {

class ActivityLog;

/// Why the Trash refused one item: what `moveToTrash` throws. Any thread.
class TrashRefused : public std::filesystem::filesystem_error {
 public:
  /// `reason` as the Trash gave it; `namesOfItem` the forms in which it may name `item` (its
  /// path, a form for display): `cause()` is the reason with each of them taken out.
  TrashRefused(const std::filesystem::path& item, std::string reason, std::error_code code,
               const std::vector<std::string>& namesOfItem);

  /// The reason, naming the item where the Trash named it.
  const std::string& reason() const noexcept { return texts_->reason; }
  /// The reason without the item's name: the same for every item refused for the same cause.
  const std::string& cause() const noexcept { return texts_->cause; }

 private:
  struct Texts {
    std::string reason;
    std::string cause;
  };
  std::shared_ptr<const Texts> texts_;  ///< shared, so copying the exception cannot throw
};

/// The items the Trash refused during one pass (one removal of an archive's files, one Find space
/// "Free"), grouped by cause, in the order the causes first came up. Memory grows with the
/// number of distinct causes, not of items. Not thread-safe: one pass, one thread.
class TrashRefusals {
 public:
  /// Notes that the Trash refused `item` with `error`. A `TrashRefused` counts under its `cause()`
  /// and tells its `reason()`; any other exception counts under its `what()` with every
  /// occurrence of the item's path taken out, and tells its `what()`. A reason that names the
  /// item in some other way (its last component alone) makes a cause of its own.
  void add(const std::filesystem::path& item, const std::exception& error);

  /// Writes one line per cause to `log`, in the order the causes first came up:
  /// - one item:  "trash: could not move <path> to the Trash: <reason>"
  /// - n items:   "trash: could not move <n> files to the Trash (first: <path>): <reason>"
  /// where <path> is the first item refused for that cause, <reason> the reason given for it (the
  /// Trash names the file in most of its reasons: the other items got the same words with their
  /// own names), and <n> is written in decimal without grouping. Control characters in the path
  /// and the reason are written as "\xNN", so a line feed in a file name cannot split a line or
  /// make up one of its own. Writes nothing when nothing was refused.
  void write(ActivityLog& log) const;

 private:
  struct Group {
    std::filesystem::path first;
    std::string reason;
    std::int64_t count = 0;
  };
  std::vector<Group> groups_;
  std::unordered_map<std::string, std::size_t> byCause_;  ///< index into `groups_`
};

/// `text` with every control character (below 0x20, and 0x7F) written as "\xNN" (hex, upper
/// case): one line of a log whatever a file name holds.
std::string withControlsEscaped(std::string_view text);

}  // namespace zephalt

/*
 * Collects the Trash's refusals of many items into one group per cause, so each cause is logged
 * once. A cause is the reason with every form of the item's name cut out, so refusals for
 * different files compare equal. Lines written to the log have control bytes escaped.
 */
#include "ZephaltUI/TrashRefusals.h"

#include <cstdio>

#include "ZephaltCore/ActivityLog.h"

namespace zephalt {

namespace {

/// `text` with every occurrence of each of `names` replaced by a NUL byte, which no path holds.
std::string withoutNames(std::string text, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (name.empty()) continue;
    // Each match shrinks to one NUL and the search resumes after it. For example, "x/a: x/a busy"
    // with name "x/a" becomes "\0: \0 busy".
    for (std::size_t at = 0; (at = text.find(name, at)) != std::string::npos; ++at)
      text.replace(at, name.size(), 1, '\0');
  }
  return text;
}

}  // namespace

TrashRefused::TrashRefused(const std::filesystem::path& item, std::string reason, std::error_code code,
                           const std::vector<std::string>& namesOfItem)
    : std::filesystem::filesystem_error("Could not move to the Trash: " + reason, item, code),
      texts_(std::make_shared<const Texts>(Texts{reason, withoutNames(reason, namesOfItem)})) {}

void TrashRefusals::add(const std::filesystem::path& item, const std::exception& error) {
  std::string cause;
  std::string reason;
  if (const auto* refused = dynamic_cast<const TrashRefused*>(&error)) {
    cause = refused->cause();
    reason = refused->reason();
  } else {
    reason = error.what();
    // For these exceptions only the plain path string is taken out of the text.
    cause = withoutNames(reason, {item.string()});
  }
  // try_emplace keeps the index of the first group for a cause. groups_.size() becomes a new index
  // only when the cause is new, and then the next line creates that group.
  const auto [found, added] = byCause_.try_emplace(std::move(cause), groups_.size());
  if (added) groups_.push_back({item, std::move(reason)});
  ++groups_[found->second].count;
}

void TrashRefusals::write(ActivityLog& log) const {
  for (const Group& group : groups_) {
    const std::string path = withControlsEscaped(group.first.string());
    const std::string reason = withControlsEscaped(group.reason);
    log.write(group.count == 1 ? "trash: could not move " + path + " to the Trash: " + reason
                               : "trash: could not move " + std::to_string(group.count) +
                                     " files to the Trash (first: " + path + "): " + reason);
  }
}

std::string withControlsEscaped(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes of 0x80 and above pass through unchanged, which keeps multibyte UTF-8 names intact.
    if (byte >= 0x20 && byte != 0x7F) {
      line += c;
    } else {
      // Five bytes hold a backslash, "x", two hex digits and the terminator. For example, a line
      // feed becomes "\x0A".
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      line += escaped;
    }
  }
  return line;
}

}  // namespace zephalt

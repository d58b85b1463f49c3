#pragma once

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "ZephaltCore/Date.h"

namespace zephalt {

/// Where the dates on which files were last opened come from. The Find-space screen asks once per
/// scan, from its background task, before the disk scan starts. Neither call ever fails: whatever
/// goes wrong gives no dates, or "not indexed".
class RecentFileSource {
 public:
  virtual ~RecentFileSource() = default;

  /// Every file strictly below one of `roots` that was last opened at or after `since` (taken to
  /// the whole second), by its exact absolute path. Blocking; safe from any thread.
  virtual std::unordered_map<std::string, Date> lastOpened(const std::vector<std::filesystem::path>& roots,
                                                           Date since) const = 0;

  /// Whether last-opened dates can exist for `location` at all. Blocking; safe from any thread.
  virtual bool isIndexed(const std::filesystem::path& location) const = 0;
};

/// The freedesktop recent-files list ("recently-used.xbel") that desktop applications add a file to
/// when they open it. A file's last-opened date is the latest date the list holds for it (when it
/// was added, modified or visited, and when an application last registered it). The list is one
/// per user, not per volume: every location counts as indexed exactly when the list exists and
/// parses. Holds no state besides the list's path.
class DesktopRecentFiles final : public RecentFileSource {
 public:
  /// A source reading `listFile`.
  explicit DesktopRecentFiles(std::filesystem::path listFile = defaultListFile());

  /// "$XDG_DATA_HOME/recently-used.xbel", or "~/.local/share/recently-used.xbel" when
  /// XDG_DATA_HOME is unset, empty or relative; empty when neither it nor HOME is known.
  static std::filesystem::path defaultListFile();

  std::unordered_map<std::string, Date> lastOpened(const std::vector<std::filesystem::path>& roots,
                                                   Date since) const override;
  bool isIndexed(const std::filesystem::path& location) const override;

 private:
  std::filesystem::path listFile_;
};

/// The system's recent-use source under the name the Find-space screen uses for it; on this
/// platform it is the desktop's recent-files list.
using SpotlightRecentFiles = DesktopRecentFiles;

/// The demonstration mode's source: no dates, and every location indexed.
class DemoRecentFiles final : public RecentFileSource {
 public:
  std::unordered_map<std::string, Date> lastOpened(const std::vector<std::filesystem::path>&, Date) const override {
    return {};
  }
  bool isIndexed(const std::filesystem::path&) const override { return true; }
};

}  // namespace zephalt

#pragma once

// What Linux desktops record about installed and running applications: desktop entries
// ("applications/<id>.desktop" under the XDG data folders) and the systemd units a desktop starts
// an application in. Plain file reading, no Qt; safe from any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zephalt {

/// The keys of a desktop entry's [Desktop Entry] group that finding and starting an application
/// need. Texts have the format's escapes (\s, \n, \t, \r, \\) undone; localised variants
/// ("Name[de]") are ignored.
struct DesktopEntry {
  std::filesystem::path file;    ///< where the entry was read from; empty for parsed text
  std::string name;              ///< Name
  std::string exec;              ///< Exec: the command line, still quoted, with field codes
  std::string icon;              ///< Icon
  std::string workingDirectory;  ///< Path: the folder to start the program in, or empty
  bool hidden = false;           ///< Hidden=true: the user deleted the entry

  bool operator==(const DesktopEntry&) const = default;
};

/// The [Desktop Entry] group of a desktop entry file's text; absent when the text has none.
/// Comments, blank lines and other groups are skipped; for a key given twice the first counts.
std::optional<DesktopEntry> parseDesktopEntry(std::string_view text);

/// The desktop entry of the application `id` ("org.example.App" → "applications/org.example.App.desktop")
/// from the first folder of `dataDirs` that has one (most important first, as the XDG base
/// directory rules order them, so the user's own entry hides the system's). Absent when no folder
/// has it, when the first one found cannot be read, or when it is hidden.
std::optional<DesktopEntry> findDesktopEntry(const std::vector<std::filesystem::path>& dataDirs, std::string_view id);

/// The program and its arguments that the entry's Exec line asks for when it is started with no
/// files: quoting undone ("a b" is one argument, \" \` \$ \\ inside quotes are the characters),
/// "%%" becomes "%", %c the name, %k the entry's file, a lone %i "--icon" and the icon (nothing
/// without an icon), and the file and URL codes (%f %F %u %U and the deprecated ones) are dropped,
/// a lone one with its argument. Nothing here runs a shell: the result goes straight to exec.
/// Empty when Exec is empty or malformed (an unclosed quote).
std::vector<std::string> launchArguments(const DesktopEntry& entry);

/// `id` escaped for a systemd unit name, as `systemd-escape` does: letters, digits, ":", "_" and
/// "." stay (a leading "." does not), "/" becomes "-", every other byte "\xNN".
std::string systemdEscaped(std::string_view id);

/// Whether `unit` is one that desktops start the application `id` in, following the systemd
/// naming of application units: "app[-<launcher>]-<id>[@<random>].service" or
/// "app[-<launcher>]-<id>[-<random>].scope", with `id` escaped by `systemdEscaped`.
bool isApplicationUnit(std::string_view unit, std::string_view id);

/// Whether some process listed under `processRoot` (normally "/proc") belongs, by its
/// "<pid>/cgroup" file, to an application unit of `id`. Processes that end while being read and
/// files that cannot be read are passed over; a missing root gives false.
bool isApplicationRunning(const std::filesystem::path& processRoot, std::string_view id);

}  // namespace zephalt

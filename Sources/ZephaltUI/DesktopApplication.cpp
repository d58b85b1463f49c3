/*
 * Reads what Linux desktops record about applications. parseDesktopEntry walks the text line by
 * line, keeps only the [Desktop Entry] group and hands each key to assign, which keeps the first
 * occurrence and undoes escapes. findDesktopEntry tries the data folders in order and parses the
 * first file it reads. launchArguments runs ExecSplitter, a single pass over Exec that switches
 * between quoted and unquoted states. isApplicationRunning lists the process root, reads each
 * process's cgroup lines and tests every path component with isApplicationUnit, which compares it
 * against the systemd-escaped id.
 */
#include "ZephaltUI/DesktopApplication.h"

#include <cctype>
#include <cstdint>
#include <fstream>
#include <system_error>

#include "ZephaltCore/Files.h"

namespace zephalt {
namespace {

constexpr std::string_view entryGroup = "[Desktop Entry]";
/// Far above any real desktop entry; a larger file is not one.
constexpr std::uint64_t maxDesktopEntryBytes = 1 << 20;

// Strips spaces, tabs and carriage returns at both ends, so CRLF files parse like LF ones; "
// Name=x\r" gives "Name=x", and an all-blank text gives an empty view.
std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

/// A value with the string escapes of the format undone; an unknown escape stays as written.
std::string unescaped(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash that ends the value has nothing to escape and is copied as it is.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    switch (value[i + 1]) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        // An unknown escape such as "\q" keeps both characters, backslash included.
        out += value.substr(i, 2);
        break;
    }
    // Skips the character the escape consumed, so "\\s" yields one backslash followed by "s", not
    // a space.
    ++i;
  }
  return out;
}

void assign(DesktopEntry& entry, std::string_view key, std::string_view value, std::vector<std::string>& seen) {
  // Every key is recorded, known or not, so the first occurrence wins; "Name[de]" is a key of its
  // own that matches no branch below and is dropped.
  for (const auto& earlier : seen)
    if (earlier == key) return;
  seen.emplace_back(key);
  if (key == "Name")
    entry.name = unescaped(value);
  else if (key == "Exec")
    entry.exec = unescaped(value);
  else if (key == "Icon")
    entry.icon = unescaped(value);
  else if (key == "Path")
    entry.workingDirectory = unescaped(value);
  else if (key == "Hidden")
    entry.hidden = value == "true";
}

// A newline can reach Exec through the "\n" escape undone by unescaped, so it separates arguments
// like a space.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

/// Splits an Exec line into arguments; see `launchArguments`.
class ExecSplitter {
 public:
  // exec_ views entry.exec, so the entry must outlive the splitter; launchArguments uses it as a
  // temporary, which keeps this true.
  explicit ExecSplitter(const DesktopEntry& entry) : entry_(entry), exec_(entry.exec) {}

  std::vector<std::string> split() {
    // i_ is a member so quoted, unquoted and fieldCode can consume the next character by advancing
    // it; the loop's ++i_ then steps past it.
    for (i_ = 0; i_ < exec_.size(); ++i_) {
      if (inQuotes_)
        quoted(exec_[i_]);
      else
        unquoted(exec_[i_]);
    }
    // An unclosed quote discards everything split so far and returns an empty list rather than a
    // partial one.
    if (inQuotes_) return {};
    // Flushes the last argument; trailing blanks already ended it, so they add no empty argument.
    endArgument();
    return std::move(arguments_);
  }

 private:
  void quoted(char c) {
    if (c == '"') {
      inQuotes_ = false;
    } else if (c == '\\' && i_ + 1 < exec_.size() &&
               std::string_view("\"`$\\").find(exec_[i_ + 1]) != std::string_view::npos) {
      current_ += exec_[++i_];
    } else if (c == '%' && i_ + 1 < exec_.size() && exec_[i_ + 1] == '%') {
      current_ += '%';
      ++i_;
    } else {
      current_ += c;
    }
  }

  void unquoted(char c) {
    if (isBlank(c)) {
      endArgument();
    } else if (c == '"') {
      // Marking the argument on the opening quote makes "" an empty argument rather than nothing.
      inQuotes_ = true;
      inArgument_ = true;
    } else if (c == '%' && i_ + 1 < exec_.size()) {
      fieldCode(exec_[++i_]);
    } else {
      current_ += c;
      inArgument_ = true;
    }
  }

  void fieldCode(char code) {
    // A code is alone when it is a whole word: nothing before it in the argument and a blank or
    // the end after it. "app %U" gives just "app", while "x%U" gives "x".
    const bool alone = !inArgument_ && (i_ + 1 == exec_.size() || isBlank(exec_[i_ + 1]));
    switch (code) {
      case '%':
        append("%");
        break;
      case 'c':
        append(entry_.name);
        break;
      case 'k':
        append(entry_.file.string());
        break;
      case 'i':
        // Because alone needs an empty current argument, "--icon" and the icon are pushed as two
        // arguments of their own; a %i inside a word expands to nothing.
        if (alone && !entry_.icon.empty()) {
          arguments_.emplace_back("--icon");
          arguments_.push_back(entry_.icon);
        }
        break;
      default:
        // %f %F %u %U stand for files and URLs, of which there are none; the deprecated codes
        // and unknown ones expand to nothing too. Alone, they leave no argument behind.
        if (!alone) inArgument_ = true;
        break;
    }
  }

  void append(std::string_view text) {
    current_ += text;
    inArgument_ = true;
  }

  void endArgument() {
    // Moving then clearing leaves current_ in a known empty state for the next argument.
    if (inArgument_) arguments_.push_back(std::move(current_));
    current_.clear();
    inArgument_ = false;
  }

  const DesktopEntry& entry_;
  std::string_view exec_;
  std::size_t i_ = 0;
  bool inQuotes_ = false;
  bool inArgument_ = false;
  std::string current_;
  std::vector<std::string> arguments_;
};

// Only all-digit names are process entries; others such as "self" are skipped.
bool isDecimalNumber(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

/// Whether a cgroup file's lines ("<id>:<controllers>:<path>") put the process in a unit of `id`.
bool cgroupNamesApplication(std::istream& cgroup, std::string_view id) {
  std::string line;
  while (std::getline(cgroup, line)) {
    const auto firstColon = line.find(':');
    // Lines with fewer than two colons are skipped; the path is everything after the second colon,
    // so colons inside the path survive.
    const auto secondColon = firstColon == std::string::npos ? firstColon : line.find(':', firstColon + 1);
    if (secondColon == std::string::npos) continue;
    std::string_view path = std::string_view(line).substr(secondColon + 1);
    // Every "/"-separated component is tested, including the empty one before a leading "/", which
    // fails the "app-" check. For example, ".../app.slice/app-gnome-org.example.App-1234.scope"
    // matches at its last component.
    while (!path.empty()) {
      const auto slash = path.find('/');
      if (isApplicationUnit(path.substr(0, slash), id)) return true;
      if (slash == std::string_view::npos) break;
      path.remove_prefix(slash + 1);
    }
  }
  return false;
}

}  // namespace

std::optional<DesktopEntry> parseDesktopEntry(std::string_view text) {
  std::optional<DesktopEntry> entry;
  std::vector<std::string> seen;
  // The last line may lack a newline: end is npos there, the whole rest is taken and text becomes
  // empty.
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // Groups before the entry's group are skipped, and keys seen while no entry exists are
      // ignored by the check below.
      if (entry) break;  // the entry's group has ended
      if (line == entryGroup) entry.emplace();
      continue;
    }
    const auto equals = line.find('=');
    if (!entry || equals == std::string_view::npos) continue;
    assign(*entry, trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1)), seen);
  }
  return entry;
}

std::optional<DesktopEntry> findDesktopEntry(const std::vector<std::filesystem::path>& dataDirs, std::string_view id) {
  const std::string fileName = std::string(id) + ".desktop";
  for (const auto& folder : dataDirs) {
    const auto file = folder / "applications" / fileName;
    std::string text;
    try {
      // A pipe or device of that name is no entry: it is neither waited for nor read.
      text = readRegularFile(file, maxDesktopEntryBytes, FollowLinks::yes);
    } catch (const std::system_error& error) {
      const auto code = error.code();
      // These three errors mean this folder offers no entry and the next one is tried; any other
      // read error stops the search with no result.
      if (code == std::errc::no_such_file_or_directory || code == std::errc::invalid_argument ||
          code == std::errc::is_a_directory)
        continue;
      return std::nullopt;
    }
    auto entry = parseDesktopEntry(text);
    // A group-less or hidden entry in an earlier folder also hides any later folder's entry, since
    // the search ends here.
    if (!entry || entry->hidden) return std::nullopt;
    entry->file = file;
    return entry;
  }
  return std::nullopt;
}

std::vector<std::string> launchArguments(const DesktopEntry& entry) { return ExecSplitter(entry).split(); }

std::string systemdEscaped(std::string_view id) {
  // For example, "org.example-App" becomes "org.example\x2dApp" because "-" is 0x2d, and ".app"
  // becomes "\x2eapp" because only a leading "." is escaped.
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const auto c = static_cast<unsigned char>(id[i]);
    if (c == '/') {
      out += '-';
    } else if (std::isalnum(c) || c == ':' || c == '_' || (c == '.' && i > 0)) {
      out += char(c);
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 0xf];
    }
  }
  return out;
}

bool isApplicationUnit(std::string_view unit, std::string_view id) {
  constexpr std::string_view prefix = "app-";
  // An empty id never matches, so no unit can claim to be every application.
  if (id.empty() || !unit.starts_with(prefix)) return false;
  const std::string escaped = systemdEscaped(id);
  const auto namesApplication = [&](std::string_view rest) {
    if (!rest.starts_with(escaped)) return false;
    const std::string_view tail = rest.substr(escaped.size());
    return tail == ".service" || tail == ".scope" || (tail.starts_with('@') && tail.ends_with(".service")) ||
           (tail.starts_with('-') && tail.ends_with(".scope"));
  };
  const std::string_view rest = unit.substr(prefix.size());
  if (namesApplication(rest)) return true;
  // A launcher's name ("gnome", "flatpak", "kde") may come first; it holds no "-".
  const auto dash = rest.find('-');
  return dash != std::string_view::npos && namesApplication(rest.substr(dash + 1));
}

bool isApplicationRunning(const std::filesystem::path& processRoot, std::string_view id) {
  // The error_code overloads let a vanished process or an unreadable root end the loop instead of
  // throwing.
  std::error_code error;
  // Processes come and go while the listing runs: a failed step ends the search, never throws.
  for (std::filesystem::directory_iterator process(processRoot, error), end; !error && process != end;
       process.increment(error)) {
    if (!isDecimalNumber(process->path().filename().string())) continue;
    // A failed open, such as a process that has just ended, leaves the stream false and the entry
    // is skipped.
    std::ifstream cgroup(process->path() / "cgroup");
    if (cgroup && cgroupNamesApplication(cgroup, id)) return true;
  }
  return false;
}

}  // namespace zephalt

#include "ZephaltCore/RecentFiles.h"

#include <expat.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string_view>

namespace zephalt {

namespace {

using namespace std::chrono;

// Reads `count` decimal digits at `at`, moving past them.
std::optional<int> digits(std::string_view text, std::size_t& at, std::size_t count) {
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data() + at, text.data() + at + count, value);
  if (error != std::errc() || end != text.data() + at + count) return std::nullopt;
  at += count;
  return value;
}

bool expect(std::string_view text, std::size_t& at, char wanted) {
  if (at >= text.size() || text[at] != wanted) return false;
  ++at;
  return true;
}

// Microseconds from a fraction such as ".123456789" (digits beyond the sixth are dropped).
microseconds fraction(std::string_view text, std::size_t& at) {
  if (at >= text.size() || text[at] != '.') return microseconds{0};
  ++at;
  std::int64_t micros = 0;
  int place = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++place)
    if (place < 6) micros = micros * 10 + (text[at] - '0');
  for (; place < 6; ++place) micros *= 10;
  return microseconds{micros};
}

// The zone suffix as an offset from UTC: "Z", "+02:00", "-0530", or nothing (taken as UTC).
std::optional<seconds> zoneOffset(std::string_view text, std::size_t& at) {
  if (at == text.size()) return seconds{0};
  if (text[at] == 'Z') return ++at == text.size() ? std::optional(seconds{0}) : std::nullopt;
  if (text[at] != '+' && text[at] != '-') return std::nullopt;
  const int sign = text[at++] == '-' ? -1 : 1;
  const auto hh = digits(text, at, 2);
  if (at < text.size() && text[at] == ':') ++at;
  const auto mm = digits(text, at, 2);
  if (!hh || !mm || at != text.size()) return std::nullopt;
  return seconds{sign * (*hh * 3600 + *mm * 60)};
}

// The ISO 8601 date-times the list holds: "2024-03-05T14:07:09.123456Z" and its shorter forms.
std::optional<Date> parseListDate(std::string_view text) {
  std::size_t at = 0;
  int field[6];  // year, month, day, hour, minute, second
  constexpr std::size_t widths[6] = {4, 2, 2, 2, 2, 2};
  constexpr char separators[6] = {'\0', '-', '-', 'T', ':', ':'};
  for (int i = 0; i < 6; ++i) {
    if (i > 0 && !expect(text, at, separators[i])) return std::nullopt;
    const auto value = digits(text, at, widths[i]);
    if (!value) return std::nullopt;
    field[i] = *value;
  }
  const year_month_day day{year{field[0]}, month{static_cast<unsigned>(field[1])},
                           std::chrono::day{static_cast<unsigned>(field[2])}};
  if (!day.ok() || field[3] > 23 || field[4] > 59 || field[5] > 60) return std::nullopt;
  const auto micros = fraction(text, at);
  const auto offset = zoneOffset(text, at);
  if (!offset) return std::nullopt;
  return Date{sys_days{day}} + hours{field[3]} + minutes{field[4]} + seconds{field[5]} + micros - *offset;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The exact local path of a "file://" URI (empty host or "localhost"), percent-decoded byte for
// byte; absent for other URIs and for broken escapes.
std::optional<std::string> localPath(std::string_view uri) {
  constexpr std::string_view scheme = "file://";
  if (!uri.starts_with(scheme)) return std::nullopt;
  uri.remove_prefix(scheme.size());
  if (uri.starts_with("localhost/")) uri.remove_prefix(std::string_view("localhost").size());
  if (!uri.starts_with('/')) return std::nullopt;
  std::string path;
  path.reserve(uri.size());
  for (std::size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] != '%') {
      path.push_back(uri[i]);
      continue;
    }
    const int high = i + 2 < uri.size() ? hexValue(uri[i + 1]) : -1;
    const int low = i + 2 < uri.size() ? hexValue(uri[i + 2]) : -1;
    if (high < 0 || low < 0) return std::nullopt;
    path.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return path;
}

struct ListedFile {
  std::string path;
  Date lastOpened;
};

// Gathers one entry per "bookmark" element while expat reads the list.
struct ListReader {
  std::vector<ListedFile> files;
  std::optional<ListedFile> current;

  void noteDate(const char* text) {
    if (!current) return;
    if (const auto date = parseListDate(text)) current->lastOpened = std::max(current->lastOpened, *date);
  }

  void noteTimestamp(const char* text) {
    if (!current) return;
    std::int64_t seconds1970 = 0;
    const std::string_view view(text);
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), seconds1970);
    if (error == std::errc() && end == view.data() + view.size())
      current->lastOpened = std::max(current->lastOpened, Date{seconds{seconds1970}});
  }

  void start(std::string_view element, const char** attributes) {
    if (element == "bookmark") {
      current.reset();
      for (auto a = attributes; a[0] != nullptr; a += 2)
        if (std::string_view(a[0]) == "href") {
          if (auto path = localPath(a[1])) current = ListedFile{std::move(*path), distantPast()};
        }
    }
    if (element != "bookmark" && element != "bookmark:application") return;
    for (auto a = attributes; a[0] != nullptr; a += 2) {
      const std::string_view name(a[0]);
      if (name == "added" || name == "modified" || name == "visited") noteDate(a[1]);
      if (name == "timestamp") noteTimestamp(a[1]);
    }
  }

  void end(std::string_view element) {
    if (element != "bookmark" || !current) return;
    if (current->lastOpened != distantPast()) files.push_back(std::move(*current));
    current.reset();
  }
};

struct FreeParser {
  void operator()(XML_Parser parser) const noexcept { XML_ParserFree(parser); }
};

// The files of the list, or nothing when it cannot be read or is not well-formed XML.
std::optional<std::vector<ListedFile>> readList(const std::filesystem::path& listFile) {
  if (listFile.empty()) return std::nullopt;
  std::ifstream in(listFile, std::ios::binary);
  if (!in) return std::nullopt;
  std::unique_ptr<XML_ParserStruct, FreeParser> parser(XML_ParserCreate("UTF-8"));
  if (!parser) return std::nullopt;
  ListReader reader;
  XML_SetUserData(parser.get(), &reader);
  XML_SetElementHandler(
      parser.get(),
      [](void* data, const XML_Char* name, const XML_Char** attributes) {
        static_cast<ListReader*>(data)->start(name, attributes);
      },
      [](void* data, const XML_Char* name) { static_cast<ListReader*>(data)->end(name); });
  char buffer[64 * 1024];
  for (;;) {
    in.read(buffer, sizeof buffer);
    const auto got = static_cast<int>(in.gcount());
    const bool last = got < static_cast<int>(sizeof buffer);
    if (XML_Parse(parser.get(), buffer, got, last) != XML_STATUS_OK) return std::nullopt;
    if (last) break;
  }
  if (in.bad()) return std::nullopt;
  return std::move(reader.files);
}

// A root in the form paths below it start with: trailing slashes dropped, then one added.
std::string folderPrefix(const std::filesystem::path& root) {
  std::string prefix = root.string();
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  return prefix + "/";
}

}  // namespace

DesktopRecentFiles::DesktopRecentFiles(std::filesystem::path listFile) : listFile_(std::move(listFile)) {}

std::filesystem::path DesktopRecentFiles::defaultListFile() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome != nullptr && dataHome[0] == '/') return std::filesystem::path(dataHome) / "recently-used.xbel";
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') return {};
  return std::filesystem::path(home) / ".local/share/recently-used.xbel";
}

std::unordered_map<std::string, Date> DesktopRecentFiles::lastOpened(const std::vector<std::filesystem::path>& roots,
                                                                     Date since) const {
  std::unordered_map<std::string, Date> dates;
  if (roots.empty()) return dates;
  const auto files = readList(listFile_);
  if (!files) return dates;
  std::vector<std::string> prefixes;
  for (const auto& root : roots) prefixes.push_back(folderPrefix(root));
  const Date cutoff = floor<seconds>(since);
  for (const auto& file : *files) {
    if (file.lastOpened < cutoff) continue;
    for (const auto& prefix : prefixes) {
      if (file.path.size() > prefix.size() && file.path.starts_with(prefix)) {
        dates[file.path] = file.lastOpened;
        break;
      }
    }
  }
  return dates;
}

bool DesktopRecentFiles::isIndexed(const std::filesystem::path&) const { return readList(listFile_).has_value(); }

}  // namespace zephalt

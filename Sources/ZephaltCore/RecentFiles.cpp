#include "ZephaltCore/RecentFiles.h"

#include <expat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

#include "ZephaltCore/Encoding.h"
#include "ZephaltCore/Files.h"
#include "ZephaltCore/PosixFile.h"

namespace zephalt {

namespace {

using namespace std::chrono;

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
    const int high = i + 2 < uri.size() ? hexDigitValue(uri[i + 1]) : -1;
    const int low = i + 2 < uri.size() ? hexDigitValue(uri[i + 2]) : -1;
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
    if (const auto date = dateFromISO8601(text)) current->lastOpened = std::max(current->lastOpened, *date);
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

// The files of the list, or nothing when it cannot be read or is not well-formed XML. Only a
// regular file is read (a pipe or device put there neither blocks the scan nor feeds it for ever);
// it is parsed as it is read, so its size needs no bound.
std::optional<std::vector<ListedFile>> readList(const std::filesystem::path& listFile) {
  if (listFile.empty()) return std::nullopt;
  FileDescriptor in;
  try {
    in = openRegularFile(listFile, FollowLinks::yes);
  } catch (const std::system_error&) {
    return std::nullopt;
  }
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
    const ssize_t got = ::read(in.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (XML_Parse(parser.get(), buffer, static_cast<int>(got), got == 0) != XML_STATUS_OK) return std::nullopt;
    if (got == 0) break;
  }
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

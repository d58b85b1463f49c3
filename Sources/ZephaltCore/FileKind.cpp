#include "ZephaltCore/FileKind.h"

#include "ZephaltCore/Json.h"
#include "ZephaltCore/JsonDocument.h"
#include "ZephaltCore/PhotoRouting.h"
#include "ZephaltCore/TextCase.h"

namespace zephalt {

namespace {

// Every extension of the six tables to its kind, so one classification is one look-up.
const std::unordered_map<std::string, FileKind>& kindByExtension() {
  static const auto table = [] {
    std::unordered_map<std::string, FileKind> byExtension;
    for (const auto& extension : amazonPhotoExtensions()) byExtension.emplace(extension, FileKind::photos);
    for (const auto& [kind, extensions] : kindExtensions())
      for (const auto& extension : extensions) byExtension.emplace(extension, kind);
    return byExtension;
  }();
  return table;
}

}  // namespace

std::string_view fileKindName(FileKind kind) {
  switch (kind) {
    case FileKind::photos:
      return "photos";
    case FileKind::videos:
      return "videos";
    case FileKind::music:
      return "music";
    case FileKind::documents:
      return "documents";
    case FileKind::code:
      return "code";
    case FileKind::archives:
      return "archives";
    case FileKind::apps:
      return "apps";
    case FileKind::other:
      return "other";
  }
  return "other";
}

std::optional<FileKind> fileKindNamed(std::string_view name) {
  for (const auto kind : allFileKinds)
    if (fileKindName(kind) == name) return kind;
  return std::nullopt;
}

FileKind fileKind(std::string_view extension) {
  if (extension.empty()) return FileKind::other;
  const auto& table = kindByExtension();
  const auto found = table.find(lowercased(extension));
  return found == table.end() ? FileKind::other : found->second;
}

const std::unordered_map<FileKind, std::unordered_set<std::string>>& kindExtensions() {
  static const std::unordered_map<FileKind, std::unordered_set<std::string>> tables{
      {FileKind::videos, {"mov", "mp4", "m4v", "avi", "mkv", "mts", "m2ts", "3gp", "wmv", "webm"}},
      {FileKind::music, {"mp3", "m4a", "aac", "wav", "aif", "aiff", "flac", "ogg"}},
      {FileKind::documents,
       {"pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "pages", "numbers", "key", "txt", "rtf", "md", "csv",
        "odt"}},
      {FileKind::code, {"swift", "js", "ts",   "jsx", "tsx",  "py",  "rb",   "go",   "rs",  "c",  "h",
                        "cpp",   "m",  "java", "kt",  "json", "yml", "yaml", "html", "css", "sh", "map"}},
      {FileKind::archives, {"zip", "dmg", "tar", "gz", "tgz", "bz2", "xz", "7z", "rar", "iso", "pkg"}},
  };
  return tables;
}

void to_json(nlohmann::json& json, FileKind kind) { json = std::string(fileKindName(kind)); }

void from_json(const nlohmann::json& json, FileKind& kind) {
  const auto name = strictjson::asString(json, "kind");
  const auto found = fileKindNamed(name);
  if (!found) throw JsonShapeError("kind", "unknown file kind \"" + name + "\"");
  kind = *found;
}

}  // namespace zephalt

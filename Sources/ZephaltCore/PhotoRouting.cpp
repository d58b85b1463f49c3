#include "ZephaltCore/PhotoRouting.h"

#include <cstdio>

#include "ZephaltCore/PathText.h"
#include "ZephaltCore/TextCase.h"

namespace zephalt {

const std::unordered_set<std::string>& amazonPhotoExtensions() {
  static const std::unordered_set<std::string> extensions{
      "jpg", "jpeg", "heic", "heif", "png", "tif", "tiff", "gif", "bmp", "dng",
      "cr2", "cr3",  "nef",  "arw",  "raf", "orf", "rw2",  "pef", "srw",
  };
  return extensions;
}

namespace {

std::string_view lastNonEmptyComponent(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool isAmazonPhoto(std::string_view path) {
  return amazonPhotoExtensions().contains(lowercased(pathExtension(lastNonEmptyComponent(path))));
}

RoutedFiles routeFiles(const std::vector<ScannedFile>& files, bool amazonPathwayOn) {
  if (!amazonPathwayOn) return {{}, files};
  RoutedFiles routed;
  for (const ScannedFile& file : files)
    (isAmazonPhoto(file.relativePath) ? routed.amazonPhotos : routed.archive).push_back(file);
  return routed;
}

std::string amazonSubfolderName(std::string_view archiveName, Date date, std::span<const std::string> existing,
                                const TimeZone& timeZone) {
  const DateComponents day = Calendar(timeZone).components(date);
  char formatted[32];
  std::snprintf(formatted, sizeof formatted, "%04d-%02d-%02d", day.year, day.month, day.day);
  const std::string base = std::string(archiveName) + " (" + formatted + ")";

  std::unordered_set<std::string> taken;
  for (const std::string& name : existing) taken.insert(lowercased(name));
  const std::string lowerBase = lowercased(base);
  if (!taken.contains(lowerBase)) return base;
  for (std::size_t n = 2;; ++n)
    if (!taken.contains(lowerBase + " " + std::to_string(n))) return base + " " + std::to_string(n);
}

}  // namespace zephalt

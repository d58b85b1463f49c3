#include "ZephaltCore/PathText.h"

#include <vector>

namespace zephalt {

namespace {

bool isStandardComponent(std::string_view component) {
  return !component.empty() && component != "." && component != "..";
}

/// Calls `each` for every "/"-separated piece of `path` (empty pieces included).
template <typename Function>
void forEachComponent(std::string_view path, Function each) {
  for (std::size_t start = 0;;) {
    const std::size_t slash = path.find('/', start);
    each(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) return;
    start = slash + 1;
  }
}

}  // namespace

std::string joinPath(std::string_view folder, std::string_view name) {
  std::string path;
  path.reserve(folder.size() + name.size() + 1);
  path.append(folder);
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

std::string_view pathExtension(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

bool isStandardPath(std::string_view path) {
  const bool absolute = !path.empty() && path.front() == '/';
  const std::string_view body = path.substr(absolute ? 1 : 0);
  if (absolute && body.empty()) return true;  // "/"
  bool clean = true;
  forEachComponent(body, [&](std::string_view c) { clean = clean && isStandardComponent(c); });
  return clean;
}

std::string standardizedPath(std::string path) {
  if (isStandardPath(path)) return path;
  const bool absolute = !path.empty() && path.front() == '/';
  std::vector<std::string_view> kept;
  forEachComponent(std::string_view(path).substr(absolute ? 1 : 0), [&](std::string_view c) {
    if (c == "..") {
      if (!kept.empty() && kept.back() != "..")
        kept.pop_back();
      else if (!absolute)
        kept.push_back(c);
    } else if (isStandardComponent(c)) {
      kept.push_back(c);
    }
  });
  std::string result = absolute ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) (result += i ? "/" : "") += kept[i];
  return result.empty() ? "." : result;
}

}  // namespace zephalt

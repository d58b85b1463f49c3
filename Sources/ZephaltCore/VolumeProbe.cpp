#include "ZephaltCore/VolumeProbe.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <vector>

namespace zephalt {

namespace fs = std::filesystem;

namespace {

/// Splits one line at single spaces.
std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> parts;
  while (!line.empty()) {
    const auto space = line.find(' ');
    parts.push_back(line.substr(0, space));
    if (space == std::string_view::npos) break;
    line.remove_prefix(space + 1);
  }
  return parts;
}

/// The kernel writes space, tab, newline and backslash in mount points as three octal digits
/// after a backslash ("\040").
std::string unescapeMountPath(std::string_view text) {
  std::string path;
  for (std::size_t at = 0; at < text.size(); ++at) {
    unsigned value = 0;
    if (text[at] == '\\' && at + 4 <= text.size() &&
        std::from_chars(text.data() + at + 1, text.data() + at + 4, value, 8).ptr == text.data() + at + 4) {
      path.push_back(static_cast<char>(value));
      at += 3;
    } else {
      path.push_back(text[at]);
    }
  }
  return path;
}

bool isAtOrBelow(std::string_view path, std::string_view folder) {
  if (folder == "/") return path.starts_with('/');
  return path == folder || (path.starts_with(folder) && path[folder.size()] == '/');
}

/// Whether the comma-separated mount options hold exactly "ro".
bool hasReadOnlyOption(std::string_view options) {
  while (!options.empty()) {
    const auto comma = options.find(',');
    if (options.substr(0, comma) == "ro") return true;
    if (comma == std::string_view::npos) break;
    options.remove_prefix(comma + 1);
  }
  return false;
}

// A line reads: id, parent id, major:minor, root, mount point, mount options, optional fields,
// "-", type, source, the file system's own options.
std::optional<MountPoint> parseMountLine(std::string_view line) {
  const auto parts = fields(line);
  if (parts.size() < 5) return std::nullopt;
  const auto numbers = parts[2];
  const auto colon = numbers.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  MountPoint mount{unescapeMountPath(parts[4])};
  if (std::from_chars(numbers.data(), numbers.data() + colon, mount.major).ec != std::errc() ||
      std::from_chars(numbers.data() + colon + 1, numbers.data() + numbers.size(), mount.minor).ec != std::errc())
    return std::nullopt;
  if (parts.size() > 5) mount.readOnly = hasReadOnlyOption(parts[5]);
  for (std::size_t at = 6; at < parts.size(); ++at) {
    if (parts[at] != "-") continue;
    if (at + 1 < parts.size()) mount.type = unescapeMountPath(parts[at + 1]);
    if (at + 3 < parts.size()) mount.readOnly = mount.readOnly || hasReadOnlyOption(parts[at + 3]);
    break;
  }
  return mount;
}

/// Calls `use` with each parsed line of `mountInfo`.
template <class Use>
void forEachMount(std::string_view mountInfo, Use use) {
  while (!mountInfo.empty()) {
    const auto end = mountInfo.find('\n');
    if (const auto mount = parseMountLine(mountInfo.substr(0, end))) use(*mount);
    mountInfo.remove_prefix(end == std::string_view::npos ? mountInfo.size() : end + 1);
  }
}

bool readsOne(const fs::path& file) {
  std::ifstream in(file);
  char first = '0';
  return in.get(first) && first == '1';
}

}  // namespace

std::vector<MountPoint> listMounts(std::string_view mountInfo) {
  std::vector<MountPoint> mounts;
  forEachMount(mountInfo, [&](const MountPoint& mount) { mounts.push_back(mount); });
  return mounts;
}

std::string readMountInfo() {
  std::ifstream in("/proc/self/mountinfo");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::optional<MountPoint> mountContaining(std::string_view mountInfo, std::string_view absolutePath) {
  std::optional<MountPoint> best;
  forEachMount(mountInfo, [&](const MountPoint& mount) {
    if (!isAtOrBelow(absolutePath, mount.path)) return;
    if (!best || mount.path.size() >= best->path.size()) best = mount;
  });
  return best;
}

bool isExternalMount(const MountPoint& mount, const fs::path& sysDevBlock) {
  for (const char* folder : {"/media", "/run/media", "/mnt"})
    if (isAtOrBelow(mount.path, folder)) return true;
  const fs::path device = sysDevBlock / (std::to_string(mount.major) + ":" + std::to_string(mount.minor));
  std::error_code error;
  if (fs::exists(device / "removable", error)) return readsOne(device / "removable");
  // A partition has no flag of its own; its disk is the folder above it once the link is
  // followed, which the kernel's path walk does for "..".
  if (fs::exists(device / "partition", error)) return readsOne(device / ".." / "removable");
  return false;
}

VolumeInfo probeVolume(const fs::path& folder) {
  std::error_code error;
  const fs::path real = fs::canonical(folder, error);
  if (error) return VolumeInfo{true};
  const auto mount = mountContaining(readMountInfo(), real.string());
  if (!mount) return VolumeInfo{true};
  return VolumeInfo{!isExternalMount(*mount)};
}

}  // namespace zephalt

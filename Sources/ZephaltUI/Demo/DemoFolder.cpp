#include "ZephaltUI/Demo/DemoFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>

namespace zephalt::Demo {

namespace fs = std::filesystem;

namespace {

/// True when `path` itself (not what a link there points at) is a folder owned by this user that
/// nobody else may enter: mode exactly 0700, no set-id or sticky bits.
bool isPrivateFolder(const fs::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return false;
  return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & 07777) == 0700;
}

/// The temporary folder the system names ($TMPDIR), or "/tmp" when it names none.
fs::path temporaryFolder() {
  std::error_code error;
  fs::path folder = fs::temp_directory_path(error);
  if (error || folder.empty()) return "/tmp";
  return folder;
}

/// How many per-user folder names a demo start tries in the temporary folder before it gives up
/// on reusing one.
constexpr int perUserNames = 10;

/// The `n`th (from 1) name of this user's per-user folder in the temporary folder:
/// "zephalt-<uid>", then "zephalt-<uid>-2" and so on.
fs::path perUserFolder(int n) {
  std::string name = "zephalt-" + std::to_string(::geteuid());
  if (n > 1) name += "-" + std::to_string(n);
  return temporaryFolder() / name;
}

/// The first of this user's per-user folders in the temporary folder that is private, made with
/// mode 0700 when missing. A name someone else took first (another user's folder, a link, a
/// folder others may enter) is passed over for the next, so every start of this user finds the
/// same folder again.
std::optional<fs::path> perUserBase() {
  for (int n = 1; n <= perUserNames; ++n) {
    fs::path base = perUserFolder(n);
    // An existing entry is judged by the check that follows; a folder made here gets exactly 0700
    // whatever the umask took away.
    if (::mkdir(base.c_str(), 0700) == 0) ::chmod(base.c_str(), 0700);
    if (isPrivateFolder(base)) return base;
  }
  return std::nullopt;
}

/// A new folder that only this run knows, made by mkdtemp (mode 0700) in `parent`.
std::optional<fs::path> freshFolder(const fs::path& parent) {
  std::string pattern = (parent / "zephalt-demo-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  return fs::path(pattern);
}

fs::path privateBase() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
      runtime != nullptr && *runtime == '/' && isPrivateFolder(runtime))
    return runtime;
  if (auto base = perUserBase()) return *base;
  // Every per-user name is taken by someone else: a folder for this run only.
  if (auto fresh = freshFolder(temporaryFolder())) return *fresh;
  if (auto fresh = freshFolder("/tmp")) return *fresh;
  // A path below a device: every attempt to make or delete something there fails with ENOTDIR,
  // and no one can plant anything in its place.
  return "/dev/null/zephalt-demo";
}

}  // namespace

Location locate() {
  fs::path base = privateBase();
  fs::path folder = base / folderName;
  return {std::move(base), std::move(folder)};
}

void removeFolder(const fs::path& folder) {
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

}  // namespace zephalt::Demo

#include "ZephaltUI/SystemTrash.h"

#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "ZephaltUI/TrashRefusals.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;

struct UnrefObject {
  void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
struct FreeError {
  void operator()(GError* error) const noexcept { g_error_free(error); }
};

std::optional<struct stat> statusOf(const fs::path& path, bool followLink) {
  struct stat status {};
  if ((followLink ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status)) != 0) return std::nullopt;
  return status;
}

/// The top folder of the file system holding the folder `folder`: the last folder on the way up
/// from it (links resolved, as GIO resolves them) that is still on its device.
fs::path topFolderOf(const fs::path& folder) {
  std::error_code error;
  fs::path current = fs::canonical(folder, error);
  if (error) return folder;
  const auto device = statusOf(current, true);
  if (!device) return current;
  while (current.has_relative_path()) {
    const fs::path parent = current.parent_path();
    const auto status = statusOf(parent, true);
    if (!status || status->st_dev != device->st_dev) break;
    current = parent;
  }
  return current;
}

/// The item's name as GIO writes it into its reasons.
std::string displayNameOf(const fs::path& item) {
  const std::unique_ptr<gchar, decltype(&g_free)> name(g_filename_display_name(item.c_str()), g_free);
  return name ? std::string(name.get()) : item.string();
}

/// Throws why `item` stays where it is: the callers count only what moved and log the reasons.
[[noreturn]] void refuse(const fs::path& item, const std::string& why, std::errc code) {
  throw TrashRefused(item, why, std::make_error_code(code), {item.string(), displayNameOf(item)});
}

/// For an item on another file system than the home folder, GIO picks that drive's Trash: the
/// shared "$topdir/.Trash/$uid" when ".Trash" is a real folder with the sticky bit and "$uid" in
/// it is (or can be made) the user's own folder, else "$topdir/.Trash-$uid" when that is (or can
/// be made) a real folder owned by the user. Its mode is not looked at: a drive whose file system
/// holds no modes (NTFS, FAT, exFAT) shows every folder as 0777 or 0755, and only the user or root
/// can make a folder that the user owns. GIO refuses any other ".Trash-$uid" without saying why;
/// refusing it here first gives the reason. Makes "$topdir/.Trash/$uid" (mode 0700) ahead of GIO,
/// as GIO would, so the choice made here is the one GIO makes.
void refuseADriveTrashThatIsNotTheUsers(const fs::path& item) {
  const auto itemStatus = statusOf(item, false);
  const auto homeStatus = statusOf(g_get_home_dir(), true);
  if (!itemStatus || !homeStatus || itemStatus->st_dev == homeStatus->st_dev) return;  // the home Trash

  const fs::path top = topFolderOf(item.has_parent_path() ? item.parent_path() : fs::path("."));
  const std::string uid = std::to_string(::geteuid());
  const auto shared = statusOf(top / ".Trash", false);
  if (shared && S_ISDIR(shared->st_mode) && (shared->st_mode & S_ISVTX) != 0) {
    const fs::path own = top / ".Trash" / uid;
    if (::mkdir(own.c_str(), 0700) == 0) return;
    const auto ownStatus = statusOf(own, false);
    if (ownStatus && S_ISDIR(ownStatus->st_mode) && ownStatus->st_uid == ::geteuid()) return;
  }
  const fs::path own = top / (".Trash-" + uid);
  const auto ownStatus = statusOf(own, false);
  if (!ownStatus) return;  // GIO makes it
  const std::string trash = "the drive's Trash folder " + own.string();
  if (S_ISLNK(ownStatus->st_mode)) refuse(item, trash + " is a link", std::errc::permission_denied);
  if (!S_ISDIR(ownStatus->st_mode)) refuse(item, trash + " is not a folder", std::errc::permission_denied);
  if (ownStatus->st_uid != ::geteuid()) refuse(item, trash + " belongs to another user", std::errc::permission_denied);
}

/// The errno closest to a GIO error, for callers that look at the code.
std::errc codeOf(const GError* error) {
  if (error->domain != G_IO_ERROR) return std::errc::io_error;
  switch (static_cast<GIOErrorEnum>(error->code)) {
    case G_IO_ERROR_NOT_FOUND:
      return std::errc::no_such_file_or_directory;
    case G_IO_ERROR_PERMISSION_DENIED:
      return std::errc::permission_denied;
    case G_IO_ERROR_NOT_SUPPORTED:
      return std::errc::not_supported;
    case G_IO_ERROR_NO_SPACE:
      return std::errc::no_space_on_device;
    default:
      return std::errc::io_error;
  }
}

}  // namespace

void moveToTrash(const fs::path& item) {
  refuseADriveTrashThatIsNotTheUsers(item);
  const std::unique_ptr<GFile, UnrefObject> file(g_file_new_for_path(item.c_str()));
  GError* raw = nullptr;
  if (g_file_trash(file.get(), nullptr, &raw)) return;
  const std::unique_ptr<GError, FreeError> error(raw);
  refuse(item, error ? error->message : "unknown error", error ? codeOf(error.get()) : std::errc::io_error);
}

}  // namespace zephalt

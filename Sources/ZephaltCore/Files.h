#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ZephaltCore/PosixFile.h"

namespace zephalt {

/// Writes `bytes` as the whole content of `path` atomically: a temporary file in the same folder
/// (named as `atomicWriteTemporaryName` says), flushed with fsync, then renamed over the target.
/// Readers see the old or the new content, never a part. Throws std::system_error (the temporary
/// file is removed). A process killed meanwhile leaves the temporary file behind.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

/// The name of a temporary file `writeFileAtomically` makes for a target named `fileName`:
/// "." + `fileName` + "." + a fresh UUID (upper-case hex) + ".tmp".
std::string atomicWriteTemporaryName(std::string_view fileName);

/// The target name the temporary file `name` was made for when `name` has exactly the form
/// `atomicWriteTemporaryName` gives, else absent. So an owner of files can tell its own
/// leftovers from anything else in a folder.
std::optional<std::string> atomicWriteTarget(std::string_view name);

/// Writes all of `bytes` to the open descriptor `fd`, going on after partial and interrupted
/// writes. Throws std::system_error with `what` as its message when a write fails.
void writeAll(int fd, std::string_view bytes, const std::string& what);

/// The whole content of a file. Throws std::system_error.
std::string readFileContents(const std::filesystem::path& path);

/// Everything left to read from the open descriptor `fd`, going on after interrupted reads.
/// Throws std::system_error with `what` as its message when a read fails, and with EFBIG when
/// there is more than `maxBytes` to read.
std::string readAll(int fd, const std::string& what, std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

/// Whether opening a path follows a symbolic link at its last component.
enum class FollowLinks { no, yes };

/// Opens `path` read-only, but only a regular file. The open itself never waits (O_NONBLOCK: a
/// named pipe without a writer or a device cannot hold it up), and what was opened is checked
/// with fstat before anything is read, so a pipe or device swapped in is never read. With
/// `FollowLinks::no` (for paths the app owns) a link at the last component is refused, not
/// followed. Throws std::system_error: the open's own error (ENOENT for a missing file, ELOOP
/// for a refused link), EISDIR for a folder, EINVAL for anything else that is no regular file.
FileDescriptor openRegularFile(const std::filesystem::path& path, FollowLinks links);

/// The whole content of the regular file at `path`, opened as `openRegularFile` does, and at most
/// `maxBytes` of it: a larger file is refused with EFBIG before it is read. Throws
/// std::system_error.
std::string readRegularFile(const std::filesystem::path& path, std::uint64_t maxBytes, FollowLinks links);

enum class MoveOutcome { moved, targetExists };

/// Moves `from` to `to` without ever replacing an existing `to`: renameat2 with RENAME_NOREPLACE,
/// or, where the file system lacks it, link + unlink. Returns `targetExists` when `to` is taken
/// (nothing moved; a link at `to` counts as taken and is not followed). Throws std::system_error
/// for other failures.
MoveOutcome moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

/// The same between names in open folders (`fromFolder`/`from` to `toFolder`/`to`, each name
/// taken relative to its folder's descriptor), so a move into a folder opened safely stays there
/// whatever happens to the folder's path meanwhile.
MoveOutcome moveWithoutReplacingAt(int fromFolder, const std::string& from, int toFolder, const std::string& to);

/// The space, in bytes, available to unprivileged users on the file system that holds `folder`
/// (statvfs), or on that of its nearest existing folder above while nothing exists at the path
/// (the last component is dropped while at least two are left). Absent when that cannot be read.
std::optional<std::int64_t> freeSpaceOfNearestExistingFolder(const std::filesystem::path& folder);

/// Whether `path` itself (not what a link there points at) is a folder owned by this user that
/// nobody else may enter: mode exactly 0700, no set-id or sticky bits.
bool isPrivateFolder(const std::filesystem::path& path);

/// The temporary folder the system names ($TMPDIR), or "/tmp" when it names none.
std::filesystem::path temporaryFolder();

/// This user's private folder for files that live while the user is logged in (sockets, locks):
/// $XDG_RUNTIME_DIR when it is an absolute path and `isPrivateFolder`; else "zephalt-<uid>" in
/// the temporary folder, made with mode 0700 when missing, or, when someone else took that name
/// first (another user's folder, a link, a folder others may enter), the first private one of
/// "zephalt-<uid>-2" to "zephalt-<uid>-10", so every process of this user finds the same folder.
/// Absent when all of those are taken. Never throws; any thread.
std::optional<std::filesystem::path> userRuntimeFolder();

/// A symbolic link stood where a confined path needed a real folder; it was not followed and
/// nothing was created through it. `what()` and `path()` name the path up to the link.
class LinkInPathError : public std::runtime_error {
 public:
  explicit LinkInPathError(std::string path)
      : std::runtime_error("a link is in the way: " + path), path_(std::move(path)) {}
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

/// Opens the folder at `relative` below the open folder `base`, walking one "/"-separated
/// component at a time from the handle with O_NOFOLLOW | O_DIRECTORY, so that no link anywhere on
/// the way is followed and the result always lies inside `base`, whatever else changes the tree
/// meanwhile. With `create`, a missing folder is made with mkdirat (mode 0777 less the umask)
/// before it is opened. An empty `relative` opens `base` again.
///
/// Throws `LinkInPathError` when a component is a symbolic link (to a folder, to a file or to
/// nothing), std::invalid_argument for a path `joinRelativePath` refuses, and std::system_error
/// for other failures (ENOTDIR for a file in the way, ENOENT for a missing folder without
/// `create`). Folders made before a failure stay.
FileDescriptor openFolderBeneath(int base, std::string_view relative, bool create);

/// `base` joined with a relative path of "/"-separated components, or absent when the relative
/// path is empty, absolute, or has an empty, "." or ".." component, or a NUL byte: the result
/// always lies inside `base`.
std::optional<std::filesystem::path> joinRelativePath(const std::filesystem::path& base, std::string_view relative);

}  // namespace zephalt

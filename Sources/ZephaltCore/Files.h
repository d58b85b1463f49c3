#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ZephaltCore/PosixFile.h"

namespace zephalt {

/// Writes `bytes` as the whole content of `path` atomically: a temporary file in the same folder,
/// flushed with fsync, then renamed over the target. Readers see the old or the new content,
/// never a part. Throws std::system_error (the temporary file is removed).
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

/// Writes all of `bytes` to the open descriptor `fd`, going on after partial and interrupted
/// writes. Throws std::system_error with `what` as its message when a write fails.
void writeAll(int fd, std::string_view bytes, const std::string& what);

/// The whole content of a file. Throws std::system_error.
std::string readFileContents(const std::filesystem::path& path);

/// Everything left to read from the open descriptor `fd`, going on after interrupted reads.
/// Throws std::system_error with `what` as its message when a read fails.
std::string readAll(int fd, const std::string& what);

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

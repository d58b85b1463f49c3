#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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

enum class MoveOutcome { moved, targetExists };

/// Moves `from` to `to` without ever replacing an existing `to`: renameat2 with RENAME_NOREPLACE,
/// or, where the file system lacks it, link + unlink. Returns `targetExists` when `to` is taken
/// (nothing moved). Throws std::system_error for other failures.
MoveOutcome moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

/// `base` joined with a relative path of "/"-separated components, or absent when the relative
/// path is empty, absolute, or has an empty, "." or ".." component, or a NUL byte: the result
/// always lies inside `base`.
std::optional<std::filesystem::path> joinRelativePath(const std::filesystem::path& base, std::string_view relative);

}  // namespace zephalt

#pragma once

#include <string>
#include <string_view>

namespace zephalt {

// Paths handled as text: nothing here touches the file system or resolves links. Pure; safe from
// any thread.

/// `folder` and `name` joined with one "/": "a" + "b" → "a/b", and "/" + "usr" → "/usr" rather
/// than "//usr". An empty `folder` gives "/" + `name`.
std::string joinPath(std::string_view folder, std::string_view name);

/// The text after the last dot of a file name; empty when there is none and for a hidden name
/// such as ".app".
std::string_view pathExtension(std::string_view name);

/// Whether `path` is already in the form `standardizedPath` gives: no empty, "." or ".."
/// component (apart from "/" itself).
bool isStandardPath(std::string_view path);

/// `path` with "." and empty components dropped (so no doubled or trailing "/") and ".." taking
/// away the component before it, never going above "/"; a relative path keeps its leading "..",
/// and one that reduces to nothing is ".".
std::string standardizedPath(std::string path);

}  // namespace zephalt

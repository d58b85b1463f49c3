#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zephalt {

/// One row of an archive's file tree as a plain value: a file, or a folder with its rows below.
/// Its identity is `path`, so a folder ("docs/") and a file ("docs") of the same name in the
/// same place are different rows. The archive detail page works on the compact `FileTree`; this
/// value is what `FileTree::nodes()` spells out, for tests and small trees.
struct FileNode {
  /// The last non-empty component of the path: the file's or the folder's name. A file whose
  /// relative path has no non-empty component ("", "/") is named by the whole path.
  std::string name;
  /// A file: its catalog relative path exactly as stored. A folder: its components from the
  /// archive root joined by "/", followed by "/".
  std::string path;
  /// A file: its catalog size. A folder: the sum over every file at any depth below it.
  std::int64_t size = 0;
  /// Absent for a file; a folder's rows in display order (folders, then files).
  std::optional<std::vector<FileNode>> children;

  /// The row's identity: its path.
  const std::string& id() const { return path; }
  bool isFolder() const { return children.has_value(); }

  /// Field by field, children in order.
  bool operator==(const FileNode&) const = default;
};

}  // namespace zephalt

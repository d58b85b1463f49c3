#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ZephaltCore/Catalog.h"
#include "ZephaltUI/Main/FileNode.h"

namespace zephalt {

/// An archive's catalog files as a tree of folders and files, built once and then only read.
///
/// Folders come from the "/"-separated components of the relative paths, empty components
/// dropped (so "a//b", "/a/b" and "a/b/" all put a file "b" into a folder "a"). Every folder
/// lists its folders first, then its files, each group ordered by name the way a file manager
/// does: `QCollator` in the current locale, numbers compared by value, case ignored ("a", "A2",
/// "a9", "a10"); names that compare equal keep the order in which the catalog first names them.
///
/// Made for large catalogs: a file row is the index of its catalog file, so a file costs the tree
/// four bytes and names, paths and sizes are read from the catalog; only folders are stored, with
/// their paths. A view walks it by (folder, row) without making an object per row: a row's
/// parent folder and its row number say everything (`child`, `parent`, `rowInParent`).
///
/// The tree refers to the `files` it was built from, which must outlive it unchanged. Reading is
/// safe from any thread; building uses `QCollator`, so build on the thread that reads the locale
/// (the GUI thread).
class FileTree {
 public:
  /// A folder of the tree, `root` being the archive itself.
  using FolderIndex = std::uint32_t;
  static constexpr FolderIndex root = 0;

  /// One row: a folder (an index into the tree's folders) or a file (an index into the catalog
  /// files the tree was built from).
  struct Row {
    enum class Kind : std::uint8_t { folder, file };
    Kind kind = Kind::folder;
    std::uint32_t index = 0;
    bool operator==(const Row&) const = default;
  };

  /// A tree with an empty root.
  FileTree();

  /// Builds the tree of `files` (held by reference, see above). At most 2^32 - 1 files.
  explicit FileTree(const std::vector<CatalogFile>& files);

  /// Number of folders, the root included.
  std::size_t folderCount() const { return folders_.size(); }

  /// Number of rows directly in `folder`.
  int childCount(FolderIndex folder) const;

  /// The row at `row` (0 ≤ row < `childCount(folder)`) of `folder`: its folders first, then its
  /// files.
  Row child(FolderIndex folder, int row) const;

  /// The folder that holds `folder`; the root for the root.
  FolderIndex parent(FolderIndex folder) const { return folders_[folder].parent; }

  /// The row number of `folder` in its parent; 0 for the root.
  int rowInParent(FolderIndex folder) const { return static_cast<int>(folders_[folder].row); }

  /// The row's name (see `FileNode::name`); a view into the tree or the catalog.
  std::string_view name(Row row) const;

  /// The row's identity (see `FileNode::path`): a folder's path ends in "/", a file's is its
  /// relative path unchanged; the root's is empty.
  std::string_view path(Row row) const;

  /// A file's catalog size; for a folder the sum over every file below it.
  std::int64_t size(Row row) const;

  /// The rows of the root spelled out as values, recursively. Copies every name and path: for
  /// tests and small archives, not for a view over a large one.
  std::vector<FileNode> nodes() const;

  /// One row spelled out as a value, with everything below it.
  FileNode node(Row row) const;

  /// The name a file with this relative path has in the tree: its last non-empty component, or
  /// the whole path when it has none.
  static std::string_view fileName(std::string_view relativePath);

 private:
  struct Folder {
    std::string path;              ///< components joined by "/", then "/"; empty for the root
    std::uint32_t nameOffset = 0;  ///< where the folder's own name starts in `path`
    FolderIndex parent = root;
    std::uint32_t row = 0;          ///< row number in the parent
    std::uint32_t firstFolder = 0;  ///< into `childFolders_`
    std::uint32_t folderCount = 0;
    std::uint32_t firstFile = 0;  ///< into `childFiles_`
    std::uint32_t fileCount = 0;
    std::int64_t size = 0;
  };

  /// Puts every file into its folder, making the folders; gives each file's folder.
  std::vector<FolderIndex> placeFiles();
  void groupFolders();
  void groupFiles(const std::vector<FolderIndex>& fileFolder);
  void addUpSizes(const std::vector<FolderIndex>& fileFolder);

  const std::vector<CatalogFile>* files_ = nullptr;
  std::vector<Folder> folders_;
  std::vector<FolderIndex> childFolders_;  ///< every folder's folders, one range per folder
  std::vector<std::uint32_t> childFiles_;  ///< every folder's files, one range per folder
};

}  // namespace zephalt

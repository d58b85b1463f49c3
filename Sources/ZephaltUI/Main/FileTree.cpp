/*
 * Turns a flat list of catalog files into a folder tree in four passes: placing each file and
 * creating its folders, grouping child folders per parent, grouping files per folder, and summing
 * sizes upwards. Both groupings are counting sorts into one shared array, giving each folder a
 * contiguous range, which is then sorted by name with a file-manager collation. Folders are always
 * created after their parents, so a folder's index is greater than its parent's, and the build
 * relies on this. After construction, readers address rows as (folder, row), with a folder's
 * folders first and then its files.
 */
#include "ZephaltUI/Main/FileTree.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QString>
#include <algorithm>
#include <functional>
#include <numeric>
#include <stdexcept>
#include <unordered_map>

namespace zephalt {

namespace {

/// A folder's name inside its parent folder.
struct FolderKey {
  FileTree::FolderIndex parent;
  std::string_view name;
  bool operator==(const FolderKey&) const = default;
};

struct FolderKeyHash {
  std::size_t operator()(const FolderKey& key) const {
    // Mixes the parent into the name's hash, so equal names under different parents hash apart.
    return std::hash<std::string_view>{}(key.name) ^ (std::size_t{key.parent} * 0x9E3779B97F4A7C15ULL);
  }
};

/// The part of `relativePath` before the file's name: every component but the last non-empty one.
std::string_view folderPart(std::string_view relativePath) {
  // `fileName` returns a view into `relativePath`, so subtracting the two data pointers gives the
  // name's offset.
  const std::string_view name = FileTree::fileName(relativePath);
  // Covers a path with no folder ("b") and one with no non-empty component ("/"), whose whole text
  // is the name.
  if (name.size() == relativePath.size()) return {};
  // Keeps everything up to the name: "a//b" gives "a//", "a/b/" gives "a/".
  return relativePath.substr(0, static_cast<std::size_t>(name.data() - relativePath.data()));
}

/// Calls `each` with every non-empty "/"-separated component of `text`, in order.
template <typename Each>
void forEachComponent(std::string_view text, Each each) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) each(text.substr(start, end - start));
    // Stepping past the slash means runs of slashes produce no empty components: "a//b" yields "a"
    // then "b".
    start = end + 1;
  }
}

/// The collation of a file manager: the current locale, numbers by value, case ignored.
QCollator fileManagerCollator() {
  QCollator collator;
  collator.setNumericMode(true);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  return collator;
}

/// Sorts `items` stably by the names `nameOf` gives, under `collator`. Each name's sort key is
/// made once, and only for the group being sorted, so the keys of a large catalog never all
/// exist at the same time.
template <typename T, typename NameOf>
void sortByName(T* items, std::size_t count, const QCollator& collator, NameOf nameOf) {
  // With no items or one item, there is nothing to order and no key needs to be built.
  if (count < 2) return;
  std::vector<QCollatorSortKey> keys;
  keys.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view name = nameOf(items[i]);
    keys.push_back(collator.sortKey(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))));
  }
  std::vector<std::uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0U);
  // Orders positions rather than items so each key stays paired with its item; stability keeps
  // ties in their incoming order.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return keys[a].compare(keys[b]) < 0; });
  std::vector<T> sorted(count);
  // Requires `T` to be default-constructible and copy-assignable; the sorted copy replaces the
  // range in place.
  for (std::size_t i = 0; i < count; ++i) sorted[i] = items[order[i]];
  std::copy(sorted.begin(), sorted.end(), items);
}

}  // namespace

// A single root folder with an empty path and no rows.
FileTree::FileTree() : folders_(1) {}

FileTree::FileTree(const std::vector<CatalogFile>& files) : files_(&files), folders_(1) {
  // File indices are stored as 32-bit values, so a catalog of UINT32_MAX files or more is refused
  // before anything is built.
  if (files.size() >= UINT32_MAX) throw std::length_error("too many files for one tree");
  // The order matters: grouping needs every folder to exist, and summing sizes needs each file's
  // folder and parents indexed below their children.
  const std::vector<FolderIndex> fileFolder = placeFiles();
  groupFolders();
  groupFiles(fileFolder);
  addUpSizes(fileFolder);
}

std::vector<FileTree::FolderIndex> FileTree::placeFiles() {
  const std::vector<CatalogFile>& files = *files_;
  std::vector<FolderIndex> fileFolder(files.size(), root);
  std::unordered_map<FolderKey, FolderIndex, FolderKeyHash> known;
  // Catalogs list a folder's files together, so the last file's folder is usually the next one's.
  std::string_view lastFolderPart;
  FolderIndex lastFolder = root;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string_view folderText = folderPart(files[i].relativePath);
    // A textual comparison only: "a/b/" and "a//b/" each look up their folders, and both reach the
    // same one through `known`.
    if (folderText != lastFolderPart) {
      FolderIndex folder = root;
      forEachComponent(folderText, [&](std::string_view name) {
        // The keys are views into the catalog's paths, which outlive the tree; the placeholder 0
        // is replaced only when the key is new.
        const auto [found, added] = known.try_emplace(FolderKey{folder, name}, 0);
        if (added) {
          found->second = static_cast<FolderIndex>(folders_.size());
          Folder made;
          made.path.reserve(folders_[folder].path.size() + name.size() + 1);
          made.path.append(folders_[folder].path).append(name).append("/");
          // The new name begins where the parent's path ends: parent "a/" and name "b" give path
          // "a/b/" with offset 2.
          made.nameOffset = static_cast<std::uint32_t>(folders_[folder].path.size());
          made.parent = folder;
          folders_.push_back(std::move(made));
        }
        folder = found->second;
      });
      lastFolderPart = folderText;
      lastFolder = folder;
    }
    fileFolder[i] = lastFolder;
  }
  return fileFolder;
}

void FileTree::groupFolders() {
  // A folder is always made after its parent, so grouping by parent in index order keeps every
  // group in the order the catalog first names its folders.
  for (std::size_t f = 1; f < folders_.size(); ++f) ++folders_[folders_[f].parent].folderCount;
  std::uint32_t next = 0;
  for (Folder& folder : folders_) {
    // Prefix sums: folders 1 "a" and 3 "c" in the root and 2 "b" in "a" give the root offset 0,
    // "a" offset 2 and the rest offset 3.
    folder.firstFolder = next;
    next += folder.folderCount;
  }
  childFolders_.resize(next);
  std::vector<std::uint32_t> filled(folders_.size(), 0);
  for (std::size_t f = 1; f < folders_.size(); ++f) {
    Folder& parentFolder = folders_[folders_[f].parent];
    // Fills each range in index order; for the example above, this gives [1, 3, 2] before sorting.
    childFolders_[parentFolder.firstFolder + filled[folders_[f].parent]++] = static_cast<FolderIndex>(f);
  }
  const QCollator collator = fileManagerCollator();
  for (Folder& folder : folders_) {
    FolderIndex* group = childFolders_.data() + folder.firstFolder;
    sortByName(group, folder.folderCount, collator, [&](FolderIndex index) {
      return name({Row::Kind::folder, index});
    });
    // The row number is recorded only after sorting, since `parent` and `rowInParent` in the model
    // depend on it.
    for (std::uint32_t row = 0; row < folder.folderCount; ++row) folders_[group[row]].row = row;
  }
}

void FileTree::groupFiles(const std::vector<FolderIndex>& fileFolder) {
  // The same counting sort as for folders, but over every file, including the root's own.
  for (const FolderIndex folder : fileFolder) ++folders_[folder].fileCount;
  std::uint32_t next = 0;
  for (Folder& folder : folders_) {
    folder.firstFile = next;
    next += folder.fileCount;
  }
  childFiles_.resize(next);
  std::vector<std::uint32_t> filled(folders_.size(), 0);
  for (std::size_t i = 0; i < fileFolder.size(); ++i) {
    const FolderIndex folder = fileFolder[i];
    childFiles_[folders_[folder].firstFile + filled[folder]++] = static_cast<std::uint32_t>(i);
  }
  const QCollator collator = fileManagerCollator();
  for (const Folder& folder : folders_) {
    sortByName(childFiles_.data() + folder.firstFile, folder.fileCount, collator,
               [&](std::uint32_t file) { return fileName((*files_)[file].relativePath); });
  }
}

void FileTree::addUpSizes(const std::vector<FolderIndex>& fileFolder) {
  // First each folder gets only the sizes of its direct files.
  for (std::size_t i = 0; i < fileFolder.size(); ++i) folders_[fileFolder[i]].size += (*files_)[i].size;
  // Children have higher indices than their parents, so one backward sweep adds every level up.
  for (std::size_t f = folders_.size(); f-- > 1;) folders_[folders_[f].parent].size += folders_[f].size;
}

int FileTree::childCount(FolderIndex folder) const {
  return static_cast<int>(folders_[folder].folderCount + folders_[folder].fileCount);
}

FileTree::Row FileTree::child(FolderIndex folder, int row) const {
  const Folder& parentFolder = folders_[folder];
  const auto position = static_cast<std::uint32_t>(row);
  // The `row` must be within 0 and `childCount(folder)`; rows below `folderCount` are folders, the
  // rest are files, offset by the number of folders.
  if (position < parentFolder.folderCount)
    return {Row::Kind::folder, childFolders_[parentFolder.firstFolder + position]};
  return {Row::Kind::file, childFiles_[parentFolder.firstFile + position - parentFolder.folderCount]};
}

std::string_view FileTree::name(Row row) const {
  switch (row.kind) {
    case Row::Kind::folder: {
      const Folder& folder = folders_[row.index];
      // The root has no name; every other folder path ends in "/", which is dropped here.
      if (folder.path.empty()) return {};
      return std::string_view(folder.path).substr(folder.nameOffset, folder.path.size() - 1 - folder.nameOffset);
    }
    case Row::Kind::file:
      return fileName((*files_)[row.index].relativePath);
  }
  // Reached only for a Kind value outside its two named values.
  return {};
}

std::string_view FileTree::path(Row row) const {
  switch (row.kind) {
    case Row::Kind::folder:
      return folders_[row.index].path;
    case Row::Kind::file:
      return (*files_)[row.index].relativePath;
  }
  return {};
}

std::int64_t FileTree::size(Row row) const {
  switch (row.kind) {
    case Row::Kind::folder:
      return folders_[row.index].size;
    case Row::Kind::file:
      return (*files_)[row.index].size;
  }
  return 0;
}

// The root is expanded like any folder, and only its children are returned.
std::vector<FileNode> FileTree::nodes() const { return *node({Row::Kind::folder, root}).children; }

FileNode FileTree::node(Row row) const {
  FileNode value{std::string(name(row)), std::string(path(row)), size(row), std::nullopt};
  if (row.kind == Row::Kind::folder) {
    std::vector<FileNode> children;
    const int count = childCount(row.index);
    children.reserve(static_cast<std::size_t>(count));
    // Recurses once per level of the tree, copying each name and path.
    for (int i = 0; i < count; ++i) children.push_back(node(child(row.index, i)));
    value.children = std::move(children);
  }
  return value;
}

std::string_view FileTree::fileName(std::string_view relativePath) {
  const std::size_t end = relativePath.find_last_not_of('/');
  // A path of only slashes, or an empty one, is its own name.
  if (end == std::string_view::npos) return relativePath;
  const std::size_t slash = relativePath.rfind('/', end);
  const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  // "a/b/" gives "b": the last non-slash character ends the name, and the slash before it starts
  // it.
  return relativePath.substr(start, end + 1 - start);
}

}  // namespace zephalt

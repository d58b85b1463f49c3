#include "ZephaltUI/Main/FileListModels.h"

#include <algorithm>

#include "ZephaltUI/Brand/QtText.h"

namespace zephalt {

// MARK: ArchiveTreeModel
//
// An index's internal id is the folder that holds its row; top-level rows (the root's rows and the
// photos section) have the root's. The photos section follows the root's own rows.

ArchiveTreeModel::ArchiveTreeModel(const FileTree& tree, const ArchiveRecord& record, QObject* parent)
    : QAbstractItemModel(parent),
      tree_(tree),
      record_(record),
      photoRows_(static_cast<int>(std::min<std::size_t>(record.amazonPhotos.size(), maximumPhotoRows))) {}

int ArchiveTreeModel::photosHeaderRow() const {
  return record_.amazonPhotos.empty() ? -1 : tree_.childCount(FileTree::root);
}

bool ArchiveTreeModel::isPhotoSection(const QModelIndex& index) const {
  return index.internalId() == FileTree::root && index.row() >= tree_.childCount(FileTree::root);
}

FileTree::Row ArchiveTreeModel::treeRow(const QModelIndex& index) const {
  return tree_.child(static_cast<FileTree::FolderIndex>(index.internalId()), index.row());
}

QModelIndex ArchiveTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0 || row >= rowCount(parent)) return {};
  if (!parent.isValid()) return createIndex(row, 0, quintptr(FileTree::root));
  return createIndex(row, 0, quintptr(treeRow(parent).index));
}

QModelIndex ArchiveTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  const auto folder = static_cast<FileTree::FolderIndex>(child.internalId());
  if (folder == FileTree::root) return {};
  return createIndex(tree_.rowInParent(folder), 0, quintptr(tree_.parent(folder)));
}

int ArchiveTreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return tree_.childCount(FileTree::root) + (record_.amazonPhotos.empty() ? 0 : 1 + photoRows_);
  if (parent.column() != 0 || isPhotoSection(parent)) return 0;
  const FileTree::Row row = treeRow(parent);
  return row.kind == FileTree::Row::Kind::folder ? tree_.childCount(row.index) : 0;
}

int ArchiveTreeModel::columnCount(const QModelIndex&) const { return 1; }

bool ArchiveTreeModel::hasChildren(const QModelIndex& parent) const {
  if (!parent.isValid()) return rowCount() > 0;
  if (isPhotoSection(parent)) return false;
  const FileTree::Row row = treeRow(parent);
  return row.kind == FileTree::Row::Kind::folder && tree_.childCount(row.index) > 0;
}

QVariant ArchiveTreeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (isPhotoSection(index)) {
    const int sectionRow = index.row() - tree_.childCount(FileTree::root);
    if (sectionRow == 0) {
      switch (role) {
        case Qt::DisplayRole:
          return QStringLiteral("Handed to Amazon Photos, not verified");
        case FileListRole::kind:
          return int(FileListRow::photosHeader);
        default:
          return {};
      }
    }
    const AmazonPhotosFile& photo = record_.amazonPhotos[static_cast<std::size_t>(sectionRow - 1)];
    switch (role) {
      case Qt::DisplayRole:
        return qtText(photo.relativePath);
      case FileListRole::size:
        return qint64(photo.size);
      case FileListRole::kind:
        return int(FileListRow::photo);
      default:
        return {};
    }
  }
  const FileTree::Row row = treeRow(index);
  const bool folder = row.kind == FileTree::Row::Kind::folder;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return qtText(tree_.name(row));
    case FileListRole::path:
      return qtText(tree_.path(row));
    case FileListRole::size:
      return qint64(tree_.size(row));
    case FileListRole::kind:
      // A folder row is shown as a folder only when it has rows (an empty folder cannot occur:
      // folders exist because files are in them).
      return int(folder ? FileListRow::folder : FileListRow::file);
    default:
      return {};
  }
}

Qt::ItemFlags ArchiveTreeModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // The photos handed to Amazon Photos and their heading take no part in picking: a click or key
  // on them neither changes the picks nor makes them the current row.
  if (isPhotoSection(index)) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QModelIndex ArchiveTreeModel::indexOfPath(std::string_view path) const {
  FileTree::FolderIndex folder = FileTree::root;
  QModelIndex parentIndex;
  const bool wantsFolder = !path.empty() && path.back() == '/';
  // A folder leads towards the path when the path, cleaned of empty components, starts with it.
  std::string cleaned;
  for (std::size_t start = 0; start < path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (end > start) cleaned.append(path.substr(start, end - start)).push_back('/');
    start = end + 1;
  }
  // A file lies in the folder of all but its last component.
  if (!wantsFolder && !cleaned.empty()) cleaned.erase(cleaned.rfind('/', cleaned.size() - 2) + 1);
  // Walk down the folders the path names; a folder's own path is "a/b/", its files' paths are
  // their catalog paths, which may hold empty components the tree dropped.
  while (true) {
    const int count = tree_.childCount(folder);
    int found = -1;
    for (int row = 0; row < count && found < 0; ++row) {
      const FileTree::Row child = tree_.child(folder, row);
      const std::string_view childPath = tree_.path(child);
      if (child.kind == FileTree::Row::Kind::file) {
        if (!wantsFolder && childPath == path) return index(row, 0, parentIndex);
        continue;
      }
      if (childPath == path) return index(row, 0, parentIndex);
      if (cleaned.starts_with(childPath)) found = row;
    }
    if (found < 0) return {};
    parentIndex = index(found, 0, parentIndex);
    folder = tree_.child(folder, found).index;
  }
}

// MARK: FileMatchesModel

FileMatchesModel::FileMatchesModel(const ArchiveRecord& record, QObject* parent)
    : QAbstractListModel(parent), record_(record) {}

void FileMatchesModel::setMatches(std::vector<std::uint32_t> matches) {
  beginResetModel();
  matches_ = std::move(matches);
  endResetModel();
}

int FileMatchesModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(matches_.size());
}

QVariant FileMatchesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const CatalogFile& file = record_.files[matches_[static_cast<std::size_t>(index.row())]];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case FileListRole::path:
      return qtText(file.relativePath);
    case FileListRole::size:
      return qint64(file.size);
    case FileListRole::kind:
      return int(FileListRow::file);
    default:
      return {};
  }
}

Qt::ItemFlags FileMatchesModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace zephalt

#pragma once

#include <QAbstractItemModel>
#include <QAbstractListModel>
#include <cstdint>
#include <vector>

#include "ZephaltCore/Catalog.h"
#include "ZephaltUI/Main/FileTree.h"

namespace zephalt {

/// The data roles of the archive detail page's file lists, beside Qt::DisplayRole (the name shown).
namespace FileListRole {
/// The row's tag, what the detail model's selection holds: a file's relative path, a folder's
/// path ending in "/" (QString). Empty for the photo section's rows.
inline constexpr int path = Qt::UserRole + 1;
/// The size shown, in bytes (qint64).
inline constexpr int size = Qt::UserRole + 2;
/// What the row is (int, a `FileListRow`).
inline constexpr int kind = Qt::UserRole + 3;
}  // namespace FileListRole

/// What a row of the file lists is.
enum class FileListRow { folder, file, photosHeader, photo };

/// The archive detail page's tree: the archive's `FileTree` as a Qt item model (folders expand to
/// their rows; a row is addressed by its parent folder and its row number, so the model makes no
/// object per row and reads names, paths and sizes from the tree and the catalog), followed at the
/// top level, when the record holds photos handed to Amazon Photos, by the photos section: one
/// header row and the first `maximumPhotoRows` photos in stored order. Tree rows can be selected;
/// the section's rows cannot. One column. The tree and the record must outlive the model
/// unchanged. GUI thread only.
class ArchiveTreeModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  static constexpr int maximumPhotoRows = 200;

  ArchiveTreeModel(const FileTree& tree, const ArchiveRecord& record, QObject* parent = nullptr);

  /// The index of the row tagged `path` (a file's relative path or a folder's path ending in "/"),
  /// or an invalid index when the tree has none. Walks the folders named in the path.
  QModelIndex indexOfPath(std::string_view path) const;
  /// The top-level row of the photos section's header, or -1 without photos.
  int photosHeaderRow() const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  /// The tree row of an index in the tree part (not the photos section).
  FileTree::Row treeRow(const QModelIndex& index) const;
  bool isPhotoSection(const QModelIndex& index) const;

  const FileTree& tree_;
  const ArchiveRecord& record_;
  int photoRows_;
};

/// The archive detail page's search result: one row per matching catalog file (indices into the
/// record's files, in catalog order), named by its whole relative path. Every row can be selected.
/// `setMatches` replaces the rows with one reset; the model keeps only the indices. The record must
/// outlive the model unchanged. GUI thread only.
class FileMatchesModel : public QAbstractListModel {
  Q_OBJECT
 public:
  explicit FileMatchesModel(const ArchiveRecord& record, QObject* parent = nullptr);

  void setMatches(std::vector<std::uint32_t> matches);
  const std::vector<std::uint32_t>& matches() const { return matches_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  const ArchiveRecord& record_;
  std::vector<std::uint32_t> matches_;
};

}  // namespace zephalt

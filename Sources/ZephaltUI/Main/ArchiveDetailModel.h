#pragma once

#include <QObject>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "ZephaltCore/Catalog.h"
#include "ZephaltCore/Date.h"
#include "ZephaltCore/PriceTable.h"
#include "ZephaltUI/Main/FileTree.h"

namespace zephalt {

class PathSearch;

/// The model behind one archive's detail page: the archive's files as a tree and as search
/// results, the rows the user picked for a restore, the minimum-storage figures, and moving the
/// archived folder's files to the Trash once they are safely stored.
///
/// The record is fixed for the model's life (the page never changes it), so the tree and the
/// search index are built from it once and kept: the tree on first use, the search index ahead
/// on a worker started with the model (or on the first search, if that comes sooner). Every
/// other value is worked out afresh on each read. Lives on the GUI thread; the removal's file
/// checks and moves to the Trash run on a worker, everything else on the GUI thread. Persists
/// nothing.
class ArchiveDetailModel : public QObject {
  Q_OBJECT

 public:
  /// Moves one file to the Trash; throws when it cannot. Called on a removal's worker thread.
  using Trash = std::function<void(const std::filesystem::path& file)>;

  /// The default `trash`: the desktop's Trash (freedesktop.org Trash, through `moveToTrash`).
  /// Throws std::filesystem::filesystem_error naming the file when the move fails.
  static void moveToSystemTrash(const std::filesystem::path& file);

  /// The page's model for `record`, with the prices for its figures and `now`, the moment the
  /// page was opened (the still-owed figure is worked out as of then). `search` and `selection`
  /// start empty.
  ArchiveDetailModel(ArchiveRecord record, PriceTable prices, Date now, Trash trash = moveToSystemTrash,
                     QObject* parent = nullptr);
  ~ArchiveDetailModel() override;

  /// The archive shown.
  const ArchiveRecord& record() const { return *record_; }

  /// The search field's text, as typed.
  const std::string& search() const { return search_; }
  /// Sets the search text; `searchChanged` only when it differs.
  void setSearch(std::string text);
  /// Whether the search, trimmed of blanks and tabs, holds anything: the page then shows
  /// `matchingFiles()` as a flat list instead of the tree.
  bool isSearching() const;

  /// The picked rows' identities: file paths, and folder paths ending in "/" (see `FileTree`).
  /// The model keeps the set as given; the restore request reads it.
  const std::set<std::string>& selection() const { return selection_; }
  /// Sets the picked rows; `selectionChanged` only when the set differs.
  void setSelection(std::set<std::string> paths);

  /// The catalog files as a tree. Built on first use (linear in the catalog, plus sorting each
  /// folder's names), then kept; holds no copies of the files' paths.
  const FileTree& tree() const;

  /// The search result: indices into `record().files`, in catalog order, of the files whose
  /// whole relative path contains the search text (trimmed of blanks and tabs at both ends),
  /// ignoring case and treating canonically equivalent text as equal (`PathSearch`); every file
  /// when nothing is left after trimming. Indices rather than copies, so
  /// a search over a million files costs four bytes a hit.
  std::vector<std::uint32_t> matchingFiles() const;

  /// "Minimum paid through <day>" for the latest end of a minimum storage period over all the
  /// archive's objects; absent when the archive has no stored objects.
  std::optional<std::string> paidThroughText() const;

  /// "Still owed under the 6-month minimum: <money>" for what the live objects still owe as of
  /// `now`; absent when nothing is owed.
  std::optional<std::string> commitmentText() const;

  /// Why the page offers no removal from this machine: the archive is in iCloud Drive, is not
  /// complete, or holds only photos handed to Amazon Photos (the first that applies). Absent when
  /// removal is offered.
  std::optional<std::string> removalUnavailableReason() const;

  /// The stored files (`storedFiles`) that are still in the archived folder exactly as uploaded,
  /// in catalog order: a regular file (a link is none) of the catalog size whose modification
  /// time, at catalog precision, is the catalog's. A file is looked up without following any link
  /// below the archived folder, and a catalog path that cannot name a file inside it ("..", an
  /// absolute path, an empty component, a NUL byte) is never removable. Anything that cannot be
  /// read is simply not removable. Reads the disk on every call.
  std::vector<CatalogFile> removableFiles() const;

  /// Starts moving the archive's files to the Trash on a worker: checks every stored file again as
  /// `removableFiles()` does, then moves each removable one to the Trash in catalog order; a file
  /// the Trash refuses is skipped. `isRemoving()` holds from the call until `done` runs on the GUI
  /// thread with how many were moved. The record is not changed. Does nothing while a removal
  /// runs.
  ///
  /// Destroying the model (the page closes) or quitting stops the removal before its next file:
  /// the files moved so far stay in the Trash and the others where they were, for a later removal
  /// to offer again. `done` then gets the count moved before the stop, unless the model is gone.
  void removeFromMac(std::function<void(int moved)> done);
  /// Whether a removal started by `removeFromMac` is running.
  bool isRemoving() const { return removing_; }

 signals:
  void searchChanged();
  void selectionChanged();
  /// `isRemoving()` changed.
  void removingChanged();

 private:
  const std::shared_ptr<const ArchiveRecord> record_;  ///< shared with the worker making the index
  const PriceTable prices_;
  const Date now_;
  const Trash trash_;
  std::string search_;
  std::set<std::string> selection_;
  mutable std::unique_ptr<FileTree> tree_;
  mutable std::shared_ptr<const PathSearch> pathSearch_;
  std::stop_source indexing_;
  std::stop_source removal_;
  bool removing_ = false;
};

/// The line an archive list row shows for photos handed to Amazon Photos, for a record that has
/// both catalog files and such photos: "<count> photo(s) handed to Amazon Photos, not verified",
/// the count grouped in the current locale. Absent without photos, and for a record holding only
/// photos.
std::optional<std::string> amazonPhotosNote(const ArchiveRecord& record);

}  // namespace zephalt

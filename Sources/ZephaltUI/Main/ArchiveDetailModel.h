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
#include "ZephaltUI/Main/StoredFileCheck.h"

namespace zephalt {

class ActivityLog;
class PathSearch;

/// What the removal sheet offers to move: how many of an archive's stored files are still on
/// this machine exactly as uploaded, and the sum of their catalog sizes in bytes.
struct RemovableSummary {
  std::int64_t count = 0;
  std::int64_t bytes = 0;
  bool operator==(const RemovableSummary&) const = default;
};

/// The model behind one archive's detail page: the archive's files as a tree and as search
/// results, the rows the user picked for a restore, the minimum-storage figures, and moving the
/// archived folder's files to the Trash once they are safely stored.
///
/// The record is fixed for the model's life (the page never changes it), so the tree and the
/// search index are built from it once and kept: the tree on first use, the search index ahead
/// on a worker started with the model (or on the first search, if that comes sooner). Every
/// other value is worked out afresh on each read. Lives on the GUI thread; the removal sheet's
/// check of the stored files and the removal's checks and moves to the Trash run on workers,
/// everything else on the GUI thread. Persists nothing.
class ArchiveDetailModel : public QObject {
  Q_OBJECT

 public:
  /// Moves one file to the Trash; throws when it cannot (a `TrashRefused` gives its reason).
  /// Called on a removal's worker thread.
  using Trash = std::function<void(const std::filesystem::path& file)>;
  /// Makes the test of one pass (a check or a removal) over the archived folder `sourcePath`.
  /// Called on the pass's thread, as is the test it makes: once per stored file, just before the
  /// file is counted or moved.
  using MakeCheck = std::function<StoredFileTest(const std::string& sourcePath)>;

  /// The default `trash`: the desktop's Trash (freedesktop.org Trash, through `moveToTrash`).
  /// Throws `TrashRefused` naming the file and the reason when the move fails.
  static void moveToSystemTrash(const std::filesystem::path& file);

  /// The page's model for `record`, with the prices for its figures and `now`, the moment the
  /// page was opened (the still-owed figure is worked out as of then). `search` and `selection`
  /// start empty. A removal moves files with `trash`, checks them with tests made by `check`
  /// (`storedFileTest` when not given) and writes the files the Trash refused to `log`
  /// (`ActivityLog::shared()` when null), which must outlive the removal's worker.
  ArchiveDetailModel(ArchiveRecord record, PriceTable prices, Date now, Trash trash = moveToSystemTrash,
                     MakeCheck check = {}, ActivityLog* log = nullptr, QObject* parent = nullptr);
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
  /// read is simply not removable. Reads the disk on every call, on the calling thread.
  std::vector<CatalogFile> removableFiles() const;

  /// Starts checking, on a worker, which stored files are removable (as `removableFiles()` does)
  /// for the removal sheet's summary: from the call `isCheckingRemovable()` holds and
  /// `removableSummary()` is absent, until the summary is in (`removableCheckChanged` at both
  /// moments). A check still running is stopped and its result dropped. A check that fails for
  /// want of memory gives an empty summary, so the sheet never waits for good.
  void checkRemovableFiles();
  /// Stops a running check before its next file and drops it: no longer checking, no summary
  /// (`removableCheckChanged`). Nothing when no check runs. Destroying the model stops it too.
  void stopCheckingRemovableFiles();
  /// Whether a check started by `checkRemovableFiles` is running.
  bool isCheckingRemovable() const { return checkingRemovable_; }
  /// What the last check found; absent while it runs, after a stop, and before the first.
  const std::optional<RemovableSummary>& removableSummary() const { return removableSummary_; }

  /// Starts moving the archive's files to the Trash on a worker: goes through the stored files in
  /// catalog order and checks each again, as `removableFiles()` does, just before moving it, so a
  /// file saved again since the sheet's check stays where it is; a file the Trash refuses is
  /// skipped. The refusals go to the log once the pass ends, one line per reason
  /// (`TrashRefusals`). `isRemoving()` holds from the call until `done` runs on the GUI thread
  /// with how many were moved. The record is not changed. Does nothing while a removal runs.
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
  /// `isCheckingRemovable()` or `removableSummary()` changed.
  void removableCheckChanged();

 private:
  const std::shared_ptr<const ArchiveRecord> record_;  ///< shared with the worker making the index
  const PriceTable prices_;
  const Date now_;
  const Trash trash_;
  const MakeCheck check_;
  ActivityLog* const log_;
  std::string search_;
  std::set<std::string> selection_;
  mutable std::unique_ptr<FileTree> tree_;
  mutable std::shared_ptr<const PathSearch> pathSearch_;
  std::stop_source indexing_;
  std::stop_source removableCheck_;
  std::uint64_t removableCheckRun_ = 0;  ///< counts checks started and stopped, so a late result is known
  bool checkingRemovable_ = false;
  std::optional<RemovableSummary> removableSummary_;
  std::stop_source removal_;
  bool removing_ = false;
};

/// The line an archive list row shows for photos handed to Amazon Photos, for a record that has
/// both catalog files and such photos: "<count> photo(s) handed to Amazon Photos, not verified",
/// the count grouped in the current locale. Absent without photos, and for a record holding only
/// photos.
std::optional<std::string> amazonPhotosNote(const ArchiveRecord& record);

}  // namespace zephalt

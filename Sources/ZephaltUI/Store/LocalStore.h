#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ZephaltCore/ActivityLog.h"
#include "ZephaltCore/Catalog.h"
#include "ZephaltCore/JsonStream.h"
#include "ZephaltCore/Ledger.h"
#include "ZephaltUI/Store/AppSettings.h"
#include "ZephaltUI/Store/PendingRestore.h"
#include "ZephaltUI/Store/QueuedUpload.h"
#include "ZephaltUI/Store/StoreWriter.h"

namespace zephalt {

class Notifier;

/// The one owner of what the app keeps on this machine: the settings, the upload queue, the
/// pending restores, the ledger of finished downloads and the offline catalog of every archive,
/// in one folder: "settings.json", "upload-queue.json", "restores.json" and "downloads.json" in
/// the store's JSON form, and one catalog file per archive in "archives", named after the id with
/// every "/" replaced by "_" and ".json" added, in the catalog codec's form.
///
/// Everything is read once, at construction; from then on the in-memory values are authoritative
/// and every assignment rewrites its whole file atomically (a reader sees the old or the new
/// content, never a mix). The store never fails its caller, and never destroys what it could not
/// read: a file that is there but is damaged (its bytes do not decode) or is not a regular file
/// (a folder, a pipe, a link) gives the default value, and before the first write over it the
/// original is moved aside to "<name>.unreadable-<UTC time>", with one activity-log line naming
/// it. A file that could not be read for another reason (too many open files, an I/O error, no
/// permission, no memory), twice in a row, also gives the default, but is left exactly as it is
/// for the whole run: the store never writes over it (unless its folder is removed, taking the
/// file with it), so changes to it live only in memory until the app quits; one activity-log line per file and one
/// desktop notification at start say so, naming the files and the reasons. The only files the store deletes are its own
/// leftover temporary files (of writes killed mid-way), at construction. Other components keep their own files in
/// `directory()` too. There is no size limit on reading the store's own files: whatever it writes, it reads back.
///
/// Files are written in the background: an assignment replaces the value and hands a snapshot of
/// it to the store's one writer thread (`StoreWriter`), which encodes and writes the files one
/// after another in the order of the assignments, so the caller never waits for the disk. A
/// queued upload's files and plan are encoded once and their text reused while they stay the
/// same. Before each try the store folder and "archives" are made again when they are missing
/// (removed while the app runs), with a log line for each; every file the store holds is then
/// written again, behind the writes already in line, so the files come back whole; the action
/// given to `whenFolderMadeAgain` runs when the store folder itself was made again. A write that fails (a full disk, a
/// read-only folder, a file held busy, no memory to encode it) is kept and tried again until it lands, and the writes
/// after it wait for it, so the files on disk always show the store as it was at one moment: the caller still sees no
/// error and the value stays in memory. After running out of space a retry waits until the file system has room for the
/// file again, rather than filling it at every try. When writing starts to fail, one activity-log line says so, and one
/// desktop notification once the failure outlasts its first retry (a refusal of a moment is only logged); one line says
/// when it works again. A change no retry can save (a name too long for the file system, a folder where the file goes,
/// a value that cannot be encoded) is dropped with a log line and a notification. `flush()` waits for the writes;
/// destroying the store (or `finishWrites()`) writes what is waiting, in order, until the first write that still fails,
/// and names that one and the rest as not saved on standard error and in the log.
///
/// Thread-safe: one (non-recursive) lock guards every value; each call takes it once, so values
/// and writes follow the order of the calls. Values are handed out as copies; changing one member
/// means reading the value, changing the copy and assigning it back (two holds of the lock, so
/// not atomic against another thread doing the same).
class LocalStore {
 public:
  /// The production store folder: $XDG_DATA_HOME/Zephalt when XDG_DATA_HOME is an absolute path,
  /// else ~/.local/share/Zephalt (the home folder from $HOME, else the user database).
  static std::filesystem::path defaultDirectory();

  /// Makes the store on `directory` (creating it and its "archives" folder when missing; a failure
  /// is ignored), removes the temporary files its own killed writes left there, and loads every
  /// file as described in the member docs. Never fails. `log` gets the lines about files that
  /// could not be read or written; `notifier`, when given, tells the user when the store's files
  /// cannot be saved (from the writer's thread). `backoff` spaces the retries of a failed write.
  explicit LocalStore(std::filesystem::path directory, ActivityLog& log = ActivityLog::shared(),
                      std::shared_ptr<Notifier> notifier = nullptr, StoreWriter::Backoff backoff = {});

  /// `finishWrites()`.
  ~LocalStore();

  LocalStore(const LocalStore&) = delete;
  LocalStore& operator=(const LocalStore&) = delete;

  /// The store folder, fixed at construction.
  const std::filesystem::path& directory() const { return directory_; }

  /// The settings. Loaded leniently (see `decodeSettings`): a missing or bad file gives defaults.
  AppSettings settings() const;
  /// Replaces the settings and rewrites "settings.json", also when nothing changed.
  void setSettings(const AppSettings& settings);

  /// The upload queue in queue order. A missing file, or one bad element, gives an empty queue.
  std::vector<QueuedUpload> uploadQueue() const;
  /// Replaces the queue and rewrites "upload-queue.json".
  void setUploadQueue(std::vector<QueuedUpload> queue);

  /// The restore requests in stored order. A missing file, or one bad element, gives none.
  std::vector<PendingRestore> pendingRestores() const;
  /// Replaces the restores and rewrites "restores.json".
  void setPendingRestores(std::vector<PendingRestore> restores);

  /// The ledger of finished downloads. A missing or bad file, or one bad entry, gives an empty one.
  DownloadLog downloadLog() const;
  /// Replaces the ledger and rewrites "downloads.json".
  void setDownloadLog(DownloadLog log);

  /// Every archive record, oldest `createdAt` first and by id for equal dates, whatever its status
  /// and whether or not its objects were deleted. Loaded from the files in "archives" whose names
  /// end exactly in ".json", in name order (a later file holding the same id wins); a file that
  /// cannot be read or decoded (another schema version included) is skipped.
  std::vector<ArchiveRecord> archives() const;
  /// The same records in the same order, shared instead of copied: each is immutable and stays
  /// as it was when this was called, even after a later `save` replaces it. For readers of large
  /// catalogs (the analysis) that would otherwise copy every file entry. Any thread.
  std::vector<std::shared_ptr<const ArchiveRecord>> sharedArchives() const;

  /// Keeps `record` under its id (replacing one with the same id) and writes it in the catalog
  /// form to "archives/<id with every "/" replaced by "_">.json". Pass an rvalue to keep a large
  /// record from being copied.
  void save(ArchiveRecord record);
  /// The same for a record already shared, which the store keeps as it is (no copy).
  void save(std::shared_ptr<const ArchiveRecord> record);

  /// Waits until every file assigned before this call is written, or until a write has failed
  /// at least once since the call (a failing write is tried again at once).
  void flush() const;

  /// Runs `action` on the writer's thread whenever the store folder was found missing and made
  /// again (before the store's files are written there again), such as taking the app's lock again,
  /// which went with the folder. Replaces the action given before; an empty one does nothing.
  void whenFolderMadeAgain(std::function<void()> action);

  /// For the last moments of the process: writes everything assigned so far, in order, trying a
  /// failing write once more; at the first write that still fails it stops, and names that file
  /// and every one behind it as not saved on standard error and in the log (so the files on disk
  /// still show one moment). Later assignments change only the values in memory. Idempotent; any
  /// thread.
  void finishWrites() const;

 private:
  /// Has the text `encode()` gives written atomically to `fileName` in the store folder on the
  /// writer's thread, after the writes asked for before and after `setAsideIfUnreadable`; an
  /// encoding or write failure leaves the file as it was. Called with the lock held, so writes
  /// follow the order of the assignments.
  void writeFile(const std::filesystem::path& fileName, StoreWriter::Encode encode) const;

  /// Have the writer write one file from its cached value; with the lock held.
  void writeSettings() const;
  void writeUploadQueue() const;
  void writePendingRestores() const;
  void writeDownloadLog() const;
  void writeCatalog(std::shared_ptr<const ArchiveRecord> record) const;
  /// Has the writer write every file the store holds, in the order above, catalogs by id; with
  /// the lock held.
  void writeEverything() const;

  /// On the writer's thread, before every write: makes the store folder and "archives" again when
  /// they are missing, with a log line for each; then nothing in them counts as unread any more,
  /// every file is written again (`writeEverything`), and, for the store folder,
  /// `folderMadeAgain_` runs. Throws std::system_error when a folder cannot be made.
  void makeFoldersAgainIfRemoved();

  /// Writes `text` to `fileName` (relative to the store folder) on the writer's thread: nothing
  /// for a file in `leftAlone_` (or a catalog found unread, see `catalogsUnlisted_`), else makes
  /// its folder when it is missing, sets an unreadable original aside and writes atomically.
  /// Throws `StoreWriter::Unwritable` for a failure no retry can mend, and std::system_error for
  /// one that may pass.
  void writeOnWriterThread(const std::filesystem::path& fileName, const std::string& text);

  /// Called on the writer's thread before every write of `fileName` (relative to the store
  /// folder). When that file was there at construction but could not be read, moves it aside to
  /// "<fileName>.unreadable-<UTC time>" (never replacing anything; "-2", "-3"… when that name is
  /// taken) and writes one activity-log line naming both; once moved, or once gone, the file
  /// counts as readable. Throws std::system_error when the unreadable file cannot be moved, and
  /// `StoreWriter::Unwritable` when a hundred names for it are taken: the write must then not go
  /// ahead. Touches nothing but `unreadable_`, which only construction
  /// fills and then only the one writer thread uses.
  void setAsideIfUnreadable(const std::filesystem::path& fileName);

  /// What the writer's reports become: activity-log lines, a desktop notification when writing
  /// starts to fail or a change is dropped, and a line on standard error for what a finishing
  /// store could not save.
  StoreWriter::Reports writerReports();

  /// At the end of construction: one desktop notification naming every file `leftAlone_` holds
  /// for a failed read (and "archives" when it could not be listed), with the reasons.
  void tellAboutFilesLeftAlone();

  /// Reads `fileName` with `decode`, giving `T()` when the file is missing and also when it
  /// cannot be read or decoded: a damaged file or one that is no regular file then enters
  /// `unreadable_`; one that failed to be read twice for another reason enters `leftAlone_`.
  template <typename T, typename Decode>
  T load(const std::filesystem::path& fileName, Decode&& decode);

  void loadArchives();

  /// Deletes the temporary files of the store's own atomic writes that a killed process left in
  /// the store folder and in "archives": only names of `atomicWriteTemporaryName`'s form made for
  /// one of the store's files, and only regular files.
  void removeLeftoverTemporaries() const;

  const std::filesystem::path directory_;
  ActivityLog& log_;
  const std::shared_ptr<Notifier> notifier_;
  mutable std::mutex lock_;
  /// Files (relative to the store folder) that were there at construction but were damaged or no
  /// regular file, and are not yet moved aside.
  std::set<std::filesystem::path> unreadable_;
  /// Files (relative to the store folder) that could not be read at construction for a reason
  /// that may pass: never written during this run, so the next start finds them as they were.
  /// Filled at construction, and by the writer's thread for catalogs it finds unread.
  std::set<std::filesystem::path> leftAlone_;
  /// Whether "archives" could not be listed at construction (and has not been made again since): a
  /// catalog file found there before the store first writes it was never read and joins
  /// `leftAlone_`. Set at construction; afterwards the writer's thread alone uses it.
  bool catalogsUnlisted_ = false;
  /// What could not be read at construction for a reason that may pass, with the reason: the
  /// files of `leftAlone_`, and "archives" when `catalogsUnlisted_`.
  std::vector<std::pair<std::filesystem::path, std::string>> unreadAtStart_;
  /// Catalogs the writer's thread found missing while `catalogsUnlisted_`: the store's own since.
  std::set<std::filesystem::path> writtenCatalogs_;
  AppSettings cachedSettings_;
  std::map<std::string, std::shared_ptr<const ArchiveRecord>> cachedArchives_;
  DownloadLog cachedDownloads_;
  std::vector<QueuedUpload> cachedQueue_;
  std::vector<PendingRestore> cachedRestores_;
  /// See `whenFolderMadeAgain`.
  std::function<void()> folderMadeAgain_;
  /// The queue's unchanging texts, used on the writer's thread only.
  mutable JsonFragments queueFragments_;
  /// Last, so it is destroyed first: it finishes its writes while everything they use still exists.
  mutable StoreWriter writer_;
};

}  // namespace zephalt

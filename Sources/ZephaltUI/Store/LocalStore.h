#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ZephaltCore/ActivityLog.h"
#include "ZephaltCore/Catalog.h"
#include "ZephaltCore/Ledger.h"
#include "ZephaltUI/Store/AppSettings.h"
#include "ZephaltUI/Store/PendingRestore.h"
#include "ZephaltUI/Store/QueuedUpload.h"

namespace zephalt {

/// The one owner of what the app keeps on this machine: the settings, the upload queue, the
/// pending restores, the ledger of finished downloads and the offline catalog of every archive,
/// in one folder: "settings.json", "upload-queue.json", "restores.json" and "downloads.json" in
/// the store's JSON form, and one catalog file per archive in "archives", named after the id with
/// every "/" replaced by "_" and ".json" added, in the catalog codec's form.
///
/// Everything is read once, at construction; from then on the in-memory values are authoritative
/// and every assignment rewrites its whole file atomically (a reader sees the old or the new
/// content, never a mix). The store never fails, and never destroys what it could not read: a
/// file that is there but cannot be read (damaged, of the wrong shape, too large, a folder, a
/// pipe, a link, no permission) gives the default value, and before the first write over it the
/// original is moved aside to "<name>.unreadable-<UTC time>", with one activity-log line naming
/// it. A failed write keeps the old file while the store keeps the new value. The only files the
/// store deletes are its own leftover temporary files (of writes killed mid-way), at
/// construction. Other components keep their own files in `directory()` too.
///
/// Thread-safe: one (non-recursive) lock guards every value and every file write; each call takes
/// it once for its whole duration, so writes follow the order of the calls. Values are handed out
/// as copies; changing one member means reading the value, changing the copy and assigning it
/// back (two holds of the lock, so not atomic against another thread doing the same).
class LocalStore {
 public:
  /// The production store folder: $XDG_DATA_HOME/Zephalt when XDG_DATA_HOME is an absolute path,
  /// else ~/.local/share/Zephalt (the home folder from $HOME, else the user database).
  static std::filesystem::path defaultDirectory();

  /// Makes the store on `directory` (creating it and its "archives" folder when missing; a failure
  /// is ignored), removes the temporary files its own killed writes left there, and loads every
  /// file as described in the member docs. Never fails. `log` gets the line for each unreadable
  /// file moved aside.
  explicit LocalStore(std::filesystem::path directory, ActivityLog& log = ActivityLog::shared());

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

 private:
  /// Writes the text `encode()` gives atomically to `fileName` in the store folder, after
  /// `setAsideIfUnreadable`; an encoding or write failure leaves the file as it was. Called with
  /// the lock held.
  template <typename Encode>
  void writeFile(const std::filesystem::path& fileName, Encode&& encode);

  /// Called before every write of `fileName` (relative to the store folder). When that file was
  /// there at construction but could not be read, moves it aside to
  /// "<fileName>.unreadable-<UTC time>" (never replacing anything; "-2", "-3"… when that name is
  /// taken) and writes one activity-log line naming both; once moved, or once gone, the file
  /// counts as readable. Returns false when the unreadable file is still in place: the write
  /// must then not go ahead (the next write tries again). Touches nothing but `unreadable_`,
  /// which only construction fills, so whatever keeps the store's writes in order (the lock
  /// today) is all it needs; any thread.
  bool setAsideIfUnreadable(const std::filesystem::path& fileName);

  /// Reads `fileName` with `decode`, giving `T()` when the file is missing and also when it
  /// cannot be read or decoded, which then enters `unreadable_`.
  template <typename T, typename Decode>
  T load(const std::filesystem::path& fileName, Decode&& decode);

  void loadArchives();

  /// Deletes the temporary files of the store's own atomic writes that a killed process left in
  /// the store folder and in "archives": only names of `atomicWriteTemporaryName`'s form made for
  /// one of the store's files, and only regular files.
  void removeLeftoverTemporaries() const;

  const std::filesystem::path directory_;
  ActivityLog& log_;
  mutable std::mutex lock_;
  /// Files (relative to the store folder) that were there at construction but could not be read,
  /// and are not yet moved aside.
  std::set<std::filesystem::path> unreadable_;
  AppSettings cachedSettings_;
  std::map<std::string, std::shared_ptr<const ArchiveRecord>> cachedArchives_;
  DownloadLog cachedDownloads_;
  std::vector<QueuedUpload> cachedQueue_;
  std::vector<PendingRestore> cachedRestores_;
};

}  // namespace zephalt

#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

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
/// content, never a mix). The store never fails and never deletes a file: an unreadable file
/// gives the default value, a failed write keeps the old file while the store keeps the new
/// value. Other components keep their own files in `directory()` too.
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
  /// is ignored) and loads every file as described in the member docs. Never fails.
  explicit LocalStore(std::filesystem::path directory);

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
  /// Writes the text `encode()` gives atomically to `fileName` in the store folder; an encoding
  /// or write failure leaves the file as it was. Called with the lock held.
  template <typename Encode>
  void writeFile(const std::filesystem::path& fileName, Encode&& encode) const;

  void loadArchives();

  const std::filesystem::path directory_;
  mutable std::mutex lock_;
  AppSettings cachedSettings_;
  std::map<std::string, std::shared_ptr<const ArchiveRecord>> cachedArchives_;
  DownloadLog cachedDownloads_;
  std::vector<QueuedUpload> cachedQueue_;
  std::vector<PendingRestore> cachedRestores_;
};

}  // namespace zephalt

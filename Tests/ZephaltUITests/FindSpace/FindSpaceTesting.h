#pragma once

// Shared pieces of the Find-space model tests: a scripted environment whose disk scan the test
// holds and releases, a model over a real local store in a temporary folder, and ways to wait for
// completions by processing events.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "Support/TemporaryFolder.h"
#include "Support/TestDates.h"
#include "ZephaltCore/ActivityLog.h"
#include "ZephaltCore/Catalog.h"
#include "ZephaltCore/Date.h"
#include "ZephaltCore/DiskScan.h"
#include "ZephaltUI/FindSpace/FindSpaceEnvironment.h"
#include "ZephaltUI/FindSpace/FindSpaceModel.h"
#include "ZephaltUI/Store/LocalStore.h"
#include "ZephaltUITests/EventLoop.h"

namespace zephalt::test {

/// A decimal gigabyte, the unit the tests size folders and files in.
inline constexpr std::int64_t gb = 1'000'000'000;
/// A last-activity date older than every "not opened for" choice.
inline const Date stale = utc(2015, 1, 1);
/// The modification date the tests give the files they write, with milliseconds that a copy
/// must keep.
inline const Date modified = utc(2014, 3, 1, 10, 0, 0, 123'000);

/// Processes every event that is due now, twice over (a completion may queue one more).
void settle();

/// A disk scan the test controls. Each call records its options, sends the scripted progress
/// reports, then (while held) waits until `release()` or its stop token, and ends as scripted:
/// cancelled when stopped, else the scripted error, else the scripted result (dated as given).
/// Shared by the environment's copies; every member is safe from any thread.
class ScriptedDiskScan : public std::enable_shared_from_this<ScriptedDiskScan> {
 public:
  /// The scan as an environment operation; it keeps this object alive.
  FindSpaceEnvironment::ScanDisk function();

  /// Later scans wait for `release()` (or their stop) before they end.
  void hold();
  void release();
  void setResult(DiskScanResult result);
  void setError(std::exception_ptr error);
  void setReports(std::vector<DiskScanProgress> reports);

  /// How many scans have started.
  int started() const;
  /// The options of the latest scan.
  DiskScanOptions lastOptions() const;
  /// The progress handler of the latest scan, kept past its end.
  DiskScanProgressHandler lastHandler() const;

 private:
  DiskScanResult run(const DiskScanOptions& options, const DiskScanProgressHandler& progress, std::stop_token stop);

  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  bool held_ = false;
  DiskScanResult result_;
  std::exception_ptr error_;
  std::vector<DiskScanProgress> reports_;
  int started_ = 0;
  DiskScanOptions lastOptions_;
  DiskScanProgressHandler lastHandler_;
};

/// One folder directly in the root of `flatScan`.
struct FlatFolder {
  std::string name;
  std::int64_t bytes = 0;
  Date newestActivity;
  std::int64_t photoBytes = 0;  ///< of `bytes`; the rest are documents
  bool iCloud = false;
  bool photosLibrary = false;  ///< a ".photoslibrary" package
};

/// A scan dated `scannedAt` with one root, `home`, holding `folders` and nothing else.
DiskScanResult flatScan(const std::string& home, Date scannedAt, const std::vector<FlatFolder>& folders);

/// Archives `folder` as an upload would: scans it, keeps the files `keep` accepts (all without
/// it), plans them, builds the record with `makeRecord` and saves it in `store` under `id`. The
/// record also lists `amazon` as photos handed to Amazon Photos.
ArchiveRecord archiveFolder(LocalStore& store, const std::filesystem::path& folder, const std::string& id, Date when,
                            const std::function<bool(const ScannedFile&)>& keep = {},
                            std::vector<AmazonPhotosFile> amazon = {});

/// An environment over `home` where every operation is scripted by the fields of this value.
struct ScriptedEnvironment {
  std::filesystem::path home;
  std::shared_ptr<ScriptedDiskScan> disk = std::make_shared<ScriptedDiskScan>();
  std::shared_ptr<std::vector<std::filesystem::path>> drives = std::make_shared<std::vector<std::filesystem::path>>();
  std::shared_ptr<bool> fullDiskAccess = std::make_shared<bool>(true);
  /// Paths the Trash refuses.
  std::shared_ptr<std::set<std::string>> refusedByTrash = std::make_shared<std::set<std::string>>();
  /// Paths reported missing (everything else goes to the file system).
  std::shared_ptr<std::set<std::string>> missing = std::make_shared<std::set<std::string>>();
  /// How many folder scans ran (row checks and trash passes).
  std::shared_ptr<std::atomic<int>> folderScans = std::make_shared<std::atomic<int>>(0);

  /// Real folder scans and the real Trash (but for `refusedByTrash`), scripted disk scan, drives
  /// and access.
  FindSpaceEnvironment make() const;
};

/// A model over a real store and an activity log in a temporary folder, on a scripted
/// environment whose home is "home" in that folder. The clock reads `clock`.
class FindSpaceTest : public ::testing::Test {
 protected:
  FindSpaceTest();
  /// Drops the model and waits for its workers, which may still use the scripted environment.
  ~FindSpaceTest() override;

  /// Builds the model (again, dropping the earlier one) over the same store with `environment`.
  FindSpaceModel& makeModel(FindSpaceEnvironment environment);
  FindSpaceModel& makeModel() { return makeModel(scripted.make()); }
  FindSpaceModel& model() { return *model_; }
  /// Drops the model: as when the application quits.
  void dropModel() { model_.reset(); }
  LocalStore& store() { return *store_; }
  std::shared_ptr<LocalStore> sharedStore() { return store_; }
  /// Makes a fresh store on the same folder, as the next start would.
  void reopenStore();

  /// The messages of the activity log so far, without their timestamps.
  std::vector<std::string> logLines() const;
  /// The saved scan's file.
  std::filesystem::path savedScanFile() const;
  /// Runs `startScan` and processes events until its completion ran.
  void scanAndWait();

  TemporaryFolder root;
  std::filesystem::path home;
  ScriptedEnvironment scripted;
  Date clock;
  std::vector<std::string> uploading;
  std::vector<std::filesystem::path> analyzed;
  std::vector<std::filesystem::path> revealed;

 private:
  std::shared_ptr<LocalStore> store_;
  std::unique_ptr<ActivityLog> log_;
  std::unique_ptr<FindSpaceModel> model_;
};

}  // namespace zephalt::test

namespace zephalt {
void PrintTo(const FindSpaceModel::Phase& phase, std::ostream* out);
void PrintTo(const FindSpaceModel::RowState& state, std::ostream* out);
}  // namespace zephalt

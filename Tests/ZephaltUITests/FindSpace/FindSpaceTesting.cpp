/*
 * Provides the shared fixtures for the Find-space model tests: a disk scan the test scripts and
 * can hold, builders for flat scan results and stored archives, an environment that mixes real
 * file operations with scripted ones, and a gtest fixture that owns the store, log and model.
 * ScriptedEnvironment::make hands the model an environment whose lambdas hold shared pointers to
 * the ScriptedEnvironment fields and the ScriptedDiskScan, so changes the test makes after
 * building the model are seen on the next call. FindSpaceTest builds the model with callbacks that
 * read or append to its own public fields, and must drop the model before its workers are awaited
 * in the destructor.
 */
#include "FindSpaceTesting.h"

#include <QFile>
#include <fstream>

#include "Support/TestDates.h"
#include "ZephaltCore/BundlePlanner.h"
#include "ZephaltCore/FolderScanner.h"
#include "ZephaltUI/Services/RecordBuilder.h"

namespace zephalt::test {

namespace fs = std::filesystem;

void settle() {
  for (int round = 0; round < 2; ++round) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// MARK: ScriptedDiskScan

FindSpaceEnvironment::ScanDisk ScriptedDiskScan::function() {
  // The lambda holds a shared_ptr from shared_from_this, so the object must already be owned by a
  // shared_ptr; ScriptedEnvironment creates it with make_shared.
  return [self = shared_from_this()](const DiskScanOptions& options, const DiskScanProgressHandler& progress,
                                     std::stop_token stop) { return self->run(options, progress, stop); };
}

void ScriptedDiskScan::hold() {
  std::lock_guard lock(mutex_);
  held_ = true;
}

void ScriptedDiskScan::release() {
  {
    std::lock_guard lock(mutex_);
    held_ = false;
  }
  changed_.notify_all();
}

void ScriptedDiskScan::setResult(DiskScanResult result) {
  std::lock_guard lock(mutex_);
  result_ = std::move(result);
  // Clearing the error lets a result set after setError win; setError leaves result_ alone, and
  // run checks the error first, so the error wins otherwise.
  error_ = nullptr;
}

void ScriptedDiskScan::setError(std::exception_ptr error) {
  std::lock_guard lock(mutex_);
  error_ = std::move(error);
}

void ScriptedDiskScan::setReports(std::vector<DiskScanProgress> reports) {
  std::lock_guard lock(mutex_);
  reports_ = std::move(reports);
}

int ScriptedDiskScan::started() const {
  std::lock_guard lock(mutex_);
  return started_;
}

DiskScanOptions ScriptedDiskScan::lastOptions() const {
  std::lock_guard lock(mutex_);
  return lastOptions_;
}

DiskScanProgressHandler ScriptedDiskScan::lastHandler() const {
  std::lock_guard lock(mutex_);
  return lastHandler_;
}

DiskScanResult ScriptedDiskScan::run(const DiskScanOptions& options, const DiskScanProgressHandler& progress,
                                     std::stop_token stop) {
  // Reports are copied under the lock and sent after it is dropped, so a progress handler that
  // calls started() or lastHandler() does not block on the non-recursive mutex.
  std::vector<DiskScanProgress> reports;
  {
    std::lock_guard lock(mutex_);
    ++started_;
    lastOptions_ = options;
    lastHandler_ = progress;
    reports = reports_;
  }
  for (const auto& report : reports) progress(report);
  std::unique_lock lock(mutex_);
  // Returns at once when not held; otherwise wakes on release() or on a stop request through the
  // stop_token overload of condition_variable_any.
  changed_.wait(lock, stop, [this] { return !held_; });
  // Stop is checked before the error and the result, so a stopped scan ends cancelled even if
  // release() also happened.
  if (stop.stop_requested()) throw DiskScanError();
  if (error_) std::rethrow_exception(error_);
  // Returns a copy, so each later scan ends with the same scripted result until it is replaced.
  return result_;
}

DiskScanResult flatScan(const std::string& home, Date scannedAt, const std::vector<FlatFolder>& folders) {
  DiskScanResult scan;
  scan.scannedAt = scannedAt;
  // The root is folder 0; every child gets parent index 0 and is listed in the root's children.
  scan.roots = {0};
  scan.rootPaths = {home};
  scan.lastOpenedAvailable = {{home, true}};
  scan.folders.emplace_back(fs::path(home).filename().string(), std::nullopt);
  for (const auto& spec : folders) {
    DiskFolder folder(spec.name, 0);
    folder.bytes = spec.bytes;
    folder.otherFilesBytes = spec.bytes;
    folder.fileCount = 1;
    folder.newestActivity = spec.newestActivity;
    if (spec.photoBytes > 0) folder.kindBytes[FileKind::photos] = spec.photoBytes;
    // Splits bytes into photos and documents, adding no entry for a zero share. Example: bytes 5
    // GB, photoBytes 2 GB gives photos 2 GB and documents 3 GB; photoBytes 0 gives only documents.
    if (spec.bytes > spec.photoBytes) folder.kindBytes[FileKind::documents] = spec.bytes - spec.photoBytes;
    folder.isICloudSynced = spec.iCloud;
    folder.isPhotosLibrary = folder.isPackage = spec.photosLibrary;
    auto& root = scan.folders[0];
    // The size before push_back is the index the folder is about to take, so the first child is 1,
    // the second 2.
    root.children.push_back(static_cast<std::int64_t>(scan.folders.size()));
    // Root totals are sums and maxima over the children. Example: 5, 4 and 3 GB folders give a 12
    // GB root with fileCount 3.
    root.bytes += folder.bytes;
    root.fileCount += folder.fileCount;
    for (const auto& [kind, bytes] : folder.kindBytes) root.kindBytes[kind] += bytes;
    root.newestActivity = std::max(root.newestActivity, folder.newestActivity);
    root.containsICloudSynced = root.containsICloudSynced || spec.iCloud;
    scan.folders.push_back(std::move(folder));
  }
  return scan;
}

ArchiveRecord archiveFolder(LocalStore& store, const fs::path& folder, const std::string& id, Date when,
                            const std::function<bool(const ScannedFile&)>& keep, std::vector<AmazonPhotosFile> amazon) {
  UploadJob job;
  job.scan = scanFolder(folder);
  // A null keep leaves every scanned file in the job.
  if (keep) std::erase_if(job.scan.files, [&](const ScannedFile& file) { return !keep(file); });
  job.plan = planArchive(job.scan.files, PlanMode::smartBundling, 1'073'741'824, 1'073'741'824, 65'535);
  job.archiveID = id;
  job.name = folder.filename().string();
  job.amazonPhotos = std::move(amazon);
  job.createdAt = when;
  // Both record dates are `when`, so the archive looks created and completed at the same moment.
  auto record = makeRecord(job, when, when);
  store.save(record);
  return record;
}

// MARK: ScriptedEnvironment

FindSpaceEnvironment ScriptedEnvironment::make() const {
  auto environment = FindSpaceEnvironment::system(home);
  // Each lambda captures a shared_ptr copy and reads it at call time, so a test can change drives,
  // access, refusals or missing paths after the model is built.
  environment.externalDrives = [drives = drives] { return *drives; };
  environment.hasFullDiskAccess = [access = fullDiskAccess] { return *access; };
  environment.recent = std::make_shared<const DemoRecentFiles>();
  environment.scanDisk = disk->function();
  environment.scanFolder = [count = folderScans, real = environment.scanFolder](const fs::path& folder,
                                                                                std::stop_token stop) {
    // Counted before delegating, so scans that throw are counted too.
    ++*count;
    return real(folder, stop);
  };
  environment.trash = [refused = refusedByTrash, real = environment.trash](const fs::path& item) {
    // Matching is on the exact path string; the message text is what the trash tests expect in the
    // activity log.
    if (refused->contains(item.string())) throw std::runtime_error("refused: " + item.string());
    real(item);
  };
  environment.fileExists = [missing = missing, real = environment.fileExists](const std::string& path) {
    // A listed path short-circuits, so the real file system is not asked.
    return !missing->contains(path) && real(path);
  };
  return environment;
}

// MARK: FindSpaceTest

FindSpaceTest::FindSpaceTest()
    : home(root / "home"),
      clock(utc(2024, 6, 15, 12)),
      store_(std::make_shared<LocalStore>(root / "store")),
      log_(std::make_unique<ActivityLog>(root / "activity.log")) {
  // root is declared before home, so home is already valid here.
  fs::create_directories(home);
  scripted.home = home;
}

FindSpaceTest::~FindSpaceTest() {
  // The model goes first so its workers can stop; EXPECT rather than ASSERT lets the destructor
  // finish even if waitForAllWorkers reports false within its 20 second limit.
  dropModel();
  EXPECT_TRUE(waitForAllWorkers(std::chrono::seconds(20)));
}

FindSpaceModel& FindSpaceTest::makeModel(FindSpaceEnvironment environment) {
  // The earlier model is destroyed before the new one is built, so two models never share the
  // store at once.
  model_.reset();
  model_ = std::make_unique<FindSpaceModel>(
      std::move(environment), store_, PriceTable::usEast1(), [this] { return clock; },
      home / "Pictures/Zephalt for Amazon Photos", [this] { return uploading; },
      [this](const fs::path& folder) { analyzed.push_back(folder); },
      [this](const fs::path& item) { revealed.push_back(item); }, *log_);
  return *model_;
}

void FindSpaceTest::reopenStore() { store_ = std::make_shared<LocalStore>(root / "store"); }

std::vector<std::string> FindSpaceTest::logLines() const {
  std::ifstream in(root / "activity.log");
  std::vector<std::string> lines;
  // Drops everything up to the first space. Example: "T find space: moved 3 files to Trash"
  // becomes "find space: moved 3 files to Trash"; a line without a space keeps all of it, since
  // npos + 1 wraps to 0.
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find(' ') + 1));
  return lines;
}

fs::path FindSpaceTest::savedScanFile() const { return root / "store/find-space-scan.json"; }

void FindSpaceTest::scanAndWait() {
  bool done = false;
  // done is captured by reference and set by the completion; the ASSERT returns only from this
  // helper on timeout.
  model().startScan([&] { done = true; });
  ASSERT_TRUE(processEventsUntil([&] { return done; }));
}

}  // namespace zephalt::test

namespace zephalt {

namespace {
// Merges the lambdas' call operators into one visitor; C++20 aggregate deduction lets it be built
// without a deduction guide.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
}  // namespace

// gtest finds these PrintTo overloads by argument-dependent lookup in namespace zephalt and uses
// them for failure messages.
void PrintTo(const FindSpaceModel::Phase& phase, std::ostream* out) {
  std::visit(Overloaded{[&](const FindSpaceModel::Scanning& s) {
                          *out << "scanning(" << s.progress.files << " files, " << s.progress.bytes << " bytes, \""
                               << s.progress.currentFolder << "\")";
                        },
                        [&](const FindSpaceModel::Failed& f) { *out << "failed(\"" << f.message << "\")"; },
                        [&](const FindSpaceModel::NotScanned&) { *out << "notScanned"; },
                        [&](const FindSpaceModel::Ready&) { *out << "ready"; }},
             phase);
}

// std::visit needs a case for every alternative, so a new row state needs a case here to compile.
void PrintTo(const FindSpaceModel::RowState& state, std::ostream* out) {
  std::visit(Overloaded{[&](const FindSpaceModel::BackUpNewFiles& s) { *out << "backUpNewFiles(" << s.count << ")"; },
                        [&](const FindSpaceModel::Free& s) { *out << "free(" << s.bytes << ")"; },
                        [&](const FindSpaceModel::Checking&) { *out << "checking"; },
                        [&](const FindSpaceModel::BackUp&) { *out << "backUp"; },
                        [&](const FindSpaceModel::Uploading&) { *out << "uploading"; },
                        [&](const FindSpaceModel::ExportFirst&) { *out << "exportFirst"; },
                        [&](const FindSpaceModel::DriveNotConnected&) { *out << "driveNotConnected"; }},
             state);
}

}  // namespace zephalt

// The whole-disk scan run and the saved scan.
#include <chrono>
#include <exception>
#include <string>
#include <utility>

#include "ZephaltCore/UserFacingError.h"
#include "ZephaltUI/FindSpace/FindSpaceModel.h"
#include "ZephaltUI/FindSpace/FindSpaceSavedScan.h"
#include "ZephaltUI/Store/LocalStore.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;

/// The system folders of a macOS-formatted drive that are never worth listing.
constexpr const char* driveSystemFolders[] = {".Spotlight-V100", ".fseventsd", ".TemporaryItems", ".Trashes",
                                              ".DocumentRevisions-V100"};

std::string describe(const std::exception_ptr& error) {
  if (auto text = userFacingDescription(error)) return *text;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& caught) {
    return caught.what();
  } catch (...) {
    return "unknown error";
  }
}

/// Fills in what only the scanning thread asks for: last-used dates since `since` under the
/// roots, and for each root path whether such dates exist there (the first of equal roots wins).
void addLastOpened(DiskScanOptions& options, const RecentFileSource& recent, Date since) {
  options.lastOpened = recent.lastOpened(options.roots, since);
  for (const auto& root : options.roots) {
    const auto path = root.string();
    if (!options.lastOpenedAvailable.contains(path)) options.lastOpenedAvailable.emplace(path, recent.isIndexed(root));
  }
}

std::int64_t rootFileCount(const DiskScanResult& scan) {
  std::int64_t files = 0;
  for (const auto root : scan.roots) files += scan.folders[static_cast<std::size_t>(root)].fileCount;
  return files;
}

}  // namespace

DiskScanOptions FindSpaceModel::scanOptions() const {
  DiskScanOptions options;
  const auto& home = environment_.homeDirectory;
  options.roots.push_back(home);
  std::vector<fs::path> drives;
  for (const auto& drive : environment_.externalDrives())
    if (std::find(tickedDrives_.begin(), tickedDrives_.end(), drive.string()) != tickedDrives_.end())
      drives.push_back(drive);
  options.roots.insert(options.roots.end(), drives.begin(), drives.end());

  options.excluded = {home / "Library", home / ".Trash", amazonFolder_};
  for (const auto& drive : drives)
    for (const char* folder : driveSystemFolders) options.excluded.push_back(drive / folder);
  for (const auto& path : uploadingPaths_()) options.excluded.emplace_back(path);

  options.isICloudSynced = environment_.isICloudSynced;
  options.largestFilesPerFolder = 24;
  options.minimumListedFileBytes = 1'048'576;
  return options;
}

void FindSpaceModel::startScan(Done done) {
  if (std::holds_alternative<Scanning>(phase_)) {
    finishLater(std::move(done));
    return;
  }
  cancelFlag_ = CancelFlag();
  setPhase(Scanning{});
  auto options = scanOptions();
  const Date since = calendar_.addingMonths(now_(), -lastOpenedWindowMonths);
  const Date startedAt = zephalt::currentDate();
  log_.write("find space: scan started, " + std::to_string(options.roots.size()) + " location(s)", startedAt);

  GuiPoster poster(this);
  run(
      "FindSpaceScan",
      [options = std::move(options), environment = environment_, since, flag = cancelFlag_, poster,
       self = this](std::stop_token workerStop) mutable -> ScanPointer {
        // Quitting stops every worker; the scan listens to its own flag, so pass such a stop on.
        std::stop_callback passOn(workerStop, [&flag] { flag.request_stop(); });
        addLastOpened(options, *environment.recent, since);
        // `self` is only used on the GUI thread, where the poster runs actions while it lives. The
        // handler owns its poster: a scanner may keep it and report after the run has ended.
        const auto progress = [poster, self](const DiskScanProgress& report) {
          poster.post([self, report] { self->applyProgress(report); });
        };
        return std::make_shared<const DiskScanResult>(environment.scanDisk(options, progress, flag.get_token()));
      },
      [this, startedAt, done = std::move(done)](Outcome<ScanPointer> outcome) mutable {
        scanEnded(std::move(outcome), startedAt, std::move(done));
      });
}

void FindSpaceModel::cancelScan() { cancelFlag_.request_stop(); }

void FindSpaceModel::applyProgress(const DiskScanProgress& progress) {
  // Reports are queued before the run's outcome, but a report must never revive a finished run.
  if (std::holds_alternative<Scanning>(phase_)) setPhase(Scanning{progress});
}

void FindSpaceModel::scanEnded(Outcome<ScanPointer> outcome, Date startedAt, Done done) {
  if (outcome.succeeded()) {
    scanSucceeded(outcome.value(), startedAt, std::move(done));
    return;
  }
  if (isCancellation(outcome.error())) {
    log_.write("find space: scan cancelled", zephalt::currentDate());
    setPhase(result_ ? Phase(Ready{}) : Phase(NotScanned{}));
  } else {
    log_.write("find space: scan failed: " + describe(outcome.error()), zephalt::currentDate());
    setPhase(Failed{std::string(scanFailedMessage)});
  }
  if (done) done();
}

void FindSpaceModel::scanSucceeded(ScanPointer scan, Date startedAt, Done done) {
  setFreedPaths({});
  setRowStates({});
  setResult(scan);
  run(
      "FindSpaceSave", [scan, file = savedScanFile()](std::stop_token) { writeSavedScan(file, *scan); },
      [this, scan, startedAt, done = std::move(done)](Outcome<void>) mutable {
        // A scan that could not be saved is still shown; the next start finds the older file.
        setPhase(Ready{});
        const auto now = zephalt::currentDate();
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - startedAt).count();
        log_.write("find space: scan finished, " + std::to_string(rootFileCount(*scan)) + " files in " +
                       std::to_string(seconds) + " s",
                   now);
        refreshRowStates({}, std::move(done));
      });
}

void FindSpaceModel::loadSavedResult(Done done) {
  const auto waiting = [this] { return !result_ && std::holds_alternative<NotScanned>(phase_); };
  if (!waiting()) {
    finishLater(std::move(done));
    return;
  }
  run(
      "FindSpaceLoad", [file = savedScanFile()](std::stop_token) { return readSavedScan(file); },
      [this, waiting, done = std::move(done)](Outcome<ScanPointer> outcome) mutable {
        if (outcome.succeeded() && outcome.value() && waiting()) {
          setResult(outcome.value());
          setPhase(Ready{});
        }
        if (done) done();
      });
}

fs::path FindSpaceModel::savedScanFile() const { return store_->directory() / savedScanFileName; }

}  // namespace zephalt

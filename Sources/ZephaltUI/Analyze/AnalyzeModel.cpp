#include "ZephaltUI/Analyze/AnalyzeModel.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <system_error>
#include <utility>

#include "ZephaltCore/ArchiveDiff.h"
#include "ZephaltCore/BundlePlanner.h"
#include "ZephaltCore/Coverage.h"
#include "ZephaltCore/FolderScanner.h"
#include "ZephaltCore/Ledger.h"
#include "ZephaltCore/PathOrder.h"
#include "ZephaltUI/Format/Format.h"
#include "ZephaltUI/Services/Services.h"
#include "ZephaltUI/Store/LocalStore.h"
#include "ZephaltUI/Worker.h"

namespace zephalt {

namespace fs = std::filesystem;

/// What the scanning worker hands back: the scan without Photos-library contents, and how many
/// files that removed. Passed by shared pointer so the GUI thread can move the scan out.
struct AnalyzeModel::ScannedFolder {
  ScanResult scan;
  std::int64_t libraryFilesLeftOut = 0;
};

struct AnalyzeModel::Derivation {
  bool fallback = false;  ///< `photosFallBackToDeepArchive`
  RoutedFiles routed;
  ArchivePlan plan;
};

namespace {

/// Where a scanned file's version is stored already.
enum class FileCoverage { covered, sentToAmazon, uncovered };

/// Leaves out every file and skipped entry inside a Photos library, in place, keeping the order;
/// the total counts the kept files only. Returns the number of files left out.
std::int64_t removePhotosLibraryContents(ScanResult& scan) {
  const auto filesBefore = static_cast<std::int64_t>(scan.files.size());
  std::erase_if(scan.files, [](const ScannedFile& file) { return isInsidePhotosLibrary(file.relativePath); });
  std::erase_if(scan.skipped, [](const SkippedFile& file) { return isInsidePhotosLibrary(file.relativePath); });
  scan.totalBytes = 0;
  for (const auto& file : scan.files) scan.totalBytes += file.size;
  return filesBefore - static_cast<std::int64_t>(scan.files.size());
}

/// Throws when `folder` is no folder that can be listed: missing, a file, or one this user may
/// not open. The folder walk reports those as an empty or a one-entry result, but a dropped folder
/// that cannot be read is a failed analysis, not an empty one.
void requireListableFolder(const fs::path& folder) {
  DIR* const listing = ::opendir(folder.c_str());
  if (listing == nullptr) throw std::system_error(errno, std::generic_category(), folder.string());
  ::closedir(listing);
}

/// The folder with symbolic links resolved as far as it exists; the folder itself when even
/// that fails.
fs::path resolvedFolder(const fs::path& folder) {
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(folder, error);
  return error ? folder : resolved;
}

}  // namespace

std::string folderDisplayName(const fs::path& folder) {
  std::string_view text = folder.native();
  while (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
  const auto slash = text.rfind('/');
  std::string_view last = slash == std::string_view::npos ? text : text.substr(slash + 1);
  return last.empty() ? std::string("/") : std::string(last);
}

std::string AnalyzeModel::scanFailureText(const std::string& name) {
  return "Zephalt couldn't read \"" + name +
         "\". Check that it's still there and that you can open it in your file manager, then drag it in again.";
}

AnalyzeModel::AnalyzeModel(fs::path folder, LocalStore& store, const AmazonPhotosHelper& amazon, PriceTable prices,
                           Environment environment, std::string archiveID, Date now, QObject* parent)
    : QObject(parent),
      folder_(std::move(folder)),
      name_(folderDisplayName(folder_)),
      archiveID_(std::move(archiveID)),
      store_(store),
      amazon_(amazon),
      prices_(std::move(prices)),
      environment_(std::move(environment)),
      now_(now) {}

AnalyzeModel::~AnalyzeModel() {
  if (work_) work_->request_stop();
}

template <typename T>
void AnalyzeModel::assign(T& field, T value, void (AnalyzeModel::*signal)()) {
  if (field == value) return;
  field = std::move(value);
  emit(this->*signal)();
  emit changed();
}

void AnalyzeModel::setOnlyChanges(bool on) { assign(onlyChanges_, on, &AnalyzeModel::onlyChangesChanged); }

void AnalyzeModel::setUploadIndividually(bool on) {
  assign(uploadIndividually_, on, &AnalyzeModel::uploadIndividuallyChanged);
}

void AnalyzeModel::setSendEverythingToDeepArchive(bool on) {
  assign(sendEverythingToDeepArchive_, on, &AnalyzeModel::sendEverythingToDeepArchiveChanged);
}

bool AnalyzeModel::pathwayOn() const { return store_.settings().amazonPathwayOn; }

// MARK: The analysis

void AnalyzeModel::analyze() {
  if (started_) return;
  started_ = true;
  assign(phase_, Phase::scanning(), &AnalyzeModel::phaseChanged);

  // The folder is classified as dropped and as it really lies, so a link into a Photos library
  // or into iCloud Drive is caught either way.
  const VolumeInfo volume = environment_.volumeInfo(folder_);
  const SourceKind asDropped = classifySource(folder_, volume, environment_.homeDirectory);
  const SourceKind asResolved = classifySource(resolvedFolder(folder_), volume, environment_.homeDirectory);
  SourceKind kind = asDropped;
  if (asDropped == SourceKind::photosLibrary || asResolved == SourceKind::photosLibrary) {
    kind = SourceKind::photosLibrary;
  } else if (asDropped == SourceKind::iCloudDrive || asResolved == SourceKind::iCloudDrive ||
             environment_.isUbiquitous(folder_)) {
    kind = SourceKind::iCloudDrive;
  }
  assign(sourceKind_, kind, &AnalyzeModel::sourceKindChanged);
  if (kind == SourceKind::photosLibrary) {
    assign(phase_, Phase::refused(std::string(photosLibraryRefusal)), &AnalyzeModel::phaseChanged);
    return;
  }

  work_ = startWorker(
      this, "analyze-scan",
      [folder = folder_](std::stop_token stop) {
        requireListableFolder(folder);
        auto scanned = std::make_shared<ScannedFolder>();
        scanned->scan = scanFolder(folder, stop);
        scanned->libraryFilesLeftOut = removePhotosLibraryContents(scanned->scan);
        return scanned;
      },
      [this](Outcome<std::shared_ptr<ScannedFolder>> outcome) {
        work_.reset();
        if (!outcome.succeeded()) {
          assign(phase_, Phase::failed(scanFailureText(name_)), &AnalyzeModel::phaseChanged);
          return;
        }
        scanFinished(outcome.value());
      });
}

void AnalyzeModel::scanFinished(std::shared_ptr<ScannedFolder> scanned) {
  assign(libraryFilesLeftOut_, scanned->libraryFilesLeftOut, &AnalyzeModel::libraryFilesLeftOutChanged);
  scan_ = std::move(scanned->scan);  // every assignment of the scan notifies
  emit scanChanged();
  emit changed();
  compareWithArchives();
  if (store_.settings().amazonPathwayOn) {
    sizePhotoCopies();
  } else {
    assign(phase_, Phase::ready(), &AnalyzeModel::phaseChanged);
  }
}

void AnalyzeModel::compareWithArchives() {
  // The archives are read once and serve the previous-archive search, the coverage index and the
  // difference alike. They are the store's shared records: a copy of a large catalog would cost
  // more memory than the scan itself.
  const std::vector<std::shared_ptr<const ArchiveRecord>> shared = store_.sharedArchives();
  std::vector<const ArchiveRecord*> archives;
  archives.reserve(shared.size());
  for (const auto& record : shared) archives.push_back(record.get());
  const std::string& root = scan_->root.native();
  const ArchiveRecord* const previous = previousArchive(root, archives);

  // Whether a file is stored in some archive or was handed to Amazon Photos is asked of the index
  // file by file, as `coverage` does, but without copying the scan into three lists: on a large
  // folder that is stored already those copies would cost more than the scan itself. The index is
  // built only when some file needs asking.
  std::optional<CoverageIndex> index;
  const auto storedState = [&](const ScannedFile& file) {
    const std::string path = fullPath(root, file.relativePath);
    if (index->isCovered(path, file.size, file.modified)) return FileCoverage::covered;
    if (index->isSentToAmazon(path, file.size, file.modified)) return FileCoverage::sentToAmazon;
    return FileCoverage::uncovered;
  };

  std::optional<std::vector<ScannedFile>> stillToStore;
  std::int64_t coveredElsewhere = 0;
  if (previous == nullptr) {
    index.emplace(archives);
    std::vector<ScannedFile> uncovered;
    bool anyStored = false;
    for (const ScannedFile& file : scan_->files) {
      switch (storedState(file)) {
        case FileCoverage::covered:
          ++coveredElsewhere;
          anyStored = true;
          break;
        case FileCoverage::sentToAmazon:
          anyStored = true;
          break;
        case FileCoverage::uncovered:
          uncovered.push_back(file);
          break;
      }
    }
    // With nothing of the folder stored anywhere the analysis cannot tell: every file is a candidate.
    if (anyStored) stillToStore = std::move(uncovered);
  } else {
    ArchiveDiff difference = diff(*scan_, archives, pathwayOn());
    stillToStore = std::move(difference.newFiles);
    stillToStore->insert(stillToStore->end(), std::make_move_iterator(difference.changedFiles.begin()),
                         std::make_move_iterator(difference.changedFiles.end()));
    if (!stillToStore->empty()) {
      index.emplace(archives);
      std::erase_if(*stillToStore,
                    [&](const ScannedFile& file) { return storedState(file) != FileCoverage::uncovered; });
    }
  }
  if (stillToStore) {
    sortByPath(*stillToStore, [](const ScannedFile& file) -> const std::string& { return file.relativePath; });
  }

  // Observers see the fields change in step order once the comparison is done.
  std::shared_ptr<const ArchiveRecord> previousRecord;
  if (previous != nullptr) {
    previousRecord =
        *std::find_if(shared.begin(), shared.end(), [&](const auto& record) { return record.get() == previous; });
  }
  if (previousRecord != previous_) {
    previous_ = std::move(previousRecord);  // set once per analysis, from none
    emit previousChanged();
    emit changed();
  }
  assign(coveredElsewhereCount_, coveredElsewhere, &AnalyzeModel::coveredElsewhereCountChanged);
  assign(changedFiles_, std::move(stillToStore), &AnalyzeModel::changedFilesChanged);
}

void AnalyzeModel::sizePhotoCopies() {
  std::vector<ScannedFile> photos = routeFiles(scan_->files, true).amazonPhotos;
  const fs::path amazonFolder = amazon_.folder();
  work_ = startWorker(
      this, "analyze-photos",
      [photos = std::move(photos), root = scan_->root, amazonFolder, extraDiskBytes = environment_.extraDiskBytes](
          std::stop_token) { return extraDiskBytes(photos, root, amazonFolder); },
      [this, amazonFolder](Outcome<std::int64_t> outcome) {
        work_.reset();
        photoCopiesSized(outcome.succeeded() ? std::optional(outcome.value()) : std::nullopt, amazonFolder);
      });
}

void AnalyzeModel::photoCopiesSized(std::optional<std::int64_t> bytes, const fs::path& amazonFolder) {
  if (!bytes) {
    // A probe of the caller's own that threw counts every photo's full size, as a failed
    // computation of the real probe does.
    bytes = 0;
    for (const auto& file : scan_->files) {
      if (isAmazonPhoto(file.relativePath)) *bytes += file.size;
    }
  }
  assign(extraDiskNeeded_, *bytes, &AnalyzeModel::extraDiskNeededChanged);
  assign(freeDisk_, environment_.freeSpace(amazonFolder), &AnalyzeModel::freeDiskChanged);
  assign(phase_, Phase::ready(), &AnalyzeModel::phaseChanged);
}

// MARK: Derived values

const std::vector<ScannedFile>& AnalyzeModel::candidates() const {
  static const std::vector<ScannedFile> none;
  if (!scan_) return none;
  if (onlyChanges_ && changedFiles_) return *changedFiles_;
  return scan_->files;
}

AnalyzeModel::Derivation AnalyzeModel::derive(const AppSettings& settings) const {
  Derivation derived;
  derived.fallback = fallsBack(settings.amazonPathwayOn);
  derived.routed =
      routeFiles(candidates(), settings.amazonPathwayOn && !sendEverythingToDeepArchive_ && !derived.fallback);
  derived.plan =
      planArchive(derived.routed.archive, uploadIndividually_ ? PlanMode::individual : PlanMode::smartBundling,
                  smallFileCutoff, maxBundleBytes, maxFilesPerBundle);
  return derived;
}

UploadEstimate AnalyzeModel::estimateFor(const ArchivePlan& plan, int retentionDays) const {
  return estimateUpload(objects(plan, archiveID_), prices_, retentionDays);
}

std::vector<ScannedFile> AnalyzeModel::candidateFiles() const { return candidates(); }

bool AnalyzeModel::fallsBack(bool pathwayOn) const {
  // Unknown free space counts as none; space exactly equal to the need is enough.
  return pathwayOn && !sendEverythingToDeepArchive_ && extraDiskNeeded_ > 0 && freeDisk_.value_or(0) < extraDiskNeeded_;
}

bool AnalyzeModel::photosFallBackToDeepArchive() const { return fallsBack(pathwayOn()); }

RoutedFiles AnalyzeModel::routed() const { return derive(store_.settings()).routed; }

ArchivePlan AnalyzeModel::plan() const { return derive(store_.settings()).plan; }

UploadEstimate AnalyzeModel::estimate() const {
  const AppSettings settings = store_.settings();
  return estimateFor(derive(settings).plan, settings.restoreDays);
}

bool AnalyzeModel::canStart() const {
  // Routing splits the candidates without dropping any, so "a file in either part" is "a
  // candidate at all".
  return phase_.kind() == Phase::Case::ready && !candidates().empty();
}

AnalysisSummary AnalyzeModel::summary() const {
  if (!scan_ || phase_.kind() != Phase::Case::ready) return {};
  const AppSettings settings = store_.settings();
  Derivation derived = derive(settings);
  const UploadEstimate estimate = estimateFor(derived.plan, settings.restoreDays);
  const std::vector<ScannedFile>& candidateList = candidates();

  AnalysisSummary summary;
  summary.headline = summaryHeadline(static_cast<std::int64_t>(scan_->files.size()), scan_->totalBytes);
  summary.sourceNote = sourceNote(sourceKind_);
  summary.libraryNote = libraryNote(libraryFilesLeftOut_);
  summary.previousNote =
      previousNote(previous_ ? std::optional<Date>(previous_->createdAt) : std::nullopt,
                   changedFiles_ ? static_cast<std::int64_t>(changedFiles_->size()) : 0, coveredElsewhereCount_);
  if (!derived.routed.amazonPhotos.empty()) {
    summary.amazonLine = amazonLine(static_cast<std::int64_t>(derived.routed.amazonPhotos.size()));
    summary.deepArchiveLine = deepArchiveLine(static_cast<std::int64_t>(derived.routed.archive.size()));
  }
  if (derived.fallback) {
    const auto photos = std::count_if(candidateList.begin(), candidateList.end(),
                                      [](const ScannedFile& file) { return isAmazonPhoto(file.relativePath); });
    summary.diskNote = diskNote(extraDiskNeeded_, freeDisk_.value_or(0), photos);
  }
  summary.planLines = planLines(derived.plan);
  summary.uploadCost = Format::money(estimate.uploadCost);
  summary.monthly = Format::money(estimate.monthlyStorage);
  summary.sixMonthMinimum = Format::money(estimate.sixMonthMinimum);
  summary.fullRestore = Format::money(estimate.restoreRetrievalBulk + estimate.restoreTemporaryCopy);
  const FreeDownloadUse used = freeDownloadUsed(store_.downloadLog(), now_, prices_);
  summary.downloadNote = downloadNote(downloadCost(estimate.restoreDownloadBytes, used.usedBytes, prices_));
  const ArchivePlan oneByOne = planArchive(std::move(derived.routed.archive), PlanMode::individual, smallFileCutoff,
                                           maxBundleBytes, maxFilesPerBundle);
  summary.individualUploadCost = Format::money(estimateFor(oneByOne, settings.restoreDays).uploadCost);
  summary.skippedLines.reserve(scan_->skipped.size());
  for (const auto& skipped : scan_->skipped) summary.skippedLines.push_back(skippedLine(skipped));
  summary.nothingToUpload = candidateList.empty();
  return summary;
}

QueuedUpload AnalyzeModel::makeQueuedUpload() const {
  Derivation derived = derive(store_.settings());
  QueuedUpload upload{
      .archiveID = archiveID_,
      .name = name_,
      .rootPath = scan_ ? scan_->root.native() : folder_.native(),
      .sourceKind = sourceKind_,
      .previousArchiveID = previous_ && onlyChanges_ ? std::optional<std::string>(previous_->id) : std::nullopt,
      .files = std::move(derived.routed.archive),
      .skipped = scan_ ? scan_->skipped : std::vector<SkippedFile>{},
      .plan = std::move(derived.plan),
      .photosToCopy = std::move(derived.routed.amazonPhotos),
      .createdAt = now_,
  };
  return upload;
}

}  // namespace zephalt

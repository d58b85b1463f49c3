#pragma once

#include <QObject>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "ZephaltCore/Catalog.h"
#include "ZephaltCore/CostEstimator.h"
#include "ZephaltCore/Date.h"
#include "ZephaltCore/PhotoRouting.h"
#include "ZephaltCore/PriceTable.h"
#include "ZephaltCore/ScanResult.h"
#include "ZephaltCore/SourceKind.h"
#include "ZephaltUI/Analyze/AnalysisSummary.h"
#include "ZephaltUI/Analyze/AnalyzeEnvironment.h"
#include "ZephaltUI/Store/QueuedUpload.h"

namespace zephalt {

class AmazonPhotosHelper;
class LocalStore;
struct AppSettings;

/// The analysis of one dropped folder, shown by the analysis sheet: what kind of source it is,
/// what a scan found, what earlier archives already hold and, when photos go to Amazon Photos,
/// whether this machine has room for their copies. From those fields and the user's three
/// options it derives, at every read, the files to upload, the plan, the price, the sheet's texts
/// and finally the `QueuedUpload` for the queue. Nothing leaves the machine during an analysis.
///
/// Lives on the GUI thread and is used only there. Each field has its own change signal, emitted
/// only when an assignment really changes the value (`scanChanged` on every assignment), and
/// `changed()` follows every one of them, so a view that shows derived values can listen to that
/// alone. The folder walk and the sizing of photo copies run on worker threads (Worker.h).
///
/// The model keeps references to the store and the Amazon Photos probe: both must outlive it.
class AnalyzeModel : public QObject {
  Q_OBJECT

 public:
  using Environment = AnalyzeEnvironment;

  /// Where the analysis stands. Compared by case and, for `refused` and `failed`, by text.
  class Phase {
   public:
    enum class Case {
      refused,   ///< the folder cannot be stored; `text` says why
      failed,    ///< the scan failed; `text` says what to do
      scanning,  ///< the analysis runs (also before it starts)
      ready,     ///< every field is final; plan and price can be shown
    };

    static Phase refused(std::string text) { return Phase(Case::refused, std::move(text)); }
    static Phase failed(std::string text) { return Phase(Case::failed, std::move(text)); }
    static Phase scanning() { return Phase(Case::scanning, {}); }
    static Phase ready() { return Phase(Case::ready, {}); }

    Case kind() const { return kind_; }
    /// The reason or advice for the user; empty unless `refused` or `failed`.
    const std::string& text() const { return text_; }

    bool operator==(const Phase&) const = default;

   private:
    Phase(Case kind, std::string text) : kind_(kind), text_(std::move(text)) {}
    Case kind_;
    std::string text_;  ///< always empty for the cases without text, so defaulted equality is the rule
  };

  /// The text of a refused Photos library.
  static constexpr std::string_view photosLibraryRefusal =
      "Zephalt can't store a Photos library directly. Export your photos to a regular folder first: in Photos, "
      "select them, choose File > Export > Export Unmodified Originals, then drag that folder here.";
  /// The text of a failed scan of the folder named `name`.
  static std::string scanFailureText(const std::string& name);

  /// Plan limits for every plan made here: files of 1 GiB or more go alone; bundles hold at most
  /// 1 GiB of data and 65,535 files.
  static constexpr std::int64_t smallFileCutoff = 1'073'741'824;
  static constexpr std::int64_t maxBundleBytes = 1'073'741'824;
  static constexpr int maxFilesPerBundle = 65'535;

  /// An analysis of `folder` (as dropped) for the archive `archiveID`, opened at `now`. Every
  /// observable field starts at its initial value (`scanning`, a regular folder, nothing found,
  /// only changes on, one by one off, photos to Deep Archive off). Starts nothing.
  AnalyzeModel(std::filesystem::path folder, LocalStore& store, const AmazonPhotosHelper& amazon, PriceTable prices,
               Environment environment, std::string archiveID, Date now, QObject* parent = nullptr);
  /// Stops a scan or sizing that still runs; its result is dropped.
  ~AnalyzeModel() override;

  // MARK: Constants

  /// The folder as dropped.
  const std::filesystem::path& folder() const { return folder_; }
  /// The display name: the folder's last path component, a trailing "/" ignored; "/" for the
  /// root. Never empty.
  const std::string& name() const { return name_; }
  /// The id the archive will be stored under.
  const std::string& archiveID() const { return archiveID_; }
  /// When the folder was opened; the queued upload's creation date and the month of the download
  /// allowance.
  Date now() const { return now_; }

  // MARK: What the analysis found

  const Phase& phase() const { return phase_; }
  SourceKind sourceKind() const { return sourceKind_; }
  /// The scan with the contents of Photos libraries removed; absent until the scan is done.
  const std::optional<ScanResult>& scan() const { return scan_; }
  /// The latest complete archive of the same (resolved) folder; null when there is none. The
  /// record is the store's own (shared, never changed), so a large catalog is not copied; it
  /// lives as long as the model.
  const ArchiveRecord* previous() const { return previous_.get(); }
  /// Files that still need storing, sorted by path; absent when the analysis could not tell
  /// (nothing of the folder is stored anywhere), so every file is a candidate.
  const std::optional<std::vector<ScannedFile>>& changedFiles() const { return changedFiles_; }
  /// Files already stored in another archive (first archive of a folder only).
  std::int64_t coveredElsewhereCount() const { return coveredElsewhereCount_; }
  /// Disk space the copies for Amazon Photos would take (0 with the pathway off).
  std::int64_t extraDiskNeeded() const { return extraDiskNeeded_; }
  /// Free space at the Amazon Photos folder; absent with the pathway off or when unknown.
  const std::optional<std::int64_t>& freeDisk() const { return freeDisk_; }
  /// Files dropped because they lie inside a Photos library.
  std::int64_t libraryFilesLeftOut() const { return libraryFilesLeftOut_; }

  // MARK: The user's options (set by the sheet)

  /// Upload only new or changed files (on at first).
  bool onlyChanges() const { return onlyChanges_; }
  void setOnlyChanges(bool on);
  /// Store every file as an object of its own (off at first).
  bool uploadIndividually() const { return uploadIndividually_; }
  void setUploadIndividually(bool on);
  /// Send photos to Deep Archive as well (off at first).
  bool sendEverythingToDeepArchive() const { return sendEverythingToDeepArchive_; }
  void setSendEverythingToDeepArchive(bool on);

  // MARK: Running the analysis

  /// Runs the analysis: classifies the folder (a Photos library is refused), scans it on a
  /// worker, leaves out the contents of Photos libraries, finds the folder's previous archive and
  /// what other archives already store, and with the Amazon Photos pathway on sizes the photo
  /// copies on a worker and reads the free space. Returns at once; the fields change as each step
  /// is done, and `phase` ends as `refused`, `failed` or `ready`. Runs once per model: later calls
  /// do nothing. Never fails.
  void analyze();

  /// The stored settings' Amazon Photos pathway, read at every call.
  bool pathwayOn() const;

  // MARK: Derived at every read (settings and download ledger read afresh each time)

  /// The files the upload would store: none before the scan; with only-changes on, the changed
  /// files when known; otherwise every scanned file.
  std::vector<ScannedFile> candidateFiles() const;
  /// Whether photos go to Deep Archive because this machine lacks room for their copies: the
  /// pathway is on, photos are not all sent to Deep Archive anyway, and the free space (0 when
  /// unknown) is below a positive need.
  bool photosFallBackToDeepArchive() const;
  /// The candidates split into photos for Amazon Photos and files for Deep Archive.
  RoutedFiles routed() const;
  /// The bundle plan of the Deep Archive files, one by one when `uploadIndividually`.
  ArchivePlan plan() const;
  /// The price of `plan()` with the stored thaw days.
  UploadEstimate estimate() const;
  /// Whether the sheet may start the upload: ready, with at least one file to store or copy.
  bool canStart() const;
  /// The sheet's texts; the empty summary unless the analysis is ready.
  AnalysisSummary summary() const;
  /// The record to hand to the upload queue, from the current options: `waiting`, no progress.
  QueuedUpload makeQueuedUpload() const;

 signals:
  void phaseChanged();
  void sourceKindChanged();
  void scanChanged();
  void previousChanged();
  void changedFilesChanged();
  void coveredElsewhereCountChanged();
  void extraDiskNeededChanged();
  void freeDiskChanged();
  void libraryFilesLeftOutChanged();
  void onlyChangesChanged();
  void uploadIndividuallyChanged();
  void sendEverythingToDeepArchiveChanged();
  /// After any field's own change signal.
  void changed();

 private:
  struct ScannedFolder;
  /// Everything one read of the derived values needs, from one read of the settings.
  struct Derivation;

  void scanFinished(std::shared_ptr<ScannedFolder> scanned);
  void compareWithArchives();
  void sizePhotoCopies();
  /// Stores the sizing (absent: the probe threw), the free space, and `ready`.
  void photoCopiesSized(std::optional<std::int64_t> bytes, const std::filesystem::path& amazonFolder);

  /// The candidates without a copy (an empty list before the scan).
  const std::vector<ScannedFile>& candidates() const;
  /// `photosFallBackToDeepArchive` for the given pathway setting.
  bool fallsBack(bool pathwayOn) const;
  Derivation derive(const AppSettings& settings) const;
  UploadEstimate estimateFor(const ArchivePlan& plan, int retentionDays) const;

  /// Stores `value` in `field` and, when it differs, emits `signal` and `changed()`.
  template <typename T>
  void assign(T& field, T value, void (AnalyzeModel::*signal)());

  const std::filesystem::path folder_;
  const std::string name_;
  const std::string archiveID_;
  LocalStore& store_;
  const AmazonPhotosHelper& amazon_;
  const PriceTable prices_;
  const Environment environment_;
  const Date now_;

  Phase phase_ = Phase::scanning();
  SourceKind sourceKind_ = SourceKind::regularFolder;
  std::optional<ScanResult> scan_;
  std::shared_ptr<const ArchiveRecord> previous_;
  std::optional<std::vector<ScannedFile>> changedFiles_;
  std::int64_t coveredElsewhereCount_ = 0;
  std::int64_t extraDiskNeeded_ = 0;
  std::optional<std::int64_t> freeDisk_;
  std::int64_t libraryFilesLeftOut_ = 0;
  bool onlyChanges_ = true;
  bool uploadIndividually_ = false;
  bool sendEverythingToDeepArchive_ = false;

  bool started_ = false;
  std::optional<std::stop_source> work_;  ///< the running worker's, while one runs
};

/// The display name of a dropped folder: its last path component after dropping trailing "/";
/// "/" for the root and for a path of slashes only; never empty.
std::string folderDisplayName(const std::filesystem::path& folder);

}  // namespace zephalt

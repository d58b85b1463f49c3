#pragma once

#include <QObject>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ZephaltCore/ActivityLog.h"
#include "ZephaltCore/Calendar.h"
#include "ZephaltCore/Date.h"
#include "ZephaltCore/DiskScan.h"
#include "ZephaltCore/PriceTable.h"
#include "ZephaltCore/SpaceSuggestions.h"
#include "ZephaltUI/FindSpace/FindSpaceEnvironment.h"
#include "ZephaltUI/Worker.h"

namespace zephalt {

struct AppSettings;
class LocalStore;

/// The model behind the Find-space screen: the whole-disk scan of the home folder and the ticked
/// drives with its result, the suggested folders, each suggestion row's back-up state, the
/// folders already emptied into the Trash, the user's three choices (kept in "settings.json") and
/// the two flags of the access guidance. The application model makes it once, with the real or the
/// demo environment, and keeps it.
///
/// Thread and lifetime: made, used and destroyed on the GUI thread. Long work (the disk scan, the
/// saved scan's read and write, each row's folder check, the trash pass) runs on worker threads
/// (Worker.h), the disk scan on a thread of its own; workers touch only copies and shared owners,
/// never the model. Destroying the model stops every run it started; their outcomes and the
/// completions given to them are then dropped. The model keeps a shared owner of the store. The
/// environment's operations may block; all run on workers except `externalDrives`,
/// `hasFullDiskAccess` and `fileExists`, which are quick probes asked on the GUI thread.
///
/// Observation: each observable field has its own change signal, emitted only when an assignment
/// really changes the value (compared field by field), and `changed()` follows every one of them.
/// The three choices also run their side effects (writing "settings.json", recomputing) on every
/// assignment, equal or not.
///
/// Completions: asynchronous operations return at once and take an optional `done` callback, the
/// caller's continuation. It runs on the GUI thread when the operation has ended, always from the
/// event loop and never inside the call itself (also when there was nothing to wait for), and not
/// at all when the model is destroyed first.
///
/// How the screen uses it: each time it is shown, `loadSavedResult`, then, when `result()` is set,
/// `refreshRowStates` with a stop token the screen stops when it goes away; "Scan my computer" and
/// "Scan again" call `requestScan`, "Cancel" `cancelScan`, "Scan without it"
/// `scanWithoutFullDiskAccess`; the pickers and drive checkboxes call the three setters; a row's
/// control follows `rowState` and calls `backUp` or, after confirmation, `freeSpace`; the treemap
/// panel calls `revealInFinder`. The application model calls `scheduleRefresh` after an enqueue
/// and after each finished upload, and `startScan` at a demo start.
class FindSpaceModel : public QObject {
  Q_OBJECT

 public:
  // MARK: Phase: where the scan stands. Compared by case and payload.

  /// A scan runs; `progress` is its latest report.
  struct Scanning {
    DiskScanProgress progress;
    bool operator==(const Scanning&) const = default;
  };
  /// The last scan ended with an error; `message` is shown (always `scanFailedMessage`).
  struct Failed {
    std::string message;
    bool operator==(const Failed&) const = default;
  };
  /// No scan result yet.
  struct NotScanned {
    bool operator==(const NotScanned&) const = default;
  };
  /// `result()` holds a scan to show.
  struct Ready {
    bool operator==(const Ready&) const = default;
  };
  using Phase = std::variant<Scanning, Failed, NotScanned, Ready>;

  // MARK: RowState: what a suggestion row offers. Compared by case and payload.

  /// The folder was stored before, but `count` of its files are not stored.
  struct BackUpNewFiles {
    std::int64_t count = 0;
    bool operator==(const BackUpNewFiles&) const = default;
  };
  /// Every file is stored (photos handed to Amazon Photos aside); `bytes` of stored files can go
  /// to the Trash.
  struct Free {
    std::int64_t bytes = 0;
    bool operator==(const Free&) const = default;
  };
  /// The row's check is pending or running.
  struct Checking {
    bool operator==(const Checking&) const = default;
  };
  /// Nothing of the folder is stored yet (or it cannot be read).
  struct BackUp {
    bool operator==(const BackUp&) const = default;
  };
  /// The folder is in the upload queue.
  struct Uploading {
    bool operator==(const Uploading&) const = default;
  };
  /// The folder is a Photos library.
  struct ExportFirst {
    bool operator==(const ExportFirst&) const = default;
  };
  /// Nothing exists at the folder's path now.
  struct DriveNotConnected {
    bool operator==(const DriveNotConnected&) const = default;
  };
  using RowState = std::variant<BackUpNewFiles, Free, Checking, BackUp, Uploading, ExportFirst, DriveNotConnected>;

  // MARK: Constants

  /// The stale periods the screen offers, in months.
  static constexpr std::array<int, 4> staleChoices{6, 12, 24, 36};
  /// The smallest folder sizes the screen offers: 100 MiB, 500 MiB, 1 GiB, 5 GiB.
  static constexpr std::array<std::int64_t, 4> minimumChoices{104'857'600, 524'288'000, 1'073'741'824, 5'368'709'120};
  /// The text of the `Failed` phase.
  static constexpr std::string_view scanFailedMessage =
      "Zephalt couldn't finish looking through your computer. Try again.";
  /// The saved scan's file in the store folder.
  static constexpr std::string_view savedScanFileName = "find-space-scan.json";
  /// How many suggestions (the first in list order) a row refresh checks.
  static constexpr std::size_t checkedRows = 50;
  /// The window of last-used dates a scan asks for, whatever the stale period.
  static constexpr int lastOpenedWindowMonths = 36;

  // MARK: Hand-offs from the application model

  /// The root path of every item in the upload queue, whatever its state, as the queue holds it.
  using UploadingPaths = std::function<std::vector<std::string>()>;
  /// Opens one folder in the analysis (a one-folder drop).
  using Analyze = std::function<void(const std::filesystem::path& folder)>;
  /// Shows an item selected in the file manager (normally `revealInFileManager`).
  using Reveal = std::function<void(const std::filesystem::path& item)>;
  /// A caller's continuation; see the class comment.
  using Done = std::function<void()>;

  /// A model over `environment` and `store` with the initial values: `NotScanned`, no result, no
  /// row states, empty suggestions and freed paths, both access flags false, and the three
  /// choices read from the store's settings in one read. Runs no side effect and starts nothing.
  /// `now` is the clock, read afresh whenever the time is needed; `amazonFolder` is left out of
  /// every scan; `log` receives the scan and trash lines (normally `ActivityLog::shared()`, which
  /// must outlive the model).
  FindSpaceModel(FindSpaceEnvironment environment, std::shared_ptr<LocalStore> store, PriceTable prices,
                 std::function<Date()> now, std::filesystem::path amazonFolder, UploadingPaths uploadingPaths,
                 Analyze analyze, Reveal reveal, ActivityLog& log = ActivityLog::shared(), QObject* parent = nullptr);
  /// Stops the scan, the row refresh and every other run; nothing of theirs is applied afterwards.
  ~FindSpaceModel() override;

  // MARK: Observable fields

  const Phase& phase() const { return phase_; }
  /// The scan shown: the last successful scan, or the saved one; null before either. Shared, so
  /// a view may keep it while the model moves on.
  const std::shared_ptr<const DiskScanResult>& result() const { return result_; }
  /// The decided state of each suggestion row, by the suggestion's `path`. Read a row's state
  /// through `rowState`, which also answers for rows without an entry.
  const std::map<std::string, RowState>& rowStates() const { return rowStates_; }
  /// The suggestions of `result()` for the current choices, without the freed folders; empty
  /// without a result. Totals are those of the listed items; `iCloudSkippedBytes` is the scan's.
  const SuggestionList& suggestions() const { return suggestions_; }
  /// Folders whose stored files went to the Trash since the last successful scan; kept out of
  /// the suggestions. Not kept across restarts.
  const std::set<std::string>& freedPaths() const { return freedPaths_; }

  /// Months without use after which a folder is stale (one of `staleChoices`, or any stored value).
  int staleAfterMonths() const { return staleAfterMonths_; }
  /// Stores the setting `staleAfterMonths` (rewriting "settings.json" even when equal), then
  /// recomputes the suggestions and schedules a row refresh.
  void setStaleAfterMonths(int months);

  /// The smallest folder suggested, in bytes.
  std::int64_t minimumBytes() const { return minimumBytes_; }
  /// Stores the setting `minimumSuggestionBytes`, then recomputes and schedules a row refresh.
  void setMinimumBytes(std::int64_t bytes);

  /// Paths of the drives to scan besides the home folder; paths of unplugged drives stay listed.
  const std::vector<std::string>& tickedDrives() const { return tickedDrives_; }
  /// Stores the setting `findSpaceDrives`; nothing else (the next scan uses it).
  void setTickedDrives(std::vector<std::string> drives);

  /// The access guidance is shown: a scan was asked for without Full Disk Access.
  bool askingForFullDiskAccess() const { return askingForFullDiskAccess_; }
  /// The user asked again while the guidance was shown and access is still off.
  bool fullDiskAccessStillOff() const { return fullDiskAccessStillOff_; }

  // MARK: Read afresh at every call

  /// The drives the screen offers for ticking: the environment's external drives, asked now.
  std::vector<std::filesystem::path> availableDrives() const;
  /// The model's clock, now.
  Date currentDate() const;
  /// The store's current Amazon Photos pathway setting.
  bool amazonPathwayOn() const;

  // MARK: Scanning

  /// The access gate: with access, clears both flags and runs `startScan`; without it, the first
  /// call sets `askingForFullDiskAccess` and a call while it is set also sets
  /// `fullDiskAccessStillOff` (no scan). `done` follows the scan, if one ran.
  void requestScan(Done done = {});
  /// Clears both access flags and runs `startScan` with whatever access the process has.
  void scanWithoutFullDiskAccess(Done done = {});

  /// Runs one scan of the home folder and the ticked mounted drives, unless one runs already
  /// (then nothing happens at all). The phase becomes `Scanning` (updated by the scanner's
  /// reports) and the log gets "find space: scan started, <roots> location(s)". The run ends:
  /// - cancelled (`cancelScan`): "find space: scan cancelled"; `Ready` when a result was shown,
  ///   else `NotScanned`; result, suggestions and rows unchanged;
  /// - failed: "find space: scan failed: <reason>"; `Failed` with `scanFailedMessage`; the earlier
  ///   result stays;
  /// - with a result: freed paths and row states emptied, the result shown (suggestions
  ///   recomputed), "find-space-scan.json" written atomically (a failure is ignored), `Ready`,
  ///   "find space: scan finished, <files> files in <whole seconds> s", then a row refresh.
  /// `done` runs after all of it (after the refresh on success).
  void startScan(Done done = {});
  /// Asks the running scan to stop; it then ends as cancelled. Changes no field. Without a
  /// running scan it sets the spent flag only; the next scan gets a fresh one.
  void cancelScan();
  /// What a scan now would scan: roots = the home folder, then the ticked drives among
  /// `availableDrives()` in that order; excluded = "Library" and ".Trash" in the home folder, the
  /// Amazon Photos folder, the five system folders (".Spotlight-V100", ".fseventsd",
  /// ".TemporaryItems", ".Trashes", ".DocumentRevisions-V100") on each chosen drive, then every
  /// queued upload's path exactly as the queue holds it; no last-used dates yet (the run adds
  /// them); 24 listed files per folder of at least 1 MiB; the environment's iCloud probe.
  DiskScanOptions scanOptions() const;
  /// Reads the saved scan and shows it (`Ready`), but only while no result is shown and the
  /// phase is `NotScanned`, both when asked and when the read ends. A missing, damaged or hostile
  /// file (see `readSavedScan`) changes nothing and shows nothing.
  void loadSavedResult(Done done = {});

  // MARK: Rows

  /// A row's state: its entry in `rowStates`; else `Checking` for one of the first `checkedRows`
  /// suggestions (its check is pending); else `BackUp`. Never blocks.
  RowState rowState(const SpaceSuggestion& suggestion) const;
  /// Decides the state of the first `checkedRows` suggestions, one row at a time, after
  /// recomputing the suggestions: rows without an entry become `Checking` at once; then each row
  /// in order gets `ExportFirst` (a Photos library), `DriveNotConnected` (nothing at its path),
  /// `Uploading` (its path, made lexically standard, is a queued path made so too), or the
  /// verdict of a folder check on a worker (scan + coverage against every stored archive: no
  /// file stored → `BackUp`, some not stored → `BackUpNewFiles`, all stored → `Free` with the
  /// stored bytes; an unreadable folder → `BackUp`). A newer refresh, or `stop`, ends it before
  /// the next row and drops a check in flight; the rows not reached keep their entries.
  void refreshRowStates(std::stop_token stop = {}, Done done = {});
  /// Starts a refresh from the event loop and cancels the one it scheduled before. Called when a
  /// choice changes and by the application model after an enqueue or a finished upload.
  void scheduleRefresh();

  // MARK: Actions

  /// Moves to the Trash those files of the suggestion's folder that a stored archive holds as
  /// they are now (never a folder, never a new or changed file, a photo handed to Amazon Photos
  /// or a file the Trash refuses), logs the files the Trash refused, one line per reason
  /// (`TrashRefusals`), then "find space: moved <n> files to Trash" (also for 0),
  /// forgets the row's state, keeps the folder out of the suggestions when anything moved, and
  /// refreshes the rows. `done` gets the number of files moved. Never fails; an unreadable
  /// folder moves nothing.
  void freeSpace(const SpaceSuggestion& suggestion, std::function<void(std::int64_t moved)> done = {});
  /// Hands exactly the suggestion's folder to the analysis.
  void backUp(const SpaceSuggestion& suggestion);
  /// Shows the item at `path` in the file manager.
  void revealInFinder(const std::string& path);

 signals:
  void phaseChanged();
  void resultChanged();
  void rowStatesChanged();
  void suggestionsChanged();
  void freedPathsChanged();
  void staleAfterMonthsChanged();
  void minimumBytesChanged();
  void tickedDrivesChanged();
  void askingForFullDiskAccessChanged();
  void fullDiskAccessStillOffChanged();
  /// After any field's own change signal.
  void changed();

 private:
  struct RefreshRun;
  using ScanPointer = std::shared_ptr<const DiskScanResult>;

  /// Assigns `value` to `field`, signalling only a real change.
  template <class T>
  void assign(T& field, T value, void (FindSpaceModel::*signal)());
  void setPhase(Phase phase);
  void setResult(ScanPointer result);
  void setRowStates(std::map<std::string, RowState> states);
  void setRowState(const std::string& path, RowState state);
  void setFreedPaths(std::set<std::string> paths);
  void setAskingForFullDiskAccess(bool on);
  void setFullDiskAccessStillOff(bool on);
  /// Recomputes `suggestions` from the result, the choices, the freed paths and the stored
  /// pathway setting.
  void recomputeSuggestions();
  /// Reads the settings, lets `change` alter them, stores them back.
  void updateSettings(const std::function<void(AppSettings&)>& change);

  void applyProgress(const DiskScanProgress& progress);
  void scanEnded(Outcome<ScanPointer> outcome, Date startedAt, Done done);
  void scanSucceeded(ScanPointer scan, Date startedAt, Done done);
  std::filesystem::path savedScanFile() const;

  /// Decides rows from `refresh->next` on, until a folder check must wait for its worker.
  void continueRefresh(const std::shared_ptr<RefreshRun>& refresh);
  /// Whether `refresh` may still write: no newer refresh started and its stop not requested.
  bool isCurrent(const RefreshRun& refresh) const;
  /// Ends `refresh`, handing its completion to the event loop.
  void finishRefresh(RefreshRun& refresh);
  /// The rule-decided state of a row, or none when it needs a folder check.
  std::optional<RowState> ruleState(const SpaceSuggestion& row, const std::set<std::string>& queued) const;

  /// Runs `done` from the event loop while the model lives.
  void finishLater(Done done);
  /// Starts `work` on a worker named `name`, registered so that the destructor can stop it;
  /// `then` gets its outcome on the GUI thread while the model lives.
  template <class Work, class Then>
  void run(const char* name, Work work, Then then);

  const FindSpaceEnvironment environment_;
  const std::shared_ptr<LocalStore> store_;
  const PriceTable prices_;
  const std::function<Date()> now_;
  const std::filesystem::path amazonFolder_;
  const UploadingPaths uploadingPaths_;
  const Analyze analyze_;
  const Reveal reveal_;
  ActivityLog& log_;
  const Calendar calendar_;

  Phase phase_ = NotScanned{};
  ScanPointer result_;
  std::map<std::string, RowState> rowStates_;
  SuggestionList suggestions_;
  std::set<std::string> freedPaths_;
  int staleAfterMonths_;
  std::int64_t minimumBytes_;
  std::vector<std::string> tickedDrives_;
  bool askingForFullDiskAccess_ = false;
  bool fullDiskAccessStillOff_ = false;

  CancelFlag cancelFlag_;
  std::optional<std::stop_source> pendingRefresh_;
  std::uint64_t refreshGeneration_ = 0;
  std::map<std::uint64_t, std::stop_source> workers_;
  std::uint64_t nextWorker_ = 0;
};

template <class Work, class Then>
void FindSpaceModel::run(const char* name, Work work, Then then) {
  const auto id = nextWorker_++;
  // The outcome is posted to the GUI thread, so it cannot arrive before the registration.
  workers_.emplace(id,
                   startWorker(this, name, std::move(work), [this, id, then = std::move(then)](auto outcome) mutable {
                     workers_.erase(id);
                     then(std::move(outcome));
                   }));
}

}  // namespace zephalt

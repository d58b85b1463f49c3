#pragma once

#include <QObject>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ZephaltCore/Catalog.h"
#include "ZephaltCore/Date.h"
#include "ZephaltCore/PriceTable.h"
#include "ZephaltUI/FindSpace/FindSpaceEnvironment.h"
#include "ZephaltUI/Settings/SettingsHost.h"
#include "ZephaltUI/Store/AppSettings.h"

namespace zephalt {

class AmazonPhotosHelper;
class AnalyzeModel;
class ArchiveDetailModel;
class CostsModel;
class FindSpaceModel;
class LocalStore;
class Notifier;
class RestoreModel;
class RestoresModel;
class SettingsModel;
class StorageService;
class UploadQueue;
class WizardModel;
struct QueuedUpload;

/// The root model of the interface: one per process, made at start-up or by demo mode. It holds
/// the shared services, owns the upload queue and the restore tracker, decides whether the
/// first-run wizard fills the window, keeps the list of stored archives the pages show, makes the
/// screen models of the other pages, and runs the intake of dropped folders (which are refused
/// because they are queued already, which one is analysed, which wait their turn).
///
/// Lives on the GUI thread and is used only there; none of its operations blocks or throws.
/// Observation: every observed field has its own change signal, emitted only when an assignment
/// really changes the value, except `analyzing` and `wizard`, which notify on every assignment.
/// The functions handed to longer-lived models (the queue's completion hook, Find space's queued
/// paths and one-folder hand-off) hold the model weakly and do nothing once it is gone.
///
/// Models the application model stops holding (`analyzing`, `wizard`) are deleted from the event
/// loop, so a view that called in from one of their signals or buttons is never left with a
/// dangling model on its stack. Destroying the application model destroys every model it holds
/// (each stops and waits for its own workers) before the services go.
class AppModel : public QObject, public SettingsHost {
  Q_OBJECT

 public:
  /// The five pages of the main window, in sidebar order.
  enum class Section { archives, findSpace, restores, costs, settings };
  /// Every section in sidebar order.
  static constexpr std::array<Section, 5> allSections{Section::archives, Section::findSpace, Section::restores,
                                                      Section::costs, Section::settings};
  /// The section's stable id ("archives", "findSpace", "restores", "costs", "settings").
  static std::string_view sectionID(Section section);
  /// The section for an id; absent for any other string.
  static std::optional<Section> sectionFromID(std::string_view id);
  /// The sidebar title: "Archives", "Find space", "Getting files back", "Costs", "Settings".
  static std::string_view sectionTitle(Section section);
  /// The sidebar symbol's name (see Symbols.h).
  static std::string_view sectionSymbol(Section section);

  /// A clock: the current date at every call.
  using Clock = std::function<Date()>;

  /// The message refusing a folder that is queued already as `queuedName`.
  static std::string alreadyUploadingMessage(const std::string& queuedName);

  /// Builds the model in this order: keeps the services, starts on `archives` with Find space's
  /// environment on the home folder; reads the settings; makes the queue and the restore tracker
  /// from what the store loaded; hooks the queue's completion to `refresh()`; makes the first-run
  /// wizard when setup is not complete; `refresh()`. Starts no upload, timer or worker. All
  /// services must be non-null; `notifier` is handed to the restore tracker only.
  AppModel(std::shared_ptr<LocalStore> store, std::shared_ptr<StorageService> service,
           std::shared_ptr<AmazonPhotosHelper> amazon, PriceTable prices, std::shared_ptr<Notifier> notifier,
           Clock now = currentDate, QObject* parent = nullptr);
  ~AppModel() override;

  // MARK: Fixed at creation

  std::shared_ptr<LocalStore> store() const override { return store_; }
  std::shared_ptr<StorageService> service() const override { return service_; }
  std::shared_ptr<AmazonPhotosHelper> amazon() const override { return amazon_; }
  const PriceTable& prices() const { return prices_; }
  const Clock& now() const { return now_; }
  /// The persistent upload queue.
  UploadQueue& queue() const { return *queue_; }
  /// The restore tracker.
  RestoresModel& restores() const { return *restores_; }

  // MARK: Observed fields

  /// The page the main window shows; `archives` at first.
  Section section() const { return section_; }
  void setSection(Section section);

  /// The analysis the analysis sheet shows; null when none is open. Owned by this model.
  AnalyzeModel* analyzing() const { return analyzing_.get(); }
  /// Closes the analysis without moving on (the sheet dismissed other than by its buttons): the
  /// waiting folders stay until the next confirmation, cancellation or drop.
  void clearAnalyzing();

  /// One-shot request of demo mode: the archive list opens this archive's detail, then clears it.
  const std::optional<std::string>& demoOpenArchiveID() const { return demoOpenArchiveID_; }
  void setDemoOpenArchiveID(std::optional<std::string> id);
  /// One-shot request of demo mode: the archive detail selects these paths, opens the restore
  /// sheet for them, then clears it.
  const std::optional<std::set<std::string>>& demoRestorePaths() const { return demoRestorePaths_; }
  void setDemoRestorePaths(std::optional<std::set<std::string>> paths);

  /// The first-run wizard while it fills the window; null otherwise. Owned by this model.
  WizardModel* wizard() const { return wizard_.get(); }

  /// The message about refused folders, shown by the archive list until dismissed or replaced.
  const std::optional<std::string>& dropMessage() const { return dropMessage_; }
  /// The stored archives the pages show, newest first (see `refresh()`): the store's own shared
  /// read-only records, never copied.
  const std::vector<std::shared_ptr<const ArchiveRecord>>& archives() const { return archives_; }
  /// The stored settings as of the last `refresh()` (or of construction).
  const AppSettings& settings() const { return settings_; }
  /// Dropped folders accepted for analysis and not yet opened, in drop order.
  const std::vector<std::filesystem::path>& waitingFolders() const { return waitingFolders_; }
  /// How many folders the drop being worked through accepted; 0 when none.
  int dropCount() const { return dropCount_; }

  // MARK: Not observed

  /// Whether `launch()` has run.
  bool launched() const { return launched_; }
  /// The probes the Find-space model gets when it is made: the system's on the home folder unless
  /// replaced (demo mode replaces them before the model is made; later changes reach no model).
  const FindSpaceEnvironment& findSpaceEnvironment() const { return findSpaceEnvironment_; }
  void setFindSpaceEnvironment(FindSpaceEnvironment environment);

  // MARK: Operations

  /// The first time: starts the queue (records left uploading wait again, the next upload
  /// starts), the drive and retry poll every 10 s (first after 10 s) and the restore poll (a pass
  /// at once, then every 1800 s); returns true. Every later call does nothing and returns false.
  bool launch();

  /// Reloads `settings` and `archives` from the store: archives with no objects or at least one
  /// live object, newest `createdAt` first (equal dates keep the store's id order); then asks the
  /// Find-space model, only if it was made, to refresh its row states. Copies no record: the list
  /// shares the store's, and a record the store still holds compares equal at once.
  void refresh() override;

  /// The settings page's model, made on first use and kept.
  SettingsModel& settingsModel();
  /// A new settings model over the store, the service, the prices and the clock function.
  std::unique_ptr<SettingsModel> makeSettingsModel() const;
  /// Whether the settings model was made.
  bool hasSettingsModel() const { return settingsModel_ != nullptr; }

  /// The Find-space model, made on first use and kept (see `findSpaceEnvironment`).
  FindSpaceModel& findSpaceModel();
  /// Whether the Find-space model was made.
  bool hasFindSpaceModel() const { return findSpaceModel_ != nullptr; }

  /// A new cost model, as of the clock's current time.
  std::unique_ptr<CostsModel> costsModel() const;
  /// A new wizard in mode `amazonOnly` for the settings page.
  std::unique_ptr<WizardModel> amazonWizard() const;
  std::unique_ptr<WizardModel> makeAmazonWizard() const override;
  /// A new archive-detail model for `record`, as of the clock's current time.
  std::unique_ptr<ArchiveDetailModel> detailModel(const ArchiveRecord& record) const;
  /// A new restore model for `paths` of `record`, as of the clock's current time.
  std::unique_ptr<RestoreModel> restoreModel(const ArchiveRecord& record, const std::set<std::string>& paths) const;

  /// The first-run wizard finished: clears `wizard`, then `refresh()`.
  void wizardFinished();

  /// Takes dropped folders in: each one queued already (compared after resolving links, "." and
  /// "..") is refused with a message; `dropMessage` becomes the messages joined by a blank (none
  /// when nothing was refused). When any was accepted, `dropCount` is their number, the rest after
  /// the first wait in order (replacing earlier waiting folders), and the first is opened.
  void analyze(const std::vector<std::filesystem::path>& folders);
  /// The user confirmed the analysis: closes it, queues `upload` unless its folder was queued
  /// meanwhile (then `dropMessage` says so), tells Find space (if made), opens the next folder.
  void startUpload(QueuedUpload upload);
  /// Closes the analysis, then opens the next waiting folder.
  void cancelAnalysis();
  /// Opens the first waiting folder; when none waits, the drop is done (`dropCount` 0).
  void openNextFolder();
  /// Clears `dropMessage`.
  void dismissDropMessage();
  /// "Folder <k> of <n>" while an analysis is open and the drop accepted more than one folder;
  /// absent otherwise.
  std::optional<std::string> analyzingPosition() const;

  // MARK: Hand-offs to longer-lived models (each holds this model weakly)

  /// The queue's completion hook: `refresh()`.
  std::function<void(const ArchiveRecord&)> finishedHook();
  /// The root path of every queued item, in queue order and whatever its state; empty once this
  /// model is gone.
  std::function<std::vector<std::string>()> uploadingPathsHook();
  /// Hands one folder to `analyze` as a drop of one; nothing once this model is gone.
  std::function<void(const std::filesystem::path&)> analyzeHook();

 signals:
  void sectionChanged();
  void analyzingChanged();
  void demoOpenArchiveIDChanged();
  void demoRestorePathsChanged();
  void wizardChanged();
  void dropMessageChanged();
  void archivesChanged();
  void settingsChanged();
  void waitingFoldersChanged();
  void dropCountChanged();

 private:
  /// The message when `path` names a queued folder; absent otherwise.
  std::optional<std::string> alreadyUploading(const std::filesystem::path& path) const;
  void open(const std::filesystem::path& folder);
  void setAnalyzing(std::unique_ptr<AnalyzeModel> model);
  void setWizard(std::unique_ptr<WizardModel> model);
  void setDropMessage(std::optional<std::string> message);
  void setWaitingFolders(std::vector<std::filesystem::path> folders);
  void setDropCount(int count);

  /// Lets go of `records` on a worker when this list held any of them alone, so freeing a large
  /// record the store replaced never holds up the GUI thread; else at once.
  void releaseOffGuiThread(std::vector<std::shared_ptr<const ArchiveRecord>> records);

  /// Deletes a model this one no longer holds from the event loop; until then it is a child of
  /// this model, so the destructor deletes it, before the services, when the loop never got to it.
  void retire(std::unique_ptr<QObject> model);

  const std::shared_ptr<LocalStore> store_;
  const std::shared_ptr<StorageService> service_;
  const std::shared_ptr<AmazonPhotosHelper> amazon_;
  const PriceTable prices_;
  const Clock now_;
  std::unique_ptr<UploadQueue> queue_;
  std::unique_ptr<RestoresModel> restores_;

  Section section_ = Section::archives;
  std::unique_ptr<SettingsModel> settingsModel_;
  std::unique_ptr<FindSpaceModel> findSpaceModel_;
  FindSpaceEnvironment findSpaceEnvironment_;
  std::unique_ptr<AnalyzeModel> analyzing_;
  std::optional<std::string> demoOpenArchiveID_;
  std::optional<std::set<std::string>> demoRestorePaths_;
  std::unique_ptr<WizardModel> wizard_;
  std::optional<std::string> dropMessage_;
  std::vector<std::shared_ptr<const ArchiveRecord>> archives_;
  AppSettings settings_;
  bool launched_ = false;
  std::vector<std::filesystem::path> waitingFolders_;
  int dropCount_ = 0;
};

}  // namespace zephalt

#include "ZephaltUI/AppModel.h"

#include <QDir>
#include <QPointer>
#include <algorithm>
#include <system_error>
#include <utility>

#include "ZephaltCore/ActivityLog.h"
#include "ZephaltUI/Analyze/AnalyzeEnvironment.h"
#include "ZephaltUI/Analyze/AnalyzeModel.h"
#include "ZephaltUI/Analyze/ArchiveID.h"
#include "ZephaltUI/Costs/CostsModel.h"
#include "ZephaltUI/FileManager.h"
#include "ZephaltUI/FindSpace/FindSpaceModel.h"
#include "ZephaltUI/Main/ArchiveDetailModel.h"
#include "ZephaltUI/Restore/RestoreModel.h"
#include "ZephaltUI/Restore/RestoresModel.h"
#include "ZephaltUI/Settings/SettingsModel.h"
#include "ZephaltUI/Store/LocalStore.h"
#include "ZephaltUI/Upload/UploadQueue.h"
#include "ZephaltUI/Wizard/WizardModel.h"
#include "ZephaltUI/Worker.h"

namespace zephalt {

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::seconds drivePollInterval{10};
constexpr std::chrono::seconds restorePollInterval{1800};

/// The form two folders are compared in: links resolved as far as the path exists, ".", ".."
/// and repeated separators removed, the missing tail kept as written. Never empty for a
/// non-empty path, so two different missing folders never compare equal.
fs::path comparable(const fs::path& path) {
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(path, error);
  if (error || resolved.empty()) {
    resolved = fs::absolute(path, error).lexically_normal();
    if (error) resolved = path.lexically_normal();
  }
  // "/a/b/" and "/a/b" are the same folder.
  if (resolved.has_relative_path() && !resolved.has_filename()) resolved = resolved.parent_path();
  return resolved;
}

/// Whether the store still holds any of the record in storage: no objects at all (nothing was
/// stored yet), or at least one object without a deletion date.
bool isShown(const ArchiveRecord& record) {
  return record.objects.empty() ||
         std::any_of(record.objects.begin(), record.objects.end(),
                     [](const StoredObject& object) { return !object.deletedAt.has_value(); });
}

/// Whether both lists hold equal records in the same order; a record both share is equal without
/// being compared.
bool sameRecords(const std::vector<std::shared_ptr<const ArchiveRecord>>& a,
                 const std::vector<std::shared_ptr<const ArchiveRecord>>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const auto& x, const auto& y) { return x == y || *x == *y; });
}

}  // namespace

// MARK: Sections

std::string_view AppModel::sectionID(Section section) {
  switch (section) {
    case Section::archives:
      return "archives";
    case Section::findSpace:
      return "findSpace";
    case Section::restores:
      return "restores";
    case Section::costs:
      return "costs";
    case Section::settings:
      return "settings";
  }
  return "archives";
}

std::optional<AppModel::Section> AppModel::sectionFromID(std::string_view id) {
  for (Section section : allSections) {
    if (sectionID(section) == id) return section;
  }
  return std::nullopt;
}

std::string_view AppModel::sectionTitle(Section section) {
  switch (section) {
    case Section::archives:
      return "Archives";
    case Section::findSpace:
      return "Find space";
    case Section::restores:
      return "Getting files back";
    case Section::costs:
      return "Costs";
    case Section::settings:
      return "Settings";
  }
  return "Archives";
}

std::string_view AppModel::sectionSymbol(Section section) {
  switch (section) {
    case Section::archives:
      return "archivebox";
    case Section::findSpace:
      return "square.grid.2x2";
    case Section::restores:
      return "arrow.down.circle";
    case Section::costs:
      return "dollarsign.circle";
    case Section::settings:
      return "gearshape";
  }
  return "archivebox";
}

std::string AppModel::alreadyUploadingMessage(const std::string& queuedName) {
  return "\"" + queuedName +
         "\" is already uploading. Wait for it to finish, then drag it in again to add new or changed files.";
}

// MARK: Life

AppModel::AppModel(std::shared_ptr<LocalStore> store, std::shared_ptr<StorageService> service,
                   std::shared_ptr<AmazonPhotosHelper> amazon, PriceTable prices, std::shared_ptr<Notifier> notifier,
                   Clock now, QObject* parent)
    : QObject(parent),
      store_(std::move(store)),
      service_(std::move(service)),
      amazon_(std::move(amazon)),
      prices_(std::move(prices)),
      now_(std::move(now)),
      findSpaceEnvironment_(FindSpaceEnvironment::system(QDir::homePath().toStdString())) {
  settings_ = store_->settings();
  queue_ = std::make_unique<UploadQueue>(*store_, service_, amazon_, prices_, now_);
  restores_ = std::make_unique<RestoresModel>(store_, service_, std::move(notifier), prices_, now_);
  queue_->setOnFinished(finishedHook());
  if (!store_->settings().setupComplete) {
    wizard_ = std::make_unique<WizardModel>(store_, service_, amazon_, WizardModel::Mode::full);
  }
  refresh();
}

AppModel::~AppModel() {
  // The models go first, each stopping and waiting for its own workers, while the services and
  // the store they use still exist; then the models retired to the event loop that it never got
  // to delete.
  analyzing_.reset();
  wizard_.reset();
  findSpaceModel_.reset();
  settingsModel_.reset();
  restores_.reset();
  queue_.reset();
  const QList<QObject*> retired = children();
  for (QObject* child : retired) delete child;
}

void AppModel::retire(std::unique_ptr<QObject> model) {
  if (!model) return;
  QObject* object = model.release();
  object->setParent(this);
  object->deleteLater();
}

// MARK: Observed fields

void AppModel::setSection(Section section) {
  if (section_ == section) return;
  section_ = section;
  emit sectionChanged();
}

void AppModel::setAnalyzing(std::unique_ptr<AnalyzeModel> model) {
  std::unique_ptr<AnalyzeModel> old = std::exchange(analyzing_, std::move(model));
  emit analyzingChanged();
  retire(std::move(old));
}

void AppModel::clearAnalyzing() { setAnalyzing(nullptr); }

void AppModel::setWizard(std::unique_ptr<WizardModel> model) {
  std::unique_ptr<WizardModel> old = std::exchange(wizard_, std::move(model));
  emit wizardChanged();
  retire(std::move(old));
}

void AppModel::setDemoOpenArchiveID(std::optional<std::string> id) {
  if (demoOpenArchiveID_ == id) return;
  demoOpenArchiveID_ = std::move(id);
  emit demoOpenArchiveIDChanged();
}

void AppModel::setDemoRestorePaths(std::optional<std::set<std::string>> paths) {
  if (demoRestorePaths_ == paths) return;
  demoRestorePaths_ = std::move(paths);
  emit demoRestorePathsChanged();
}

void AppModel::setDropMessage(std::optional<std::string> message) {
  if (dropMessage_ == message) return;
  dropMessage_ = std::move(message);
  emit dropMessageChanged();
}

void AppModel::setWaitingFolders(std::vector<fs::path> folders) {
  if (waitingFolders_ == folders) return;
  waitingFolders_ = std::move(folders);
  emit waitingFoldersChanged();
}

void AppModel::setDropCount(int count) {
  if (dropCount_ == count) return;
  dropCount_ = count;
  emit dropCountChanged();
}

void AppModel::setFindSpaceEnvironment(FindSpaceEnvironment environment) {
  findSpaceEnvironment_ = std::move(environment);
}

// MARK: Operations

void AppModel::releaseOffGuiThread(std::vector<std::shared_ptr<const ArchiveRecord>> records) {
  // A record the store replaced may be held here alone, and a million files take a while to free.
  const bool lastHolder = std::any_of(records.begin(), records.end(), [](const auto& r) { return r.use_count() == 1; });
  if (!lastHolder) return;
  startWorker(
      this, "release", [records = std::move(records)](std::stop_token) mutable { records.clear(); },
      [](Outcome<void>) {});
}

bool AppModel::launch() {
  if (launched_) return false;
  launched_ = true;
  queue_->start();
  queue_->startDrivePolling(drivePollInterval);
  restores_->startPolling(restorePollInterval);
  return true;
}

void AppModel::refresh() {
  AppSettings settings = store_->settings();
  if (!(settings == settings_)) {
    settings_ = std::move(settings);
    emit settingsChanged();
  }

  std::vector<std::shared_ptr<const ArchiveRecord>> shown;
  for (auto& record : store_->sharedArchives()) {
    if (isShown(*record)) shown.push_back(std::move(record));
  }
  std::stable_sort(shown.begin(), shown.end(),
                   [](const auto& a, const auto& b) { return a->createdAt > b->createdAt; });
  if (!sameRecords(shown, archives_)) {
    releaseOffGuiThread(std::exchange(archives_, std::move(shown)));
    emit archivesChanged();
  }

  if (findSpaceModel_) findSpaceModel_->scheduleRefresh();
}

SettingsModel& AppModel::settingsModel() {
  if (!settingsModel_) settingsModel_ = makeSettingsModel();
  return *settingsModel_;
}

std::unique_ptr<SettingsModel> AppModel::makeSettingsModel() const {
  // The clock itself, not one reading of it: the settings model lives as long as this one, and
  // a deletion must be stamped with the time it happened.
  return std::make_unique<SettingsModel>(store_, service_, prices_, now_);
}

FindSpaceModel& AppModel::findSpaceModel() {
  if (!findSpaceModel_) {
    findSpaceModel_ = std::make_unique<FindSpaceModel>(findSpaceEnvironment_, store_, prices_, now_, amazon_->folder(),
                                                       uploadingPathsHook(), analyzeHook(),
                                                       [](const fs::path& item) { revealInFileManager(item); });
  }
  return *findSpaceModel_;
}

std::unique_ptr<CostsModel> AppModel::costsModel() const {
  return std::make_unique<CostsModel>(*store_, prices_, now_());
}

std::unique_ptr<WizardModel> AppModel::amazonWizard() const {
  return std::make_unique<WizardModel>(store_, service_, amazon_, WizardModel::Mode::amazonOnly);
}

std::unique_ptr<WizardModel> AppModel::makeAmazonWizard() const { return amazonWizard(); }

std::unique_ptr<ArchiveDetailModel> AppModel::detailModel(const ArchiveRecord& record) const {
  return std::make_unique<ArchiveDetailModel>(record, prices_, now_());
}

std::unique_ptr<RestoreModel> AppModel::restoreModel(const ArchiveRecord& record,
                                                     const std::set<std::string>& paths) const {
  return std::make_unique<RestoreModel>(record, paths, store_, service_, prices_, now_());
}

void AppModel::wizardFinished() {
  setWizard(nullptr);
  refresh();
}

// MARK: Folder intake

std::optional<std::string> AppModel::alreadyUploading(const fs::path& path) const {
  const fs::path wanted = comparable(path);
  for (const QueuedUpload& item : queue_->items()) {
    if (comparable(item.rootPath) == wanted) return alreadyUploadingMessage(item.name);
  }
  return std::nullopt;
}

void AppModel::analyze(const std::vector<fs::path>& folders) {
  std::vector<fs::path> accepted;
  std::string refusals;
  for (const fs::path& folder : folders) {
    if (std::optional<std::string> message = alreadyUploading(folder)) {
      if (!refusals.empty()) refusals += ' ';
      refusals += *message;
    } else {
      accepted.push_back(folder);
    }
  }
  setDropMessage(refusals.empty() ? std::nullopt : std::optional<std::string>(std::move(refusals)));
  if (accepted.empty()) return;
  setDropCount(static_cast<int>(accepted.size()));
  setWaitingFolders(std::vector<fs::path>(accepted.begin() + 1, accepted.end()));
  open(accepted.front());
}

void AppModel::open(const fs::path& folder) {
  const Date opened = now_();
  // The id always comes from the wall clock, so two archives never share one, whatever clock
  // the model was given.
  std::string archiveID = newArchiveID(currentDate());
  setAnalyzing(std::make_unique<AnalyzeModel>(folder, *store_, *amazon_, prices_, AnalyzeEnvironment::system(),
                                              std::move(archiveID), opened));
}

void AppModel::startUpload(QueuedUpload upload) {
  clearAnalyzing();
  if (std::optional<std::string> message = alreadyUploading(upload.rootPath)) {
    setDropMessage(std::move(message));
  } else {
    queue_->enqueue(std::move(upload));
    if (findSpaceModel_) findSpaceModel_->scheduleRefresh();
  }
  openNextFolder();
}

void AppModel::openNextFolder() {
  if (waitingFolders_.empty()) {
    setDropCount(0);
    return;
  }
  std::vector<fs::path> rest = waitingFolders_;
  const fs::path next = rest.front();
  rest.erase(rest.begin());
  setWaitingFolders(std::move(rest));
  open(next);
}

void AppModel::cancelAnalysis() {
  clearAnalyzing();
  openNextFolder();
}

void AppModel::dismissDropMessage() { setDropMessage(std::nullopt); }

std::optional<std::string> AppModel::analyzingPosition() const {
  if (!analyzing_ || dropCount_ <= 1) return std::nullopt;
  const int position = dropCount_ - static_cast<int>(waitingFolders_.size());
  return "Folder " + std::to_string(position) + " of " + std::to_string(dropCount_);
}

// MARK: Hand-offs

std::function<void(const ArchiveRecord&)> AppModel::finishedHook() {
  return [self = QPointer<AppModel>(this)](const ArchiveRecord&) {
    if (self) self->refresh();
  };
}

std::function<std::vector<std::string>()> AppModel::uploadingPathsHook() {
  return [self = QPointer<AppModel>(this)]() {
    std::vector<std::string> paths;
    if (!self || !self->queue_) return paths;
    for (const QueuedUpload& item : self->queue().items()) paths.push_back(item.rootPath);
    return paths;
  };
}

std::function<void(const fs::path&)> AppModel::analyzeHook() {
  return [self = QPointer<AppModel>(this)](const fs::path& folder) {
    if (self) self->analyze({folder});
  };
}

}  // namespace zephalt

// The model's fields, its three stored choices, the suggestions and the access gate. The scan run,
// the row states and the trash pass live in FindSpaceScanRun.cpp, FindSpaceRowStates.cpp and
// FindSpaceTrashPass.cpp.
#include "ZephaltUI/FindSpace/FindSpaceModel.h"

#include <QMetaObject>
#include <algorithm>
#include <utility>

#include "ZephaltUI/Store/LocalStore.h"

namespace zephalt {

// The three choices come from a single settings read and are stored directly. `assign` is not used
// here, so no signal is emitted during construction.
FindSpaceModel::FindSpaceModel(FindSpaceEnvironment environment, std::shared_ptr<LocalStore> store, PriceTable prices,
                               std::function<Date()> now, std::filesystem::path amazonFolder,
                               UploadingPaths uploadingPaths, Analyze analyze, Reveal reveal, ActivityLog& log,
                               QObject* parent)
    : QObject(parent),
      environment_(std::move(environment)),
      store_(std::move(store)),
      prices_(std::move(prices)),
      now_(std::move(now)),
      amazonFolder_(std::move(amazonFolder)),
      uploadingPaths_(std::move(uploadingPaths)),
      analyze_(std::move(analyze)),
      reveal_(std::move(reveal)),
      log_(log),
      calendar_(TimeZone::local()) {
  const auto settings = store_->settings();
  staleAfterMonths_ = settings.staleAfterMonths;
  minimumBytes_ = settings.minimumSuggestionBytes;
  tickedDrives_ = settings.findSpaceDrives;
}

FindSpaceModel::~FindSpaceModel() {
  // This only asks the scan, a scheduled refresh and every registered worker to stop. Each worker
  // leaves `workers_` when its outcome reaches the GUI thread.
  cancelFlag_.request_stop();
  if (pendingRefresh_) pendingRefresh_->request_stop();
  for (auto& [id, stop] : workers_) stop.request_stop();
}

// MARK: Fields

template <class T>
void FindSpaceModel::assign(T& field, T value, void (FindSpaceModel::*signal)()) {
  // An equal value returns here, so neither the field's own signal nor `changed()` fires.
  if (field == value) return;
  field = std::move(value);
  (this->*signal)();
  emit changed();
}

void FindSpaceModel::setPhase(Phase phase) { assign(phase_, std::move(phase), &FindSpaceModel::phaseChanged); }

void FindSpaceModel::setResult(ScanPointer result) {
  // Two scans are equal by content; the first field, the scan date, usually tells them apart.
  const bool same = result_ == result || (result_ && result && *result_ == *result);
  result_ = std::move(result);
  if (!same) {
    emit resultChanged();
    emit changed();
  }
  recomputeSuggestions();
}

void FindSpaceModel::setRowStates(std::map<std::string, RowState> states) {
  assign(rowStates_, std::move(states), &FindSpaceModel::rowStatesChanged);
}

void FindSpaceModel::setRowState(const std::string& path, RowState state) {
  const auto found = rowStates_.find(path);
  // Only this one path's entry is touched. A path with no entry is inserted, and an equal state
  // emits nothing.
  if (found != rowStates_.end() && found->second == state) return;
  rowStates_.insert_or_assign(path, std::move(state));
  emit rowStatesChanged();
  emit changed();
}

void FindSpaceModel::setFreedPaths(std::set<std::string> paths) {
  assign(freedPaths_, std::move(paths), &FindSpaceModel::freedPathsChanged);
  recomputeSuggestions();
}

void FindSpaceModel::setAskingForFullDiskAccess(bool on) {
  assign(askingForFullDiskAccess_, on, &FindSpaceModel::askingForFullDiskAccessChanged);
}

void FindSpaceModel::setFullDiskAccessStillOff(bool on) {
  assign(fullDiskAccessStillOff_, on, &FindSpaceModel::fullDiskAccessStillOffChanged);
}

// MARK: Choices

void FindSpaceModel::updateSettings(const std::function<void(AppSettings&)>& change) {
  // Read-modify-write keeps every setting that `change` does not touch.
  auto settings = store_->settings();
  change(settings);
  store_->setSettings(settings);
}

void FindSpaceModel::setStaleAfterMonths(int months) {
  // `assign` may return early on an equal value, but the settings write, the recompute and the
  // refresh still run.
  assign(staleAfterMonths_, months, &FindSpaceModel::staleAfterMonthsChanged);
  updateSettings([months](AppSettings& settings) { settings.staleAfterMonths = months; });
  recomputeSuggestions();
  scheduleRefresh();
}

void FindSpaceModel::setMinimumBytes(std::int64_t bytes) {
  assign(minimumBytes_, bytes, &FindSpaceModel::minimumBytesChanged);
  updateSettings([bytes](AppSettings& settings) { settings.minimumSuggestionBytes = bytes; });
  recomputeSuggestions();
  scheduleRefresh();
}

void FindSpaceModel::setTickedDrives(std::vector<std::string> drives) {
  // `assign` takes its own copy of `drives` before the lambda moves `drives` into the settings.
  // Swapping these two lines would store an emptied vector in the field.
  assign(tickedDrives_, drives, &FindSpaceModel::tickedDrivesChanged);
  updateSettings([&drives](AppSettings& settings) { settings.findSpaceDrives = std::move(drives); });
}

// MARK: Read afresh

std::vector<std::filesystem::path> FindSpaceModel::availableDrives() const { return environment_.externalDrives(); }

Date FindSpaceModel::currentDate() const { return now_(); }

bool FindSpaceModel::amazonPathwayOn() const { return store_->settings().amazonPathwayOn; }

// MARK: Suggestions

void FindSpaceModel::recomputeSuggestions() {
  if (!result_) {
    assign(suggestions_, SuggestionList{}, &FindSpaceModel::suggestionsChanged);
    return;
  }
  auto list = suggestSpace(*result_, staleAfterMonths_, minimumBytes_, amazonPathwayOn(), prices_, now_(), calendar_);
  // The totals from `suggestSpace` still count the freed folders, so they are summed again over
  // the items that remain. For example, items of 4 GiB and 1 GiB with the 1 GiB folder freed give
  // a `totalRemovableBytes` of 4 GiB. `iCloudSkippedBytes` is left as the scan's.
  std::erase_if(list.items, [this](const SpaceSuggestion& item) { return freedPaths_.contains(item.path); });
  list.totalRemovableBytes = 0;
  list.totalMonthlyCost = Decimal();
  for (const auto& item : list.items) {
    list.totalRemovableBytes += item.removableBytes;
    list.totalMonthlyCost += item.monthlyCost;
  }
  assign(suggestions_, std::move(list), &FindSpaceModel::suggestionsChanged);
}

// MARK: The access gate

void FindSpaceModel::requestScan(Done done) {
  // Access is probed afresh at every request.
  if (environment_.hasFullDiskAccess()) {
    setAskingForFullDiskAccess(false);
    setFullDiskAccessStillOff(false);
    startScan(std::move(done));
    return;
  }
  // The first request without access shows the guidance, and a repeat while it is shown sets the
  // "still off" flag. In both cases no scan starts, but `done` is still queued so the caller's
  // continuation runs.
  if (askingForFullDiskAccess_)
    setFullDiskAccessStillOff(true);
  else
    setAskingForFullDiskAccess(true);
  finishLater(std::move(done));
}

void FindSpaceModel::scanWithoutFullDiskAccess(Done done) {
  setAskingForFullDiskAccess(false);
  setFullDiskAccessStillOff(false);
  startScan(std::move(done));
}

// MARK: Small actions

void FindSpaceModel::backUp(const SpaceSuggestion& suggestion) { analyze_(std::filesystem::path(suggestion.path)); }

void FindSpaceModel::revealInFinder(const std::string& path) { reveal_(std::filesystem::path(path)); }

void FindSpaceModel::finishLater(Done done) {
  // The queued call on `this` runs from the event loop, never inside the caller, and Qt drops it
  // if the model is destroyed first. An empty `done` queues nothing.
  if (done) QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
}

}  // namespace zephalt

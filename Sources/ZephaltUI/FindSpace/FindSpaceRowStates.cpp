// The back-up state of each suggestion row.
#include <QMetaObject>
#include <algorithm>
#include <utility>

#include "ZephaltCore/Coverage.h"
#include "ZephaltCore/PathText.h"
#include "ZephaltUI/FindSpace/FindSpaceModel.h"
#include "ZephaltUI/Store/LocalStore.h"

namespace zephalt {

/// One refresh: its generation, its rows and queued paths taken at the start, the coverage index
/// once the first folder check has built it, and how far it got.
struct FindSpaceModel::RefreshRun {
  std::uint64_t generation = 0;
  std::stop_token stop;
  std::vector<SpaceSuggestion> rows;
  std::set<std::string> queued;
  std::shared_ptr<const CoverageIndex> index;
  std::size_t next = 0;
  Done done;
};

namespace {

/// What a folder check hands back: the row's state, and the index it used, for the next rows.
struct FolderCheck {
  FindSpaceModel::RowState state;
  std::shared_ptr<const CoverageIndex> index;
};

/// The verdict of the folder at `path` against the stored archives.
FindSpaceModel::RowState checkFolder(const FindSpaceEnvironment& environment, const std::string& path,
                                     const CoverageIndex& index, std::stop_token stop) {
  ScanResult scan;
  try {
    scan = environment.scanFolder(std::filesystem::path(path), stop);
  } catch (...) {
    return FindSpaceModel::BackUp{};  // a folder that cannot be read counts as not stored
  }
  const auto sorted = coverage(scan, index);
  // Photos handed to Amazon Photos count neither way.
  if (sorted.covered.empty()) return FindSpaceModel::BackUp{};
  if (!sorted.uncovered.empty())
    return FindSpaceModel::BackUpNewFiles{static_cast<std::int64_t>(sorted.uncovered.size())};
  std::int64_t bytes = 0;
  for (const auto& file : sorted.covered) bytes += file.size;
  return FindSpaceModel::Free{bytes};
}

}  // namespace

FindSpaceModel::RowState FindSpaceModel::rowState(const SpaceSuggestion& suggestion) const {
  if (const auto found = rowStates_.find(suggestion.path); found != rowStates_.end()) return found->second;
  const auto& items = suggestions_.items;
  const auto checked = items.begin() + static_cast<std::ptrdiff_t>(std::min(items.size(), checkedRows));
  if (std::any_of(items.begin(), checked, [&](const SpaceSuggestion& item) { return item.path == suggestion.path; }))
    return Checking{};
  return BackUp{};
}

void FindSpaceModel::refreshRowStates(std::stop_token stop, Done done) {
  auto refresh = std::make_shared<RefreshRun>();
  refresh->generation = ++refreshGeneration_;
  refresh->stop = std::move(stop);
  refresh->done = std::move(done);
  recomputeSuggestions();
  const auto& items = suggestions_.items;
  refresh->rows.assign(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(std::min(items.size(), checkedRows)));
  for (const auto& path : uploadingPaths_()) refresh->queued.insert(standardizedPath(path));

  auto states = rowStates_;
  for (const auto& row : refresh->rows) states.try_emplace(row.path, Checking{});
  setRowStates(std::move(states));
  continueRefresh(refresh);
}

bool FindSpaceModel::isCurrent(const RefreshRun& run) const {
  return run.generation == refreshGeneration_ && !run.stop.stop_requested();
}

std::optional<FindSpaceModel::RowState> FindSpaceModel::ruleState(const SpaceSuggestion& row,
                                                                  const std::set<std::string>& queued) const {
  if (row.isPhotosLibrary) return ExportFirst{};
  if (!environment_.fileExists(row.path)) return DriveNotConnected{};
  if (queued.contains(standardizedPath(row.path))) return Uploading{};
  return std::nullopt;
}

void FindSpaceModel::continueRefresh(const std::shared_ptr<RefreshRun>& refresh) {
  while (refresh->next < refresh->rows.size()) {
    if (!isCurrent(*refresh)) break;
    const auto& row = refresh->rows[refresh->next];
    if (auto state = ruleState(row, refresh->queued)) {
      setRowState(row.path, std::move(*state));
      ++refresh->next;
      continue;
    }
    // The index is built on the first check's worker, so a large catalog never holds up the
    // screen; every later row of the refresh reuses it.
    run(
        "FindSpaceCheck",
        [environment = environment_, store = store_, index = refresh->index, path = row.path,
         stop = refresh->stop](std::stop_token workerStop) mutable {
          if (!index) index = std::make_shared<const CoverageIndex>(store->sharedArchives());
          // The check ends early on either stop: the refresh's own or the model's.
          std::stop_source both;
          std::stop_callback onRefresh(stop, [&both] { both.request_stop(); });
          std::stop_callback onWorker(workerStop, [&both] { both.request_stop(); });
          return FolderCheck{checkFolder(environment, path, *index, both.get_token()), index};
        },
        [this, refresh](Outcome<FolderCheck> outcome) {
          if (!isCurrent(*refresh) || !outcome.succeeded()) return finishRefresh(*refresh);
          refresh->index = outcome.value().index;
          setRowState(refresh->rows[refresh->next].path, outcome.value().state);
          ++refresh->next;
          continueRefresh(refresh);
        });
    return;
  }
  finishRefresh(*refresh);
}

void FindSpaceModel::finishRefresh(RefreshRun& refresh) { finishLater(std::exchange(refresh.done, {})); }

void FindSpaceModel::scheduleRefresh() {
  if (pendingRefresh_) pendingRefresh_->request_stop();
  pendingRefresh_ = std::stop_source();
  QMetaObject::invokeMethod(
      this,
      [this, stop = pendingRefresh_->get_token()] {
        if (!stop.stop_requested()) refreshRowStates(stop);
      },
      Qt::QueuedConnection);
}

}  // namespace zephalt

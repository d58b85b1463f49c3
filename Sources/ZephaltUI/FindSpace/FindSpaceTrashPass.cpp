// Moving the stored files of one suggested folder to the Trash.
#include <string>
#include <utility>

#include "ZephaltCore/Coverage.h"
#include "ZephaltUI/FindSpace/FindSpaceModel.h"
#include "ZephaltUI/Store/LocalStore.h"
#include "ZephaltUI/TrashRefusals.h"

namespace zephalt {
namespace {

/// What one pass did: how many files moved, and why the others the Trash was asked for stayed.
struct TrashPassResult {
  std::int64_t moved = 0;
  TrashRefusals refusals;
};

/// Trashes every file of `folder` that `index` holds exactly as it is now. A folder that cannot
/// be scanned moves nothing; a file the Trash refuses stays and is not counted.
TrashPassResult trashStoredFiles(const FindSpaceEnvironment& environment, const std::filesystem::path& folder,
                                 const CoverageIndex& index, std::stop_token stop) {
  TrashPassResult result;
  ScanResult scan;
  try {
    scan = environment.scanFolder(folder, stop);
  } catch (...) {
    return result;
  }
  for (const auto& file : coverage(scan, index).covered) {
    if (stop.stop_requested()) break;
    const std::filesystem::path path = folder / file.relativePath;
    try {
      environment.trash(path);
      ++result.moved;
    } catch (const std::exception& error) {
      result.refusals.add(path, error);  // locked or not permitted: it stays, and the others still go
    }
  }
  return result;
}

}  // namespace

void FindSpaceModel::freeSpace(const SpaceSuggestion& suggestion, std::function<void(std::int64_t moved)> done) {
  // The archives as they stand now decide what counts as stored: their shared records are taken
  // here, and indexed on the worker, where a million files do not hold up the window.
  const std::filesystem::path folder(suggestion.path);
  run(
      "FindSpaceTrash",
      [environment = environment_, folder, archives = store_->sharedArchives()](std::stop_token stop) {
        return trashStoredFiles(environment, folder, CoverageIndex(archives), stop);
      },
      [this, path = suggestion.path, done = std::move(done)](Outcome<TrashPassResult> outcome) mutable {
        std::int64_t moved = 0;
        if (outcome.succeeded()) {
          moved = outcome.value().moved;
          outcome.value().refusals.write(log_);  // one line per reason, however many files it kept
        }
        log_.write("find space: moved " + std::to_string(moved) + " files to Trash", zephalt::currentDate());
        auto states = rowStates_;
        states.erase(path);
        setRowStates(std::move(states));
        if (moved > 0) {
          auto freed = freedPaths_;
          freed.insert(path);
          setFreedPaths(std::move(freed));
        }
        refreshRowStates({}, [done = std::move(done), moved] {
          if (done) done(moved);
        });
      });
}

}  // namespace zephalt

#pragma once

// Queues for tests of the local store's writes; for test programs that link the store.

#include <chrono>
#include <string>
#include <vector>

#include "Support/TestDates.h"
#include "ZephaltCore/BundlePlanner.h"
#include "ZephaltUI/Store/QueuedUpload.h"

namespace zephalt::test {

/// A queue of one upload ("big") of a folder of `files` photos, in `state`: tens of thousands of
/// files take the store's writer a while to write.
inline std::vector<QueuedUpload> bigQueue(int files, QueuedUpload::State state) {
  std::vector<ScannedFile> list;
  for (int i = 0; i < files; ++i)
    list.push_back({"Album " + std::to_string(i / 100) + "/IMG_" + std::to_string(i) + ".jpg", 1000 + i,
                    utc(2024, 1, 1) + std::chrono::milliseconds{i}, false});
  auto plan = planArchive(list, PlanMode::smartBundling, 4000, 1'000'000, 500);
  QueuedUpload upload{.archiveID = "big",
                      .name = "Photos",
                      .rootPath = "/home/ana/Photos",
                      .files = std::move(list),
                      .plan = std::move(plan),
                      .createdAt = utc(2024, 2, 1)};
  upload.state = std::move(state);
  return {upload};
}

}  // namespace zephalt::test

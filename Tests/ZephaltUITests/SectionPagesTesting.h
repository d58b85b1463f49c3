#pragma once

// What the section-page tests share: a stub application host over real models (a temporary local
// store, the fake storage service behind a holding decorator, the real restore tracker and upload
// queue, a settable clock) and files written with a chosen modification time.

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "Gate.h"
#include "HoldingStorageService.h"
#include "ModelTesting.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestDates.h"
#include "ZephaltUI/Fakes/FakeAmazonPhotosHelper.h"
#include "ZephaltUI/Main/ArchiveDetailModel.h"
#include "ZephaltUI/Main/SectionPagesHost.h"
#include "ZephaltUI/Restore/RestoresModel.h"
#include "ZephaltUI/Store/LocalStore.h"
#include "ZephaltUI/Upload/UploadQueue.h"

namespace zephalt::test {

/// A moment with whole milliseconds, as catalogs keep modification times.
inline constexpr Date fileStamp = Date{std::chrono::milliseconds{1'700'000'000'123}};

/// Sets the modification time of `path` to `modified`.
inline void setModified(const std::filesystem::path& path, Date modified) {
  const auto micros = modified.time_since_epoch().count();
  const timespec times[2] = {{micros / 1'000'000, (micros % 1'000'000) * 1000},
                             {micros / 1'000'000, (micros % 1'000'000) * 1000}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) throw std::runtime_error("utimensat");
}

/// Writes `content` into `path` (making its folders) with modification time `modified`.
inline void writeFileAt(const std::filesystem::path& path, const std::string& content, Date modified = fileStamp) {
  writeTextFile(path, content);
  setModified(path, modified);
}

/// The removal's check of stored files as the archive detail makes it (`storedFileTest`), held at
/// `gate` when asked about its first file; `asked` counts the files every check made by it was
/// asked about. Runs on the check's worker.
inline ArchiveDetailModel::MakeCheck heldCheck(std::shared_ptr<Gate> gate, std::shared_ptr<std::atomic<int>> asked) {
  return [gate, asked](const std::string& root) {
    return [gate, asked, check = storedFileTest(root)](const CatalogFile& file) {
      if ((*asked)++ == 0) gate->pass();
      return check(file);
    };
  };
}

/// The application as the section pages see it, over real models in a temporary folder. The
/// archives, the drop message and the demo values are set by the test (each setter signals only a
/// real change, like the application model); `analyze` records the folders it was given.
class StubHost final : public SectionPagesHost {
 public:
  TemporaryFolder folder;
  std::shared_ptr<LocalStore> localStore = std::make_shared<LocalStore>(folder / "store");
  std::shared_ptr<FakeStorageService> fake = std::make_shared<FakeStorageService>();
  std::shared_ptr<HoldingStorageService> holding = std::make_shared<HoldingStorageService>(fake);
  std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
  std::shared_ptr<FakeAmazonPhotosHelper> amazon =
      std::make_shared<FakeAmazonPhotosHelper>(folder / "Amazon Photos", true, true);
  Date clock = utc(2024, 3, 16, 12);
  std::unique_ptr<RestoresModel> tracker;
  std::unique_ptr<UploadQueue> uploads;
  std::vector<std::shared_ptr<const ArchiveRecord>> records;
  std::optional<std::string> message;
  std::optional<std::string> demoID;
  std::optional<std::set<std::string>> demoPaths;
  std::vector<std::vector<std::filesystem::path>> analyzed;

  StubHost() { reopenModels(); }

  /// Makes the tracker and the queue afresh from what the store holds now.
  void reopenModels() {
    tracker =
        std::make_unique<RestoresModel>(localStore, holding, notifier, PriceTable::usEast1(), [this] { return clock; });
    uploads =
        std::make_unique<UploadQueue>(*localStore, holding, amazon, PriceTable::usEast1(), [this] { return clock; });
  }

  void setArchives(const std::vector<ArchiveRecord>& archives) {
    if (std::equal(archives.begin(), archives.end(), records.begin(), records.end(),
                   [](const ArchiveRecord& a, const auto& b) { return a == *b; }))
      return;
    records.clear();
    for (const auto& record : archives) records.push_back(std::make_shared<const ArchiveRecord>(record));
    emit archivesChanged();
  }
  void setDropMessage(std::optional<std::string> text) {
    if (text == message) return;
    message = std::move(text);
    emit dropMessageChanged();
  }

  std::shared_ptr<LocalStore> store() const override { return localStore; }
  std::shared_ptr<StorageService> service() const override { return holding; }
  const PriceTable& prices() const override { return PriceTable::usEast1(); }
  Date now() const override { return clock; }
  UploadQueue& queue() override { return *uploads; }
  RestoresModel& restores() override { return *tracker; }
  const std::vector<std::shared_ptr<const ArchiveRecord>>& archives() const override { return records; }
  const std::optional<std::string>& dropMessage() const override { return message; }
  const std::optional<std::string>& demoOpenArchiveID() const override { return demoID; }
  void setDemoOpenArchiveID(std::optional<std::string> id) override {
    if (id == demoID) return;
    demoID = std::move(id);
    emit demoOpenArchiveIDChanged();
  }
  const std::optional<std::set<std::string>>& demoRestorePaths() const override { return demoPaths; }
  void setDemoRestorePaths(std::optional<std::set<std::string>> paths) override {
    if (paths == demoPaths) return;
    demoPaths = std::move(paths);
    emit demoRestorePathsChanged();
  }
  void analyze(const std::vector<std::filesystem::path>& folders) override { analyzed.push_back(folders); }
  void dismissDropMessage() override { setDropMessage(std::nullopt); }
};

}  // namespace zephalt::test

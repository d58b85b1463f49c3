#pragma once

// What the settings tests share: a settings model on a temporary store, the fake storage service
// behind an optional gate, a clock the test moves, and small archive records.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Support/TemporaryFolder.h"
#include "Support/TestDates.h"
#include "WizardTesting.h"
#include "ZephaltCore/Catalog.h"
#include "ZephaltCore/PriceTable.h"
#include "ZephaltUI/Fakes/FakeAmazonPhotosHelper.h"
#include "ZephaltUI/Fakes/FakeStorageService.h"
#include "ZephaltUI/Settings/DeleteArchiveModel.h"
#include "ZephaltUI/Settings/SettingsModel.h"
#include "ZephaltUI/Store/LocalStore.h"

namespace zephalt::test {

/// The fake storage service, but the deletion, budget and reconnection calls first wait at
/// `gate` while one is set, so a test can look at the models while a call is in flight.
class GatedStorageService final : public StorageService {
 public:
  explicit GatedStorageService(std::shared_ptr<FakeStorageService> fake) : fake_(std::move(fake)) {}

  /// Makes the following deletion, budget and reconnection calls wait until the gate opens.
  void hold(std::shared_ptr<Gate> gate) {
    std::lock_guard lock(mutex_);
    gate_ = std::move(gate);
  }

  void signIn(std::stop_token stop) override { fake_->signIn(stop); }
  SetupInfoUI runSetup(const std::string& email, const SetupProgress& progress, std::stop_token stop) override {
    return fake_->runSetup(email, progress, stop);
  }
  ArchiveRecord upload(const UploadJob& job, const UploadProgressCallback& progress, std::stop_token stop) override {
    return fake_->upload(job, progress, stop);
  }
  void requestRestore(const std::vector<std::string>& keys, RestoreTierUI tier, int days,
                      std::stop_token stop) override {
    fake_->requestRestore(keys, tier, days, stop);
  }
  std::map<std::string, RestoreStatusUI> restoreStatus(const std::vector<std::string>& keys,
                                                       std::stop_token stop) override {
    return fake_->restoreStatus(keys, stop);
  }
  void download(const std::vector<std::string>& paths, const ArchiveRecord& record, const std::filesystem::path& folder,
                std::stop_token stop) override {
    fake_->download(paths, record, folder, stop);
  }
  void deleteArchive(const ArchiveRecord& record, std::stop_token stop) override {
    wait();
    fake_->deleteArchive(record, stop);
  }
  void updateBudget(const Decimal& usd, std::stop_token stop) override {
    wait();
    fake_->updateBudget(usd, stop);
  }
  void reconnect(std::stop_token stop) override {
    wait();
    fake_->reconnect(stop);
  }

 private:
  void wait() {
    std::shared_ptr<Gate> gate;
    {
      std::lock_guard lock(mutex_);
      gate = gate_;
    }
    if (gate) gate->pass();
  }

  std::shared_ptr<FakeStorageService> fake_;
  std::mutex mutex_;
  std::shared_ptr<Gate> gate_;
};

/// A clock that says what the test last set.
class TestClock {
 public:
  explicit TestClock(Date start) : now_(std::make_shared<Date>(start)) {}
  void set(Date date) { *now_ = date; }
  Date now() const { return *now_; }
  SettingsModel::Clock function() const {
    return [now = now_] { return *now; };
  }

 private:
  std::shared_ptr<Date> now_;
};

/// One object of `gib` GiB uploaded at `uploadedAt`.
inline StoredObject object(std::string key, std::int64_t gib, Date uploadedAt,
                           std::optional<Date> deletedAt = std::nullopt) {
  return StoredObject{std::move(key), gib << 30, uploadedAt, false, deletedAt};
}

/// A complete archive record stored whole as single-file objects: one object per file, each of
/// 1 GiB, uploaded at `createdAt`.
inline ArchiveRecord archive(std::string id, std::string name, Date createdAt, std::string sourcePath = "/nowhere",
                             std::vector<std::string> files = {"a.txt"}) {
  ArchiveRecord record;
  record.id = std::move(id);
  record.name = std::move(name);
  record.sourcePath = std::move(sourcePath);
  record.createdAt = createdAt;
  record.status = ArchiveStatus::complete;
  record.mode = PlanMode::individual;
  for (auto& path : files) {
    const std::string key = "archives/" + record.id + "/files/" + path;
    record.files.push_back(CatalogFile{path, 10, createdAt, StoredLocation::object(key)});
    record.objects.push_back(object(key, 1, createdAt));
  }
  return record;
}

/// A settings model on a temporary store, the fake service behind a gate, and a test clock.
class SettingsFixture {
 public:
  std::unique_ptr<SettingsModel> make() {
    return std::make_unique<SettingsModel>(store, gated, PriceTable::usEast1(), clock.function());
  }

  /// Starts the model's budget change and waits for it to end.
  static void saveBudget(SettingsModel& model) {
    model.saveBudget();
    processEventsUntil([&] { return !model.isWorking(); });
  }

  /// Starts the model's count of missing files (unless one was started before) and waits for it
  /// to end.
  static void countMissing(DeleteArchiveModel& model) {
    model.countMissingFiles();
    processEventsUntil([&] { return !model.isCounting(); });
  }

  /// Starts a deletion and waits for it to end.
  static void deleteArchive(DeleteArchiveModel& model) {
    model.deleteArchive();
    processEventsUntil([&] { return !model.isDeleting(); });
  }

  /// Saves "Photos 2019" of 1,234 single-file objects (made 10 January 2025) whose source folder is
  /// gone, and a later "Photos 2019" of one file (made 1 March 2025) built on it; returns the two,
  /// the first one first.
  std::pair<ArchiveRecord, ArchiveRecord> saveArchivesWithAGoneFolder() {
    std::vector<std::string> files;
    for (int i = 0; i < 1234; ++i) files.push_back("IMG_" + std::to_string(i) + ".jpg");
    auto first =
        archive("20250110-093000-a1b2c3", "Photos 2019", utc(2025, 1, 10), (folder / "gone").string(), files);
    auto later = archive("20250301-093000-ffffff", "Photos 2019", utc(2025, 3, 1));
    later.previousArchiveID = first.id;
    store->save(first);
    store->save(later);
    return {first, later};
  }

  TemporaryFolder folder;
  std::shared_ptr<LocalStore> store = std::make_shared<LocalStore>(folder / "store");
  std::shared_ptr<FakeStorageService> fake = std::make_shared<FakeStorageService>();
  std::shared_ptr<GatedStorageService> gated = std::make_shared<GatedStorageService>(fake);
  std::shared_ptr<FakeAmazonPhotosHelper> amazon =
      std::make_shared<FakeAmazonPhotosHelper>(folder / "Pictures" / "Zephalt for Amazon Photos", true, true);
  TestClock clock{utc(2025, 6, 1, 12)};
};

}  // namespace zephalt::test

#pragma once

// A thin decorator over the fake storage service that can hold calls until the test releases
// them, and counts what reached it, so tests can act while an operation is on its way.

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ZephaltUI/Fakes/FakeStorageService.h"
#include "ZephaltUI/Services/Services.h"

namespace zephalt::test {

class HoldingStorageService final : public StorageService {
 public:
  enum class Operation { requestRestore, restoreStatus, download };

  explicit HoldingStorageService(std::shared_ptr<FakeStorageService> fake) : fake_(std::move(fake)) {}

  /// From now on, calls of `operation` wait until `release` (or until their stop is requested).
  void hold(Operation operation) {
    std::lock_guard lock(mutex_);
    held_.insert(operation);
  }
  /// Lets every waiting call go on and stops holding new ones of `operation`, unless `keepHolding`.
  void release(Operation operation, bool keepHolding = false) {
    std::lock_guard lock(mutex_);
    if (!keepHolding) held_.erase(operation);
    ++generation_[operation];
    changed_.notify_all();
  }
  /// Calls of `operation` waiting now.
  int waiting(Operation operation) const {
    std::lock_guard lock(mutex_);
    const auto found = waiting_.find(operation);
    return found == waiting_.end() ? 0 : found->second;
  }
  /// The most calls of any kind that were inside the service at the same time.
  int mostAtOnce() const {
    std::lock_guard lock(mutex_);
    return mostAtOnce_;
  }
  /// The keys of every status call, in order of arrival.
  std::vector<std::vector<std::string>> statusCalls() const {
    std::lock_guard lock(mutex_);
    return statusCalls_;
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
    Inside inside(*this, Operation::requestRestore, stop);
    fake_->requestRestore(keys, tier, days, stop);
  }
  std::map<std::string, RestoreStatusUI> restoreStatus(const std::vector<std::string>& keys,
                                                       std::stop_token stop) override {
    {
      std::lock_guard lock(mutex_);
      statusCalls_.push_back(keys);
    }
    Inside inside(*this, Operation::restoreStatus, stop);
    return fake_->restoreStatus(keys, stop);
  }
  void download(const std::vector<std::string>& paths, const ArchiveRecord& record, const std::filesystem::path& folder,
                std::stop_token stop) override {
    Inside inside(*this, Operation::download, stop);
    fake_->download(paths, record, folder, stop);
  }
  void deleteArchive(const ArchiveRecord& record, std::stop_token stop) override { fake_->deleteArchive(record, stop); }
  void updateBudget(const Decimal& usd, std::stop_token stop) override { fake_->updateBudget(usd, stop); }
  void reconnect(std::stop_token stop) override { fake_->reconnect(stop); }

 private:
  /// Counts a call while it is inside the service, and holds it first when asked to.
  class Inside {
   public:
    Inside(HoldingStorageService& service, Operation operation, std::stop_token stop) : service_(service) {
      std::unique_lock lock(service_.mutex_);
      service_.mostAtOnce_ = std::max(service_.mostAtOnce_, ++service_.inside_);
      if (service_.held_.contains(operation)) {
        ++service_.waiting_[operation];
        const auto generation = service_.generation_[operation];
        service_.changed_.wait(lock, stop, [&] { return service_.generation_[operation] != generation; });
        --service_.waiting_[operation];
      }
    }
    ~Inside() {
      std::lock_guard lock(service_.mutex_);
      --service_.inside_;
    }

   private:
    HoldingStorageService& service_;
  };

  std::shared_ptr<FakeStorageService> fake_;
  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  std::set<Operation> held_;
  std::map<Operation, int> waiting_;
  std::map<Operation, int> generation_;
  int inside_ = 0;
  int mostAtOnce_ = 0;
  std::vector<std::vector<std::string>> statusCalls_;
};

/// A notifier that keeps every notification.
class RecordingNotifier final : public Notifier {
 public:
  void notify(const std::string& title, const std::string& body) override { sent.emplace_back(title, body); }
  std::vector<std::pair<std::string, std::string>> sent;  ///< read on the GUI thread only
};

}  // namespace zephalt::test

#pragma once

// What the wizard model's tests share: a model on fakes and a temporary store, a storage service
// whose sign-in and setup run a script of the test, the gate that holds a worker until the test
// opens it (Gate.h), and a recorder of the setup rows' changes.

#include <QCoreApplication>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "Support/TemporaryFolder.h"
#include "ZephaltUI/Fakes/FakeAmazonPhotosHelper.h"
#include "ZephaltUI/Fakes/FakeStorageService.h"
#include "ZephaltUI/Services/Services.h"
#include "ZephaltUI/Store/LocalStore.h"
#include "ZephaltUI/Wizard/WizardModel.h"
#include "ZephaltUITests/EventLoop.h"
#include "ZephaltUITests/Gate.h"

namespace zephalt::test {

/// Runs every event posted to the GUI thread before this call (a marker queued behind them runs
/// last), so a test can tell that nothing posted earlier changed anything, without waiting.
inline void flushPostedEvents() {
  bool reached = false;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [&] { reached = true; }, Qt::QueuedConnection);
  processEventsUntil([&] { return reached; });
}

/// A storage service whose sign-in and setup run the test's scripts (set them before starting
/// the model's operation; they run on the model's workers). Every other operation is unused.
class ScriptedStorageService final : public StorageService {
 public:
  using SetupScript = std::function<SetupInfoUI(const std::string& email, const SetupProgress&, std::stop_token)>;

  std::function<void(std::stop_token)> signInScript = [](std::stop_token) {};
  SetupScript setupScript = [](const std::string&, const SetupProgress&, std::stop_token) {
    return SetupInfoUI{"bucket", "us-east-1", std::nullopt};
  };

  /// Setup calls so far.
  int setupCalls() const {
    std::lock_guard lock(mutex_);
    return setupCalls_;
  }

  void signIn(std::stop_token stop) override { signInScript(stop); }
  SetupInfoUI runSetup(const std::string& email, const SetupProgress& progress, std::stop_token stop) override {
    {
      std::lock_guard lock(mutex_);
      ++setupCalls_;
    }
    return setupScript(email, progress, stop);
  }
  ArchiveRecord upload(const UploadJob&, const UploadProgressCallback&, std::stop_token) override { unused(); }
  void requestRestore(const std::vector<std::string>&, RestoreTierUI, int, std::stop_token) override { unused(); }
  std::map<std::string, RestoreStatusUI> restoreStatus(const std::vector<std::string>&, std::stop_token) override {
    unused();
  }
  void download(const std::vector<std::string>&, const ArchiveRecord&, const std::filesystem::path&,
                std::stop_token) override {
    unused();
  }
  void deleteArchive(const ArchiveRecord&, std::stop_token) override { unused(); }
  void updateBudget(const Decimal&, std::stop_token) override { unused(); }
  void reconnect(std::stop_token) override { unused(); }

 private:
  [[noreturn]] static void unused() { throw std::logic_error("not used by the wizard"); }

  mutable std::mutex mutex_;
  int setupCalls_ = 0;
};

/// The setup steps in the order the setup engine runs them: CloudFront before the bucket policy.
inline const std::vector<SetupStepUI> engineOrder{
    SetupStepUI::identity,    SetupStepUI::bucket,     SetupStepUI::blockPublicAccess, SetupStepUI::encryption,
    SetupStepUI::lifecycle,   SetupStepUI::cloudFront, SetupStepUI::bucketPolicy,      SetupStepUI::budget,
    SetupStepUI::limitedUser, SetupStepUI::accessKey};

/// Reports each step of `steps` as started, then as ended.
inline void reportAll(const SetupProgress& progress, const std::vector<SetupStepUI>& steps) {
  for (const auto step : steps) {
    progress(step, false);
    progress(step, true);
  }
}

/// Every change of one setup row, in the order the model made them.
struct RowChange {
  SetupStepUI step;
  WizardModel::StepState state;
  bool operator==(const RowChange&) const = default;
};

/// Records the row changes of `model` from the moment it is made.
class RowRecorder {
 public:
  explicit RowRecorder(WizardModel& model) : last_(model.setupStates()) {
    QObject::connect(&model, &WizardModel::setupStatesChanged, &model, [this, &model] {
      for (const auto& [step, state] : model.setupStates()) {
        if (last_.at(step) != state) changes.push_back({step, state});
      }
      last_ = model.setupStates();
    });
  }

  /// The steps that were made `state`, in order.
  std::vector<SetupStepUI> madeInto(WizardModel::StepState state) const {
    std::vector<SetupStepUI> steps;
    for (const auto& change : changes) {
      if (change.state == state) steps.push_back(change.step);
    }
    return steps;
  }

  std::vector<RowChange> changes;

 private:
  std::map<SetupStepUI, WizardModel::StepState> last_;
};

/// The states of the ten rows in display order, one letter each: "dddddprppp" is five rows done,
/// the sixth pending, the seventh running and the rest pending.
inline std::string rows(const WizardModel& model) {
  std::string text;
  for (const auto step : allSetupStepsUI) {
    switch (model.setupState(step)) {
      case WizardModel::StepState::pending:
        text += 'p';
        break;
      case WizardModel::StepState::running:
        text += 'r';
        break;
      case WizardModel::StepState::done:
        text += 'd';
        break;
      case WizardModel::StepState::failed:
        text += 'f';
        break;
    }
  }
  return text;
}

/// A model on a temporary store, the fake storage service (or a given one) and the fake Amazon
/// Photos helper whose folder lies in the temporary folder.
class WizardFixture {
 public:
  std::unique_ptr<WizardModel> make(WizardModel::Mode mode, std::shared_ptr<StorageService> service = nullptr) {
    return std::make_unique<WizardModel>(store, service ? service : fake, amazon, mode);
  }

  /// Runs a sign-in and waits for it.
  static void signIn(WizardModel& model) {
    model.signIn();
    processEventsUntil([&] { return !model.isSigningIn(); });
  }

  /// Runs setup and waits for the run to end.
  static void runSetup(WizardModel& model) {
    model.runSetup();
    processEventsUntil([&] { return !model.isRunningSetup(); });
  }

  TemporaryFolder folder;
  std::shared_ptr<LocalStore> store = std::make_shared<LocalStore>(folder / "store");
  std::shared_ptr<FakeStorageService> fake = std::make_shared<FakeStorageService>();
  std::shared_ptr<FakeAmazonPhotosHelper> amazon =
      std::make_shared<FakeAmazonPhotosHelper>(folder / "Pictures" / "Zephalt for Amazon Photos", false, false);
};

}  // namespace zephalt::test

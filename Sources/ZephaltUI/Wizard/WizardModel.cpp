#include "ZephaltUI/Wizard/WizardModel.h"

#include <QString>
#include <QStringList>
#include <mutex>
#include <utility>

#include "ZephaltCore/UserFacingError.h"
#include "ZephaltUI/Store/LocalStore.h"
#include "ZephaltUI/Worker.h"

namespace zephalt {

// MARK: Text forms

namespace {

constexpr std::array<std::string_view, 7> stepNames{"welcome",      "createAccount", "signIn", "setup",
                                                    "photosChoice", "amazonSetup",   "done"};

std::string lowercased(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower().toStdString();
}

}  // namespace

std::string_view toString(WizardModel::Mode mode) {
  switch (mode) {
    case WizardModel::Mode::full:
      return "full";
    case WizardModel::Mode::amazonOnly:
      return "amazonOnly";
  }
  return "full";
}

std::string_view toString(WizardModel::Step step) { return stepNames.at(static_cast<std::size_t>(step)); }

std::string_view toString(WizardModel::StepState state) {
  switch (state) {
    case WizardModel::StepState::pending:
      return "pending";
    case WizardModel::StepState::running:
      return "running";
    case WizardModel::StepState::done:
      return "done";
    case WizardModel::StepState::failed:
      return "failed";
  }
  return "pending";
}

std::string_view toString(WizardModel::PhotosChoice choice) {
  switch (choice) {
    case WizardModel::PhotosChoice::deepArchive:
      return "deepArchive";
    case WizardModel::PhotosChoice::amazonPhotos:
      return "amazonPhotos";
  }
  return "deepArchive";
}

std::optional<WizardModel::Step> WizardModel::stepFromRawValue(int rawValue) {
  if (rawValue < 0 || rawValue >= static_cast<int>(allSteps.size())) return std::nullopt;
  return allSteps[static_cast<std::size_t>(rawValue)];
}

std::optional<WizardModel::Step> WizardModel::stepFromName(std::string_view name) {
  for (const auto step : allSteps) {
    if (toString(step) == name) return step;
  }
  return std::nullopt;
}

// MARK: The progress channel of one setup run

/// The ordered queue between the service's progress callback (any thread) and the model (GUI
/// thread). Closed when the service call has ended: reports put after that are dropped, so the
/// run's outcome, applied after one last drain, sees every report made before the call ended and
/// no later one.
class WizardModel::ProgressChannel {
 public:
  struct Report {
    SetupStepUI step;
    bool done;
  };

  /// Queues `report` unless the channel is closed. True when the queue was empty before, that is
  /// when no drain is pending yet and the consumer must be woken.
  bool put(Report report) {
    std::lock_guard guard(lock_);
    if (closed_) return false;
    reports_.push_back(report);
    return reports_.size() == 1;
  }

  void close() {
    std::lock_guard guard(lock_);
    closed_ = true;
  }

  /// Every queued report in the order put, leaving the queue empty.
  std::vector<Report> take() {
    std::lock_guard guard(lock_);
    return std::exchange(reports_, {});
  }

 private:
  std::mutex lock_;
  std::vector<Report> reports_;
  bool closed_ = false;
};

// MARK: Construction

WizardModel::WizardModel(std::shared_ptr<LocalStore> store, std::shared_ptr<StorageService> service,
                         std::shared_ptr<AmazonPhotosHelper> amazon, Mode mode, QObject* parent)
    : QObject(parent),
      mode_(mode),
      store_(std::move(store)),
      service_(std::move(service)),
      amazon_(std::move(amazon)),
      step_(mode == Mode::full ? Step::welcome : Step::amazonSetup),
      photosChoice_(mode == Mode::full ? PhotosChoice::deepArchive : PhotosChoice::amazonPhotos) {
  for (const auto setupStep : allSetupStepsUI) setupStates_.emplace(setupStep, StepState::pending);
}

WizardModel::~WizardModel() = default;

template <class T>
void WizardModel::assign(T& field, T value, void (WizardModel::*signal)()) {
  if (field == value) return;
  field = std::move(value);
  emit(this->*signal)();
  emit changed();
}

void WizardModel::setStep(Step step) { assign(step_, step, &WizardModel::stepChanged); }

void WizardModel::setSetupState(SetupStepUI step, StepState state) {
  auto states = setupStates_;
  states.at(step) = state;
  assign(setupStates_, std::move(states), &WizardModel::setupStatesChanged);
}

void WizardModel::setAllSetupStates(StepState state) {
  auto states = setupStates_;
  for (auto& [step, value] : states) value = state;
  assign(setupStates_, std::move(states), &WizardModel::setupStatesChanged);
}

// MARK: What the user edits

void WizardModel::setBudgetEmail(std::string email) {
  assign(budgetEmail_, std::move(email), &WizardModel::budgetEmailChanged);
}

void WizardModel::setPhotosChoice(PhotosChoice choice) {
  assign(photosChoice_, choice, &WizardModel::photosChoiceChanged);
}

void WizardModel::setHasPrime(bool hasPrime) { assign(hasPrime_, hasPrime, &WizardModel::hasPrimeChanged); }

void WizardModel::setTestPhotoConfirmed(bool confirmed) {
  assign(testPhotoConfirmed_, confirmed, &WizardModel::testPhotoConfirmedChanged);
}

// MARK: Pages

std::vector<WizardModel::Step> WizardModel::visibleSteps() const {
  if (mode_ == Mode::amazonOnly) return {Step::amazonSetup, Step::done};
  std::vector<Step> steps;
  for (const auto step : allSteps) {
    if (step != Step::amazonSetup || photosChoice_ == PhotosChoice::amazonPhotos) steps.push_back(step);
  }
  return steps;
}

bool WizardModel::canContinue() const {
  switch (step_) {
    case Step::welcome:
    case Step::createAccount:
    case Step::photosChoice:
    case Step::done:
      return true;
    case Step::signIn:
      return signedIn_ && cleanedBudgetEmail().has_value();
    case Step::setup:
      // A run can fail after all ten steps are done (storing the key or the account file); going
      // on then would record a setup that later operations cannot use, so an error holds Continue
      // back until a retry succeeds.
      return setupFinished() && !setupError_.has_value();
    case Step::amazonSetup:
      return hasPrime_ && testPhotoURL_.has_value() && testPhotoConfirmed_;
  }
  return false;
}

bool WizardModel::canGoBack() const {
  if (isSigningIn_) return false;
  switch (step_) {
    case Step::welcome:
      return false;
    case Step::setup:
      return !isRunningSetup_;
    case Step::amazonSetup:
      return mode_ != Mode::amazonOnly;
    case Step::createAccount:
    case Step::signIn:
    case Step::photosChoice:
    case Step::done:
      return true;
  }
  return false;
}

bool WizardModel::setupFinished() const {
  for (const auto& [step, state] : setupStates_) {
    if (state != StepState::done) return false;
  }
  return true;
}

std::optional<std::string> WizardModel::cleanedBudgetEmail() const {
  // QString::trimmed removes exactly the Unicode white space and line breaks (categories Zs, Zl,
  // Zp, tab to carriage return, U+0085).
  const QString trimmed = QString::fromStdString(budgetEmail_).trimmed();
  const QStringList pieces = trimmed.split(QLatin1Char('@'), Qt::KeepEmptyParts);
  if (pieces.size() != 2) return std::nullopt;
  const QString& local = pieces[0];
  const QString& domain = pieces[1];
  if (local.isEmpty()) return std::nullopt;
  if (!domain.contains(QLatin1Char('.')) || domain.startsWith(QLatin1Char('.')) || domain.endsWith(QLatin1Char('.'))) {
    return std::nullopt;
  }
  if (trimmed.contains(QLatin1Char(' '))) return std::nullopt;
  return trimmed.toStdString();
}

std::optional<std::string> WizardModel::setupNote() const {
  if (setupInfo_ && !setupInfo_->cloudFrontDomain) return std::string(noFreeDownloadsNote);
  return std::nullopt;
}

void WizardModel::next() {
  if (!canContinue()) return;
  switch (step_) {
    case Step::welcome:
      return setStep(Step::createAccount);
    case Step::createAccount:
      return setStep(Step::signIn);
    case Step::signIn:
      return setStep(Step::setup);
    case Step::setup:
      return setStep(Step::photosChoice);
    case Step::photosChoice:
      return setStep(photosChoice_ == PhotosChoice::amazonPhotos ? Step::amazonSetup : Step::done);
    case Step::amazonSetup:
      return setStep(Step::done);
    case Step::done:
      return finish();
  }
}

void WizardModel::back() {
  if (!canGoBack()) return;
  switch (step_) {
    case Step::welcome:
      return;
    case Step::createAccount:
      return setStep(Step::welcome);
    case Step::signIn:
      return setStep(Step::createAccount);
    case Step::setup:
      return setStep(Step::signIn);
    case Step::photosChoice:
      return setStep(Step::setup);
    case Step::amazonSetup:
      return setStep(Step::photosChoice);
    case Step::done:
      if (mode_ == Mode::amazonOnly || photosChoice_ == PhotosChoice::amazonPhotos) return setStep(Step::amazonSetup);
      return setStep(Step::photosChoice);
  }
}

void WizardModel::finish() {
  AppSettings settings = store_->settings();
  switch (mode_) {
    case Mode::amazonOnly:
      settings.amazonPathwayOn = true;
      break;
    case Mode::full:
      settings.setupComplete = true;
      settings.amazonPathwayOn = photosChoice_ == PhotosChoice::amazonPhotos;
      if (setupInfo_) {
        settings.bucket = setupInfo_->bucket;
        settings.region = setupInfo_->region;
        settings.cloudFrontDomain = setupInfo_->cloudFrontDomain;
      }
      break;
  }
  store_->setSettings(settings);
}

// MARK: Sign-in

void WizardModel::signIn() {
  assign(isSigningIn_, true, &WizardModel::isSigningInChanged);
  assign(signInError_, std::optional<std::string>(), &WizardModel::signInErrorChanged);
  startWorker(
      this, "wizard sign-in", [service = service_](std::stop_token stop) { service->signIn(stop); },
      [this](Outcome<void> outcome) {
        if (outcome.succeeded()) {
          assign(signedIn_, true, &WizardModel::signedInChanged);
        } else {
          assign(signInError_, std::optional<std::string>(signInFailedMessage), &WizardModel::signInErrorChanged);
        }
        assign(isSigningIn_, false, &WizardModel::isSigningInChanged);
      });
}

// MARK: Setup run

void WizardModel::runSetup() {
  if (isRunningSetup_) return;
  assign(isRunningSetup_, true, &WizardModel::isRunningSetupChanged);
  assign(setupError_, std::optional<std::string>(), &WizardModel::setupErrorChanged);
  auto states = setupStates_;
  for (auto& [step, state] : states) {
    if (state != StepState::done) state = StepState::pending;
  }
  assign(setupStates_, std::move(states), &WizardModel::setupStatesChanged);

  auto channel = std::make_shared<ProgressChannel>();
  // The drain runs on the GUI thread, only while this model exists (GuiPoster checks).
  SetupProgress progress = [channel, poster = GuiPoster(this), model = this](SetupStepUI step, bool done) {
    if (channel->put({step, done})) poster.post([channel, model] { model->drain(*channel); });
  };
  startWorker(
      this, "wizard setup",
      [service = service_, email = cleanedBudgetEmail().value_or(""), channel,
       progress = std::move(progress)](std::stop_token stop) {
        struct CloseAtEnd {
          ProgressChannel& channel;
          ~CloseAtEnd() { channel.close(); }
        } closeAtEnd{*channel};
        return service->runSetup(email, progress, stop);
      },
      [this, channel](Outcome<SetupInfoUI> outcome) {
        drain(*channel);
        if (outcome.succeeded()) {
          succeedSetup(outcome.value());
        } else {
          failSetup(outcome.error());
        }
        assign(isRunningSetup_, false, &WizardModel::isRunningSetupChanged);
      });
}

void WizardModel::drain(ProgressChannel& channel) {
  for (const auto& report : channel.take()) applyReport(report.step, report.done);
}

void WizardModel::applyReport(SetupStepUI step, bool done) {
  if (done) return setSetupState(step, StepState::done);
  if (setupState(step) != StepState::done) setSetupState(step, StepState::running);
}

void WizardModel::succeedSetup(SetupInfoUI info) {
  assign(setupInfo_, std::optional<SetupInfoUI>(std::move(info)), &WizardModel::setupInfoChanged);
}

void WizardModel::failSetup(const std::exception_ptr& error) {
  bool expired = false;
  try {
    std::rethrow_exception(error);
  } catch (const SignInExpired&) {
    expired = true;
  } catch (...) {
  }

  if (expired) {
    auto states = setupStates_;
    for (auto& [step, state] : states) {
      if (state == StepState::running) state = StepState::pending;
    }
    assign(setupStates_, std::move(states), &WizardModel::setupStatesChanged);
    assign(signedIn_, false, &WizardModel::signedInChanged);
    assign(setupError_, std::optional<std::string>(SignInExpired::message), &WizardModel::setupErrorChanged);
    return;
  }

  std::optional<SetupStepUI> stopped;
  for (const auto step : allSetupStepsUI) {
    if (setupState(step) == StepState::running) {
      stopped = step;
      break;
    }
  }
  if (!stopped) {
    for (const auto step : allSetupStepsUI) {
      if (setupState(step) != StepState::done) {
        stopped = step;
        break;
      }
    }
  }

  std::string suffix;
  if (auto description = userFacingDescription(error)) suffix = " AWS said: " + *description;
  std::string message;
  if (stopped) {
    setSetupState(*stopped, StepState::failed);
    message = "Setup stopped while " + lowercased(title(*stopped)) +
              ". Nothing is lost. Try again and it picks up from there." + suffix;
  } else {
    message = "Setup stopped before it finished. Nothing is lost. Try again and it picks up from there." + suffix;
  }
  assign(setupError_, std::optional<std::string>(std::move(message)), &WizardModel::setupErrorChanged);
}

// MARK: Amazon Photos

void WizardModel::writeTestPhoto() {
  std::optional<std::filesystem::path> written;
  try {
    written = amazon_->writeTestPhoto();
  } catch (...) {
    // Whatever went wrong, the user can only free space or try again; the one message says so.
  }
  if (written) {
    assign(testPhotoURL_, std::move(written), &WizardModel::testPhotoURLChanged);
    assign(amazonError_, std::optional<std::string>(), &WizardModel::amazonErrorChanged);
  } else {
    assign(amazonError_, std::optional<std::string>(testPhotoFailedMessage), &WizardModel::amazonErrorChanged);
  }
}

void WizardModel::revealFolder() { amazon_->revealFolder(); }

// MARK: Demo mode

void WizardModel::demoJump(Step target) {
  const auto rank = static_cast<int>(target);
  if (rank > static_cast<int>(Step::signIn)) {
    assign(signedIn_, true, &WizardModel::signedInChanged);
    setBudgetEmail(std::string(demoBudgetEmail));
  }
  if (target == Step::setup) {
    auto states = setupStates_;
    for (auto& [step, state] : states) {
      const auto position = static_cast<int>(step);
      const auto cloudFront = static_cast<int>(SetupStepUI::cloudFront);
      state = position < cloudFront    ? StepState::done
              : position == cloudFront ? StepState::running
                                       : StepState::pending;
    }
    assign(setupStates_, std::move(states), &WizardModel::setupStatesChanged);
    assign(isRunningSetup_, true, &WizardModel::isRunningSetupChanged);
  }
  if (rank >= static_cast<int>(Step::photosChoice)) setAllSetupStates(StepState::done);
  if (target == Step::amazonSetup || target == Step::done) setPhotosChoice(PhotosChoice::amazonPhotos);
  if (target == Step::amazonSetup) setHasPrime(true);
  setStep(target);
}

}  // namespace zephalt

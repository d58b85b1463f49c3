#pragma once

// The state of the setup wizard and the rules that move it: which pages it shows, when the
// continue and Back buttons are enabled, the spending-alert e-mail check, the browser sign-in and
// the account-setup run, the Amazon Photos test photo and what finishing writes into the settings.
// Qt Core only, so it is tested without widgets; the wizard's views read it and call it.

#include <QObject>
#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ZephaltUI/Services/Services.h"

namespace zephalt {

class LocalStore;

/// The setup wizard's model. Two wizards share it: the first-run wizard (`Mode::full`: welcome,
/// account, sign-in, setup, photos choice, Amazon Photos set-up when chosen, done) and the
/// Amazon-Photos-only wizard of the settings page (`Mode::amazonOnly`: Amazon Photos set-up, done).
///
/// Thread: made, used and destroyed on the GUI thread. `signIn()` and `runSetup()` return at once
/// and do the storage service's work on a worker (Worker.h); their results arrive through the
/// event loop. The model may be destroyed while one runs: the late result is dropped, and the
/// worker keeps only the service alive until it returns.
///
/// Observation: every observable field has its own change signal, emitted only when a write
/// really changed the value (maps and `SetupInfoUI` compared field by field), and each such
/// emission is followed by `changed()`. The derived values (`visibleSteps`, `canContinue`,
/// `canGoBack`, `setupFinished`, `cleanedBudgetEmail`, `setupNote`) change only with a field, so
/// `changed()` covers them.
class WizardModel : public QObject {
  Q_OBJECT

 public:
  /// Which wizard this is. Text forms: "full", "amazonOnly".
  enum class Mode { full, amazonOnly };
  Q_ENUM(Mode)

  /// The pages, with their raw values (the enumerator values: 0 to 6, compared by the step dots).
  /// Text form: the case name ("welcome", "createAccount", …), by which demo mode picks a page.
  enum class Step {
    welcome = 0,
    createAccount = 1,
    signIn = 2,
    setup = 3,
    photosChoice = 4,
    amazonSetup = 5,
    done = 6
  };
  Q_ENUM(Step)

  /// The state of one account-setup step as the setup page shows it. Text forms: the case names.
  enum class StepState { pending, running, done, failed };
  Q_ENUM(StepState)

  /// Where photos go. Text forms: "deepArchive", "amazonPhotos".
  enum class PhotosChoice { deepArchive, amazonPhotos };
  Q_ENUM(PhotosChoice)

  /// Every step in raw-value order.
  static constexpr std::array<Step, 7> allSteps{Step::welcome,      Step::createAccount, Step::signIn, Step::setup,
                                                Step::photosChoice, Step::amazonSetup,   Step::done};

  /// The step with this raw value; absent for any integer outside 0–6.
  static std::optional<Step> stepFromRawValue(int rawValue);
  /// The step whose case name is exactly `name` ("signIn"); absent for any other text ("SignIn",
  /// "sign-in", "" included).
  static std::optional<Step> stepFromName(std::string_view name);

  /// AWS's account sign-up page (the create-account page opens it in the browser).
  static constexpr std::string_view signUpURL = "https://portal.aws.amazon.com/billing/signup";
  /// Amazon's download page of the Amazon Photos desktop application.
  static constexpr std::string_view amazonPhotosInstallURL = "https://www.amazon.com/photos/download";
  /// Shown under the Amazon Photos download button.
  static constexpr std::string_view rosettaNote =
      "Amazon Photos for Mac is built for older Intel Macs. The first time you open it, your computer may ask to "
      "install Rosetta. Say yes.";
  /// `setupNote` when setup finished without CloudFront.
  static constexpr std::string_view noFreeDownloadsNote =
      "Everything is set up, except AWS hasn't turned on free downloads (CloudFront) for this account yet. Getting "
      "files back will use regular downloads instead: the first 100 GB each month are free, then about $0.09 per GB. "
      "To turn on free downloads, ask AWS Support to verify your account for CloudFront, then click Sign in again in "
      "Settings.";
  /// `signInError` after any failed sign-in.
  static constexpr std::string_view signInFailedMessage =
      "We couldn't finish signing in. Make sure you signed in all the way in your browser, then try again.";
  /// `amazonError` after any failed test-photo write.
  static constexpr std::string_view testPhotoFailedMessage =
      "We couldn't put the test photo in the folder. Check that your Pictures folder has free space, then try again.";
  /// The spending-alert address a demo jump past the sign-in page fills in.
  static constexpr std::string_view demoBudgetEmail = "you@example.com";

  /// A wizard in `mode` on its first page with every field at its initial value. Neither touches
  /// the store, the service nor the helper; all three must be non-null. The store is read and
  /// written only by `finish()`, on the GUI thread; the service and the helper are shared with
  /// the workers this model starts.
  WizardModel(std::shared_ptr<LocalStore> store, std::shared_ptr<StorageService> service,
              std::shared_ptr<AmazonPhotosHelper> amazon, Mode mode, QObject* parent = nullptr);
  ~WizardModel() override;

  // MARK: Fields

  /// Fixed at creation.
  Mode mode() const { return mode_; }
  /// The page shown: `welcome` at first in mode `full`, `amazonSetup` in mode `amazonOnly`.
  Step step() const { return step_; }
  /// A browser sign-in is in progress.
  bool isSigningIn() const { return isSigningIn_; }
  /// A sign-in succeeded and no setup run has reported it expired since.
  bool signedIn() const { return signedIn_; }
  /// `signInFailedMessage` after a failed sign-in, until the next one starts.
  const std::optional<std::string>& signInError() const { return signInError_; }
  /// The spending-alert e-mail as the user typed it (UTF-8).
  const std::string& budgetEmail() const { return budgetEmail_; }
  /// An account-setup run is in progress (or a demo jump shows one).
  bool isRunningSetup() const { return isRunningSetup_; }
  /// The state of every account-setup step: always exactly one entry for each `SetupStepUI`.
  const std::map<SetupStepUI, StepState>& setupStates() const { return setupStates_; }
  /// The state of one account-setup step.
  StepState setupState(SetupStepUI step) const { return setupStates_.at(step); }
  /// Why the last setup run stopped, until the next one starts.
  const std::optional<std::string>& setupError() const { return setupError_; }
  /// The result of the last successful setup run; a failed run leaves it as it was.
  const std::optional<SetupInfoUI>& setupInfo() const { return setupInfo_; }
  /// Where photos go: `deepArchive` at first in mode `full`, `amazonPhotos` in mode `amazonOnly`.
  PhotosChoice photosChoice() const { return photosChoice_; }
  /// The user ticked that they have Amazon Prime.
  bool hasPrime() const { return hasPrime_; }
  /// The user ticked that they see the test photo in Amazon Photos.
  bool testPhotoConfirmed() const { return testPhotoConfirmed_; }
  /// Where the last successful `writeTestPhoto()` put the test photo.
  const std::optional<std::filesystem::path>& testPhotoURL() const { return testPhotoURL_; }
  /// `testPhotoFailedMessage` after a failed test-photo write, until the next write succeeds.
  const std::optional<std::string>& amazonError() const { return amazonError_; }
  /// The Amazon Photos probe (the set-up page asks it whether the application is installed and
  /// opens the application through it).
  AmazonPhotosHelper& amazon() const { return *amazon_; }

  // MARK: What the user edits

  void setBudgetEmail(std::string email);
  void setPhotosChoice(PhotosChoice choice);
  void setHasPrime(bool hasPrime);
  void setTestPhotoConfirmed(bool confirmed);

  // MARK: Pages

  /// The pages of this wizard in order: `amazonSetup`, `done` in mode `amazonOnly`; in mode
  /// `full` every step, `amazonSetup` only while Amazon Photos is chosen.
  std::vector<Step> visibleSteps() const;
  /// Whether the continue button is enabled on the current page: always on welcome, createAccount,
  /// photosChoice and done; on signIn when signed in with an acceptable e-mail; on setup when
  /// every step is done and the last run left no error; on amazonSetup when Prime is ticked, a
  /// test photo was written and the user confirmed seeing it.
  bool canContinue() const;
  /// Whether Back is shown: never while a sign-in runs, on welcome, on setup while a run is in
  /// progress, nor on amazonSetup in mode `amazonOnly`.
  bool canGoBack() const;
  /// All ten account-setup steps are done.
  bool setupFinished() const;
  /// `budgetEmail` with white space and line breaks removed from both ends, when that text has
  /// exactly one "@", something before it, a domain after it that holds a "." but neither begins
  /// nor ends with one, and no space (U+0020) anywhere; absent otherwise. Letter case is kept and
  /// no other character is refused (a tab or a no-break space inside passes).
  std::optional<std::string> cleanedBudgetEmail() const;
  /// `noFreeDownloadsNote` when the last successful setup finished without a CloudFront domain;
  /// absent otherwise (also before any successful run).
  std::optional<std::string> setupNote() const;

  /// Goes to the next visible page; on `done` it calls `finish()` and stays. Does nothing while
  /// `canContinue` is false.
  void next();
  /// Goes to the previous visible page. Does nothing while `canGoBack` is false.
  void back();

  /// Records the outcome in the settings: one read of the stored settings, then one write of the
  /// whole changed copy. Mode `amazonOnly`: turns the Amazon Photos pathway on. Mode `full`: marks
  /// setup complete, turns the pathway on or off by `photosChoice` and, when `setupInfo` is
  /// present, stores its bucket, region and CloudFront domain (a result without a domain clears
  /// the stored one); without `setupInfo` those three keep their stored values. Every other
  /// setting keeps its value and no field of the model changes, so a second call writes the same
  /// again. A failed write of the file is not reported: the store keeps the new values for the
  /// rest of the run.
  void finish();

  // MARK: Storage

  /// Starts a browser sign-in: `isSigningIn` becomes true and `signInError` is cleared at once;
  /// the service's sign-in (which has no time-out) runs on a worker. Success sets `signedIn`; any
  /// failure sets `signInFailedMessage` and leaves `signedIn` as it was; `isSigningIn` becomes
  /// false last. Stopping every worker (quitting) stops the sign-in.
  void signIn();

  /// Starts an account-setup run unless one is in progress (then it returns at once): clears
  /// `setupError`, puts every step that is not done back to pending and runs the service's setup
  /// with `cleanedBudgetEmail` (empty text when there is none) on a worker. Progress reports
  /// arrive in the order the service made them; a step done stays done. When the call has ended,
  /// every report made before then is applied first, later ones are dropped; then: success stores
  /// `setupInfo`; `SignInExpired` puts running steps back to pending, signs the user out and
  /// shows its message; any other error marks the step it stopped at failed and tells which.
  /// `isRunningSetup` becomes false last.
  void runSetup();

  // MARK: Amazon Photos

  /// Has the helper write the test photo (on the calling thread: it is a small local file). On
  /// success `testPhotoURL` becomes its location and `amazonError` is cleared; on failure
  /// `amazonError` becomes `testPhotoFailedMessage` and `testPhotoURL` and `testPhotoConfirmed`
  /// keep their values.
  void writeTestPhoto();
  /// Shows the Amazon Photos folder in the file manager.
  void revealFolder();

  // MARK: Demo mode

  /// Opens the wizard at `target` with believable state before it, without any service call:
  /// past the sign-in page the user is signed in with `demoBudgetEmail`; on setup six steps are
  /// done, CloudFront runs and `isRunningSetup` is set (no run takes place); from photosChoice on
  /// all ten steps are done; on amazonSetup and done Amazon Photos is chosen, on amazonSetup
  /// Prime is ticked. `setupInfo` stays absent.
  void demoJump(Step target);

 signals:
  void stepChanged();
  void isSigningInChanged();
  void signedInChanged();
  void signInErrorChanged();
  void budgetEmailChanged();
  void isRunningSetupChanged();
  void setupStatesChanged();
  void setupErrorChanged();
  void setupInfoChanged();
  void photosChoiceChanged();
  void hasPrimeChanged();
  void testPhotoConfirmedChanged();
  void testPhotoURLChanged();
  void amazonErrorChanged();
  /// After every field change signal above.
  void changed();

 private:
  class ProgressChannel;

  template <class T>
  void assign(T& field, T value, void (WizardModel::*signal)());
  void setStep(Step step);
  void setSetupState(SetupStepUI step, StepState state);
  void setAllSetupStates(StepState state);
  void applyReport(SetupStepUI step, bool done);
  void drain(ProgressChannel& channel);
  void succeedSetup(SetupInfoUI info);
  void failSetup(const std::exception_ptr& error);

  const Mode mode_;
  const std::shared_ptr<LocalStore> store_;
  const std::shared_ptr<StorageService> service_;
  const std::shared_ptr<AmazonPhotosHelper> amazon_;

  Step step_;
  bool isSigningIn_ = false;
  bool signedIn_ = false;
  std::optional<std::string> signInError_;
  std::string budgetEmail_;
  bool isRunningSetup_ = false;
  std::map<SetupStepUI, StepState> setupStates_;
  std::optional<std::string> setupError_;
  std::optional<SetupInfoUI> setupInfo_;
  PhotosChoice photosChoice_;
  bool hasPrime_ = false;
  bool testPhotoConfirmed_ = false;
  std::optional<std::filesystem::path> testPhotoURL_;
  std::optional<std::string> amazonError_;
};

/// The case names.
std::string_view toString(WizardModel::Mode mode);
std::string_view toString(WizardModel::Step step);
std::string_view toString(WizardModel::StepState state);
std::string_view toString(WizardModel::PhotosChoice choice);

}  // namespace zephalt

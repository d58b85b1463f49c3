#pragma once

// The state of the settings page and the rules behind it: the Amazon Photos switch, the days
// thawed files stay ready, the spending alert, signing in again and the archives that can be
// deleted from storage. Qt Core only, so it is tested without widgets; the page reads it and
// calls it.

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ZephaltCore/Catalog.h"
#include "ZephaltCore/Date.h"
#include "ZephaltCore/Decimal.h"
#include "ZephaltCore/PriceTable.h"
#include "ZephaltUI/Services/Services.h"
#include "ZephaltUI/Store/AppSettings.h"

namespace zephalt {

class DeleteArchiveModel;
class LocalStore;

/// The settings page's model. It keeps no settings of its own: every setting it shows or changes
/// is read from and written straight into the store's `AppSettings`, which other screens read too.
/// The application makes one and keeps it for the rest of the process.
///
/// Thread: made, used and destroyed on the GUI thread. `saveBudget()` and `signInAgain()` return
/// at once and run the storage service on a worker (Worker.h); their results arrive through the
/// event loop. The model may be destroyed while one runs: the late result is dropped.
///
/// Observation: every observable field has its own change signal, emitted only when a write
/// really changed the value and followed by `changed()`. `settings()`, `restoreDays()`,
/// `restoreDaysCostNote()` and `deletableArchives()` are read afresh from the store on every call
/// and have no signal: a page reads them when it is drawn.
class SettingsModel : public QObject {
  Q_OBJECT

 public:
  /// `pathwayMessage` after the pathway was turned off.
  static constexpr std::string_view pathwayOffMessage =
      "Amazon Photos is off. Photos already sent stay in Amazon Photos. New photos go to Deep Archive. To move photos "
      "you sent before, drag their folder in again.";
  /// `pathwayMessage` after the Amazon Photos wizard turned the pathway on.
  static constexpr std::string_view pathwayOnMessage =
      "Amazon Photos is on. Photos in folders you drag in go there from now on.";
  /// `budgetError` for text that is no amount, or an amount under 1.
  static constexpr std::string_view budgetUnreadableMessage = "Type a dollar amount of 1 or more, like 5.";
  /// `budgetError` after `BudgetAlertOff`.
  static constexpr std::string_view budgetAlertOffMessage = BudgetAlertOff::message;
  /// `budgetError` after any other failure.
  static constexpr std::string_view budgetUnchangedMessage =
      "The alert didn't change. You need to finish signing in to AWS in your browser. Try again.";
  /// `signInMessage` after a successful new sign-in.
  static constexpr std::string_view signedInMessage = "Signed in. This computer has a fresh key.";
  /// `signInMessage` after `DifferentAccount`.
  static constexpr std::string_view differentAccountMessage = DifferentAccount::message;
  /// `signInMessage` after any other failure.
  static constexpr std::string_view signInUnfinishedMessage = "Signing in didn't finish. Try again.";
  /// The range `setRestoreDays` keeps the stored value in.
  static constexpr int minimumRestoreDays = 1;
  static constexpr int maximumRestoreDays = 7;

  /// A clock: the current date each time it is called.
  using Clock = std::function<Date()>;

  /// Reads the stored settings once for the initial `pathwayOn` and `budgetText`. `store` and
  /// `service` must be non-null; `now` is read once for each delete model (see `deleteModel`).
  SettingsModel(std::shared_ptr<LocalStore> store, std::shared_ptr<StorageService> service, PriceTable prices,
                Clock now, QObject* parent = nullptr);
  ~SettingsModel() override;

  // MARK: Fixed at creation

  const std::shared_ptr<LocalStore>& store() const { return store_; }
  const std::shared_ptr<StorageService>& service() const { return service_; }
  const PriceTable& prices() const { return prices_; }

  // MARK: Fields

  /// What the Amazon Photos switch shows: the stored pathway at first, after turning it off, and
  /// after the Amazon Photos wizard ended.
  bool pathwayOn() const { return pathwayOn_; }
  /// The note under the switch after a change; none at first.
  const std::optional<std::string>& pathwayMessage() const { return pathwayMessage_; }
  /// Raised when the user turns the pathway on; the page opens the Amazon Photos wizard when it
  /// changes to true.
  bool needsAmazonSetup() const { return needsAmazonSetup_; }
  /// The spending-alert field's text (UTF-8): the stored amount as plain decimal text at first
  /// ("5"), then what the user typed.
  const std::string& budgetText() const { return budgetText_; }
  void setBudgetText(std::string text);
  /// The error line under the spending alert, until the next `saveBudget()`.
  const std::optional<std::string>& budgetError() const { return budgetError_; }
  /// True after a successful change of the alert, until the next `saveBudget()`.
  bool budgetSaved() const { return budgetSaved_; }
  /// True while a spending-alert change or a new sign-in waits for the service (one flag for
  /// both; with several calls in flight, until the last has ended).
  bool isWorking() const { return isWorking_; }
  /// The result line beside "Sign in again"; it keeps its text while a new attempt runs.
  const std::optional<std::string>& signInMessage() const { return signInMessage_; }

  // MARK: Read from the store on every call

  /// A copy of the stored settings.
  AppSettings settings() const;
  /// The stored `restoreDays`, unchanged (also outside 1–7, from an edited file).
  int restoreDays() const;
  /// Stores `days` clamped into 1–7 and writes "settings.json", also when nothing changed.
  void setRestoreDays(int days);
  /// "Keeping 100 GB of thawed files ready for 3 days costs about $0.23.": 100 × the Standard
  /// rate per GB-month × the stored days ÷ 30, unrounded until formatted; "day" for a count of 1.
  std::string restoreDaysCostNote() const;

  // MARK: The Amazon Photos switch

  /// The switch's write side. Equal to `pathwayOn`: nothing happens. Off: stores the pathway off,
  /// shows it off with `pathwayOffMessage`. On: only raises `needsAmazonSetup`; the switch keeps
  /// showing off until the wizard has stored the pathway on.
  void setPathway(bool on);
  /// The Amazon Photos wizard finished or was cancelled: lowers `needsAmazonSetup`, reads
  /// `pathwayOn` from the store and shows `pathwayOnMessage` when it is on, no note otherwise.
  void amazonSetupEnded();

  // MARK: Storage

  /// Changes the AWS spending alert to the amount in `budgetText`. Clears `budgetError` and
  /// `budgetSaved`, then reads the text with `parseBudget`; no amount, or one under 1, gives
  /// `budgetUnreadableMessage` without calling the service or touching `isWorking`. Otherwise the
  /// service's `updateBudget` runs on a worker while `isWorking`: success stores the amount as
  /// `budgetUSD` and then sets `budgetSaved`; `BudgetAlertOff` gives `budgetAlertOffMessage`,
  /// every other error `budgetUnchangedMessage`, and nothing is stored. `budgetText` keeps what
  /// the user typed; `isWorking` changes last.
  void saveBudget();
  /// Signs in again on a worker (the service's `reconnect`) while `isWorking`. Success gives
  /// `signedInMessage`, `DifferentAccount` `differentAccountMessage`, every other error
  /// `signInUnfinishedMessage`. No setting changes; `isWorking` changes last.
  void signInAgain();

  /// The amount in a spending-alert text: every "$" removed, blanks and tabs (not line breaks)
  /// trimmed from both ends, then the whole rest must be a plain decimal, read without a locale:
  /// an optional "+" or "-", digits, and optionally "." followed by digits. Absent for anything
  /// else (empty text, a comma, an exponent, words after the number). The amount is not checked
  /// against any floor here.
  static std::optional<Decimal> parseBudget(std::string_view text);

  // MARK: Deletion

  /// The archives that still have a stored object without a deletion date, newest `createdAt`
  /// first; archives with equal dates keep the store's order (ascending id). The store's shared
  /// records, none copied.
  std::vector<std::shared_ptr<const ArchiveRecord>> deletableArchives() const;
  /// A new model for the delete sheet of the store's archive `id` as it stands now, sharing this
  /// model's store, service and prices; null when the store has no such archive. Reads the clock
  /// once: that reading is both the charge the sheet quotes and the deletion date it stamps.
  std::unique_ptr<DeleteArchiveModel> deleteModel(const std::string& id) const;

 signals:
  void pathwayOnChanged();
  void pathwayMessageChanged();
  void needsAmazonSetupChanged();
  void budgetTextChanged();
  void budgetErrorChanged();
  void budgetSavedChanged();
  void isWorkingChanged();
  void signInMessageChanged();
  /// After every field change signal above.
  void changed();

 private:
  template <class T>
  void assign(T& field, T value, void (SettingsModel::*signal)());
  void beginWork();
  void endWork();

  const std::shared_ptr<LocalStore> store_;
  const std::shared_ptr<StorageService> service_;
  const PriceTable prices_;
  const Clock now_;

  bool pathwayOn_ = false;
  std::optional<std::string> pathwayMessage_;
  bool needsAmazonSetup_ = false;
  std::string budgetText_;
  std::optional<std::string> budgetError_;
  bool budgetSaved_ = false;
  bool isWorking_ = false;
  std::optional<std::string> signInMessage_;
  int operationsInFlight_ = 0;
};

}  // namespace zephalt

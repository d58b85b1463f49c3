/*
 * Holds the settings page's state and writes every change straight into the shared store's
 * AppSettings. Field writes go through assign, which emits the field's own signal and then
 * changed(), and only when the value really differs. Budget changes and new sign-ins run the
 * storage service on a worker through startWorker, and their completion lambdas set the result
 * fields. beginWork and endWork keep a counter so that isWorking stays true until the last of
 * these calls has ended. Budget text is checked locally by parseBudget and isPlainDecimal before
 * the service is ever called. Deletion reads the store's shared archive records afresh on each
 * call and hands one record to a new DeleteArchiveModel.
 */
#include "ZephaltUI/Settings/SettingsModel.h"

#include <algorithm>
#include <utility>

#include "ZephaltUI/Format/Format.h"
#include "ZephaltUI/Settings/DeleteArchiveModel.h"
#include "ZephaltUI/Store/LocalStore.h"
#include "ZephaltUI/Worker.h"

namespace zephalt {

namespace {

// Compares against the ASCII digits only, so the check never depends on a locale.
bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

/// Whether `text` is exactly [+-]?[0-9]+(\.[0-9]+)?.
bool isPlainDecimal(std::string_view text) {
  // Walks the text once from the left. Example: "-12.50" passes the sign, the integer digits 12,
  // the dot and the fraction 50, and ends at size 6. "12." fails because its fraction is empty,
  // and ".5" fails because its integer part is.
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  const std::size_t integerStart = at;
  while (at < text.size() && isDigit(text[at])) ++at;
  // No digit follows the optional sign: "", "+" and ".5" all end here.
  if (at == integerStart) return false;
  // An integer alone, such as "5", is already complete.
  if (at == text.size()) return true;
  if (text[at] != '.') return false;
  const std::size_t fractionStart = ++at;
  while (at < text.size() && isDigit(text[at])) ++at;
  // At least one fraction digit is needed and nothing may follow it, so "1.2.3" and "1.5x" fail.
  return at > fractionStart && at == text.size();
}

/// Which of the two texts an error gets: the special one only for `Special`.
template <class Special>
bool thrownIs(const std::exception_ptr& error) {
  // Matches the error's dynamic type by rethrowing it: Special or any class derived from it
  // counts, and any other thrown object lands in the catch-all.
  try {
    std::rethrow_exception(error);
  } catch (const Special&) {
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

SettingsModel::SettingsModel(std::shared_ptr<LocalStore> store, std::shared_ptr<StorageService> service,
                             PriceTable prices, Clock now, QObject* parent)
    : QObject(parent),
      store_(std::move(store)),
      service_(std::move(service)),
      prices_(std::move(prices)),
      now_(std::move(now)) {
  // Only these two fields start from the store; every other field starts at its default. Later
  // store changes reach them only through setPathway or amazonSetupEnded.
  const AppSettings stored = store_->settings();
  pathwayOn_ = stored.amazonPathwayOn;
  budgetText_ = stored.budgetUSD.text();
}

SettingsModel::~SettingsModel() = default;

// Equal values are skipped, so a write that changes nothing emits nothing. The field is set before
// either signal is emitted, so slots read the new value, and the field's own signal always comes
// before changed().
template <class T>
void SettingsModel::assign(T& field, T value, void (SettingsModel::*signal)()) {
  if (field == value) return;
  field = std::move(value);
  emit(this->*signal)();
  emit changed();
}

void SettingsModel::setBudgetText(std::string text) {
  assign(budgetText_, std::move(text), &SettingsModel::budgetTextChanged);
}

// MARK: Stored settings

AppSettings SettingsModel::settings() const { return store_->settings(); }

int SettingsModel::restoreDays() const { return store_->settings().restoreDays; }

// Reads the settings, changes one field and writes the whole AppSettings back, so the other
// settings keep the values the store held at this moment.
void SettingsModel::setRestoreDays(int days) {
  AppSettings settings = store_->settings();
  // Example: 0 becomes 1 and 10 becomes 7. No signal is emitted, so the caller must redraw
  // whatever shows the days.
  settings.restoreDays = std::clamp(days, minimumRestoreDays, maximumRestoreDays);
  store_->setSettings(settings);
}

std::string SettingsModel::restoreDaysCostNote() const {
  const int days = restoreDays();
  // With a Standard rate of 0.023 per GB-month and 3 days: 100 × 0.023 = 2.3, × 3 = 6.9, ÷ 30 =
  // 0.23, which is shown as about $0.23.
  const Decimal cost = Decimal(100) * prices_.standardPerGBMonth * Decimal(days) / Decimal(30);
  return "Keeping 100 GB of thawed files ready for " + Format::count(days, "day") + " costs about " +
         Format::money(cost) + ".";
}

// MARK: The Amazon Photos switch

void SettingsModel::setPathway(bool on) {
  // A request equal to what the switch shows does nothing; in particular, turning it on while it
  // is on never reopens the wizard.
  if (on == pathwayOn_) return;
  // Turning on touches neither the store nor pathwayOn_; the wizard stores the pathway, and
  // amazonSetupEnded reads it back.
  if (on) {
    assign(needsAmazonSetup_, true, &SettingsModel::needsAmazonSetupChanged);
    return;
  }
  // Turning off writes the store first, then updates the switch state and the note.
  AppSettings settings = store_->settings();
  settings.amazonPathwayOn = false;
  store_->setSettings(settings);
  assign(pathwayOn_, false, &SettingsModel::pathwayOnChanged);
  assign(pathwayMessage_, std::optional<std::string>(pathwayOffMessage), &SettingsModel::pathwayMessageChanged);
}

// Runs for both finish and cancel. needsAmazonSetup_ drops back here so that a later turn-on
// changes it to true again and emits the signal the page opens the wizard on.
void SettingsModel::amazonSetupEnded() {
  assign(needsAmazonSetup_, false, &SettingsModel::needsAmazonSetupChanged);
  // The store is the only source here: if the wizard did not store the pathway on, the switch
  // stays off.
  assign(pathwayOn_, store_->settings().amazonPathwayOn, &SettingsModel::pathwayOnChanged);
  // When the pathway stays off, this clears any earlier note, including pathwayOffMessage.
  auto message = pathwayOn_ ? std::optional<std::string>(pathwayOnMessage) : std::nullopt;
  assign(pathwayMessage_, std::move(message), &SettingsModel::pathwayMessageChanged);
}

// MARK: Storage

std::optional<Decimal> SettingsModel::parseBudget(std::string_view text) {
  // Removes every "$" wherever it stands, so "$5", "5$" and " $ 5 " all read as 5.
  std::string cleaned;
  cleaned.reserve(text.size());
  std::copy_if(text.begin(), text.end(), std::back_inserter(cleaned), [](char ch) { return ch != '$'; });
  std::string_view number(cleaned);
  const std::size_t first = number.find_first_not_of(" \t");
  // Text that is empty, or holds only blanks, tabs and "$" signs, has no amount.
  if (first == std::string_view::npos) return std::nullopt;
  // Trims only blanks and tabs at both ends; a line break left in the text fails the plain-decimal
  // check.
  number = number.substr(first, number.find_last_not_of(" \t") - first + 1);
  if (!isPlainDecimal(number)) return std::nullopt;
  // Decimal::parse sees only text that has already passed isPlainDecimal, such as "12.50" or "-3".
  // Negatives and zero pass here and are refused by saveBudget.
  return Decimal::parse(number);
}

void SettingsModel::beginWork() {
  // Counts the calls in flight so that overlapping budget and sign-in calls share one isWorking
  // flag; only the first of them raises it.
  ++operationsInFlight_;
  assign(isWorking_, true, &SettingsModel::isWorkingChanged);
}

void SettingsModel::endWork() {
  // isWorking drops only when the counter is back at zero: with two calls started and one ended,
  // it stays true.
  --operationsInFlight_;
  assign(isWorking_, operationsInFlight_ > 0, &SettingsModel::isWorkingChanged);
}

void SettingsModel::saveBudget() {
  // The previous outcome is cleared first, so an unreadable text never shows next to an old
  // "Changed" badge.
  assign(budgetError_, std::optional<std::string>(), &SettingsModel::budgetErrorChanged);
  assign(budgetSaved_, false, &SettingsModel::budgetSavedChanged);
  const std::optional<Decimal> amount = parseBudget(budgetText_);
  // Rejects a missing amount and any amount under 1: "0.99", "0" and "-5" all give
  // budgetUnreadableMessage, and no worker runs.
  if (!amount || *amount < Decimal(1)) {
    assign(budgetError_, std::optional<std::string>(budgetUnreadableMessage), &SettingsModel::budgetErrorChanged);
    return;
  }
  beginWork();
  startWorker(
      this, "change alert",
      [service = service_, amount = *amount](std::stop_token stop) { service->updateBudget(amount, stop); },
      [this, amount = *amount](Outcome<void> outcome) {
        // The amount is stored only after the service accepted it, and budgetSaved is set after
        // the store write.
        if (outcome.succeeded()) {
          // Settings are read again at completion, not at the start, so changes made while the
          // worker ran, such as the restore days, are kept.
          AppSettings settings = store_->settings();
          settings.budgetUSD = amount;
          store_->setSettings(settings);
          assign(budgetSaved_, true, &SettingsModel::budgetSavedChanged);
        } else {
          // Only BudgetAlertOff, or a type derived from it, gets its own text. Every other error
          // gets the generic text, and the store is left as it was.
          const std::string_view message =
              thrownIs<BudgetAlertOff>(outcome.error()) ? budgetAlertOffMessage : budgetUnchangedMessage;
          assign(budgetError_, std::optional<std::string>(message), &SettingsModel::budgetErrorChanged);
        }
        // endWork comes last in both branches, so isWorking falls only after the outcome fields
        // are set.
        endWork();
      });
}

void SettingsModel::signInAgain() {
  beginWork();
  startWorker(
      this, "sign in again", [service = service_](std::stop_token stop) { service->reconnect(stop); },
      [this](Outcome<void> outcome) {
        // Starts from the success text and replaces it on failure. signInMessage_ is written only
        // here, so the old line stays visible while an attempt runs.
        std::string_view message = signedInMessage;
        if (!outcome.succeeded()) {
          message = thrownIs<DifferentAccount>(outcome.error()) ? differentAccountMessage : signInUnfinishedMessage;
        }
        assign(signInMessage_, std::optional<std::string>(message), &SettingsModel::signInMessageChanged);
        endWork();
      });
}

// MARK: Deletion

std::vector<std::shared_ptr<const ArchiveRecord>> SettingsModel::deletableArchives() const {
  // The vector holds copies of the store's shared pointers; the records themselves are shared.
  std::vector<std::shared_ptr<const ArchiveRecord>> archives = store_->sharedArchives();
  // Keeps only the archives that hasLiveObject accepts, filtering before the sort so that fewer
  // records are sorted.
  std::erase_if(archives, [](const auto& record) { return !hasLiveObject(*record); });
  // stable_sort keeps the store's order among equal createdAt values, and ">" puts the newest
  // first.
  std::stable_sort(archives.begin(), archives.end(),
                   [](const auto& a, const auto& b) { return a->createdAt > b->createdAt; });
  return archives;
}

std::unique_ptr<DeleteArchiveModel> SettingsModel::deleteModel(const std::string& id) const {
  // Looks the id up in a fresh list from the store, not in deletableArchives, so any archive the
  // store holds can be found.
  for (auto& record : store_->sharedArchives()) {
    // The matching record's pointer is moved into the new model, and now_() is read at that point,
    // once, and only when the id matches.
    if (record->id == id)
      return std::make_unique<DeleteArchiveModel>(std::move(record), store_, service_, prices_, now_());
  }
  // No record has this id; the caller has to check for null.
  return nullptr;
}

}  // namespace zephalt

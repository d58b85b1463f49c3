#pragma once

// The model of the delete sheet: what deleting one archive from storage costs and destroys, the
// typed confirmation of its name, and the deletion itself with the stamping of the local catalog.
// Qt Core only, so it is tested without widgets; the sheet reads it and calls it.

#include <QObject>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "ZephaltCore/Catalog.h"
#include "ZephaltCore/Date.h"
#include "ZephaltCore/Decimal.h"
#include "ZephaltCore/PriceTable.h"
#include "ZephaltUI/Services/Services.h"

namespace zephalt {

class LocalStore;

/// Deleting one archive's stored copy for good. Each delete sheet gets a new model (made by
/// `SettingsModel::deleteModel`), which the sheet is identified by. The record is the store's
/// shared, read-only one: a catalog of a million files is never copied for a sheet.
///
/// The clock is read once, by whoever makes the model: `now` is both the moment the early-delete
/// charge is quoted for and the deletion date stamped into the catalog, so what the user is told
/// is what the costs page later charges.
///
/// Thread: made, used and destroyed on the GUI thread. `countMissingFiles()` and
/// `deleteArchive()` return at once. The count asks the file system about every catalog file on a
/// worker, which destroying the model stops. The storage service's deletion, the stamping and the
/// catalog save run on a worker that holds only the store, the service and the shared record (the
/// stamped copy is made there), so closing the sheet (destroying this model) mid-deletion still
/// stamps and saves the record. Only the model's own fields are left alone then.
///
/// Observation: `typedName`, `isDeleting`, `deleted`, `error`, `missingFromMacCount` and
/// `isCounting` each have a change signal, emitted only when a write really changed the value and
/// followed by `changed()`. The other derived values are computed on every call from the record,
/// the store and the count; `canDelete` changes only with a field, so `changed()` covers it.
class DeleteArchiveModel : public QObject {
  Q_OBJECT

 public:
  /// `error` after `DeleteIncomplete`.
  static constexpr std::string_view incompleteMessage = DeleteIncomplete::message;
  /// `error` after any other failure.
  static constexpr std::string_view nothingDeletedMessage =
      "Nothing was deleted. You need to finish signing in to AWS in your browser. Try again.";

  /// Keeps the five values; `typedName` empty, not deleting, not deleted, no error, nothing
  /// counted. Reads and computes nothing. `record`, `store` and `service` must be non-null; all
  /// three are shared with the workers.
  DeleteArchiveModel(std::shared_ptr<const ArchiveRecord> record, std::shared_ptr<LocalStore> store,
                     std::shared_ptr<StorageService> service, PriceTable prices, Date now, QObject* parent = nullptr);
  /// Stops a count that still runs.
  ~DeleteArchiveModel() override;

  // MARK: Fixed at creation

  /// The archive to delete, as given; never changes, not even after a successful deletion.
  const ArchiveRecord& record() const { return *record_; }
  /// The clock reading this model was made with.
  Date now() const { return now_; }

  // MARK: Fields

  /// What the user typed into the confirmation field (UTF-8).
  const std::string& typedName() const { return typedName_; }
  void setTypedName(std::string name);
  /// A deletion is in flight.
  bool isDeleting() const { return isDeleting_; }
  /// A deletion by this model finished successfully; final.
  bool deleted() const { return deleted_; }
  /// The message of the last failed attempt, until the next attempt starts.
  const std::optional<std::string>& error() const { return error_; }
  /// How many of the record's catalog files have nothing at their place on this machine
  /// (`countMissing`); none until a count started by `countMissingFiles()` has ended.
  const std::optional<std::int64_t>& missingFromMacCount() const { return missingFromMacCount_; }
  /// A count of missing files runs.
  bool isCounting() const { return isCounting_; }

  // MARK: Derived (computed on every call)

  /// The Deep Archive minimum-storage charge still owed at `now` for the record's live objects
  /// (those without a deletion date); zero when all are past their minimum or none is live.
  Decimal earlyDeleteCharge() const;
  /// The sentence about `charge`: "Deleting now still costs $…, because Amazon charges for 6
  /// months of storage even if you delete sooner." when it is above zero (below a cent: "less than
  /// $0.01"), else "Deleting now costs nothing. These files are past their 6-month minimum.".
  static std::string chargeText(const Decimal& charge);
  /// The sentence about `earlyDeleteCharge()`.
  std::string chargeText() const { return chargeText(earlyDeleteCharge()); }
  /// The archives in the store, oldest first (ties by id), whose `previousArchiveID` is this
  /// record's id and which still have a live object: the store's shared records. Direct
  /// successors only.
  std::vector<std::shared_ptr<const ArchiveRecord>> dependentArchives() const;
  /// The warning sentences: the missing-files sentence once a count has found a missing file
  /// ("1 file from this archive isn't …", "1,234 files from this archive aren't …"), then one
  /// sentence per dependent archive in the order above. Empty when neither applies.
  std::vector<std::string> warnings() const;
  /// `typedName` is the record's name character for character (no trimming, no case folding;
  /// compared in NFC, so a name stored decomposed can be confirmed by typing it composed), no
  /// deletion is in flight, this model has not deleted the archive, and no count of missing
  /// files runs (so nobody deletes before the warnings are there to read).
  bool canDelete() const;

  // MARK: Counting missing files

  /// Starts `countMissing` of the record on a worker: `isCounting` until it ends, then
  /// `missingFromMacCount` holds its result. Does nothing when a count was started before. The
  /// sheet starts it when it is made.
  void countMissingFiles();
  /// How many of `record`'s catalog files have nothing at their place under `sourcePath` (links
  /// followed, so a dangling link counts as missing; a relative path that cannot be joined safely
  /// under the folder counts as missing too): one file-system query per file. A source folder
  /// that is gone or on an unplugged drive makes every file count. Throws `OperationCancelled`
  /// when `stop` is stopped. Any thread.
  static std::int64_t countMissing(const ArchiveRecord& record, std::stop_token stop);

  // MARK: Deleting

  /// Does nothing unless `canDelete`. Otherwise sets `isDeleting` and clears `error`, then on a
  /// worker asks the service to delete the archive. Success: every object without a deletion date
  /// gets `now` as one (earlier dates are kept, nothing else changes), the record is saved through
  /// the store, then `deleted` becomes true. `DeleteIncomplete` gives `incompleteMessage`, every
  /// other error `nothingDeletedMessage`; the catalog is not touched on failure. `isDeleting`
  /// becomes false last.
  void deleteArchive();

  /// `record` with every live object given the deletion date `date`; objects deleted earlier keep
  /// their dates and nothing else changes.
  static ArchiveRecord stamped(ArchiveRecord record, Date date);

 signals:
  void typedNameChanged();
  void isDeletingChanged();
  void deletedChanged();
  void errorChanged();
  void missingFromMacCountChanged();
  void isCountingChanged();
  /// After every field change signal above.
  void changed();

 private:
  template <class T>
  void assign(T& field, T value, void (DeleteArchiveModel::*signal)());

  const std::shared_ptr<const ArchiveRecord> record_;
  const std::shared_ptr<LocalStore> store_;
  const std::shared_ptr<StorageService> service_;
  const PriceTable prices_;
  const Date now_;

  std::string typedName_;
  bool isDeleting_ = false;
  bool deleted_ = false;
  std::optional<std::string> error_;
  std::optional<std::int64_t> missingFromMacCount_;
  bool isCounting_ = false;
  std::optional<std::stop_source> count_;  ///< the count's run, once started
};

/// Whether the record has at least one stored object without a deletion date.
bool hasLiveObject(const ArchiveRecord& record);

}  // namespace zephalt

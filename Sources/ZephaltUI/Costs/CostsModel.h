#pragma once

#include <QObject>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ZephaltCore/Catalog.h"
#include "ZephaltCore/Date.h"
#include "ZephaltCore/Decimal.h"
#include "ZephaltCore/PriceTable.h"
#include "ZephaltUI/Store/PendingRestore.h"

namespace zephalt {

class LocalStore;

/// The figures of the costs page: a snapshot worked out locally from the local store and the
/// price table at one moment; nothing is asked of AWS. Every field is set by the constructor and
/// never changes (a newer picture needs a new model), so the model emits no signals and keeps no
/// reference to the store. Amounts are unrounded dollars; only display rounds them to cents. Made
/// and read on the GUI thread.
class CostsModel : public QObject {
  Q_OBJECT

 public:
  /// One archive that still has a live object.
  struct Row {
    std::string id;                   ///< the archive id (the row's identity)
    std::string name;                 ///< the archive's name
    Decimal monthly;                  ///< storage per month of its live objects, per-object overheads included
    std::optional<Date> paidThrough;  ///< when its minimum storage period ends (always set here)
    Decimal remaining;                ///< minimum-period storage its live objects still owe as of the snapshot

    bool operator==(const Row&) const = default;
  };

  /// Takes the snapshot as of `now`: reads the store's archives, download ledger, settings and
  /// restores (each read on its own). An empty store gives zeros, no rows and a fraction of 0.
  CostsModel(const LocalStore& store, const PriceTable& prices, Date now, QObject* parent = nullptr);

  /// Storage per month of every live object of every archive, overheads included.
  const Decimal& projectedMonthly() const { return projectedMonthly_; }
  /// What the current calendar month (UTC) has cost so far (see `thisMonth`).
  const Decimal& estimatedThisMonth() const { return estimatedThisMonth_; }
  /// Bytes downloaded this calendar month (UTC), from the download ledger.
  std::int64_t freeDownloadUsedBytes() const { return freeDownloadUsedBytes_; }
  /// The monthly free download allowance of the price table.
  std::int64_t freeDownloadTotalBytes() const { return freeDownloadTotalBytes_; }
  /// Charges caused by every object ever deleted before its minimum storage period ended.
  const Decimal& earlyDeleteCharges() const { return earlyDeleteCharges_; }
  /// Photos handed to Amazon Photos over every archive, whatever its status.
  std::int64_t amazonPhotoCount() const { return amazonPhotoCount_; }
  /// One row per archive with a live object, newest first; archives made at the same instant
  /// keep the store's order (by id).
  const std::vector<Row>& rows() const { return rows_; }
  /// The spending-alert amount from the settings.
  const Decimal& budgetUSD() const { return budgetUSD_; }

  /// The used share of the free allowance: 0 when the allowance is 0 or less, else used ÷ total
  /// capped at 1.
  double freeDownloadFraction() const;

  /// "These numbers only count what Zephalt does. Your <budget> spending alert from Amazon is the
  /// safety net for anything else on the account."
  std::string note() const;

  /// What the calendar month (UTC, from its first instant to the first instant of the next, both
  /// included) that holds `now` has cost up to `now`: storage of every one of `objects` (deleted
  /// ones for the part of the month they were stored, at the monthly rate with overheads, by
  /// fractional days of 86,400 s, a month being 30 days); upload requests of the objects uploaded
  /// in it (`requestCount` with the uploader's part size); early-delete charges of the objects
  /// deleted in it; the restores requested in it (thaw and request charges by tier, and the thawed
  /// copy for its whole period, by the sizes `archives` give their object keys, the first archive
  /// naming a key winning, an unknown key counting 0 bytes); and the downloads beyond the free
  /// allowance. The sums over objects are worked out in exact integers and priced once, which
  /// gives what adding each object's charge in decimals gives. Reads nothing but its arguments.
  static Decimal thisMonth(std::span<const StoredObject* const> objects, std::span<const ArchiveRecord* const> archives,
                           const std::vector<PendingRestore>& restores, std::int64_t downloadedBytes,
                           const PriceTable& prices, Date now);

 private:
  Decimal projectedMonthly_;
  Decimal estimatedThisMonth_;
  std::int64_t freeDownloadUsedBytes_ = 0;
  std::int64_t freeDownloadTotalBytes_ = 0;
  Decimal earlyDeleteCharges_;
  std::int64_t amazonPhotoCount_ = 0;
  std::vector<Row> rows_;
  Decimal budgetUSD_;
};

}  // namespace zephalt

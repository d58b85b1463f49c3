#pragma once

#include <cstdint>
#include <vector>

#include "ZephaltCore/Catalog.h"
#include "ZephaltCore/Date.h"
#include "ZephaltCore/Decimal.h"
#include "ZephaltCore/PriceTable.h"
#include "ZephaltCore/RecordJson.h"

namespace zephalt {

/// One finished download: when it happened and how many bytes it fetched.
struct DownloadEntry {
  Date date;
  std::int64_t bytes = 0;

  bool operator==(const DownloadEntry&) const = default;
};

/// The finished downloads in the order they were added; behind the free-download allowance.
struct DownloadLog {
  std::vector<DownloadEntry> entries;

  bool operator==(const DownloadLog&) const = default;
};

/// JSON forms: DownloadEntry {"bytes", "date"}, DownloadLog {"entries"}; every key required on
/// reading, unknown keys ignored. The local store writes them with dates as seconds since
/// 1 January 2001.
void writeJson(JsonWriter& writer, const DownloadEntry& entry, DateForm form);
void writeJson(JsonWriter& writer, const DownloadLog& log, DateForm form);
template <>
DownloadEntry readJson<DownloadEntry>(JsonReader& reader, DateForm form);
template <>
DownloadLog readJson<DownloadLog>(JsonReader& reader, DateForm form);

// What stored objects cost over time. Deep Archive bills every object for a minimum period, also when
// it is deleted sooner; a day is exactly 86,400 seconds, a started day counts whole, and a day costs
// a thirtieth of the monthly rate. Live objects are those without `deletedAt`. All amounts are
// unrounded dollars; every function is pure.

/// Minimum-period charges of many objects, summed as exact integer byte-days and priced once at the
/// end: the amount that adding each object's charge in decimals gives, without a decimal
/// operation per object (a large catalog has hundreds of thousands). A plain value; `prices` must
/// outlive it.
class MinimumPeriodCharges {
 public:
  explicit MinimumPeriodCharges(const PriceTable& prices) : prices_(prices) {}

  /// Adds the charge for the whole days (a started one counted whole) from `from` to the end of
  /// the object's minimum period; nothing when the period is over by then.
  void add(const StoredObject& object, Date from);
  /// The charges added so far, in unrounded dollars; zero when none.
  Decimal total() const;

 private:
  const PriceTable& prices_;
  Decimal::Int128 byteDays_ = 0;
};

/// The end of the object's minimum storage period: `uploadedAt` + `minimumStorageDays` days.
Date minimumPaidThrough(const StoredObject& object, const PriceTable& prices);

/// The latest end of a minimum period over all of the archive's objects, deleted ones included;
/// the archive's `createdAt` when it has no objects.
Date minimumPaidThrough(const ArchiveRecord& archive, const PriceTable& prices);

/// The minimum-period storage still owed for the live objects from `asOf` to the ends of their
/// periods (sizes only, no per-object overheads).
Decimal remainingCommitment(const std::vector<StoredObject>& objects, Date asOf, const PriceTable& prices);

/// What deleting `objects` at `asOf` costs on top of what was paid: `remainingCommitment`.
Decimal deleteQuote(const std::vector<StoredObject>& objects, Date asOf, const PriceTable& prices);

/// Storage per month of the live objects, per-object overheads included (the upload estimate's
/// rule).
Decimal projectedMonthlyCost(const std::vector<StoredObject>& objects, const PriceTable& prices);

/// The minimum-period charges that objects deleted before the end of their period caused.
Decimal earlyDeleteChargesIncurred(const std::vector<StoredObject>& objects, const PriceTable& prices);

/// The free CloudFront allowance of one calendar month.
struct FreeDownloadUse {
  std::int64_t usedBytes = 0;  ///< bytes downloaded in the month
  std::int64_t remaining = 0;  ///< free bytes left in it, never negative

  bool operator==(const FreeDownloadUse&) const = default;
};

/// How much of the free allowance the downloads of the calendar month holding `month` used. Months
/// are Gregorian months in UTC, whatever the user's zone: a download at 2024-03-31T23:30:00Z counts
/// for March.
FreeDownloadUse freeDownloadUsed(const DownloadLog& log, Date month, const PriceTable& prices);

/// What downloading `bytes` costs when `alreadyUsedThisMonth` bytes of the free allowance are used:
/// only the bytes beyond the allowance are charged. Unrounded dollars.
Decimal downloadCost(std::int64_t bytes, std::int64_t alreadyUsedThisMonth, const PriceTable& prices);

}  // namespace zephalt

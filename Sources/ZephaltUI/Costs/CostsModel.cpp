#include "ZephaltUI/Costs/CostsModel.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>

#include "ZephaltCore/Calendar.h"
#include "ZephaltCore/CostEstimator.h"
#include "ZephaltCore/Ledger.h"
#include "ZephaltCore/Units.h"
#include "ZephaltUI/Format/Format.h"
#include "ZephaltUI/Store/LocalStore.h"

namespace zephalt {

namespace {

/// The archives that have at least one live object, newest first, keeping the store's order
/// among equal dates.
std::vector<const ArchiveRecord*> archivesWithLiveObjects(std::span<const ArchiveRecord* const> archives) {
  std::vector<const ArchiveRecord*> kept;
  for (const ArchiveRecord* archive : archives) {
    if (std::any_of(archive->objects.begin(), archive->objects.end(),
                    [](const StoredObject& object) { return !object.deletedAt; }))
      kept.push_back(archive);
  }
  std::stable_sort(kept.begin(), kept.end(),
                   [](const ArchiveRecord* a, const ArchiveRecord* b) { return a->createdAt > b->createdAt; });
  return kept;
}

/// Storage at each object's monthly rate with its overheads, for the time each was stored within
/// a period, summed as exact integers and priced once. Per object the rate is
/// (deep-archive price × (bytes + deep-archive overhead) + standard price × standard overhead) ÷
/// GiB, and a day of it costs a thirtieth; so the sum over objects is the two prices times two
/// integer sums of byte-microseconds and microseconds, divided once by GiB × the microseconds of
/// 30 days. Adding each object's share in decimals gives the same amount but for the last of the
/// decimal's 38 digits, at a decimal operation per object.
class StorageCharges {
 public:
  explicit StorageCharges(const PriceTable& prices) : prices_(prices) {}

  /// Adds `object` stored for `duration` (positive).
  void add(const StoredObject& object, Date::duration duration) {
    const Decimal::Int128 microseconds = duration.count();
    byteMicroseconds_ += (Decimal::Int128(object.bytes) + prices_.perObjectDeepArchiveOverheadBytes) * microseconds;
    objectMicroseconds_ += microseconds;
  }

  Decimal total() const {
    static const Decimal divisor = Decimal(Units::GiB) * Decimal(std::int64_t{86'400'000'000}) * Decimal(30);
    return (prices_.deepArchivePerGBMonth * Decimal::fromInt128(byteMicroseconds_) +
            prices_.standardPerGBMonth * Decimal(prices_.perObjectStandardOverheadBytes) *
                Decimal::fromInt128(objectMicroseconds_)) /
           divisor;
  }

 private:
  const PriceTable& prices_;
  Decimal::Int128 byteMicroseconds_ = 0;
  Decimal::Int128 objectMicroseconds_ = 0;
};

/// Thaw, request and thawed-copy charges of one restore whose objects hold `bytes`.
Decimal restoreCharges(const PendingRestore& restore, std::int64_t bytes, const PriceTable& prices) {
  const Decimal gigabytes = Units::gb(bytes);
  const Decimal requests(static_cast<std::int64_t>(restore.objectKeys.size()));
  Decimal charges;
  switch (restore.tier) {
    case RestoreTierUI::standard:
      charges =
          gigabytes * prices.retrievalStandardPerGB + requests * prices.restoreRequestStandardPer1000 / Decimal(1000);
      break;
    case RestoreTierUI::economy:
      charges = gigabytes * prices.retrievalBulkPerGB + requests * prices.restoreRequestBulkPer1000 / Decimal(1000);
      break;
  }
  return charges + gigabytes * prices.standardPerGBMonth * Decimal(restore.days) / Decimal(30);
}

}  // namespace

CostsModel::CostsModel(const LocalStore& store, const PriceTable& prices, Date now, QObject* parent) : QObject(parent) {
  // The store's shared records, read in place: a 200,000-object catalog is neither copied nor
  // priced object by object in decimals, so the page opens without holding up the window.
  const std::vector<std::shared_ptr<const ArchiveRecord>> shared = store.sharedArchives();
  std::vector<const ArchiveRecord*> archives;
  archives.reserve(shared.size());
  std::vector<const StoredObject*> allObjects;
  std::int64_t liveBytes = 0;
  std::int64_t liveObjects = 0;
  MinimumPeriodCharges earlyDeletes(prices);
  for (const auto& archive : shared) {
    archives.push_back(archive.get());
    amazonPhotoCount_ += static_cast<std::int64_t>(archive->amazonPhotos.size());
    for (const StoredObject& object : archive->objects) {
      allObjects.push_back(&object);
      if (object.deletedAt) {
        earlyDeletes.add(object, *object.deletedAt);
      } else {
        liveBytes += object.bytes;
        ++liveObjects;
      }
    }
  }

  projectedMonthly_ = monthlyStorageCost(liveBytes, liveObjects, prices);
  freeDownloadUsedBytes_ = freeDownloadUsed(store.downloadLog(), now, prices).usedBytes;
  freeDownloadTotalBytes_ = prices.cloudFrontFreeBytesPerMonth;
  earlyDeleteCharges_ = earlyDeletes.total();
  budgetUSD_ = store.settings().budgetUSD;
  for (const ArchiveRecord* archive : archivesWithLiveObjects(archives)) {
    rows_.push_back(Row{archive->id, archive->name, projectedMonthlyCost(archive->objects, prices),
                        minimumPaidThrough(*archive, prices), remainingCommitment(archive->objects, now, prices)});
  }
  estimatedThisMonth_ = thisMonth(allObjects, archives, store.pendingRestores(), freeDownloadUsedBytes_, prices, now);
}

double CostsModel::freeDownloadFraction() const {
  if (freeDownloadTotalBytes_ <= 0) return 0;
  return std::min(1.0, static_cast<double>(freeDownloadUsedBytes_) / static_cast<double>(freeDownloadTotalBytes_));
}

std::string CostsModel::note() const {
  return "These numbers only count what Zephalt does. Your " + Format::money(budgetUSD_) +
         " spending alert from Amazon is the safety net for anything else on the account.";
}

Decimal CostsModel::thisMonth(std::span<const StoredObject* const> objects,
                              std::span<const ArchiveRecord* const> archives,
                              const std::vector<PendingRestore>& restores, std::int64_t downloadedBytes,
                              const PriceTable& prices, Date now) {
  const Calendar calendar = Calendar::utc();
  const Date monthStart = calendar.startOfMonth(now);
  const Date monthEnd = calendar.addingMonths(monthStart, 1);
  const auto inMonth = [&](Date date) { return monthStart <= date && date <= monthEnd; };

  // Storage, requests and early deletes are sums over every object: each is summed in integers
  // and priced once.
  StorageCharges storage(prices);
  std::int64_t requests = 0;
  MinimumPeriodCharges earlyDeletes(prices);
  for (const StoredObject* object : objects) {
    const Date from = std::max(monthStart, object->uploadedAt);
    const Date to = std::min(now, object->deletedAt.value_or(now));
    if (to > from) storage.add(*object, to - from);
    if (inMonth(object->uploadedAt)) requests += requestCount(object->bytes, standardPartSize);
    if (object->deletedAt && inMonth(*object->deletedAt)) earlyDeletes.add(*object, *object->deletedAt);
  }
  Decimal total =
      storage.total() + Decimal(requests) * prices.deepArchivePutPer1000 / Decimal(1000) + earlyDeletes.total();

  // Only the sizes of keys that this month's restores name are looked up, the first archive
  // naming a key giving its size.
  std::unordered_map<std::string_view, std::optional<std::int64_t>> sizes;
  for (const PendingRestore& restore : restores) {
    if (!inMonth(restore.requestedAt)) continue;
    for (const std::string& key : restore.objectKeys) sizes.try_emplace(key);
  }
  if (!sizes.empty()) {
    for (const ArchiveRecord* archive : archives) {
      for (const StoredObject& object : archive->objects) {
        const auto found = sizes.find(object.key);
        if (found != sizes.end() && !found->second) found->second = object.bytes;
      }
    }
  }
  for (const PendingRestore& restore : restores) {
    if (!inMonth(restore.requestedAt)) continue;
    std::int64_t bytes = 0;
    for (const std::string& key : restore.objectKeys) bytes += sizes.at(key).value_or(0);
    total += restoreCharges(restore, bytes, prices);
  }

  const std::int64_t allowance = std::max<std::int64_t>(0, prices.cloudFrontFreeBytesPerMonth);
  const std::int64_t excess = std::max<std::int64_t>(0, downloadedBytes - allowance);
  total += Units::gb(excess) * prices.cloudFrontPerGB;
  return total;
}

}  // namespace zephalt

#include "ZephaltUI/Costs/CostsModel.h"

#include <algorithm>
#include <unordered_map>

#include "ZephaltCore/Calendar.h"
#include "ZephaltCore/CostEstimator.h"
#include "ZephaltCore/Ledger.h"
#include "ZephaltCore/Units.h"
#include "ZephaltUI/Format/Format.h"
#include "ZephaltUI/Store/LocalStore.h"

namespace zephalt {

namespace {

const Decimal microsecondsPerDay(std::int64_t{86'400'000'000});

/// The archives that have at least one live object, newest first, keeping the store's order
/// among equal dates.
std::vector<const ArchiveRecord*> archivesWithLiveObjects(const std::vector<ArchiveRecord>& archives) {
  std::vector<const ArchiveRecord*> kept;
  for (const ArchiveRecord& archive : archives) {
    if (std::any_of(archive.objects.begin(), archive.objects.end(),
                    [](const StoredObject& object) { return !object.deletedAt; }))
      kept.push_back(&archive);
  }
  std::stable_sort(kept.begin(), kept.end(),
                   [](const ArchiveRecord* a, const ArchiveRecord* b) { return a->createdAt > b->createdAt; });
  return kept;
}

/// The storage an object cost between `from` and `to`, at its monthly rate with overheads.
Decimal storageBetween(const StoredObject& object, Date from, Date to, const PriceTable& prices) {
  StoredObject stored = object;
  stored.deletedAt.reset();
  stored.superseded = false;
  const Decimal days = Decimal(static_cast<std::int64_t>((to - from).count())) / microsecondsPerDay;
  return projectedMonthlyCost({stored}, prices) * days / Decimal(30);
}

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
  const std::vector<ArchiveRecord> archives = store.archives();
  std::vector<StoredObject> allObjects;
  for (const ArchiveRecord& archive : archives)
    allObjects.insert(allObjects.end(), archive.objects.begin(), archive.objects.end());

  projectedMonthly_ = projectedMonthlyCost(allObjects, prices);
  freeDownloadUsedBytes_ = freeDownloadUsed(store.downloadLog(), now, prices).usedBytes;
  freeDownloadTotalBytes_ = prices.cloudFrontFreeBytesPerMonth;
  earlyDeleteCharges_ = earlyDeleteChargesIncurred(allObjects, prices);
  for (const ArchiveRecord& archive : archives)
    amazonPhotoCount_ += static_cast<std::int64_t>(archive.amazonPhotos.size());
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

Decimal CostsModel::thisMonth(const std::vector<StoredObject>& objects, const std::vector<ArchiveRecord>& archives,
                              const std::vector<PendingRestore>& restores, std::int64_t downloadedBytes,
                              const PriceTable& prices, Date now) {
  const Calendar calendar = Calendar::utc();
  const Date monthStart = calendar.startOfMonth(now);
  const Date monthEnd = calendar.addingMonths(monthStart, 1);
  const auto inMonth = [&](Date date) { return monthStart <= date && date <= monthEnd; };

  Decimal total;
  for (const StoredObject& object : objects) {
    const Date from = std::max(monthStart, object.uploadedAt);
    const Date to = std::min(now, object.deletedAt.value_or(now));
    if (to > from) total += storageBetween(object, from, to, prices);
    if (inMonth(object.uploadedAt))
      total += Decimal(requestCount(object.bytes, standardPartSize)) * prices.deepArchivePutPer1000 / Decimal(1000);
    if (object.deletedAt && inMonth(*object.deletedAt)) total += earlyDeleteChargesIncurred({object}, prices);
  }

  std::unordered_map<std::string_view, std::int64_t> objectBytes;
  for (const ArchiveRecord& archive : archives)
    for (const StoredObject& object : archive.objects) objectBytes.try_emplace(object.key, object.bytes);
  for (const PendingRestore& restore : restores) {
    if (!inMonth(restore.requestedAt)) continue;
    std::int64_t bytes = 0;
    for (const std::string& key : restore.objectKeys) {
      const auto found = objectBytes.find(key);
      if (found != objectBytes.end()) bytes += found->second;
    }
    total += restoreCharges(restore, bytes, prices);
  }

  const std::int64_t allowance = std::max<std::int64_t>(0, prices.cloudFrontFreeBytesPerMonth);
  const std::int64_t excess = std::max<std::int64_t>(0, downloadedBytes - allowance);
  total += Units::gb(excess) * prices.cloudFrontPerGB;
  return total;
}

}  // namespace zephalt

#include "ZephaltCore/Ledger.h"

#include <algorithm>

#include "ZephaltCore/Calendar.h"
#include "ZephaltCore/CostEstimator.h"
#include "ZephaltCore/Units.h"

namespace zephalt {

namespace {

constexpr auto downloadEntryMembers = std::tuple{
    jsonMember("bytes", &DownloadEntry::bytes),
    jsonMember("date", &DownloadEntry::date),
};

constexpr auto downloadLogMembers = std::tuple{
    jsonMember("entries", &DownloadLog::entries),
};

}  // namespace

void writeJson(JsonWriter& writer, const DownloadEntry& entry, DateForm form) {
  writeJsonMembers(writer, entry, form, downloadEntryMembers);
}

void writeJson(JsonWriter& writer, const DownloadLog& log, DateForm form) {
  writeJsonMembers(writer, log, form, downloadLogMembers);
}

template <>
DownloadEntry readJson<DownloadEntry>(JsonReader& reader, DateForm form) {
  return readJsonMembers<DownloadEntry>(reader, "download", form, downloadEntryMembers);
}

template <>
DownloadLog readJson<DownloadLog>(JsonReader& reader, DateForm form) {
  return readJsonMembers<DownloadLog>(reader, "download log", form, downloadLogMembers);
}

namespace {

constexpr std::chrono::seconds secondsPerDay{86'400};

// The charge for the whole days (a started one counted whole) from `from` to the end of the
// object's minimum period; nothing when the period is over.
Decimal minimumPeriodCharge(const StoredObject& object, Date from, const PriceTable& prices) {
  const auto left = minimumPaidThrough(object, prices) - from;
  if (left <= Date::duration::zero()) return Decimal(0);
  const auto days = std::chrono::ceil<std::chrono::days>(left).count();
  const Decimal dailyRate = prices.deepArchivePerGBMonth / Decimal(30);
  return dailyRate * Decimal(static_cast<std::int64_t>(days)) * Units::gb(object.bytes);
}

}  // namespace

Date minimumPaidThrough(const StoredObject& object, const PriceTable& prices) {
  return object.uploadedAt + prices.minimumStorageDays * secondsPerDay;
}

Date minimumPaidThrough(const ArchiveRecord& archive, const PriceTable& prices) {
  if (archive.objects.empty()) return archive.createdAt;
  Date latest = minimumPaidThrough(archive.objects.front(), prices);
  for (const auto& object : archive.objects) latest = std::max(latest, minimumPaidThrough(object, prices));
  return latest;
}

Decimal remainingCommitment(const std::vector<StoredObject>& objects, Date asOf, const PriceTable& prices) {
  Decimal owed(0);
  for (const auto& object : objects)
    if (!object.deletedAt) owed += minimumPeriodCharge(object, asOf, prices);
  return owed;
}

Decimal deleteQuote(const std::vector<StoredObject>& objects, Date asOf, const PriceTable& prices) {
  return remainingCommitment(objects, asOf, prices);
}

Decimal projectedMonthlyCost(const std::vector<StoredObject>& objects, const PriceTable& prices) {
  std::int64_t bytes = 0;
  std::int64_t live = 0;
  for (const auto& object : objects) {
    if (object.deletedAt) continue;
    bytes += object.bytes;
    ++live;
  }
  return monthlyStorageCost(bytes, live, prices);
}

Decimal earlyDeleteChargesIncurred(const std::vector<StoredObject>& objects, const PriceTable& prices) {
  Decimal charged(0);
  for (const auto& object : objects)
    if (object.deletedAt) charged += minimumPeriodCharge(object, *object.deletedAt, prices);
  return charged;
}

FreeDownloadUse freeDownloadUsed(const DownloadLog& log, Date month, const PriceTable& prices) {
  const auto calendar = Calendar::utc();
  const auto wanted = calendar.components(month);
  FreeDownloadUse use;
  for (const auto& entry : log.entries) {
    const auto when = calendar.components(entry.date);
    if (when.year == wanted.year && when.month == wanted.month) use.usedBytes += entry.bytes;
  }
  use.remaining = std::max<std::int64_t>(prices.cloudFrontFreeBytesPerMonth - use.usedBytes, 0);
  return use;
}

Decimal downloadCost(std::int64_t bytes, std::int64_t alreadyUsedThisMonth, const PriceTable& prices) {
  const auto free = std::max<std::int64_t>(prices.cloudFrontFreeBytesPerMonth - alreadyUsedThisMonth, 0);
  const auto billable = std::max<std::int64_t>(bytes - free, 0);
  return Units::gb(billable) * prices.cloudFrontPerGB;
}

}  // namespace zephalt

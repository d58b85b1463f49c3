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

}  // namespace

void MinimumPeriodCharges::add(const StoredObject& object, Date from) {
  const auto left = minimumPaidThrough(object, prices_) - from;
  if (left <= Date::duration::zero()) return;
  const auto days = std::chrono::ceil<std::chrono::days>(left).count();
  byteDays_ += Decimal::Int128(object.bytes) * days;
}

Decimal MinimumPeriodCharges::total() const {
  // The daily rate first, as each object's charge was once worked out: rate × days × GiB.
  const Decimal dailyRate = prices_.deepArchivePerGBMonth / Decimal(30);
  return dailyRate * (Decimal::fromInt128(byteDays_) / Decimal(Units::GiB));
}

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
  MinimumPeriodCharges owed(prices);
  for (const auto& object : objects)
    if (!object.deletedAt) owed.add(object, asOf);
  return owed.total();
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
  MinimumPeriodCharges charged(prices);
  for (const auto& object : objects)
    if (object.deletedAt) charged.add(object, *object.deletedAt);
  return charged.total();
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

#include "ZephaltCore/CostEstimator.h"

namespace zephalt {

namespace {

// ⌈a ÷ b⌉ for a ≥ 0 and b > 0, without the overflow of (a + b − 1) ÷ b near the 64-bit limit.
std::int64_t divideRoundingUp(std::int64_t a, std::int64_t b) { return a / b + (a % b != 0 ? 1 : 0); }

}  // namespace

std::int64_t partSizeForObject(std::int64_t objectBytes, std::int64_t partSize) {
  const std::int64_t fewestParts = divideRoundingUp(objectBytes, maxMultipartParts);
  return std::max(partSize, divideRoundingUp(fewestParts, Units::MiB) * Units::MiB);
}

std::int64_t requestCount(std::int64_t objectBytes, std::int64_t partSize) {
  if (objectBytes <= partSize) return 1;
  return divideRoundingUp(objectBytes, partSizeForObject(objectBytes, partSize)) + 2;
}

Decimal monthlyStorageCost(std::int64_t bytes, std::int64_t objectCount, const PriceTable& prices) {
  const Decimal n(objectCount);
  const Decimal gib(Units::GiB);
  return prices.deepArchivePerGBMonth *
             (Units::gb(bytes) + n * (Decimal(prices.perObjectDeepArchiveOverheadBytes) / gib)) +
         (prices.standardPerGBMonth * n) * (Decimal(prices.perObjectStandardOverheadBytes) / gib);
}

UploadEstimate estimateUpload(const std::vector<ObjectSpec>& objects, const PriceTable& prices, int retentionDays) {
  std::int64_t bytes = 0;
  std::int64_t requests = 0;
  for (const auto& object : objects) {
    bytes += object.bytes;
    requests += requestCount(object.bytes, standardPartSize);
  }
  const Decimal n(static_cast<std::int64_t>(objects.size()));
  const Decimal g = Units::gb(bytes);
  const Decimal thousand(1000);

  UploadEstimate estimate;
  estimate.objectCount = static_cast<int>(objects.size());
  estimate.storedBytes = bytes;
  estimate.restoreDownloadBytes = bytes;
  estimate.uploadCost = Decimal(requests) * prices.deepArchivePutPer1000 / thousand;
  estimate.monthlyStorage = monthlyStorageCost(bytes, static_cast<std::int64_t>(objects.size()), prices);
  estimate.sixMonthMinimum = estimate.monthlyStorage * Decimal(6);
  estimate.restoreRetrievalStandard =
      g * prices.retrievalStandardPerGB + n * prices.restoreRequestStandardPer1000 / thousand;
  estimate.restoreRetrievalBulk = g * prices.retrievalBulkPerGB + n * prices.restoreRequestBulkPer1000 / thousand;
  estimate.restoreTemporaryCopy = g * prices.standardPerGBMonth * Decimal(retentionDays) / Decimal(30);
  return estimate;
}

}  // namespace zephalt

#pragma once

#include <cstdint>
#include <vector>

#include "ZephaltCore/BundlePlanner.h"
#include "ZephaltCore/Decimal.h"
#include "ZephaltCore/PriceTable.h"
#include "ZephaltCore/Units.h"

namespace zephalt {

/// What uploading a list of objects costs, keeps costing per month and would cost to get back, in
/// unrounded US dollars.
struct UploadEstimate {
  int objectCount = 0;
  std::int64_t storedBytes = 0;
  Decimal uploadCost;                ///< PUT and multipart requests into Deep Archive
  Decimal monthlyStorage;            ///< Deep Archive bytes plus per-object overheads, per month
  Decimal sixMonthMinimum;           ///< six months of `monthlyStorage`, the shortest time that is billed
  Decimal restoreRetrievalStandard;  ///< thawing everything at the Standard tier
  Decimal restoreRetrievalBulk;      ///< thawing everything at the Bulk tier
  Decimal restoreTemporaryCopy;      ///< the thawed copy, billed as Standard storage for the days it is kept
  std::int64_t restoreDownloadBytes = 0;

  bool operator==(const UploadEstimate&) const = default;
};

/// S3 accepts at most this many parts in one multipart upload.
inline constexpr std::int64_t maxMultipartParts = 10'000;

/// The part size the application uploads with and prices with.
inline constexpr std::int64_t standardPartSize = 64 * Units::MiB;

/// The part size that one object is uploaded with: `partSize`, or larger for an object that would
/// otherwise need more than `maxMultipartParts` parts (its size ÷ 10,000 rounded up to a whole
/// MiB). A fixed 64 MiB part would let a file over 625 GiB be priced as uploadable and then fail
/// after 625 GiB had been sent; the uploader and the estimate both use this one rule.
/// `partSize` must be positive.
std::int64_t partSizeForObject(std::int64_t objectBytes, std::int64_t partSize);

/// Upload requests for one object: 1 when it fits in one part (an empty object included), else its
/// part count (with the part size of `partSizeForObject`) + 2 for starting and completing the
/// multipart upload.
std::int64_t requestCount(std::int64_t objectBytes, std::int64_t partSize);

/// The estimate for uploading `objects` with `prices`, where a thawed copy stays available for
/// `retentionDays` days. Exact decimal arithmetic in a fixed order; nothing is rounded to cents.
/// Pure; safe from any thread.
UploadEstimate estimateUpload(const std::vector<ObjectSpec>& objects, const PriceTable& prices, int retentionDays);

/// Deep Archive storage per month of `objectCount` objects holding `bytes` in all, with the
/// per-object overheads of both storage classes. Shared by the upload estimate and the ledger so
/// that both price a stored archive by the same rule.
Decimal monthlyStorageCost(std::int64_t bytes, std::int64_t objectCount, const PriceTable& prices);

}  // namespace zephalt

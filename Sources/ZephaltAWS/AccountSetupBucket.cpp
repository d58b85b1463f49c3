/*
 * Picks the account's archive bucket from the listed buckets whose names start with
 * "zephalt-<account>-". It returns the first one tagged with `bucketTag`="1" at once. Failing
 * that, it adopts the first untagged one by writing the ownership tags. Failing both, it creates a
 * new bucket with a random suffix and the tag.
 */
#include "ZephaltAWS/AccountSetup.h"
#include "ZephaltAWS/S3Client.h"
#include "ZephaltAWS/SetupBucket.h"

namespace zephalt {

std::string AccountSetup::findOrCreateBucket(const std::string& accountID, const std::stop_token& stop) const {
  const std::string prefix = "zephalt-" + accountID + "-";
  std::optional<std::string> candidate;
  for (const std::string& name : S3Client::listBuckets(*http_, stop)) {
    if (!name.starts_with(prefix)) continue;
    const auto tags = S3Client(http_, name).bucketTags(stop);
    const auto mark = tags.find(std::string(bucketTag));
    // Only the exact value "1" marks a bucket as ours.
    if (mark != tags.end() && mark->second == "1") return name;
    // Only a bucket nobody has tagged is ours to adopt; one with other tags belongs elsewhere.
    if (tags.empty() && !candidate) candidate = name;
  }
  if (candidate) {
    S3Client(http_, *candidate).putConfig("tagging", SetupBucket::ownershipTaggingXML, stop);
    return *candidate;
  }
  // For account "123" this gives "zephalt-123-" followed by the random suffix.
  const std::string name = prefix + SetupBucket::randomBucketSuffix();
  S3Client(http_, name).createBucket({{std::string(bucketTag), "1"}}, stop);
  return name;
}

}  // namespace zephalt

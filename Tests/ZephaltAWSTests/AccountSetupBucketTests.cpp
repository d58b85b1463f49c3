/*
 * Tests how the bucket step chooses among the buckets an account already has whose names start
 * with "zephalt-<account>-". A bucket tagged zephalt=1 is reused as it is. Failing that, the first
 * untagged one in S3's listing order is adopted and given the tag. Otherwise a new bucket, ending
 * in six lowercase letters, is created with the tag. Buckets with other tags are never altered,
 * and a failure reading tags ends the step. Each test makes buckets on the peer, checks the
 * listing order it relies on, runs the setup through chooseBucket, then inspects the stored
 * tagging and that run's request summaries.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "AccountSetupTestSupport.h"

namespace zephalt {
namespace {

using testing::Contains;
using testing::MatchesRegex;
using testing::Not;

using Tags = std::map<std::string, std::string>;

// The bucket step's choice among the buckets an account already has.
class AccountSetupBucketTest : public test::AccountSetupPeerTest {
 protected:
  // The trailing dash matters: a name such as "zephalt-<account>0-abcdef" does not start with this
  // prefix, so it never counts as this account's bucket.
  std::string prefix() const { return "zephalt-" + account_ + "-"; }

  // Makes the bucket; tags it unless `tags` is empty.
  void makeBucket(const std::string& name, const Tags& tags = {}) const {
    // The peer creates the bucket directly, and the tags go through the admin bucket client as an
    // ordinary tagging PUT, so the step reads them the way it would from S3.
    peer_->createBucket(name);
    if (tags.empty()) return;
    std::string xml = "<Tagging><TagSet>";
    for (const auto& [key, value] : tags) xml += "<Tag><Key>" + key + "</Key><Value>" + value + "</Value></Tag>";
    adminBucket(name).putConfig("tagging", xml + "</TagSet></Tagging>", {});
  }

  // The buckets as S3 lists them: the order the step walks.
  std::vector<std::string> listed(const std::vector<std::string>& names) const {
    std::vector<std::string> order;
    // Buckets are listed through the admin's HTTP client and only the named ones are kept, in
    // listed order, so a test can assert the order its premise depends on.
    for (const auto& name : S3Client::listBuckets(*adminBucket("").http(), {}))
      if (std::ranges::find(names, name) != names.end()) order.push_back(name);
    return order;
  }

  // A whole run without CloudFront and budget (they add nothing here); returns the bucket used.
  std::string chooseBucket() {
    AccountSetup setup = makeSetup();
    setup.skippedSteps = {SetupStep::cloudFront};
    // Requests are cleared first, so requestSummaries covers only this run. Passing no address
    // leaves the budget step out.
    peer_->clearRequests();
    return run(setup, std::nullopt).result.bucket;
  }

  std::optional<std::string> tagging(const std::string& bucket) const { return peer_->bucketConfig(bucket, "tagging"); }
  std::string tagsRead(const std::string& bucket) const { return "s3 GET /" + bucket + "?tagging"; }
  std::string tagsWritten(const std::string& bucket) const { return "s3 PUT /" + bucket + "?tagging"; }
};

TEST_F(AccountSetupBucketTest, NoBucketWithThePrefix_CreatesOneWithTheMark) {
  makeBucket("zephalt-111122223333-abcdef", {{"zephalt", "1"}});       // another account's
  // Both decoys carry the mark but belong to other accounts, one only by a digit more. The step
  // must ignore both and create a bucket of its own.
  makeBucket("zephalt-" + account_ + "0-abcdef", {{"zephalt", "1"}});  // another account's, a digit longer
  const std::string bucket = chooseBucket();
  EXPECT_THAT(bucket, MatchesRegex(prefix() + "[a-z]{6}"));
  EXPECT_EQ(tagging(bucket), test::ownershipTagging);
  EXPECT_THAT(requestSummaries(), Contains("s3 PUT /" + bucket));
}

TEST_F(AccountSetupBucketTest, TheMarkedBucketIsReusedUnchanged) {
  const std::string marked = prefix() + "a-marked", untagged = prefix() + "b-untagged";
  makeBucket(marked, {{"owner", "me"}, {"zephalt", "1"}});
  makeBucket(untagged);
  // The step walks buckets in listing order, so the test first makes sure the marked bucket really
  // is listed first.
  ASSERT_EQ(listed({marked, untagged}), (std::vector<std::string>{marked, untagged}));
  EXPECT_EQ(chooseBucket(), marked);
  const auto summaries = requestSummaries();
  EXPECT_THAT(summaries, Not(Contains(tagsRead(untagged))));
  // Only one ?tagging request is sent in all, the read of the marked bucket. The step stops at the
  // first marked bucket, reads no other tags and writes none.
  EXPECT_EQ(std::ranges::count_if(summaries, [](const std::string& s) { return s.ends_with("?tagging"); }), 1);
  EXPECT_THAT(summaries, Not(Contains(tagsWritten(marked))));
}

TEST_F(AccountSetupBucketTest, AMarkedBucketListedLaterWinsOverAnUntaggedOne) {
  const std::string untagged = prefix() + "a-untagged", marked = prefix() + "b-marked";
  makeBucket(untagged);
  makeBucket(marked, {{"zephalt", "1"}});
  ASSERT_EQ(listed({untagged, marked}), (std::vector<std::string>{untagged, marked}));
  EXPECT_EQ(chooseBucket(), marked);
  // A marked bucket listed later beats an earlier untagged one, and the untagged one is not
  // adopted on the way.
  EXPECT_EQ(tagging(untagged), std::nullopt);
}

TEST_F(AccountSetupBucketTest, TheFirstUntaggedBucketIsAdopted) {
  const std::string first = prefix() + "a.first", second = prefix() + "b-second";
  makeBucket(first);
  makeBucket(second);
  ASSERT_EQ(listed({first, second}), (std::vector<std::string>{first, second}));
  EXPECT_EQ(chooseBucket(), first);
  EXPECT_EQ(tagging(first), test::ownershipTagging);
  EXPECT_EQ(tagging(second), std::nullopt);
  // The second bucket gets no PUT of any kind, so adoption touches only the first untagged bucket.
  EXPECT_THAT(requestSummaries(), Not(Contains(testing::StartsWith("s3 PUT /" + second))));
}

TEST_F(AccountSetupBucketTest, BucketsWithOtherTagsAreLeftAlone) {
  const std::string zero = prefix() + "a-zero", owned = prefix() + "b-owned";
  // zephalt=0 is not the mark, and a bucket tagged only owner=x has tags of its own. Both are
  // passed over, a new bucket is made, and their tags stay as they were.
  makeBucket(zero, {{"zephalt", "0"}});
  makeBucket(owned, {{"owner", "x"}});
  const std::string bucket = chooseBucket();
  EXPECT_THAT(bucket, MatchesRegex(prefix() + "[a-z]{6}"));
  EXPECT_THAT(*tagging(zero), testing::HasSubstr("<Value>0</Value>"));
  EXPECT_THAT(*tagging(owned), testing::HasSubstr("<Key>owner</Key>"));
}

TEST_F(AccountSetupBucketTest, UnreadableTagsFailTheStepEvenWhenALaterBucketWouldMatch) {
  const std::string unreadable = prefix() + "a-unreadable", marked = prefix() + "b-marked";
  makeBucket(unreadable);
  makeBucket(marked, {{"zephalt", "1"}});
  // Reading the first listed bucket's tags is refused. The step fails rather than moving on, so
  // the marked bucket behind it is never read.
  peer_->script({{"match", {{"method", "GET"}, {"path", "/" + unreadable}, {"query", "tagging"}}},
                 {"status", 403},
                 {"code", "AccessDenied"}});
  EXPECT_THROW(chooseBucket(), AWSError);
  EXPECT_EQ(setupLines().back(), "setup bucket: failed: AccessDenied");
  EXPECT_THAT(requestSummaries(), Not(Contains(tagsRead(marked))));
}

}  // namespace
}  // namespace zephalt

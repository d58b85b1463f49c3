#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "ZephaltAWS/SetupBucket.h"

namespace zephalt {
namespace {

TEST(SetupBucket, ConfigurationDocuments) {
  EXPECT_EQ(SetupBucket::publicAccessBlockXML.size(), 239u);
  EXPECT_EQ(SetupBucket::encryptionXML.size(), 192u);
  EXPECT_EQ(SetupBucket::lifecycleXML.size(), 261u);
  EXPECT_EQ(SetupBucket::ownershipTaggingXML.size(), 81u);
  EXPECT_THAT(std::string(SetupBucket::encryptionXML), testing::HasSubstr("<SSEAlgorithm>AES256</SSEAlgorithm>"));
  EXPECT_THAT(std::string(SetupBucket::lifecycleXML),
              testing::HasSubstr("<ID>abort-abandoned-uploads</ID><Filter><Prefix></Prefix></Filter>"));
  EXPECT_THAT(std::string(SetupBucket::lifecycleXML), testing::HasSubstr("<DaysAfterInitiation>7<"));
}

// A byte source that hands out the given bytes in order, as many as asked for each time.
struct ScriptedBytes {
  std::vector<std::uint8_t> bytes;
  std::size_t next = 0;
  std::vector<std::uint8_t> operator()(std::size_t count) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < count && next < bytes.size(); ++i) out.push_back(bytes[next++]);
    return out;
  }
};

TEST(SetupBucket, SuffixLettersSkipTheBytesThatWouldFavourSomeLetters) {
  ScriptedBytes source{{0, 234, 25, 255, 26, 233, 240, 51, 52, 1}};
  // 234, 255 and 240 are dropped; the rest map to byte % 26.
  EXPECT_EQ(SetupBucket::randomBucketSuffix(std::ref(source)), "azazza");
  EXPECT_EQ(source.next, 9u);  // the last byte was not needed
}

TEST(SetupBucket, EveryAcceptedByteValueGivesEachLetterEquallyOften) {
  std::map<char, int> counts;
  for (int value = 0; value < 256; ++value) {
    // The first byte decides the first letter when it is used; when it is dropped, one byte more
    // is drawn after the five ones.
    ScriptedBytes source{{static_cast<std::uint8_t>(value), 1, 1, 1, 1, 1, 1}};
    const std::string suffix = SetupBucket::randomBucketSuffix(std::ref(source));
    const bool used = source.next == 6;
    EXPECT_EQ(used, value < 234) << value;
    if (used) ++counts[suffix[0]];
  }
  ASSERT_EQ(counts.size(), 26u);
  for (const auto& [letter, count] : counts) EXPECT_EQ(count, 9) << letter;
}

TEST(SetupBucket, SuffixFromTheSystemSource) {
  for (int i = 0; i < 20; ++i) EXPECT_THAT(SetupBucket::randomBucketSuffix(), testing::MatchesRegex("[a-z]{6}"));
}

}  // namespace
}  // namespace zephalt

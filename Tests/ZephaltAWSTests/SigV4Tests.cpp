#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ZephaltAWS/Hashing.h"
#include "ZephaltAWS/SigV4.h"

namespace zephalt {
namespace {

using namespace std::chrono;

const AWSCredentials exampleKey{"AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY"};
const Date exampleDate = sys_days{2015y / August / 30} + 12h + 36min;

URL url(std::string_view text) {
  auto parsed = URL::parse(text);
  if (!parsed) throw std::invalid_argument("bad test URL " + std::string(text));
  return *parsed;
}

/// The header names listed after "SignedHeaders=" in a signed request.
std::string signedHeadersOf(const HTTPRequest& request) {
  const std::string authorization = request.header("Authorization").value_or("");
  const std::string key = "SignedHeaders=";
  const auto start = authorization.find(key);
  const auto end = start == std::string::npos ? start : authorization.find(',', start);
  return end == std::string::npos ? "" : authorization.substr(start + key.size(), end - start - key.size());
}

TEST(SigV4, AmzDateDropsFractionsAndPadsFields) {
  EXPECT_EQ(amzDate(exampleDate + 999ms), "20150830T123600Z");
  EXPECT_EQ(amzDate(sys_days{2024y / January / 5} + 1h + 2min + 3s), "20240105T010203Z");
}

// AWS's published example (GET / on example.amazonaws.com, service "service").
TEST(SigV4, SignsTheVanillaExample) {
  HTTPRequest request{.method = "GET", .url = "https://example.amazonaws.com/"};
  SigV4{exampleKey, "us-east-1", "service"}.sign(request, Hashing::emptySHA256, exampleDate);
  EXPECT_EQ(request.header("x-amz-date"), "20150830T123600Z");
  EXPECT_EQ(request.header("Authorization"),
            "AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, "
            "SignedHeaders=host;x-amz-date, "
            "Signature=5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31");
}

TEST(SigV4, CanonicalPathIsEncodedOnceForS3AndTwiceElsewhere) {
  const SigV4 s3{exampleKey, "us-east-1", "s3"};
  const SigV4 iam{exampleKey, "us-east-1", "iam"};
  EXPECT_EQ(s3.canonicalURI(url("https://h/folder/a%20b.txt")), "/folder/a%20b.txt");
  EXPECT_EQ(iam.canonicalURI(url("https://h/folder/a%20b.txt")), "/folder/a%2520b.txt");
  EXPECT_EQ(s3.canonicalURI(url("https://h")), "/");
  EXPECT_EQ(s3.canonicalURI(url("https://h/a%2Fb")), "/a/b") << "an encoded slash becomes a separator";
  EXPECT_EQ(s3.canonicalURI(url("https://h/a%FFb")), "/a%25FFb") << "undecodable: encoded as written";
  EXPECT_EQ(s3.canonicalURI(url("https://h/a+b(c)")), "/a%2Bb%28c%29");
}

TEST(SigV4, CanonicalQuery) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"https://h/?b=2&a=3&a=1", "a=1&a=3&b=2"},
      {"https://h/?list-type=2&prefix", "list-type=2&prefix="},
      {"https://h/?a=1&&b=", "a=1&b="},
      {"https://h/?x=a+b", "x=a%2Bb"},
      {"https://h/?k=a=b", "k=a%3Db"},
      {"https://h/?uploads", "uploads="},
      {"https://h/?", ""},
      {"https://h/", ""},
      {"https://h/?B=1&a=2&_=3", "B=1&_=3&a=2"},
      {"https://h/?n=%C3%A4~", "n=%C3%A4~"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(SigV4::canonicalQuery(url(text)), expected) << text;
  }
  URL undecodable = url("https://h/");
  undecodable.percentEncodedQuery = "v=%FF&w=%2F";
  EXPECT_EQ(SigV4::canonicalQuery(undecodable), "v=%25FF&w=%2F");
}

TEST(SigV4, SignsXAmzAndFourExtraHeadersOnly) {
  HTTPRequest request{.method = "PUT", .url = "https://b.s3.amazonaws.com/k"};
  request.headers = {{"X-Amz-Meta-Note", "  two   words \t"},
                     {"Accept", "*/*"},
                     {"Content-Type", "text/plain"},
                     {"Range", "bytes=0-1"},
                     {"Content-Length", "5"},
                     {"If-None-Match", "*"},
                     {"Content-MD5", "abc"},
                     {"Host", "evil.example.com"}};
  SigV4{exampleKey, "us-east-1", "s3"}.sign(request, Hashing::emptySHA256, exampleDate);
  EXPECT_EQ(signedHeadersOf(request),
            "content-md5;content-type;host;if-none-match;range;x-amz-content-sha256;x-amz-date;x-amz-meta-note");

  // The note is signed as "two words": the same signature as a request that sends it that way.
  HTTPRequest tidy = request;
  tidy.setHeader("X-Amz-Meta-Note", "two words");
  tidy.setHeader("Accept", "text/html");
  tidy.setHeader("Host", "b.s3.amazonaws.com");
  SigV4{exampleKey, "us-east-1", "s3"}.sign(tidy, Hashing::emptySHA256, exampleDate);
  EXPECT_EQ(tidy.header("Authorization"), request.header("Authorization"));
}

TEST(SigV4, HostLeavesOutDefaultPorts) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"https://h.example.com:443/", "h.example.com"}, {"https://h.example.com:8443/", "h.example.com:8443"},
      {"http://h.example.com:80/", "h.example.com"},   {"http://h.example.com:443/", "h.example.com:443"},
      {"http://127.0.0.1:4568/b", "127.0.0.1:4568"},   {"https://h.example.com/", "h.example.com"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(hostHeader(url(text)), expected) << text;
}

TEST(SigV4, SessionTokenAndPayloadHeaders) {
  AWSCredentials temporary = exampleKey;
  temporary.sessionToken = "token/+=";
  HTTPRequest sts{.method = "POST", .url = "https://sts.us-east-1.amazonaws.com/"};
  SigV4{temporary, "us-east-1", "sts"}.sign(sts, Hashing::emptySHA256, exampleDate);
  EXPECT_EQ(sts.header("x-amz-security-token"), "token/+=");
  EXPECT_EQ(sts.header("x-amz-content-sha256"), std::nullopt);
  EXPECT_EQ(signedHeadersOf(sts), "host;x-amz-date;x-amz-security-token");

  HTTPRequest s3{.method = "GET", .url = "https://b.s3.amazonaws.com/"};
  SigV4{exampleKey, "us-east-1", "s3"}.sign(s3, "abc123", exampleDate);
  EXPECT_EQ(s3.header("x-amz-content-sha256"), "abc123");
  EXPECT_EQ(s3.header("x-amz-security-token"), std::nullopt);
  EXPECT_EQ(signedHeadersOf(s3), "host;x-amz-content-sha256;x-amz-date");
}

TEST(SigV4, NonS3CanonicalRequestEndsWithThePayloadHash) {
  const SigV4 sts{exampleKey, "us-east-1", "sts"};
  const std::string canonical =
      sts.canonicalRequest("post", url("https://sts.amazonaws.com/"), "", {{"host", "sts.amazonaws.com"}}, "feed");
  EXPECT_EQ(canonical, "POST\n/\n\nhost:sts.amazonaws.com\n\nhost\nfeed");
}

TEST(SigV4, SigningAgainReplacesEverythingItSet) {
  HTTPRequest request{.method = "GET", .url = "https://b.s3.amazonaws.com/k"};
  const SigV4 signer{exampleKey, "us-east-1", "s3"};
  signer.sign(request, Hashing::emptySHA256, exampleDate);
  HTTPRequest once = request;
  request.headers.push_back({"authorization", "stale"});
  signer.sign(request, Hashing::emptySHA256, exampleDate);
  EXPECT_EQ(request.header("Authorization"), once.header("Authorization"));
  EXPECT_EQ(request.headers.size(), once.headers.size());

  signer.sign(request, Hashing::emptySHA256, exampleDate + 1s);
  EXPECT_EQ(request.header("x-amz-date"), "20150830T123601Z");
  EXPECT_NE(request.header("Authorization"), once.header("Authorization"));
  EXPECT_EQ(request.headers.size(), once.headers.size());
}

TEST(SigV4, PresignedURLKeepsItsQueryFirstAndSignatureLast) {
  AWSCredentials temporary = exampleKey;
  temporary.sessionToken = "tok/en";
  const URL presigned = presignedURL(url("https://b.s3.amazonaws.com/a%20b?versionId=3"), "GET", temporary, "us-east-1",
                                     "s3", 3600, exampleDate);
  EXPECT_EQ(presigned.percentEncodedPath, "/a%20b");
  const std::string query = presigned.percentEncodedQuery.value_or("");
  const std::string expectedStart =
      "versionId=3&X-Amz-Algorithm=AWS4-HMAC-SHA256"
      "&X-Amz-Credential=AKIDEXAMPLE%2F20150830%2Fus-east-1%2Fs3%2Faws4_request"
      "&X-Amz-Date=20150830T123600Z&X-Amz-Expires=3600&X-Amz-SignedHeaders=host"
      "&X-Amz-Security-Token=tok%2Fen&X-Amz-Signature=";
  ASSERT_EQ(query.substr(0, expectedStart.size()), expectedStart);
  EXPECT_THAT(query.substr(expectedStart.size()), testing::MatchesRegex("[0-9a-f]{64}"));

  const URL plain =
      presignedURL(url("https://b.s3.amazonaws.com/k?"), "GET", exampleKey, "us-east-1", "s3", 60, exampleDate);
  EXPECT_TRUE(plain.percentEncodedQuery->starts_with("X-Amz-Algorithm=")) << "an empty query counts as none";
  EXPECT_EQ(plain.percentEncodedQuery->find("Security-Token"), std::string::npos);
}

}  // namespace
}  // namespace zephalt

// Differential test: every request here is signed by our SigV4 and by AWS's own JavaScript
// signer (@smithy/signature-v4, one node process for the whole table), and the results must be
// identical. The requests have the shapes the clients send: S3 object, ranged and multipart
// calls, presigned GETs, IAM/STS query POSTs, the Budgets JSON API and CloudFront's REST paths.
#include <gtest/gtest.h>

#include "Support/ChildProcess.h"
#include "ZephaltAWS/Hashing.h"
#include "ZephaltAWS/SigV4.h"
#include "ZephaltAWS/URIEncoding.h"
#include "ZephaltCore/Encoding.h"
#include "ZephaltCore/JsonDocument.h"

namespace zephalt {
namespace {

using namespace std::chrono;
using nlohmann::json;

const AWSCredentials key{"AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"};
const AWSCredentials temporary{"ASIAIOSFODNN7EXAMPLE",
                               "je7MtGbClwBF/2Zp9Utk/h3yCo8nvbEXAMPLEKEY",
                               "IQoJb3JpZ2luX2VjEXAMPLE//////////wEaCXVzLWVhc3QtMSJHMEUCIQ+token/with=signs",
                               {}};

struct PeerCase {
  std::string name;
  bool presign = false;
  std::string method;
  std::string url;
  std::vector<HTTPHeader> headers;
  std::optional<std::string> body;
  std::string service;
  std::string region;
  AWSCredentials credentials;
  Date date;
  std::int64_t expires = 0;
  /// Headers on the request that our signer leaves out; the verifying side is told so.
  std::vector<std::string> unsigned_ = {};
};

Date at(year_month_day day, hours h, minutes m, seconds s) { return sys_days{day} + h + m + s; }

std::vector<PeerCase> peerCases() {
  const std::string bucket = "https://zephalt-archive-1a2b.s3.us-east-1.amazonaws.com";
  const Date d1 = at(2024y / March / 5, 14h, 7min, 9s);
  const Date d2 = at(2025y / December / 31, 23h, 59min, 59s);
  const std::string completeXML =
      "<CompleteMultipartUpload><Part><PartNumber>1</PartNumber><ETag>\"a\"</ETag></Part></CompleteMultipartUpload>";
  return {
      {"s3 put deep archive",
       false,
       "PUT",
       bucket + "/archives/2024-03-05%20Photos/files/Caf%C3%A9/a%20b%20%281%29.jpg",
       {{"x-amz-storage-class", "DEEP_ARCHIVE"}, {"If-None-Match", "*"}, {"Content-Type", "image/jpeg"}},
       "jpeg bytes",
       "s3",
       "us-east-1",
       key,
       d1},
      {"s3 put catalog with token",
       false,
       "PUT",
       bucket + "/catalog/2024-03-05-abc.json",
       {{"If-None-Match", "*"}, {"Content-Type", "application/json"}, {"x-amz-storage-class", "STANDARD"}},
       "{\"schemaVersion\":1}",
       "s3",
       "us-east-1",
       temporary,
       d2},
      {"s3 ranged get",
       false,
       "GET",
       bucket + "/archives/x/bundles/bundle-0001.zip",
       {{"Range", "bytes=1048576-2097151"}},
       std::nullopt,
       "s3",
       "us-east-1",
       key,
       d1},
      {"s3 head",
       false,
       "HEAD",
       bucket + "/archives/x/files/~tilde_._-%2B.txt",
       {},
       std::nullopt,
       "s3",
       "us-east-1",
       key,
       d1},
      {"s3 create multipart",
       false,
       "POST",
       bucket + "/archives/x/bundles/bundle-0002.zip?uploads",
       {{"x-amz-storage-class", "DEEP_ARCHIVE"}, {"If-None-Match", "*"}},
       std::nullopt,
       "s3",
       "us-east-1",
       key,
       d1},
      {"s3 upload part",
       false,
       "PUT",
       bucket + "/archives/x/bundles/bundle-0002.zip?partNumber=12&uploadId=VXBsb2FkIElE%2Bwith%2Fslash%3D%3D",
       {},
       std::string(70'000, 'p'),
       "s3",
       "us-east-1",
       key,
       d1},
      {"s3 complete multipart",
       false,
       "POST",
       bucket + "/archives/x/bundles/bundle-0002.zip?uploadId=abc-123",
       {{"Content-Type", "application/xml"}},
       completeXML,
       "s3",
       "us-east-1",
       key,
       d1},
      {"s3 list parts and objects",
       false,
       "GET",
       bucket + "/?list-type=2&prefix=archives%2Fx%2F&continuation-token=1%2Bab%2F%3D%3D&max-keys=1000",
       {},
       std::nullopt,
       "s3",
       "us-east-1",
       key,
       d1},
      {"s3 restore",
       false,
       "POST",
       bucket + "/archives/x/files/a.txt?restore",
       {{"Content-Type", "application/xml"}, {"Content-MD5", "1B2M2Y8AsgTpgAmY7PhCfg=="}},
       "<RestoreRequest><Days>3</Days></RestoreRequest>",
       "s3",
       "eu-central-1",
       key,
       d2},
      {"s3 path style local server",
       false,
       "DELETE",
       "http://127.0.0.1:4568/bucket/key%20one?uploadId=u1",
       {},
       std::nullopt,
       "s3",
       "us-east-1",
       key,
       d1},
      {"s3 bucket config",
       false,
       "PUT",
       bucket + "/?publicAccessBlock=",
       {{"Content-Type", "application/xml"}},
       "<PublicAccessBlockConfiguration/>",
       "s3",
       "us-east-1",
       temporary,
       d1},
      {"iam query post",
       false,
       "POST",
       "https://iam.amazonaws.com/",
       {{"Content-Type", "application/x-www-form-urlencoded; charset=utf-8"}},
       "Action=CreateUser&UserName=zephalt-uploader&Version=2010-05-08",
       "iam",
       "us-east-1",
       temporary,
       d1},
      {"sts query post",
       false,
       "POST",
       "https://sts.eu-west-1.amazonaws.com/",
       {{"Content-Type", "application/x-www-form-urlencoded; charset=utf-8"}},
       "Action=GetCallerIdentity&Version=2011-06-15",
       "sts",
       "eu-west-1",
       temporary,
       d2},
      {"budgets json",
       false,
       "POST",
       "https://budgets.amazonaws.com/",
       {{"Content-Type", "application/x-amz-json-1.1"}, {"X-Amz-Target", "AWSBudgetServiceGateway.CreateBudget"}},
       R"({"AccountId":"123456789012","Budget":{"BudgetName":"Zephalt monthly"}})",
       "budgets",
       "us-east-1",
       temporary,
       d1},
      {"cloudfront get config",
       false,
       "GET",
       "https://cloudfront.amazonaws.com/2020-05-31/distribution/E2ABC/config",
       {},
       std::nullopt,
       "cloudfront",
       "us-east-1",
       key,
       d1},
      {"cloudfront update with if-match",
       false,
       "PUT",
       "https://cloudfront.amazonaws.com/2020-05-31/distribution/E2ABC/config",
       {{"Content-Type", "text/xml"}, {"If-Match", "E3XYZ"}},
       "<DistributionConfig/>",
       "cloudfront",
       "us-east-1",
       temporary,
       d2,
       0,
       {"if-match"}},
      {"cloudfront encoded path",
       false,
       "GET",
       "https://cloudfront.amazonaws.com/2020-05-31/origin-access-control/zephalt%20oac",
       {{"Accept", "*/*"}},
       std::nullopt,
       "cloudfront",
       "us-east-1",
       key,
       d1,
       0,
       {"accept"}},
      {"presign s3 get",
       true,
       "GET",
       bucket + "/archives/x/files/Fotos/%C3%A4%20b.jpg",
       {},
       std::nullopt,
       "s3",
       "us-east-1",
       key,
       d1,
       3600},
      {"presign s3 get with token and query",
       true,
       "GET",
       bucket + "/archives/x/bundles/bundle-0001.zip?response-content-disposition=attachment%3B%20filename%3Da.zip",
       {},
       std::nullopt,
       "s3",
       "us-east-1",
       temporary,
       d2,
       604800},
      {"presign s3 path style",
       true,
       "GET",
       "http://127.0.0.1:4568/bucket/a%2Bb",
       {},
       std::nullopt,
       "s3",
       "us-east-1",
       key,
       d1,
       60},
  };
}

json credentialsJSON(const AWSCredentials& credentials) {
  json out = {{"accessKeyId", credentials.accessKeyID}, {"secretAccessKey", credentials.secretAccessKey}};
  if (credentials.sessionToken) out["sessionToken"] = *credentials.sessionToken;
  return out;
}

json caseJSON(const PeerCase& c) {
  json headers = json::array();
  for (const auto& header : c.headers) headers.push_back({header.name, header.value});
  json out = {{"kind", c.presign ? "presign" : "header"},
              {"method", c.method},
              {"url", c.url},
              {"headers", headers},
              {"service", c.service},
              {"region", c.region},
              {"credentials", credentialsJSON(c.credentials)},
              {"date", iso8601Seconds(c.date)},
              {"expires", c.expires},
              {"unsignable", c.unsigned_}};
  if (c.body) out["body"] = base64Encode(*c.body);
  return out;
}

/// The peer's results, one per case, from one run of Tests/peers/sign.mjs.
json signWithPeer(const std::vector<PeerCase>& cases) {
  json input = {{"cases", json::array()}};
  for (const auto& c : cases) input["cases"].push_back(caseJSON(c));
  const auto result = test::runProcess({"node", "sign.mjs"}, input.dump(), test::testPeersFolder());
  if (result.exitCode != 0) throw std::runtime_error("sign.mjs failed: " + result.standardError);
  return json::parse(result.standardOutput);
}

/// Our presigned query as (name, decoded value) pairs, in order.
json ourParameters(const URL& presigned) {
  json parameters = json::array();
  const std::string query = presigned.percentEncodedQuery.value_or("");
  std::string_view rest = query;
  while (!rest.empty()) {
    const auto ampersand = std::min(rest.find('&'), rest.size());
    const std::string_view piece = rest.substr(0, ampersand);
    rest.remove_prefix(std::min(ampersand + 1, rest.size()));
    const auto equals = piece.find('=');
    const std::string_view value = equals == std::string_view::npos ? std::string_view{} : piece.substr(equals + 1);
    parameters.push_back(json::array({*URIEncoding::decode(piece.substr(0, equals)), *URIEncoding::decode(value)}));
  }
  return parameters;
}

json sortedExceptLast(json parameters) {
  std::sort(parameters.begin(), parameters.end() - 1);
  return parameters;
}

TEST(SigV4Peer, SignaturesMatchAWSJavaScriptSigner) {
  ASSERT_TRUE(std::filesystem::exists(test::testPeersFolder() / "node_modules" / "@smithy" / "signature-v4"))
      << "npm test peers are missing: run scripts/setup.sh test";
  const auto cases = peerCases();
  const json results = signWithPeer(cases);
  ASSERT_EQ(results.size(), cases.size());

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const PeerCase& c = cases[i];
    SCOPED_TRACE(c.name);
    if (c.presign) {
      const URL presigned =
          presignedURL(*URL::parse(c.url), c.method, c.credentials, c.region, c.service, c.expires, c.date);
      const json ours = ourParameters(presigned);
      const json& theirs = results[i]["parameters"];
      // Same parameters and the same signature; the order of ours is our own (caller's query
      // first, signature last), the peer's follows its object keys.
      EXPECT_EQ(ours.back(), theirs.back());
      EXPECT_EQ(sortedExceptLast(ours), sortedExceptLast(theirs));
      continue;
    }
    HTTPRequest request{.method = c.method, .url = c.url, .headers = c.headers};
    const std::string payload = c.body ? Hashing::sha256Hex(*c.body) : std::string(Hashing::emptySHA256);
    SigV4{c.credentials, c.region, c.service}.sign(request, payload, c.date);
    const json& theirs = results[i]["headers"];
    EXPECT_EQ(request.header("Authorization"), theirs.value("authorization", ""));
    EXPECT_EQ(request.header("x-amz-date"), theirs.value("x-amz-date", ""));
    EXPECT_EQ(request.header("x-amz-content-sha256").value_or("(none)"),
              theirs.value("x-amz-content-sha256", "(none)"));
    EXPECT_EQ(request.header("x-amz-security-token").value_or("(none)"),
              theirs.value("x-amz-security-token", "(none)"));
  }
}

}  // namespace
}  // namespace zephalt

// The AWS test peer itself: later tests trust it to refuse every wrong signature and to behave
// like S3 and the control plane where our clients depend on it. Requests here are signed by hand
// with SigV4, without the request path, so a fault there cannot hide one here.

#include <gtest/gtest.h>

#include "Support/AWS/AWSPeer.h"
#include "ZephaltAWS/AWSError.h"
#include "ZephaltAWS/CurlHTTPTransport.h"
#include "ZephaltAWS/SigV4.h"
#include "ZephaltCore/Encoding.h"

namespace zephalt {
namespace {

using test::AWSPeer;

// The whole suite shares one peer, started once with the "archive" bucket. Objects, users and peer
// settings made by one test therefore stay visible to later tests.
class AWSPeerTest : public test::PeerTestSuite<AWSPeer> {
 protected:
  static void SetUpTestSuite() { startPeer().createBucket("archive"); }

  // An unsigned request. The service name picks both the signing region and the SigV4 scope. GET
  // and s3 are the defaults, so an S3 read needs only a URL.
  struct Call {
    std::string method = "GET";
    URL url;
    std::string service = "s3";
    std::optional<std::string> body;
    std::vector<HTTPHeader> headers;
  };

  // Signs `call` with `credentials` (the peer's own by default) and sends it.
  static HTTPResponse send(const Call& call, std::optional<AWSCredentials> credentials = std::nullopt,
                           const std::function<void(HTTPRequest&)>& afterSigning = {}) {
    HTTPRequest request{.method = call.method, .url = call.url.string(), .headers = call.headers};
    // The region comes from the peer's endpoints for that service, so each service is signed for
    // the region the peer expects of it.
    const SigV4 signer{credentials.value_or(peer_->credentials()), peer_->endpoints().signingRegion(call.service),
                       call.service};
    // The payload hash is the body's SHA-256, or the empty-body digest when there is no body, and
    // it is fixed here, before any tampering.
    signer.sign(request, call.body ? Hashing::sha256Hex(*call.body) : std::string(Hashing::emptySHA256), currentDate());
    // The hook runs after signing, so a test can change a header, the query or the declared
    // payload hash and check that the peer notices.
    if (afterSigning) afterSigning(request);
    // The body is attached only after signing; the signer sees only its hash.
    if (call.body) request.body = asBytes(*call.body);
    return CurlHTTPTransport::shared().send(request, {});
  }

  // Any status below 300 yields an empty code, so success compares equal to "". Otherwise the body
  // is parsed in the service's error shape, and a 403 carrying SignatureDoesNotMatch yields that
  // string.
  static std::string codeOf(const HTTPResponse& response) {
    return response.status < 300 ? "" : AWSError::parse(response.status, response.body).code();
  }

  // Builds the URL of `key` in the suite's "archive" bucket, with an optional query such as
  // "restore", "uploads" or a part number with an upload ID.
  static URL object(std::string_view key, std::optional<std::string_view> query = std::nullopt) {
    return peer_->endpoints().s3URL("archive", key, query);
  }

  // Builds a form-encoded POST for the query-protocol services. Any service name other than "sts"
  // goes to the IAM endpoint.
  static Call query(std::string service, std::string body) {
    return Call{.method = "POST",
                .url = service == "sts" ? peer_->endpoints().sts : peer_->endpoints().iam,
                .service = service,
                .body = std::move(body),
                .headers = {{"Content-Type", "application/x-www-form-urlencoded; charset=utf-8"}}};
  }

  // Builds a JSON POST whose action goes in X-Amz-Target as "AWSBudgetServiceGateway.<action>"
  // rather than in the body.
  static Call budgets(std::string action, std::string body) {
    return Call{.method = "POST",
                .url = peer_->endpoints().budgets,
                .service = "budgets",
                .body = std::move(body),
                .headers = {{"Content-Type", "application/x-amz-json-1.1"},
                            {"X-Amz-Target", "AWSBudgetServiceGateway." + action}}};
  }
};

TEST_F(AWSPeerTest, AcceptsCorrectSignaturesOfEveryService) {
  // The key mixes a space, a non-ASCII letter and the characters +, & and =. The canonical path
  // the peer rebuilds must then encode it exactly as the signer did.
  const std::string key = "archives/id/files/a b/ä+&=.txt";
  EXPECT_EQ(send({.method = "PUT",
                  .url = object(key),
                  .body = "hello",
                  .headers = {{"If-None-Match", "*"}, {"x-amz-storage-class", "DEEP_ARCHIVE"}}})
                .status,
            200);
  // HEAD returns the storage class sent with the PUT, and a length of 5, the size of "hello".
  const HTTPResponse head = send({.method = "HEAD", .url = object(key)});
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.header("x-amz-storage-class"), "DEEP_ARCHIVE");
  EXPECT_EQ(head.header("Content-Length"), "5");

  const HTTPResponse identity = send(query("sts", "Action=GetCallerIdentity&Version=2011-06-15"));
  EXPECT_EQ(identity.status, 200);
  EXPECT_NE(identity.body.find("<Account>111122223333</Account>"), std::string::npos);
  // A correctly signed request gets past authentication and is judged by the service itself: this
  // 400 comes from IAM, not from a signature refusal.
  EXPECT_EQ(send(query("iam", "Action=CreateUser&UserName=a%20b&Version=2010-05-08")).status, 400);  // IAM's name rule
  // The budget does not exist. A NotFoundException shows that the JSON request was authenticated
  // and answered in the budgets error shape.
  EXPECT_EQ(codeOf(send(budgets("DescribeBudget", R"({"AccountId":"111122223333","BudgetName":"x"})"))),
            "NotFoundException");
  // CloudFront is signed as "cloudfront" and read with a plain GET of the distribution list on its
  // own endpoint.
  URL distributions = peer_->endpoints().cloudFront;
  distributions.percentEncodedPath = "/2020-05-31/distribution";
  EXPECT_EQ(send({.url = distributions, .service = "cloudfront"}).status, 200);

  // The peer records a verdict on each request it received; each one must be "valid".
  for (const auto& recorded : peer_->requests()) EXPECT_EQ(recorded.signature, "valid") << recorded.url;
}

TEST_F(AWSPeerTest, RefusesEveryWrongSignatureInTheServicesOwnWords) {
  // The right key ID with a changed secret. The second set holds an ID the peer never issued.
  AWSCredentials wrongSecret = peer_->credentials();
  wrongSecret.secretAccessKey += "x";
  const AWSCredentials unknownKey{.accessKeyID = "AKIDUNKNOWN", .secretAccessKey = "s"};
  struct Case {
    std::string what;
    Call call;
    AWSCredentials credentials;
    std::function<void(HTTPRequest&)> tamper;
    int status;
    std::string code;
  };
  // Each service refuses in its own words. S3 answers 403 with SignatureDoesNotMatch or
  // InvalidAccessKeyId, IAM calls an unknown key InvalidClientTokenId, and budgets reports a bad
  // signature as 400 InvalidSignatureException. The tamper cases change a Range header that was
  // signed, from bytes=0-1 to bytes=0-2, and turn the signed upload ID "a" into "ab".
  const std::vector<Case> cases = {
      {"s3, wrong secret", {.url = object("x")}, wrongSecret, {}, 403, "SignatureDoesNotMatch"},
      {"s3, unknown key", {.url = object("x")}, unknownKey, {}, 403, "InvalidAccessKeyId"},
      {"s3, header changed after signing",
       {.url = object("x"), .headers = {{"Range", "bytes=0-1"}}},
       peer_->credentials(),
       [](HTTPRequest& r) { r.setHeader("Range", "bytes=0-2"); },
       403,
       "SignatureDoesNotMatch"},
      {"s3, query changed after signing",
       {.url = object("x", "partNumber=1&uploadId=a")},
       peer_->credentials(),
       [](HTTPRequest& r) { r.url += "b"; },
       403,
       "SignatureDoesNotMatch"},
      {"sts, wrong secret",
       query("sts", "Action=GetCallerIdentity&Version=2011-06-15"),
       wrongSecret,
       {},
       403,
       "SignatureDoesNotMatch"},
      {"iam, unknown key",
       query("iam", "Action=ListAccessKeys&UserName=u&Version=2010-05-08"),
       unknownKey,
       {},
       403,
       "InvalidClientTokenId"},
      {"budgets, wrong secret", budgets("DescribeBudget", "{}"), wrongSecret, {}, 400, "InvalidSignatureException"},
  };
  for (const auto& c : cases) {
    const HTTPResponse response = send(c.call, c.credentials, c.tamper);
    EXPECT_EQ(response.status, c.status) << c.what;
    EXPECT_EQ(codeOf(response), c.code) << c.what;
  }
}

TEST_F(AWSPeerTest, ChecksTheS3PayloadDigests) {
  const std::string body = "the bytes sent";
  struct Case {
    std::string header;
    std::string value;
    std::string code;
  };
  // "sixteen bytes!!!" is exactly 16 characters, so its Base64 is a well-formed MD5-sized value
  // that does not match the body: BadDigest. A value that is not Base64 of 16 bytes is malformed:
  // InvalidDigest.
  const std::vector<Case> cases = {
      {"Content-MD5", base64Encode(std::string_view("sixteen bytes!!!")), "BadDigest"},
      {"Content-MD5", "not base64 of 16 bytes", "InvalidDigest"},
      {"x-amz-checksum-sha256", base64Encode(std::span<const std::uint8_t>(Hashing::sha256("other"))), "BadDigest"},
  };
  for (const auto& c : cases) {
    const HTTPResponse response =
        send({.method = "PUT", .url = object("digest"), .body = body, .headers = {{c.header, c.value}}});
    EXPECT_EQ(codeOf(response), c.code) << c.header << ": " << c.value;
  }
  // The declared payload hash is swapped after signing. The signature covered the real hash, so
  // the peer must refuse a signature mismatch rather than report a digest error.
  const auto lie = [](HTTPRequest& r) { r.setHeader("x-amz-content-sha256", Hashing::sha256Hex("other")); };
  EXPECT_EQ(codeOf(send({.method = "PUT", .url = object("digest"), .body = body}, std::nullopt, lie)),
            "SignatureDoesNotMatch");
  // A checksum that matches the body is accepted, so the refusals above come from the values, not
  // from the headers being present.
  EXPECT_EQ(
      send({.method = "PUT",
            .url = object("digest"),
            .body = body,
            .headers = {{"x-amz-checksum-sha256", base64Encode(std::span<const std::uint8_t>(Hashing::sha256(body)))}}})
          .status,
      200);
}

TEST_F(AWSPeerTest, ChecksPresignedURLsAndTheirExpiry) {
  send({.method = "PUT", .url = object("shared/file.txt"), .body = "content"});
  // A presigned URL carries its authorisation in the query, so it is sent bare, without send's
  // signing.
  const auto get = [](const URL& url) {
    return CurlHTTPTransport::shared().send(HTTPRequest{.url = url.string()}, {});
  };
  const URL fresh =
      presignedURL(object("shared/file.txt"), "GET", peer_->credentials(), "us-east-1", "s3", 60, currentDate());
  const HTTPResponse ok = get(fresh);
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body, "content");

  URL longer = fresh;
  // "X-Amz-Expires=60" is 16 characters and its replacement is the same length, so only the
  // lifetime changes. The signature covers the query, so the longer lifetime must be refused.
  longer.percentEncodedQuery->replace(longer.percentEncodedQuery->find("X-Amz-Expires=60"), 16, "X-Amz-Expires=99");
  EXPECT_EQ(codeOf(get(longer)), "SignatureDoesNotMatch");

  // Signed two minutes ago with a 60-second lifetime, this URL expired a minute ago. Its signature
  // is intact, so the refusal is AccessDenied, not a mismatch.
  const URL stale = presignedURL(object("shared/file.txt"), "GET", peer_->credentials(), "us-east-1", "s3", 60,
                                 currentDate() - std::chrono::minutes(2));
  EXPECT_EQ(codeOf(get(stale)), "AccessDenied");
}

TEST_F(AWSPeerTest, SessionTokensMustMatch) {
  const AWSCredentials temporary{
      .accessKeyID = "ASIATEMPORARY", .secretAccessKey = "temp-secret", .sessionToken = "token-1"};
  // The peer accepts these credentials only together with the session token they were registered
  // with.
  peer_->addCredentials(temporary);
  // A listing of at most one key, a cheap request that still needs valid credentials.
  const Call list{.url = peer_->endpoints().s3URL("archive", std::nullopt, "list-type=2&max-keys=1&prefix=")};
  EXPECT_EQ(send(list, temporary).status, 200);
  AWSCredentials withoutToken = temporary;
  withoutToken.sessionToken.reset();
  // The same key and secret signed without the token are refused as InvalidToken.
  EXPECT_EQ(codeOf(send(list, withoutToken)), "InvalidToken");

  const AWSCredentials expired{.accessKeyID = "ASIAEXPIRED", .secretAccessKey = "s", .sessionToken = "t"};
  // Credentials registered as expired are refused as ExpiredToken by both S3 and STS.
  peer_->addCredentials(expired, /*expired=*/true);
  EXPECT_EQ(codeOf(send(list, expired)), "ExpiredToken");
  EXPECT_EQ(codeOf(send(query("sts", "Action=GetCallerIdentity&Version=2011-06-15"), expired)), "ExpiredToken");
}

TEST_F(AWSPeerTest, AddsTheS3BehaviourS3rverLacks) {
  const std::string put = "once";
  // The first conditional PUT creates the object. Repeating it with If-None-Match: * finds the
  // object present and fails the precondition.
  EXPECT_EQ(send({.method = "PUT", .url = object("once"), .body = put, .headers = {{"If-None-Match", "*"}}}).status,
            200);
  EXPECT_EQ(codeOf(send({.method = "PUT", .url = object("once"), .body = put, .headers = {{"If-None-Match", "*"}}})),
            "PreconditionFailed");

  // Restores: refused for Standard objects, accepted once, then in progress until the peer says so.
  const std::string restore =
      "<RestoreRequest><Days>3</Days><GlacierJobParameters><Tier>Bulk</Tier></GlacierJobParameters></RestoreRequest>";
  // "cold" is stored in Deep Archive while "once" stays Standard. So restoring "once" is refused,
  // and reading "cold" before a restore is refused too.
  send({.method = "PUT", .url = object("cold"), .body = put, .headers = {{"x-amz-storage-class", "DEEP_ARCHIVE"}}});
  EXPECT_EQ(codeOf(send({.method = "POST", .url = object("once", "restore"), .body = restore})), "InvalidObjectState");
  EXPECT_EQ(codeOf(send({.url = object("cold")})), "InvalidObjectState");
  // 202 accepts the restore; asking again while it runs gives RestoreAlreadyInProgress.
  EXPECT_EQ(send({.method = "POST", .url = object("cold", "restore"), .body = restore}).status, 202);
  EXPECT_EQ(codeOf(send({.method = "POST", .url = object("cold", "restore"), .body = restore})),
            "RestoreAlreadyInProgress");
  EXPECT_EQ(send({.method = "HEAD", .url = object("cold")}).header("x-amz-restore"), R"(ongoing-request="true")");
  // setRestore marks the restore as finished with an expiry. HEAD then reports it is no longer
  // ongoing, and GET returns the body.
  peer_->setRestore("archive", "cold", AWSPeer::RestoreState::available, Date(std::chrono::seconds(1'900'000'000)));
  EXPECT_EQ(send({.method = "HEAD", .url = object("cold")}).header("x-amz-restore"),
            R"(ongoing-request="false", expiry-date="Sun, 17 Mar 2030 17:46:40 GMT")");
  EXPECT_EQ(send({.url = object("cold")}).body, put);

  // Multipart: parts listed in pages, abort, and NoSuchUpload afterwards.
  const HTTPResponse created = send({.method = "POST", .url = object("big", "uploads")});
  // Ten is the length of "<UploadId>", so `start` points at the ID's first character and the
  // substring runs up to the closing tag.
  const auto start = created.body.find("<UploadId>") + 10;
  const std::string uploadId = created.body.substr(start, created.body.find("</UploadId>") - start);
  for (const char* number : {"1", "2", "3"})
    send({.method = "PUT",
          .url = object("big", "partNumber=" + std::string(number) + "&uploadId=" + uploadId),
          .body = put});
  // With pages of two, three parts give a truncated first page with marker 2. Listing from that
  // marker returns part 3 but not part 2.
  peer_->setListPartsPageSize(2);
  const HTTPResponse page = send({.url = object("big", "uploadId=" + uploadId)});
  EXPECT_NE(page.body.find("<IsTruncated>true</IsTruncated>"), std::string::npos);
  EXPECT_NE(page.body.find("<NextPartNumberMarker>2</NextPartNumberMarker>"), std::string::npos);
  const HTTPResponse last = send({.url = object("big", "part-number-marker=2&uploadId=" + uploadId)});
  EXPECT_NE(last.body.find("<PartNumber>3</PartNumber>"), std::string::npos);
  EXPECT_EQ(last.body.find("<PartNumber>2</PartNumber>"), std::string::npos);
  // Abort answers 204, after which the upload ID is unknown.
  EXPECT_EQ(send({.method = "DELETE", .url = object("big", "uploadId=" + uploadId)}).status, 204);
  EXPECT_EQ(codeOf(send({.url = object("big", "uploadId=" + uploadId)})), "NoSuchUpload");
  // The peer is shared by the whole suite, so the page size is set back for later tests.
  peer_->setListPartsPageSize(1000);
}

TEST_F(AWSPeerTest, NewAccessKeysWorkEverywhere) {
  // ASSERT stops the test if the user cannot be made. A second CreateUser with the same name is
  // refused with EntityAlreadyExists.
  ASSERT_EQ(send(query("iam", "Action=CreateUser&UserName=zephalt-test&Version=2010-05-08")).status, 200);
  EXPECT_EQ(codeOf(send(query("iam", "Action=CreateUser&UserName=zephalt-test&Version=2010-05-08"))),
            "EntityAlreadyExists");
  const HTTPResponse created = send(query("iam", "Action=CreateAccessKey&UserName=zephalt-test&Version=2010-05-08"));
  // Returns the text between <name> and </name>. The +2 skips the angle brackets, so for
  // AccessKeyId (11 characters) `start` sits 13 characters past the tag's first character.
  const auto field = [&](const std::string& name) {
    const auto start = created.body.find("<" + name + ">") + name.size() + 2;
    return created.body.substr(start, created.body.find("</" + name + ">") - start);
  };
  // A key made through IAM, without a session token, must sign S3 and STS requests the peer
  // accepts, and STS names its user.
  const AWSCredentials limited{.accessKeyID = field("AccessKeyId"), .secretAccessKey = field("SecretAccessKey")};
  EXPECT_EQ(send({.url = peer_->endpoints().s3URL("archive", std::nullopt, "list-type=2&max-keys=1&prefix=")}, limited)
                .status,
            200);
  const HTTPResponse identity = send(query("sts", "Action=GetCallerIdentity&Version=2011-06-15"), limited);
  EXPECT_NE(identity.body.find("<Arn>arn:aws:iam::111122223333:user/zephalt-test</Arn>"), std::string::npos);
}

TEST_F(AWSPeerTest, ScriptedErrorsTakeTheServicesShape) {
  // Three scripted errors, matched by service, by action and by method. Each request below hits
  // exactly one of them.
  peer_->script(nlohmann::json::parse(R"([
    {"match": {"service": "budgets"}, "status": 400, "code": "ThrottlingException", "message": "Rate exceeded"},
    {"match": {"action": "GetCallerIdentity"}, "status": 503, "code": "ServiceUnavailable"},
    {"match": {"method": "HEAD"}, "status": 500, "code": "InternalError"}
  ])"));
  const HTTPResponse budget = send(budgets("DescribeBudget", R"({"AccountId":"111122223333","BudgetName":"x"})"));
  // The budgets error keeps its status, code and message, so it parses back into an equal
  // AWSError.
  EXPECT_EQ(AWSError::parse(budget.status, budget.body), AWSError(400, "ThrottlingException", "Rate exceeded"));
  EXPECT_EQ(codeOf(send(query("sts", "Action=GetCallerIdentity&Version=2011-06-15"))), "ServiceUnavailable");
  // The object exists, yet the scripted rule still turns this HEAD into a 500.
  EXPECT_EQ(send({.method = "HEAD", .url = object("once")}).status, 500);
  // Nothing of the script is left once the three requests have run.
  EXPECT_TRUE(peer_->remainingScript().empty());
}

}  // namespace
}  // namespace zephalt

#include <gtest/gtest.h>

#include "S3PeerTest.h"
#include "ZephaltAWS/CurlHTTPTransport.h"
#include "ZephaltAWS/Hashing.h"
#include "ZephaltCore/Encoding.h"

namespace zephalt {
namespace {

using test::AWSPeer;

class S3ClientObjects : public test::S3PeerTest {};

// What one put must carry on the wire, with and without a content type.
TEST_F(S3ClientObjects, PutSendsTheConditionalHeaderStorageClassAndChecksum) {
  const std::string body = "hello, deep archive";
  const std::string etag =
      client().putObject("archives/a/files/x y/ä.txt", asBytes(body), "DEEP_ARCHIVE", std::nullopt, {});
  EXPECT_EQ(etag, "\"" + Hashing::hex(Hashing::md5(asBytes(body))) + "\"");
  client().putObject("catalog/a.json", asBytes("{}"), "STANDARD", "application/json", {});

  const auto sent = requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].method, "PUT");
  EXPECT_EQ(sent[0].url, "/archive/archives/a/files/x%20y/%C3%A4.txt");
  EXPECT_EQ(sent[0].header("If-None-Match"), "*");
  EXPECT_EQ(sent[0].header("x-amz-storage-class"), "DEEP_ARCHIVE");
  EXPECT_EQ(sent[0].header("x-amz-checksum-sha256"), base64Encode(Hashing::sha256(body)));
  EXPECT_EQ(sent[0].headerCount("Content-Type"), 0);
  EXPECT_EQ(sent[0].body, body);
  EXPECT_EQ(sent[1].header("Content-Type"), "application/json");
  EXPECT_EQ(sent[1].header("x-amz-storage-class"), "STANDARD");
  for (const auto& request : sent) EXPECT_EQ(request.signature, "valid");
}

TEST_F(S3ClientObjects, ASecondPutOfTheSameKeyIsRefusedAndChangesNothing) {
  client().putObject("once", asBytes("first"), "STANDARD", std::nullopt, {});
  try {
    client().putObject("once", asBytes("second"), "STANDARD", std::nullopt, {});
    FAIL() << "the second put was accepted";
  } catch (const AWSError& error) {
    EXPECT_EQ(error.status(), 412);
    EXPECT_EQ(error.code(), "PreconditionFailed");
  }
  EXPECT_EQ(client().getObject("once", std::nullopt, {}), "first");
}

TEST_F(S3ClientObjects, HeadGetRangesAndDelete) {
  const std::string body = "0123456789";
  client().putObject("dir/ten", asBytes(body), "DEEP_ARCHIVE", std::nullopt, {});
  peer_->setRestore("archive", "dir/ten", AWSPeer::RestoreState::available);  // archived objects read only when thawed

  const auto info = client().headObject("dir/ten", {});
  ASSERT_TRUE(info);
  EXPECT_EQ(info->size, 10);
  EXPECT_EQ(info->storageClass, "DEEP_ARCHIVE");
  ASSERT_TRUE(info->lastModified);
  EXPECT_LT(std::chrono::abs(*info->lastModified - currentDate()), std::chrono::minutes{5});

  EXPECT_EQ(client().getObject("dir/ten", std::nullopt, {}), body);
  EXPECT_EQ(client().getObject("dir/ten", ByteRange{0, 0}, {}), "0");
  EXPECT_EQ(client().getObject("dir/ten", ByteRange{3, 6}, {}), "3456");
  EXPECT_EQ(client().getObject("dir/ten", ByteRange{9, 9}, {}), "9");
  const auto sent = requests();
  EXPECT_EQ(sent[sent.size() - 4].headerCount("Range"), 0);
  EXPECT_EQ(sent[sent.size() - 3].header("Range"), "bytes=0-0");
  EXPECT_EQ(sent[sent.size() - 2].header("Range"), "bytes=3-6");

  client().deleteObject("dir/ten", {});
  EXPECT_EQ(client().headObject("dir/ten", {}), std::nullopt);
  EXPECT_EQ(client().headObject("never/was", {}), std::nullopt);
}

TEST_F(S3ClientObjects, HeadOfAnArchivedObjectFollowsItsRestore) {
  client().putObject("cold", asBytes("ice"), "DEEP_ARCHIVE", std::nullopt, {});
  EXPECT_EQ(client().headObject("cold", {})->restore, RestoreState::notRequested());

  client().restoreObject("cold", 3, RestoreTier::bulk, {});
  // Asking again while S3 thaws it is not an error.
  client().restoreObject("cold", 3, RestoreTier::bulk, {});
  EXPECT_EQ(client().headObject("cold", {})->restore, RestoreState::inProgress());

  const Date expiry{std::chrono::sys_days{std::chrono::year{2031} / 5 / 17} + std::chrono::hours{9}};
  peer_->setRestore("archive", "cold", AWSPeer::RestoreState::available, expiry);
  EXPECT_EQ(client().headObject("cold", {})->restore, RestoreState::available(expiry));

  const auto restores = peer_->restores();
  ASSERT_EQ(restores.size(), 1u);
  EXPECT_EQ(restores[0]["days"], 3);
  EXPECT_EQ(restores[0]["tier"], "Bulk");
  const auto sent = requests();
  const auto restore =
      std::find_if(sent.begin(), sent.end(), [](const auto& r) { return r.url == "/archive/cold?restore"; });
  ASSERT_NE(restore, sent.end());
  EXPECT_EQ(restore->method, "POST");
  EXPECT_EQ(restore->header("Content-Type"), "application/xml");
  EXPECT_EQ(restore->body,
            "<RestoreRequest><Days>3</Days><GlacierJobParameters><Tier>Bulk</Tier></GlacierJobParameters>"
            "</RestoreRequest>");
}

TEST_F(S3ClientObjects, RestoreErrorsOtherThanAlreadyInProgressAreThrown) {
  client().putObject("warm", asBytes("x"), "STANDARD", std::nullopt, {});
  try {
    client().restoreObject("warm", 1, RestoreTier::standard, {});
    FAIL() << "a restore of a Standard object was accepted";
  } catch (const AWSError& error) {
    EXPECT_EQ(error.code(), "InvalidObjectState");
  }
}

// Without list rights S3 answers a HEAD of a missing key with a bare 403; the listing probe tells
// the two cases apart.
TEST_F(S3ClientObjects, AHeadRefusedWith403ProbesListing) {
  const nlohmann::json refusedHead = {{"match", {{"method", "HEAD"}}}, {"status", 403}};
  peer_->script(refusedHead);
  try {
    client().headObject("some/key", {});
    FAIL() << "a refused HEAD gave an answer";
  } catch (const AWSError& error) {
    EXPECT_EQ(error, AWSError(403, "Forbidden", ""));
  }
  auto sent = requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].method, "GET");
  EXPECT_EQ(sent[1].url, "/archive?list-type=2&max-keys=1&prefix=some%2Fkey");

  peer_->clearRequests();
  peer_->script(refusedHead);
  peer_->script({{"match", {{"method", "GET"}, {"query", "list-type=2"}}},
                 {"status", 403},
                 {"code", "AccessDenied"},
                 {"message", "Access Denied"}});
  try {
    client().headObject("some/key", {});
    FAIL() << "a refused HEAD gave an answer";
  } catch (const AWSError& error) {
    EXPECT_EQ(error, AWSError(403, "AccessDenied", "Access Denied"));
  }
}

TEST_F(S3ClientObjects, ProbeListSucceedsWhenNothingMatches) {
  EXPECT_NO_THROW(client().probeList("no/such/prefix ä", {}));
  EXPECT_NO_THROW(client().probeList("", {}));
  EXPECT_EQ(requests().at(0).url, "/archive?list-type=2&max-keys=1&prefix=no%2Fsuch%2Fprefix%20%C3%A4");
}

TEST_F(S3ClientObjects, APresignedURLWorksWithoutAnySigningOfOurOwn) {
  const std::string key = "archives/a/files/some dir/ä+b&c.txt";
  client().putObject(key, asBytes("presigned"), "STANDARD", std::nullopt, {});
  const URL url = client().presignedGetURL(key, 3600);
  EXPECT_EQ(url.percentEncodedPath, "/archive/archives/a/files/some%20dir/%C3%A4%2Bb%26c.txt");
  ASSERT_TRUE(url.percentEncodedQuery);
  EXPECT_NE(url.percentEncodedQuery->find("X-Amz-Expires=3600"), std::string::npos);

  const HTTPResponse reply = CurlHTTPTransport::shared().send(HTTPRequest{.url = url.string()}, {});
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "presigned");
  EXPECT_EQ(requests().back().signature, "valid");
}

// The body goes from the caller's buffer to the transport as it is: no copy on the way.
TEST(S3ClientBodies, ReachTheTransportWithoutACopy) {
  struct Recorder : HTTPTransport {
    std::vector<const std::uint8_t*> bodies;
    HTTPResponse send(const HTTPRequest& request, std::stop_token, const HTTPBodyReceiver&,
                      const std::function<void(const HTTPResponse&)>&) override {
      bodies.push_back(request.body ? request.body->data() : nullptr);
      return {200,
              {{"ETag", "\"e\""}},
              "<InitiateMultipartUploadResult><UploadId>u</UploadId></InitiateMultipartUploadResult>"};
    }
  } transport;
  ActivityLog log;
  const S3Client client(
      std::make_shared<const AWSHTTP>(AWSCredentials{"AKID", "secret"}, AWSEndpoints::aws("us-east-1"), transport, log),
      "archive");
  const std::vector<std::uint8_t> part(1 << 20, 7);
  client.putObject("k", part, "DEEP_ARCHIVE", std::nullopt, {});
  client.uploadPart("k", "u", 1, part, {});
  EXPECT_EQ(transport.bodies, (std::vector<const std::uint8_t*>{part.data(), part.data()}));
}

TEST(S3ClientURLs, ABucketNameThatMakesNoURLIsRefusedBeforeSending) {
  struct Refuser : HTTPTransport {
    HTTPResponse send(const HTTPRequest&, std::stop_token, const HTTPBodyReceiver&,
                      const std::function<void(const HTTPResponse&)>&) override {
      ADD_FAILURE() << "a request was sent";
      return {};
    }
  } transport;
  ActivityLog log;
  const auto http =
      std::make_shared<const AWSHTTP>(AWSCredentials{"AKID", "secret"}, AWSEndpoints::aws("us-east-1"), transport, log);
  for (const std::string bucket : {"with space", "a?b", "a#b", "a/b"}) {
    const S3Client client(http, bucket);
    EXPECT_THROW(client.headObject("k", {}), std::invalid_argument) << bucket;
    EXPECT_THROW(client.presignedGetURL("k", 60), std::invalid_argument) << bucket;
  }
  EXPECT_EQ(S3Client(http, "fine-bucket").presignedGetURL("a b", 60).host, "fine-bucket.s3.us-east-1.amazonaws.com");
}

}  // namespace
}  // namespace zephalt

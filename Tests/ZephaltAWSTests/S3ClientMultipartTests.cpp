#include <gtest/gtest.h>

#include "S3PeerTest.h"

namespace zephalt {
namespace {

class S3ClientMultipart : public test::S3PeerTest {};

TEST_F(S3ClientMultipart, CreateUploadListCompleteAndReadBack) {
  const S3Client s3 = client();
  const std::string key = "archives/a/bundles/bundle-0001.zip";
  const std::string uploadID = s3.createMultipart(key, "DEEP_ARCHIVE", {});
  EXPECT_FALSE(uploadID.empty());

  const std::vector<std::string> parts = {std::string(1000, 'a'), std::string(700, 'b'), "c"};
  std::vector<CompletedPart> completed;
  for (int number = 1; number <= 3; ++number)
    completed.push_back({number, s3.uploadPart(key, uploadID, number, asBytes(parts[number - 1]), {})});
  EXPECT_EQ(completed[0].etag.front(), '"');

  // Two parts a page: the listing follows the marker to the second page.
  peer_->setListPartsPageSize(2);
  peer_->clearRequests();
  EXPECT_EQ(
      s3.listParts(key, uploadID, {}),
      (std::vector<ListedPart>{{1, completed[0].etag, 1000}, {2, completed[1].etag, 700}, {3, completed[2].etag, 1}}));
  peer_->setListPartsPageSize(1000);
  auto sent = requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].url, "/archive/" + key + "?uploadId=" + uploadID);
  EXPECT_EQ(sent[1].url, "/archive/" + key + "?part-number-marker=2&uploadId=" + uploadID);

  peer_->clearRequests();
  s3.completeMultipart(key, uploadID, completed, {});
  sent = requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].header("If-None-Match"), "*");
  EXPECT_EQ(sent[0].header("Content-Type"), "application/xml");
  std::string expected = "<CompleteMultipartUpload>";
  for (const auto& part : completed) {
    const std::string hex = part.etag.substr(1, part.etag.size() - 2);
    expected +=
        "<Part><PartNumber>" + std::to_string(part.number) + "</PartNumber><ETag>&quot;" + hex + "&quot;</ETag></Part>";
  }
  EXPECT_EQ(sent[0].body, expected + "</CompleteMultipartUpload>");

  peer_->setRestore("archive", key, test::AWSPeer::RestoreState::available);
  EXPECT_EQ(s3.getObject(key, std::nullopt, {}), parts[0] + parts[1] + parts[2]);
  EXPECT_EQ(s3.headObject(key, {})->storageClass, "DEEP_ARCHIVE");
  EXPECT_TRUE(peer_->uploads().empty());
}

TEST_F(S3ClientMultipart, CompletingOverAnExistingObjectIsRefused) {
  const S3Client s3 = client();
  s3.putObject("taken", asBytes("already here"), "STANDARD", std::nullopt, {});
  const std::string uploadID = s3.createMultipart("taken", "STANDARD", {});
  const std::string etag = s3.uploadPart("taken", uploadID, 1, asBytes("new"), {});
  try {
    s3.completeMultipart("taken", uploadID, {{1, etag}}, {});
    FAIL() << "the completion replaced a stored object";
  } catch (const AWSError& error) {
    EXPECT_EQ(error.status(), 412);
    EXPECT_EQ(error.code(), "PreconditionFailed");
  }
  EXPECT_EQ(s3.getObject("taken", std::nullopt, {}), "already here");
  // A refused completion leaves the upload open, as S3 does; the suite's tests share one peer.
  s3.abortMultipart("taken", uploadID, {});
}

TEST_F(S3ClientMultipart, AbortForgetsTheUpload) {
  const S3Client s3 = client();
  const std::string uploadID = s3.createMultipart("dropped", "DEEP_ARCHIVE", {});
  s3.uploadPart("dropped", uploadID, 1, asBytes("part"), {});
  ASSERT_EQ(peer_->uploads().size(), 1u);
  EXPECT_EQ(peer_->uploads()[0]["storageClass"], "DEEP_ARCHIVE");

  s3.abortMultipart("dropped", uploadID, {});
  EXPECT_TRUE(peer_->uploads().empty());
  try {
    s3.listParts("dropped", uploadID, {});
    FAIL() << "an aborted upload still lists";
  } catch (const AWSError& error) {
    EXPECT_EQ(error.code(), "NoSuchUpload");
  }
  EXPECT_EQ(requests().back().method, "GET");
}

TEST_F(S3ClientMultipart, UploadIDsAreEncodedInTheQuery) {
  peer_->script({{"match", {{"method", "PUT"}}}, {"status", 200}, {"headers", {{"ETag", "\"abc\""}}}});
  EXPECT_EQ(client().uploadPart("k", "a/b c+d=", 7, asBytes("x"), {}), "\"abc\"");
  EXPECT_EQ(requests().at(0).url, "/archive/k?partNumber=7&uploadId=a%2Fb%20c%2Bd%3D");
  EXPECT_EQ(requests().at(0).signature, "valid");
}

TEST_F(S3ClientMultipart, RepliesThatLackWhatIsNeeded) {
  // A create reply without an upload id.
  const std::string noID = "<InitiateMultipartUploadResult><Key>k</Key><UploadId/></InitiateMultipartUploadResult>";
  peer_->script({{"match", {{"method", "POST"}, {"query", "uploads"}}}, {"status", 200}, {"body", noID}});
  try {
    client().createMultipart("k", "DEEP_ARCHIVE", {});
    FAIL() << "a create without an upload id succeeded";
  } catch (const AWSError& error) {
    EXPECT_EQ(error, AWSError(200, "MissingUploadId", noID));
  }

  // A completion that failed after S3 had already answered 200.
  peer_->script({{"match", {{"method", "POST"}, {"query", "uploadId="}}},
                 {"status", 200},
                 {"body",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>InternalError</Code>"
                  "<Message>We encountered an internal error. Please try again.</Message></Error>"}});
  try {
    client().completeMultipart("k", "u", {{1, "\"e\""}}, {});
    FAIL() << "a completion with an Error document succeeded";
  } catch (const AWSError& error) {
    EXPECT_EQ(error, AWSError(200, "InternalError", "We encountered an internal error. Please try again."));
  }

  // A page that says it is truncated but gives no marker ends the listing.
  peer_->clearRequests();
  peer_->script({{"match", {{"method", "GET"}, {"query", "uploadId="}}},
                 {"status", 200},
                 {"body",
                  "<ListPartsResult><IsTruncated>true</IsTruncated><Part><PartNumber>1</PartNumber>"
                  "<ETag>\"e\"</ETag><Size>5</Size></Part></ListPartsResult>"}});
  EXPECT_EQ(client().listParts("k", "u", {}), (std::vector<ListedPart>{{1, "\"e\"", 5}}));
  EXPECT_EQ(requests().size(), 1u);
}

}  // namespace
}  // namespace zephalt

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "DownloadTestSupport.h"
#include "TestKeys.h"
#include "ZephaltAWS/AWSError.h"
#include "ZephaltAWS/CloudFrontSigner.h"
#include "ZephaltAWS/CurlHTTPTransport.h"
#include "ZephaltAWS/RestoreDownload.h"
#include "ZephaltCore/CRC32.h"
#include "ZephaltCore/Files.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using test::CloudFrontEdge;
using test::namesIn;
using test::writeTextFile;
using testing::ElementsAre;

const std::string filesPrefix = "archives/A/files/";

// Downloads through the CloudFront route into a fresh target folder.
class RestoreDownloadTest : public testing::Test {
 protected:
  explicit RestoreDownloadTest(bool ignoreRange = false) : edge(ignoreRange) {}

  // A file stored as an object of its own, at the origin under its key.
  void addObjectFile(const std::string& path, const std::string& content, std::int64_t catalogSize = -1) {
    edge.put(filesPrefix + path, content);
    record.files.push_back({path,
                            catalogSize < 0 ? std::int64_t(content.size()) : catalogSize,
                            {},
                            StoredLocation::object(filesPrefix + path)});
  }

  fs::path download(std::string_view path, std::optional<DownloadRoute> route = std::nullopt) {
    const auto useRoute = route.value_or(edge.route());
    return downloadCatalogFile(edge.transport(), path, record, target.path(),
                               [&](const std::string& key) {
                                 return cloudFrontURL(key, std::get<DownloadRoute::CloudFront>(useRoute.value),
                                                      currentDate());
                               },
                               {});
  }

  template <typename Error>
  Error failureOf(std::string_view path, std::optional<DownloadRoute> route = std::nullopt) {
    try {
      download(path, route);
    } catch (const Error& error) {
      return error;
    }
    throw std::runtime_error("the download did not fail as expected");
  }

  CloudFrontEdge edge;
  ArchiveRecord record;
  test::TemporaryFolder target;
};

TEST_F(RestoreDownloadTest, WholeObjectIsStreamedIntoItsFolderThroughASignedURL) {
  addObjectFile("docs/Tax 2023 (final).pdf", std::string(300'000, 'x') + "end");
  const auto placed = download("docs/Tax 2023 (final).pdf");
  EXPECT_EQ(placed, target / "docs/Tax 2023 (final).pdf");
  EXPECT_EQ(readFileContents(placed), std::string(300'000, 'x') + "end");
  EXPECT_THAT(namesIn(target / "docs"), ElementsAre("Tax 2023 (final).pdf"));  // no temporary file left
  const auto requests = edge.peer().requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].signature, "valid");
  EXPECT_THAT(requests[0].url, testing::StartsWith("/archives/A/files/docs/Tax%202023%20%28final%29.pdf?Expires="));
  EXPECT_FALSE(requests[0].header("Range"));
  EXPECT_FALSE(requests[0].header("Authorization"));
}

TEST_F(RestoreDownloadTest, ARedirectIsFollowedWithItsRange) {
  edge.put("archives/A/bundles/b.zip", std::string(31, 'z') + "0123456789" + std::string(50, 'z'));
  record.files.push_back(
      {"in/file.txt", 10, {}, StoredLocation::bundle("archives/A/bundles/b.zip", 31, 10, 0xA684C7C6)});
  // An empty "Location" names the very URL that answered: the second request is the signed one
  // again, which the edge then serves.
  edge.peer().script({{"status", 307}, {"headers", {{"Location", ""}}}, {"body", "try again"}});
  const auto placed = download("in/file.txt");
  EXPECT_EQ(readFileContents(placed), "0123456789");
  const auto requests = edge.peer().requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].status, 307);
  EXPECT_EQ(requests[1].url, requests[0].url);
  EXPECT_EQ(requests[1].header("Range"), "bytes=31-40");
  EXPECT_EQ(requests[1].signature, "valid");
}

TEST_F(RestoreDownloadTest, EmptyBundleEntriesNeedNoRequest) {
  record.files.push_back({"empty.txt", 0, {}, StoredLocation::bundle("b.zip", 100, 0, 0)});
  record.files.push_back({"claims-bytes.txt", 0, {}, StoredLocation::bundle("b.zip", 100, 0, 0x1234)});
  record.files.push_back({"negative.txt", 1, {}, StoredLocation::bundle("b.zip", 100, -1, 0)});
  record.files.push_back({"overflow.txt", 1, {}, StoredLocation::bundle("b.zip", INT64_MAX, 2, 0)});
  EXPECT_EQ(download("empty.txt"), target / "empty.txt");
  EXPECT_EQ(fs::file_size(target / "empty.txt"), 0u);
  EXPECT_EQ(failureOf<RestoreError>("claims-bytes.txt"), RestoreError::checksumMismatch("claims-bytes.txt"));
  EXPECT_EQ(failureOf<RestoreError>("negative.txt"), RestoreError::sizeMismatch("negative.txt"));
  EXPECT_EQ(failureOf<RestoreError>("overflow.txt"), RestoreError::sizeMismatch("overflow.txt"));
  EXPECT_THAT(namesIn(target.path()), ElementsAre("empty.txt"));
  EXPECT_TRUE(edge.peer().requests().empty());
}

TEST_F(RestoreDownloadTest, URLsAreValidForAnHour) {
  const auto before = unixSeconds(currentDate());
  const auto url = cloudFrontURL("a/b c.txt", std::get<DownloadRoute::CloudFront>(edge.route().value), currentDate());
  EXPECT_EQ(url.host, CloudFrontEdge::domain);
  EXPECT_EQ(url.percentEncodedPath, "/a/b%20c.txt");
  const auto query = url.percentEncodedQuery.value();
  const auto expires = std::stoll(query.substr(query.find("Expires=") + 8));
  EXPECT_GE(expires, before + 3600);
  EXPECT_LE(expires, unixSeconds(currentDate()) + 3600);
  auto badDomain = std::get<DownloadRoute::CloudFront>(edge.route().value);
  for (const char* domain : {"", "d1.net/x", "d1.net?x", "user@d1.net", "d 1.net"}) {
    badDomain.domain = domain;
    EXPECT_THROW(cloudFrontURL("a", badDomain, currentDate()), CloudFrontSignerError) << domain;
  }
}

TEST_F(RestoreDownloadTest, ExistingFilesAreNeverOverwritten) {
  addObjectFile("photo.jpg", "restored bytes");
  writeTextFile(target / "photo.jpg", "the user's photo");
  EXPECT_EQ(download("photo.jpg"), target / "photo (restored).jpg");
  EXPECT_EQ(download("photo.jpg"), target / "photo (restored 2).jpg");
  EXPECT_EQ(readFileContents(target / "photo.jpg"), "the user's photo");
  EXPECT_EQ(readFileContents(target / "photo (restored 2).jpg"), "restored bytes");
  EXPECT_THAT(namesIn(target.path()), ElementsAre("photo (restored 2).jpg", "photo (restored).jpg", "photo.jpg"));
}

TEST_F(RestoreDownloadTest, LinksInTheTargetAreNeverWrittenThrough) {
  // The chosen folder itself is a link: the file lands in the folder it points to.
  test::TemporaryFolder real;
  fs::remove(target.path());
  fs::create_directory_symlink(real.path(), target.path());
  addObjectFile("a.txt", "a");
  EXPECT_EQ(download("a.txt"), target / "a.txt");
  EXPECT_EQ(readFileContents(real / "a.txt"), "a");
  // The target name is a link (here a dangling one): it is taken, not followed.
  fs::create_symlink(real / "elsewhere.txt", target / "b.txt");
  addObjectFile("b.txt", "b");
  EXPECT_EQ(download("b.txt"), target / "b (restored).txt");
  EXPECT_FALSE(fs::exists(real / "elsewhere.txt"));
  EXPECT_TRUE(fs::is_symlink(target / "b.txt"));
}

TEST_F(RestoreDownloadTest, ALinkOnThePathRefusesThatPathAndWritesNothingOutside) {
  test::TemporaryFolder outside;
  writeTextFile(outside / "keep.txt", "outside");
  fs::create_directory_symlink(outside.path(), target / "to-folder");
  fs::create_symlink(outside / "keep.txt", target / "to-file");
  fs::create_symlink(outside / "nowhere", target / "broken");
  fs::create_directories(target / "real");
  fs::create_directory_symlink(outside.path(), target / "real/last");
  const struct {
    const char* path;
    bool bundled;
  } cases[] = {
      {"to-folder/x.txt", false}, {"to-folder/deeper/x.txt", false}, {"to-file/x.txt", false},
      {"broken/x.txt", false},    {"real/last/x.txt", false},        {"to-folder/entry.txt", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.bundled)
      record.files.push_back({c.path, 1, {}, StoredLocation::bundle("b.zip", 10, 1, crc32(std::string("e")))});
    else
      addObjectFile(c.path, "x");
    EXPECT_EQ(failureOf<RestoreError>(c.path), RestoreError::unsafePath(c.path));
  }
  EXPECT_THAT(namesIn(outside.path()), ElementsAre("keep.txt"));
  EXPECT_EQ(readFileContents(outside / "keep.txt"), "outside");
  EXPECT_TRUE(edge.peer().requests().empty());
  EXPECT_THAT(namesIn(target / "real"), ElementsAre("last"));
  // Other paths of the same record still come back.
  addObjectFile("real/fine.txt", "fine");
  EXPECT_EQ(download("real/fine.txt"), target / "real/fine.txt");
  EXPECT_EQ(readFileContents(target / "real/fine.txt"), "fine");
}

TEST_F(RestoreDownloadTest, UnsafeOrUnknownPathsTouchNothing) {
  for (const char* path : {"../x", "/x", "a//b", "a/./b", "a/", ""}) {
    record.files.push_back({path, 1, {}, StoredLocation::object("k")});
    EXPECT_EQ(failureOf<RestoreError>(path), RestoreError::unsafePath(path)) << path;
  }
  EXPECT_EQ(failureOf<RestoreError>("../not-in-record"), RestoreError::notInArchive("../not-in-record"));
  EXPECT_EQ(failureOf<RestoreError>("docs"), RestoreError::notInArchive("docs"));  // no prefix matching
  EXPECT_TRUE(namesIn(target.path()).empty());
  EXPECT_TRUE(edge.peer().requests().empty());
}

TEST_F(RestoreDownloadTest, RefusedRepliesBecomeAWSErrorsAndLeaveNothing) {
  addObjectFile("docs/a.txt", "a");
  // CloudFront refuses a URL signed with a key it does not trust.
  auto untrusted = std::get<DownloadRoute::CloudFront>(edge.route().value);
  untrusted.privateKey = test::makeRSAKey();
  const auto refused = failureOf<AWSError>("docs/a.txt", DownloadRoute{untrusted});
  EXPECT_EQ(refused.status(), 403);
  EXPECT_EQ(refused.code(), "AccessDenied");
  // S3 behind it refuses an object that is not restored.
  edge.peer().script({{"status", 403}, {"code", "InvalidObjectState"}, {"message", "The operation is not valid"}});
  const auto frozen = failureOf<AWSError>("docs/a.txt");
  EXPECT_EQ(frozen, AWSError(403, "InvalidObjectState", "The operation is not valid"));
  EXPECT_TRUE(namesIn(target / "docs").empty());
}

TEST_F(RestoreDownloadTest, WrongSizesAreRefusedAndLeaveNothing) {
  addObjectFile("short.bin", "12345", 6);
  addObjectFile("long.bin", std::string(200'000, 'L'), 10);
  EXPECT_EQ(failureOf<RestoreError>("short.bin"), RestoreError::sizeMismatch("short.bin"));
  EXPECT_EQ(failureOf<RestoreError>("long.bin"), RestoreError::sizeMismatch("long.bin"));
  // The long body was stopped long before its end.
  EXPECT_LT(edge.transport().bytesDelivered(), 5 + 100'000);
  EXPECT_TRUE(namesIn(target.path()).empty());
}

TEST_F(RestoreDownloadTest, NetworkFailuresLeaveNothing) {
  addObjectFile("a.txt", std::string(100'000, 'a'));
  edge.peer().script({{"fault", "truncate"}, {"afterBytes", 1000}});
  EXPECT_THROW(download("a.txt"), TransportError);
  EXPECT_TRUE(namesIn(target.path()).empty());
}

TEST_F(RestoreDownloadTest, CancellingStopsTheTransfer) {
  addObjectFile("a.txt", "a");
  edge.peer().script({{"fault", "stall"}, {"ms", 5000}});
  std::stop_source stop;
  std::jthread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds{300});
    stop.request_stop();
  });
  const auto route = edge.route();
  try {
    downloadCatalogFile(
        edge.transport(), "a.txt", record, target.path(),
        [&](const std::string& key) {
          return cloudFrontURL(key, std::get<DownloadRoute::CloudFront>(route.value), currentDate());
        },
        stop.get_token());
    FAIL() << "the download was not cancelled";
  } catch (const TransportError& error) {
    EXPECT_EQ(error.code(), TransportError::Code::cancelled);
  }
  EXPECT_TRUE(namesIn(target.path()).empty());
}

}  // namespace
}  // namespace zephalt

/*
 * These tests exercise ArchiveUploader against an S3 peer that checks request signatures. The
 * fixture writes a small source tree, scans it and plans it with shrunk limits, so it yields
 * several bundles and two multipart files. Each upload goes into the bucket "archive" under its
 * own archive id and keeps its resume state in state_. Tests script the peer to fail a request,
 * drop a reply or lose an object, then call again and check the results. They read every object
 * back by range and compare its bytes and CRC-32 with the source, and they decode the stored
 * catalog.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>

#include "Support/AWS/AWSPeer.h"
#include "Support/ChildProcess.h"
#include "Support/TemporaryFolder.h"
#include "ZephaltAWS/AWSError.h"
#include "ZephaltAWS/AWSHTTP.h"
#include "ZephaltAWS/ArchiveUploader.h"
#include "ZephaltCore/ActivityLog.h"
#include "ZephaltCore/CRC32.h"
#include "ZephaltCore/Cancellation.h"
#include "ZephaltCore/CatalogCodec.h"
#include "ZephaltCore/Encoding.h"
#include "ZephaltCore/Files.h"
#include "ZephaltCore/FolderScanner.h"
#include "ZephaltCore/JsonStream.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using test::AWSPeer;
using test::TemporaryFolder;
using test::writeTextFile;

// The smallest part size the 10,000-part rule leaves an object of a few MiB.
constexpr std::int64_t partSize = 1024 * 1024;

std::string pattern(std::size_t size, char seed) {
  std::string bytes(size, '\0');
  // The multiplication and modulo bind before the addition, so each byte is seed plus (i * 31) %
  // 251. For seed 'a' and i = 9, 279 % 251 = 28, giving 'a' + 28. Neighbouring bytes differ, and
  // the pattern repeats every 251 bytes.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 31 % 251);
  return bytes;
}

// Uploads against s3rver behind the signature-checking front. The part size and bundle limits
// are shrunk so a small fixture has several bundles and multipart files.
class ArchiveUploaderTest : public test::PeerTestSuite<AWSPeer> {
 protected:
  // The bucket is created once for the whole suite; tests keep apart by using a distinct archive
  // id each.
  static void SetUpTestSuite() { startPeer().createBucket("archive"); }

  void SetUp() override {
    PeerTestSuite::SetUp();
    writeTextFile(source_ / "empty.txt", "");
    writeTextFile(source_ / "notes/caf\xC3\xA9 menu.txt", "croissant");
    for (int i = 0; i < 12; ++i)
      writeTextFile(source_ / ("small/f" + std::to_string(i) + ".txt"), pattern(300 + i, 'a'));
    // 3 * partSize + 17 bytes gives three full parts and a 17-byte fourth. partSize + 1 gives one
    // full part and a single byte. Both sizes are above the 10,000-byte cutoff, so they become the
    // two individual files.
    writeTextFile(source_ / "big/one.bin", pattern(3 * partSize + 17, 'x'));
    writeTextFile(source_ / "big/exact.bin", pattern(partSize + 1, 'y'));
    scan_ = scanFolder(source_);
    // Files above 10,000 bytes get an object of their own, and each bundle holds at most 2,000
    // bytes.
    plan_ = planArchive(scan_.files, PlanMode::smartBundling, 10'000, 2'000, 1000);
  }

  ArchiveUploader uploader() {
    // Every call builds a new uploader over the same state folder, so a later call sees what an
    // earlier, interrupted one left behind.
    return ArchiveUploader{
        S3Client(test::requestPathWithoutPauses(peer_->credentials(), peer_->endpoints(), log_), "archive"),
        state_.path(), partSize};
  }

  ArchiveRecord upload(const std::string& id, std::stop_token stop = {},
                       const ArchiveUploader::Progress& progress = {}) {
    // The name "source" and the regular-folder kind are fixed here;
    // ACatalogAlreadyStoredIsReturnedNotReplaced calls the uploader directly to pass another name.
    return uploader().upload(scan_, plan_, id, "source", SourceKind::regularFolder, std::nullopt, {}, {}, currentDate(),
                             progress, stop);
  }

  // Deep Archive objects must be thawed before they can be read.
  std::string object(const std::string& key, std::optional<ByteRange> range = std::nullopt) {
    // Catalog keys are read without first being marked as restored.
    if (!key.starts_with("catalog/")) peer_->setRestore("archive", key, AWSPeer::RestoreState::available);
    return uploader().s3.getObject(key, range, {});
  }

  int partUploads() {
    int count = 0;
    for (const auto& request : peer_->requests())
      if (request.method == "PUT" && request.url.find("partNumber=") != std::string::npos) ++count;
    return count;
  }

  // Every catalog entry's bytes, read back by range, are the file's and match their CRC-32.
  void expectEveryFileRestorable(const ArchiveRecord& record) {
    for (const auto& file : record.files) {
      SCOPED_TRACE(file.relativePath);
      ASSERT_TRUE(fs::exists(source_ / file.relativePath));
      const std::string original = readFileContents(source_ / file.relativePath);
      std::string stored;
      // A bundled entry is read back as an inclusive byte range. With offset 100 and length 5 the
      // range is 100..104. Length 0 is not requested at all, since its range would end before it
      // starts.
      if (const auto* bundle = std::get_if<StoredLocation::Bundle>(&file.location.value)) {
        stored = bundle->length == 0 ? std::string()
                                     : object(bundle->objectKey,
                                              ByteRange{bundle->dataOffset, bundle->dataOffset + bundle->length - 1});
        EXPECT_EQ(crc32(stored), bundle->crc32);
      } else {
        // An individual file is its own whole object.
        stored = object(file.location.objectKey());
      }
      EXPECT_EQ(stored, original);
    }
  }

  void rescan(std::int64_t maxBundleBytes = 2'000) {
    scan_ = scanFolder(source_);
    plan_ = planArchive(scan_.files, PlanMode::smartBundling, 10'000, maxBundleBytes, 1000);
  }

  // An upload that stops for good at the third part of the big file, after every bundle is done.
  void uploadUntilThirdPartOfBigFile(const std::string& id) {
    // The path prefix limits the failure to this archive's big file, so other archives in the
    // shared bucket are untouched. clearScript lets the next call succeed.
    peer_->script(nlohmann::json{{"match",
                                  {{"method", "PUT"},
                                   {"pathPrefix", "/archive/archives/" + id + "/files/big/one.bin"},
                                   {"query", "partNumber=3"}}},
                                 {"status", 403},
                                 {"code", "AccessDenied"}});
    EXPECT_THROW(upload(id), AWSError);
    peer_->clearScript();
  }

  // The archive's uploads still open in the bucket.
  int openUploads(const std::string& id) {
    int count = 0;
    for (const auto& upload : peer_->uploads())
      if (upload["key"].get<std::string>().starts_with("archives/" + id + "/")) ++count;
    return count;
  }

  // The paths come from the uploader itself, so the damage tests alter exactly the files it will
  // read.
  fs::path resumeFile(const std::string& id, const std::string& key) { return uploader().stateFile(id, key); }
  fs::path doneFile(const std::string& id, const std::string& key) { return uploader().doneFile(id, key); }

  template <typename Record>
  static Record readRecord(const fs::path& path) {
    const std::string text = readFileContents(path);
    JsonReader reader(text);
    return readJson<Record>(reader, DateForm::secondsSince2001);
  }
  template <typename Record>
  static void writeRecord(const fs::path& path, const Record& record) {
    JsonWriter writer(JsonWriter::Style::compact);
    writeJson(writer, record, DateForm::secondsSince2001);
    // The record is replaced as a whole, never left half written.
    writeFileAtomically(path, writer.text());
  }

  TemporaryFolder folder_;
  fs::path source_ = folder_ / "source";
  TemporaryFolder state_;
  ActivityLog log_{folder_.path() / "activity.log"};
  ScanResult scan_;
  ArchivePlan plan_;
};

TEST_F(ArchiveUploaderTest, StoresEveryObjectAndTheCatalog) {
  // These assertions guard the fixture's shape that the counts below rely on.
  ASSERT_GE(plan_.bundles.size(), 2u);
  ASSERT_EQ(plan_.individualFiles.size(), 2u);
  std::vector<UploadProgress> reports;
  const auto record = upload("a1", {}, [&](const UploadProgress& p) { reports.push_back(p); });

  EXPECT_EQ(record.status, ArchiveStatus::complete);
  // One object per bundle plus the two individual files; the catalog is not among the objects.
  EXPECT_EQ(record.objects.size(), plan_.bundles.size() + 2);
  EXPECT_EQ(record.objects.front().key, "archives/a1/bundles/bundle-0001.zip");
  EXPECT_EQ(record.files.size(), scan_.files.size());
  expectEveryFileRestorable(record);
  EXPECT_EQ(CatalogCodec::decode(object("catalog/a1.json")), record);
  // A finished upload leaves no state folder for its id.
  EXPECT_FALSE(fs::exists(state_ / "a1"));

  ASSERT_FALSE(reports.empty());
  // Progress ends at the total and never goes back.
  EXPECT_EQ(reports.back().bytesDone, reports.back().bytesTotal);
  for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i].bytesDone, reports[i - 1].bytesDone);
  for (const auto& request : peer_->requests()) EXPECT_EQ(request.signature, "valid") << request.url;
}

TEST_F(ArchiveUploaderTest, AnInterruptedUploadResumesWithoutSendingStoredPartsAgain) {
  // The third part of the big file fails for good; everything before it stays stored.
  const auto step = nlohmann::json::parse(
      R"({"match": {"method": "PUT", "query": "partNumber=3"}, "status": 403, "code": "AccessDenied"})");
  peer_->script(step);
  EXPECT_THROW(upload("a2"), AWSError) << peer_->remainingScript().dump();
  // The failed call keeps its state folder so the next call can resume.
  EXPECT_TRUE(fs::exists(state_ / "a2"));
  const int partsBefore = partUploads();
  // From here on the peer's record holds only the second call's requests.
  peer_->clearRequests();

  const auto record = upload("a2");
  expectEveryFileRestorable(record);
  // The big file continues at part 3; finished objects are not sent again.
  for (const auto& request : peer_->requests()) {
    // The trailing "&" keeps part numbers such as 10 or 12 from matching part 1.
    EXPECT_EQ(request.url.find("partNumber=1&"), std::string::npos) << request.url;
    EXPECT_FALSE(request.method == "PUT" && request.url.find("bundle-0001") != std::string::npos) << request.url;
  }
  EXPECT_GT(partsBefore, 0);
  EXPECT_EQ(CatalogCodec::decode(object("catalog/a2.json")), record);
}

TEST_F(ArchiveUploaderTest, ACatalogAlreadyStoredIsReturnedNotReplaced) {
  const auto first = upload("a3");
  // A call that stored the catalog but died before returning: its state folder is still there.
  ArchiveUploader again = uploader();
  // A second call for the same id with another name returns the first record, and the stored
  // catalog keeps the first name.
  const auto second = again.upload(scan_, plan_, "a3", "renamed", SourceKind::regularFolder, std::nullopt, {}, {},
                                   currentDate(), {}, {});
  EXPECT_EQ(second, first);
  EXPECT_EQ(CatalogCodec::decode(object("catalog/a3.json")).name, "source");
}

TEST_F(ArchiveUploaderTest, CancellingStopsBetweenObjectsAndTheNextCallFinishes) {
  std::stop_source stop;
  // Stop is requested on the very first progress report; the following call without a stop token
  // must finish the archive.
  EXPECT_THROW(upload("a4", stop.get_token(), [&](const UploadProgress&) { stop.request_stop(); }), OperationCancelled);
  const auto record = upload("a4");
  expectEveryFileRestorable(record);
}

TEST_F(ArchiveUploaderTest, RefusesWhatItMustNotStore) {
  {
    SCOPED_TRACE("an archive id that is not one folder");
    // An id containing ".." is refused before anything is written to the state folder.
    EXPECT_THROW(upload("../escape"), std::invalid_argument);
    EXPECT_TRUE(fs::is_empty(state_.path()));
  }
  {
    SCOPED_TRACE("a file changed since the scan");
    // f3 was scanned at 303 bytes (300 + 3) and is rewritten as 301 bytes of another pattern, so
    // it no longer matches the scan.
    writeTextFile(source_ / "small/f3.txt", pattern(301, 'q'));
    try {
      upload("a5");
      FAIL();
    } catch (const ZipWriteError& error) {
      EXPECT_EQ(error, ZipWriteError::fileChanged("small/f3.txt"));
    }
  }
  {
    SCOPED_TRACE("an object of the same key with another size");
    const std::string other = "not the file";
    // A 12-byte object is placed at the key where exact.bin, of partSize + 1 bytes, would go.
    uploader().s3.putObject("archives/a6/files/big/exact.bin", asBytes(other), "DEEP_ARCHIVE", std::nullopt, {});
    scan_ = scanFolder(source_);
    plan_ = planArchive(scan_.files, PlanMode::smartBundling, 10'000, 2'000, 1000);
    try {
      upload("a6");
      FAIL();
    } catch (const ArchiveUploadError& error) {
      EXPECT_EQ(error, ArchiveUploadError::existingObjectMismatch("archives/a6/files/big/exact.bin", partSize + 1,
                                                                  static_cast<std::int64_t>(other.size())));
    }
  }
  {
    SCOPED_TRACE("the source folder is gone");
    // With the whole source folder gone, the error is sourceUnavailable rather than a skip for
    // each file.
    fs::remove_all(source_);
    try {
      upload("a7");
      FAIL();
    } catch (const ArchiveUploadError& error) {
      EXPECT_EQ(error.kind(), ArchiveUploadError::Kind::sourceUnavailable);
    }
  }
}

TEST_F(ArchiveUploaderTest, APipeInAScannedFilesPlaceFailsTheUploadInsteadOfHangingIt) {
  // One file sent in one request and one sent in parts; each is a named pipe with no writer by
  // the time it is read, which would block an ordinary open for ever.
  writeTextFile(source_ / "mid/single.bin", pattern(20'000, 'm'));
  rescan();
  TemporaryFolder aside;
  int attempt = 0;
  // mid/single.bin, at 20,000 bytes, is above the 10,000 cutoff and goes in one PUT; big/one.bin
  // goes in parts. Each file is moved aside, replaced by a pipe, then put back for the next round.
  for (const std::string name : {"mid/single.bin", "big/one.bin"}) {
    SCOPED_TRACE(name);
    fs::rename(source_ / name, aside / "kept");
    ASSERT_EQ(::mkfifo((source_ / name).c_str(), 0600), 0);
    try {
      // Each attempt uses a new id, so the previous attempt's state plays no part.
      upload("pipe" + std::to_string(++attempt));
      ADD_FAILURE() << "no error";
    } catch (const ZipWriteError& error) {
      EXPECT_EQ(error, ZipWriteError::fileChanged(name));
    }
    fs::remove(source_ / name);
    fs::rename(aside / "kept", source_ / name);
  }
}

TEST_F(ArchiveUploaderTest, VanishedFilesAreSkippedOnce) {
  // The file is removed after the scan, so the plan still lists it.
  fs::remove(source_ / "small/f5.txt");
  const auto record = upload("a8");
  ASSERT_EQ(record.skipped.size(), 1u);
  EXPECT_EQ(record.skipped[0], (SkippedFile{"small/f5.txt", SkipReason::vanished}));
  EXPECT_EQ(record.files.size(), scan_.files.size() - 1);
}

TEST_F(ArchiveUploaderTest, FilesWhoseStatusCannotBeReadAreSkippedAsVanished) {
  // One bundled file and one single file, each in a folder that becomes a link to itself after
  // the scan: reading their status fails with a link loop, not with "no such file".
  writeTextFile(source_ / "loop-small/a.txt", "small");
  writeTextFile(source_ / "loop-big/b.bin", pattern(partSize + 5, 'b'));
  scan_ = scanFolder(source_);
  plan_ = planArchive(scan_.files, PlanMode::smartBundling, 10'000, 2'000, 1000);
  for (const char* folder : {"loop-small", "loop-big"}) {
    fs::remove_all(source_ / folder);
    fs::create_symlink(folder, source_ / folder);
  }
  const auto record = upload("a9");
  EXPECT_EQ(record.skipped, (std::vector<SkippedFile>{{"loop-big/b.bin", SkipReason::vanished},
                                                      {"loop-small/a.txt", SkipReason::vanished}}));
  EXPECT_EQ(record.files.size(), scan_.files.size() - 2);
  expectEveryFileRestorable(record);
}

// The plan of the scanned files below `folder` only; bundled, every file under 4 MiB goes into
// one bundle.
ArchivePlan planOf(const ScanResult& scan, const std::string& folder, PlanMode mode = PlanMode::smartBundling) {
  std::vector<ScannedFile> files;
  for (const auto& file : scan.files)
    if (file.relativePath.starts_with(folder + "/")) files.push_back(file);
  return planArchive(files, mode, 4 * partSize, 8 * partSize, 1000);
}

TEST_F(ArchiveUploaderTest, AMultipartFileReportsEveryStoredPart) {
  writeTextFile(source_ / "single/big.bin", pattern(3 * partSize + 17, 's'));
  scan_ = scanFolder(source_);
  // Individual mode gives the single big file an object of its own.
  plan_ = planOf(scan_, "single", PlanMode::individual);
  ASSERT_EQ(plan_.individualFiles.size(), 1u);
  std::vector<UploadProgress> reports;
  upload("p1", {}, [&](const UploadProgress& p) { reports.push_back(p); });
  const std::string key = "archives/p1/files/single/big.bin";
  const std::int64_t total = 3 * partSize + 17;
  // Three full parts and the last 17 bytes as each is stored, then the finished object.
  EXPECT_EQ(reports, (std::vector<UploadProgress>{{partSize, total, key},
                                                  {2 * partSize, total, key},
                                                  {3 * partSize, total, key},
                                                  {total, total, key},
                                                  {total, total, key}}));
}

TEST_F(ArchiveUploaderTest, ABundleFileThatVanishesWhileWrittenIsLeftOutOnTheNextTry) {
  // a.bin is 1.5 MiB, so the bundle's first part is filled while a.bin is still being written. The
  // three small files contain their own names.
  writeTextFile(source_ / "retry/a.bin", pattern(partSize + partSize / 2, 'r'));
  for (const char* name : {"b.txt", "c.txt", "d.txt"}) writeTextFile(source_ / "retry" / name, name);
  scan_ = scanFolder(source_);
  plan_ = planOf(scan_, "retry");
  ASSERT_EQ(plan_.bundles.size(), 1u);
  ASSERT_EQ(plan_.bundles.front().files.size(), 4u);
  const std::string key = "archives/r1/bundles/bundle-0001.zip";
  // The first part of the zip is stored while a.bin is written; then b.txt goes, once.
  bool removed = false;
  const auto record = upload("r1", {}, [&](const UploadProgress& p) {
    // fs::remove returns true once the file is gone, which sets removed, so b.txt is removed only
    // on the first report for the bundle.
    if (!removed && p.currentObject == key) removed = fs::remove(source_ / "retry/b.txt");
  });
  EXPECT_EQ(record.skipped, (std::vector<SkippedFile>{{"retry/b.txt", SkipReason::vanished}}));
  ASSERT_EQ(record.files.size(), 3u);
  expectEveryFileRestorable(record);
  int aborted = 0;
  for (const auto& request : peer_->requests())
    if (request.method == "DELETE" && request.url.find("uploadId=") != std::string::npos) ++aborted;
  EXPECT_EQ(aborted, 1);  // the first try's upload, whose bytes after a.bin no longer fit
}

TEST_F(ArchiveUploaderTest, ABundleWhoseFilesKeepVanishingFailsAfterThreeTries) {
  writeTextFile(source_ / "retry/a.bin", pattern(partSize + partSize / 2, 'r'));
  // Four small files are written, one more than the number of tries.
  for (const char* name : {"b.txt", "c.txt", "d.txt", "e.txt"}) writeTextFile(source_ / "retry" / name, name);
  scan_ = scanFolder(source_);
  plan_ = planOf(scan_, "retry");
  const std::string key = "archives/r2/bundles/bundle-0001.zip";
  // Each try stores a part, and then the next small file is gone.
  std::vector<std::string> toRemove = {"e.txt", "d.txt", "c.txt", "b.txt"};
  const auto progress = [&](const UploadProgress& p) {
    // Each try removes a file at the report of its first stored part. Taking from the back removes
    // b.txt, then c.txt, then d.txt, so the error names d.txt and e.txt is left.
    if (p.currentObject == key && p.bytesDone == partSize && !toRemove.empty()) {
      fs::remove(source_ / "retry" / toRemove.back());
      toRemove.pop_back();
    }
  };
  try {
    upload("r2", {}, progress);
    FAIL() << "uploaded";
  } catch (const ZipWriteError& error) {
    EXPECT_EQ(error, ZipWriteError::fileUnavailable("retry/d.txt"));
  }
  EXPECT_EQ(toRemove, std::vector<std::string>{"e.txt"});  // three tries, no fourth
  // After the final failure, neither a resume file nor an object is left for the bundle.
  EXPECT_FALSE(fs::exists(uploader().stateFile("r2", key)));
  EXPECT_FALSE(uploader().s3.headObject(key, {}));
}

TEST_F(ArchiveUploaderTest, VerificationFindsObjectsMissingOrNotInDeepArchive) {
  {
    SCOPED_TRACE("an object already stored, of the right size, in another storage class");
    const std::string key = "archives/v1/files/big/exact.bin";
    const std::string content = readFileContents(source_ / "big/exact.bin");
    // The bytes and size are right, but the storage class is STANDARD, so verification must reject
    // the object.
    uploader().s3.putObject(key, asBytes(content), "STANDARD", std::nullopt, {});
    try {
      upload("v1");
      FAIL() << "verified";
    } catch (const ArchiveUploadError& error) {
      EXPECT_EQ(error, ArchiveUploadError::verificationFailed(key));
    }
  }
  {
    SCOPED_TRACE("the last object removed before the check");
    std::string last;
    const auto removeLast = [&](const UploadProgress& p) {
      // Only reports whose done count equals the total act here. Each one deletes the object it
      // names and keeps its key, so verification is expected to name the last object deleted.
      if (p.bytesDone != p.bytesTotal) return;
      last = p.currentObject;
      uploader().s3.deleteObject(last, {});
    };
    try {
      upload("v2", {}, removeLast);
      FAIL() << "verified";
    } catch (const ArchiveUploadError& error) {
      EXPECT_EQ(error, ArchiveUploadError::verificationFailed(last));
    }
    EXPECT_FALSE(uploader().s3.headObject("catalog/v2.json", {}));  // no catalog for an unverified archive
  }
}

TEST_F(ArchiveUploaderTest, RepliesLostAfterS3ActedEndInOneStoredObject) {
  writeTextFile(source_ / "mid.bin", pattern(20'000, 'm'));  // above the bundle cutoff: one PUT
  rescan();
  const struct {
    const char* name;
    const char* id;
    const char* method;
    const char* object;
    const char* query;
    const char* retryCode;
  } cases[] = {
      {"a completed multipart upload", "lost1", "POST", "big/one.bin", "uploadId=", "NoSuchUpload"},
      {"a single PUT", "lost2", "PUT", "mid.bin", "", "PreconditionFailed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    peer_->clearRequests();
    const std::string path = "/archive/archives/" + std::string(c.id) + "/files/" + c.object;
    peer_->script(
        nlohmann::json{{"match", {{"method", c.method}, {"path", path}, {"query", c.query}}}, {"fault", "drop"}});
    const auto record = upload(c.id);
    // The scripted drop was consumed exactly once.
    EXPECT_EQ(peer_->remainingScript().size(), 0u);
    EXPECT_EQ(record.files.size(), scan_.files.size());
    expectEveryFileRestorable(record);
    EXPECT_EQ(openUploads(c.id), 0);
    // The lost reply was retried into the store's answer for an object that is already there.
    std::vector<int> statuses;
    for (const auto& request : peer_->requests())
      if (request.method == c.method && request.url.starts_with(path) && request.url.find(c.query) != std::string::npos)
        statuses.push_back(request.status);
    // The lost first attempt, then one retry whose error the uploader takes as meaning the object
    // is already stored.
    EXPECT_EQ(statuses, (std::vector<int>{0, std::string(c.retryCode) == "NoSuchUpload" ? 404 : 412}));
  }
}

// Each case damages the state an interrupted upload left and calls again: the damage is never
// obeyed, and the upload ends with every file stored and listed.
TEST_F(ArchiveUploaderTest, DamagedStateIsDiscardedAndTheUploadEndsComplete) {
  const auto bigKey = [](const std::string& id) { return "archives/" + id + "/files/big/one.bin"; };
  const auto bundleKey = [](const std::string& id, int index) { return bundleObjectKey(id, index); };
  const struct {
    const char* name;
    std::function<void(const std::string& id)> damage;
  } cases[] = {
      {"a resume file listing a part twice",
       [&](const std::string& id) {
         auto file = readRecord<ResumeFile>(resumeFile(id, bigKey(id)));
         file.state.parts.push_back(file.state.parts.back());
         writeRecord(resumeFile(id, bigKey(id)), file);
       }},
      {"a resume file with its parts out of order",
       [&](const std::string& id) {
         auto file = readRecord<ResumeFile>(resumeFile(id, bigKey(id)));
         std::swap(file.state.parts[0], file.state.parts[1]);
         writeRecord(resumeFile(id, bigKey(id)), file);
       }},
      {"a resume file replaced by a named pipe",
       [&](const std::string& id) {
         fs::remove(resumeFile(id, bigKey(id)));
         ASSERT_EQ(::mkfifo(resumeFile(id, bigKey(id)).c_str(), 0600), 0);
       }},
      {"a done file whose object is gone from the bucket",
       [&](const std::string& id) {
         ASSERT_TRUE(fs::exists(doneFile(id, bundleKey(id, 1))));
         uploader().s3.deleteObject(bundleKey(id, 1), {});
       }},
      {"a done file recording another size",
       [&](const std::string& id) {
         auto file = readRecord<DoneFile>(doneFile(id, bundleKey(id, 1)));
         file.object.bytes += 1;
         writeRecord(doneFile(id, bundleKey(id, 1)), file);
       }},
      {"a done file missing one of its bundle's files",
       [&](const std::string& id) {
         auto file = readRecord<DoneFile>(doneFile(id, bundleKey(id, 2)));
         file.files.pop_back();
         writeRecord(doneFile(id, bundleKey(id, 2)), file);
       }},
      {"a done file holding another object's record",
       [&](const std::string& id) {
         fs::copy_file(doneFile(id, bundleKey(id, 1)), doneFile(id, bundleKey(id, 2)),
                       fs::copy_options::overwrite_existing);
       }},
  };
  // Every case uses a fresh id, damagedN, so no case sees another's state.
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = "damaged" + std::to_string(++number);
    // This leaves done files for every bundle and a resume file for the big file stopped before
    // part 3.
    uploadUntilThirdPartOfBigFile(id);
    ASSERT_TRUE(fs::exists(resumeFile(id, bigKey(id))));
    // The damage is applied to the state files before the next call reads them.
    c.damage(id);

    const auto record = upload(id);
    EXPECT_EQ(record.files.size(), scan_.files.size());
    EXPECT_TRUE(record.skipped.empty());
    // Every bundle and individual file still ends as exactly one object.
    EXPECT_EQ(record.objects.size(), plan_.bundles.size() + plan_.individualFiles.size());
    expectEveryFileRestorable(record);
    EXPECT_EQ(CatalogCodec::decode(object("catalog/" + id + ".json")), record);
    EXPECT_FALSE(fs::exists(state_ / id));
  }
}

// The process's time zone for one scope; the C library reads TZ again at tzset.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    // If TZ was unset, old_ stays empty and the destructor unsets TZ again.
    if (const char* old = std::getenv("TZ")) old_ = old;
    set(zone);
  }
  ~ScopedTimeZone() { set(old_ ? old_->c_str() : nullptr); }
  void set(const char* zone) {
    if (zone)
      ::setenv("TZ", zone, 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> old_;
};

TEST_F(ArchiveUploaderTest, ABundleResumedInAnotherTimeZoneKeepsOneDatePerEntry) {
  // One bundle of two parts, three files of 400 KB.
  fs::remove_all(source_);
  for (int i = 0; i < 3; ++i)
    writeTextFile(source_ / ("photos/p" + std::to_string(i) + ".jpg"), pattern(400'000, 'p' + i));
  scan_ = scanFolder(source_);
  // The 1,000,000-byte cutoff bundles all three 400,000-byte photos, within the 4,000,000-byte
  // cap. The 1.2 MB zip spans two parts of 1,048,576 bytes, so failing part 2 interrupts it in the
  // middle of the bundle.
  plan_ = planArchive(scan_.files, PlanMode::smartBundling, 1'000'000, 4'000'000, 1000);
  ASSERT_EQ(plan_.bundles.size(), 1u);
  const std::string key = bundleObjectKey("tz", 1);

  ScopedTimeZone zone("UTC0");
  peer_->script(nlohmann::json{{"match", {{"method", "PUT"}, {"path", "/archive/" + key}, {"query", "partNumber=2"}}},
                               {"status", 403},
                               {"code", "AccessDenied"}});
  EXPECT_THROW(upload("tz"), AWSError);
  // JST-9 is nine hours ahead of UTC; the entries written on the resumed try must still carry the
  // dates of the first try.
  zone.set("JST-9");
  const auto record = upload("tz");
  expectEveryFileRestorable(record);

  const auto zip = folder_ / "bundle.zip";
  // The bundle's bytes are saved to a file so external tools can read the zip.
  writeTextFile(zip, object(key));
  const auto report = test::runProcess(
      {"python3", ZEPHALT_SOURCE_DIR "/Tests/ZephaltCoreTests/zip_report.py", zip.string(), source_.string()});
  ASSERT_EQ(report.exitCode, 0) << report.standardError;
  const auto json = nlohmann::json::parse(report.standardOutput);
  EXPECT_TRUE(json["testzip"].is_null());
  ASSERT_EQ(json["entries"].size(), 3u);
  const Calendar started = Calendar::utc();  // the zone of the first try
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& entry = json["entries"][i];
    SCOPED_TRACE(entry["name"].get<std::string>());
    // The report's local date-time must equal its plain date-time field.
    EXPECT_EQ(entry["localDateTime"], entry["dateTime"]);
    const DateComponents c = started.components(plan_.bundles[0].files[i].modified);
    // A zip DOS time stores seconds in two-second steps, so for example 37 seconds is recorded as
    // 36.
    EXPECT_EQ(entry["dateTime"], nlohmann::json::array({c.year, c.month, c.day, c.hour, c.minute, c.second / 2 * 2}));
  }
  // unzip -t tests every entry of the archive.
  const auto unzip = test::runProcess({"unzip", "-t", zip.string()});
  EXPECT_EQ(unzip.exitCode, 0) << unzip.standardOutput;
}

}  // namespace
}  // namespace zephalt

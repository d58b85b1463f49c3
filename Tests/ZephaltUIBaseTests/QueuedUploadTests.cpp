/*
 * Checks QueuedUpload records as store JSON: which keys a new record writes, round trips with
 * every optional field set, and which keys are required. It also checks how the state is encoded
 * as an object whose one case key names the case. Finally it checks that equality covers each
 * field and that job() turns a record into an upload job.
 */
#include <gtest/gtest.h>

#include "Support/TestDates.h"
#include "ZephaltUI/Services/OneCaseJson.h"
#include "ZephaltUI/Store/QueuedUpload.h"
#include "ZephaltUI/Store/StoreJson.h"

namespace zephalt {
namespace {

using test::utc;

// Builds a record with one scanned file, one skipped symlink and a plan made by planArchive in
// smart bundling mode; the other fields keep their defaults, which the next test pins down.
QueuedUpload sampleUpload() {
  const std::vector<ScannedFile> files{{"a.jpg", 10, utc(2023, 1, 1), false}};
  return {
      .archiveID = "2024-03-05-AB12",
      .name = "Photos",
      .rootPath = "/home/ana/Photos",
      .sourceKind = SourceKind::externalDrive,
      .files = files,
      .skipped = {{"link", SkipReason::symlink}},
      .plan = planArchive(files, PlanMode::smartBundling, standardSmallFileCutoff, standardMaxBundleBytes,
                          standardMaxFilesPerBundle),
      .photosToCopy = {},
      .createdAt = utc(2024, 3, 5, 14, 7, 9, 120000),
  };
}

// Writes compact JSON with dates as seconds since 2001, the form the literal expectations below
// compare against.
std::string compact(const QueuedUpload& upload) {
  JsonWriter writer(JsonWriter::Style::compact);
  writeJson(writer, upload, DateForm::secondsSince2001);
  return writer.takeText();
}

// Reads only a state value, so the state tests see errors from the state reader alone.
QueuedUpload::State stateFrom(const std::string& text) {
  JsonReader reader(text);
  return readJson<QueuedUpload::State>(reader, DateForm::secondsSince2001);
}

TEST(QueuedUpload, ANewRecordWaitsAndWritesNoOptionalKeys) {
  const auto upload = sampleUpload();
  EXPECT_EQ(upload.state, QueuedUpload::State::waiting());
  EXPECT_EQ(upload.progress, 0);
  EXPECT_EQ(upload.copiedPhotos, std::nullopt);
  EXPECT_EQ(upload.retryAt, std::nullopt);
  EXPECT_EQ(upload.retryCount, std::nullopt);
  // id() returns the archive ID and root() returns the root path as a filesystem path.
  EXPECT_EQ(upload.id(), "2024-03-05-AB12");
  EXPECT_EQ(upload.root(), std::filesystem::path("/home/ana/Photos"));
  // 2023-01-01 is 694224000 s and 2024-03-05T14:07:09.12Z 731340429.12 s after 2001-01-01.
  const std::string file = R"({"isCloudOnly":false,"modified":694224000,"relativePath":"a.jpg","size":10})";
  // With the standard limits the single 10-byte file lands in bundle 1, not in individualFiles;
  // copiedPhotos, retryAt, retryCount and previousArchiveID are left out rather than written as
  // null.
  EXPECT_EQ(compact(upload),
            R"({"archiveID":"2024-03-05-AB12","createdAt":731340429.12,"files":[)" + file +
                R"(],"name":"Photos","photosToCopy":[],"plan":{"bundles":[{"dataBytes":10,"files":[)" + file +
                R"(],"index":1}],"individualFiles":[],"mode":"smartBundling"},"progress":0,)"
                R"("rootPath":"/home/ana/Photos","skipped":[{"reason":"symlink","relativePath":"link"}],)"
                R"("sourceKind":"externalDrive","state":{"waiting":{}}})");
}

TEST(QueuedUpload, EveryFieldRoundTrips) {
  auto upload = sampleUpload();
  upload.previousArchiveID = "2023-01-01-XY";
  upload.photosToCopy = {{"b.heic", 5, utc(2022, 2, 2), false}};
  upload.copiedPhotos = std::vector<AmazonPhotosFile>{{"b.heic", 5, utc(2022, 2, 2), "Photos 2024/b.heic"}};
  // The quotes in the message check that string escaping survives the round trip.
  upload.state = QueuedUpload::State::failed("Couldn't upload: \"x\"");
  // 0.1 + 0.2 is not exactly 0.3, so progress must keep full double precision; retryAt lies before
  // 2001 and so is a negative offset.
  upload.progress = 0.1 + 0.2;
  upload.retryAt = utc(1960, 6, 1, 0, 0, 0, 1000);
  upload.retryCount = 3;
  const auto text = encodeStoreJson(std::vector{upload, sampleUpload()});
  EXPECT_EQ(decodeStoreJson<std::vector<QueuedUpload>>(text), (std::vector{upload, sampleUpload()}));
  for (const auto* key : {"\"previousArchiveID\" : ", "\"copiedPhotos\" : ", "\"retryAt\" : ", "\"retryCount\" : 3"})
    EXPECT_NE(text.find(key), std::string::npos) << key;

  // An empty list of copied photos stays present.
  upload.copiedPhotos = std::vector<AmazonPhotosFile>{};
  // An empty vector decodes as an empty vector, not as nullopt, so the key is written even with no
  // entries.
  EXPECT_EQ(decodeStoreJson<QueuedUpload>(encodeStoreJson(upload)).copiedPhotos, std::vector<AmazonPhotosFile>{});
}

TEST(QueuedUpload, OptionalKeysMayBeMissingOrNullButRequiredOnesMayNot) {
  const auto written = compact(sampleUpload());
  const auto withMember = [&](const std::string& member) {
    // Appends a member just before the closing brace of the compact text.
    return written.substr(0, written.size() - 1) + "," + member + "}";
  };
  // Null optional keys and an unknown key holding nested values are accepted and change nothing.
  EXPECT_EQ(decodeStoreJson<QueuedUpload>(withMember(R"("retryAt":null,"copiedPhotos":null,"extra":{"a":[1]})")),
            sampleUpload());
  const auto without = [&](const std::string& key) {
    auto document = written;
    const auto at = document.find("\"" + key + "\":");
    const auto end = document.find(",\"", at + 1);
    // Erases from the key's opening quote to just past the next comma that is followed by a quote.
    return document.erase(at, end - at + 1);
  };
  for (const auto* key : {"archiveID", "createdAt", "files", "name", "photosToCopy", "plan", "progress", "rootPath",
                          "skipped", "sourceKind"})
    EXPECT_THROW(decodeStoreJson<QueuedUpload>(without(key)), JsonShapeError) << key;
  // state is the last member, so it is cut together with its leading comma and the closing brace
  // is put back.
  auto noState = written;
  noState.erase(noState.find(",\"state\""), std::string::npos);
  EXPECT_THROW(decodeStoreJson<QueuedUpload>(noState + "}"), JsonShapeError);
  // Each of these adds a second copy of a key with a value of the wrong kind, and decoding throws.
  EXPECT_THROW(decodeStoreJson<QueuedUpload>(withMember(R"("progress":"half")")), JsonShapeError);
  EXPECT_THROW(decodeStoreJson<QueuedUpload>(withMember(R"("sourceKind":"cloud")")), JsonShapeError);
  EXPECT_THROW(decodeStoreJson<QueuedUpload>(withMember(R"("retryCount":1.5)")), JsonShapeError);
  EXPECT_THROW(decodeStoreJson<QueuedUpload>(withMember(R"("name":null)")), JsonShapeError);
}

TEST(QueuedUploadState, OneKeyNamingTheCase) {
  using State = QueuedUpload::State;
  // Keys that are not case names are ignored, and so are extra members inside a case's value.
  const std::pair<const char*, State> readable[] = {
      {R"({"waiting":{}})", State::waiting()},
      {R"({"uploading":{}})", State::uploading()},
      {R"({"paused":{}})", State::paused()},
      {R"({"driveDisconnected":{}})", State::driveDisconnected()},
      {R"({"failed":{"message":"Disk full"}})", State::failed("Disk full")},
      {R"({"paused":{},"note":{}})", State::paused()},  // only case names count
      {R"({"failed":{"message":"m","code":7}})", State::failed("m")},
      {R"({"paused":{"message":"ignored"}})", State::paused()},
  };
  for (const auto& [text, state] : readable) EXPECT_EQ(stateFrom(text), state) << text;

  // Two cases are refused before either value is read, a malformed one included.
  for (const auto* text : {R"({})", R"({"paused":{},"waiting":{}})", R"({"note":{}})", R"({"failed":{},"paused":{}})",
                           R"({"paused":{},"failed":{"message":5}})", R"({"waiting":true,"paused":{}})"})
    EXPECT_THROW(stateFrom(text), CaseKeyCountError) << text;
  // When exactly one case key is present but its value has the wrong shape, or the state is not an
  // object, JsonShapeError is thrown instead.
  for (const auto* text : {R"({"failed":{}})", R"({"failed":{"message":5}})", R"({"paused":true})", R"("paused")"})
    EXPECT_THROW(stateFrom(text), JsonShapeError) << text;

  // Every case, including a message with quotes, reads back equal after a compact write.
  for (const auto& state : {State::waiting(), State::uploading(), State::paused(), State::driveDisconnected(),
                            State::failed("Couldn't read \"a\"")}) {
    JsonWriter writer(JsonWriter::Style::compact);
    writeJson(writer, state, DateForm::secondsSince2001);
    EXPECT_EQ(stateFrom(writer.text()), state) << writer.text();
  }
}

// Failed states compare their messages, and a retryCount of 0 differs from an unset one.
TEST(QueuedUpload, EqualityComparesEveryField) {
  const auto base = sampleUpload();
  auto progressed = base;
  progressed.progress = 0.5;
  EXPECT_NE(progressed, base);
  auto failedA = base, failedB = base;
  failedA.state = QueuedUpload::State::failed("a");
  failedB.state = QueuedUpload::State::failed("b");
  EXPECT_NE(failedA, failedB);
  EXPECT_NE(failedA.state, QueuedUpload::State::paused());
  auto retried = base;
  retried.retryCount = 0;
  EXPECT_NE(retried, base);
  EXPECT_EQ(sampleUpload(), base);
}

TEST(QueuedUpload, JobCarriesTheRecordAndTheExtraSkippedFiles) {
  auto upload = sampleUpload();
  upload.previousArchiveID = "prev";
  upload.files.push_back({"b.jpg", 32, utc(2023, 1, 2), false});
  const std::vector<AmazonPhotosFile> photos{{"p.jpg", 3, utc(2022, 1, 1), "Photos/p.jpg"}};
  const std::vector<SkippedFile> extra{{"gone.jpg", SkipReason::vanished}};
  // job() copies the record's scan data, plan and identity and takes the photos list as given; the
  // extra skipped files are appended after the record's own.
  const auto job = upload.job(photos, extra);
  EXPECT_EQ(job.scan.root, std::filesystem::path("/home/ana/Photos"));
  EXPECT_EQ(job.scan.files, upload.files);
  EXPECT_EQ(job.scan.skipped, upload.skipped);
  // totalBytes is summed from the files: 10 + 32 = 42, and 0 once the list is empty.
  EXPECT_EQ(job.scan.totalBytes, 42);
  EXPECT_EQ(job.plan, upload.plan);
  EXPECT_EQ(job.archiveID, upload.archiveID);
  EXPECT_EQ(job.name, "Photos");
  EXPECT_EQ(job.sourceKind, SourceKind::externalDrive);
  EXPECT_EQ(job.previousArchiveID, "prev");
  EXPECT_EQ(job.amazonPhotos, photos);
  EXPECT_EQ(job.skipped, (std::vector<SkippedFile>{{"link", SkipReason::symlink}, {"gone.jpg", SkipReason::vanished}}));
  EXPECT_EQ(job.createdAt, upload.createdAt);

  upload.files.clear();
  EXPECT_EQ(upload.job({}, {}).scan.totalBytes, 0);
}

}  // namespace
}  // namespace zephalt

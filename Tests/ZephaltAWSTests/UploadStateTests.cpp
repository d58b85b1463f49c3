#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ScriptedMultipart.h"
#include "Support/TemporaryFolder.h"
#include "ZephaltAWS/UploadState.h"
#include "ZephaltCore/Calendar.h"
#include "ZephaltCore/Cancellation.h"
#include "ZephaltCore/Files.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using test::ScriptedMultipart;
using test::TemporaryFolder;
using test::writeTextFile;

constexpr std::int64_t testPartSize = 8;
const std::string bundleKey = "archives/a/bundles/bundle-0001.zip";

struct Fixture {
  TemporaryFolder folder;
  ScriptedMultipart s3;
  std::vector<UploadProgress> reports;
  UploadRun run{s3, folder.path(), "archive-1", testPartSize, [this](const UploadProgress& p) { reports.push_back(p); }};
};

std::vector<std::uint8_t> bytes(std::size_t n) { return std::vector<std::uint8_t>(n, 0x5A); }

TEST(UploadState, FileNamesShareOneStemPerKey) {
  const auto resume = UploadRun::stateFile("/s", "a", bundleKey);
  const auto done = UploadRun::doneFile("/s", "a", bundleKey);
  // The first 24 hex digits of SHA-256 of the key, from Python's hashlib.
  EXPECT_EQ(resume, fs::path("/s/a/6e9ef10b06e74ecb608e0a22.json"));
  EXPECT_EQ(done, fs::path("/s/a/done-6e9ef10b06e74ecb608e0a22.json"));
  EXPECT_NE(stateFileStem("archives/a/files/x1"), stateFileStem("archives/a/files/x2"));
}

TEST(UploadState, RefusesArchiveIdsThatAreNotOneFolder) {
  ScriptedMultipart s3;
  for (const char* id : {"", ".", "..", "a/b", "../x"})
    EXPECT_THROW(UploadRun(s3, "/tmp/state", id, testPartSize, {}), std::invalid_argument) << id;
  EXPECT_THROW(UploadRun(s3, "/tmp/state", std::string("a\0b", 3), testPartSize, {}), std::invalid_argument);
}

TEST(UploadState, DigestFollowsPlanNotContent) {
  ScriptedMultipart s3;
  const Date modified = Calendar::utc().date({2024, 3, 5, 14, 7, 9, 120000});
  const std::vector<ScannedFile> files{{"a.txt", 5, modified, false}, {"b/c.bin", 0, modified, false}};
  UploadRun run(s3, "/tmp/state", "x", 67108864, {});
  // SHA-256 (Python's hashlib) of "partSize=67108864\na.txt\t5\t2024-03-05T14:07:09.120Z\n
  // b/c.bin\t0\t2024-03-05T14:07:09.120Z\n".
  EXPECT_EQ(run.digest(files), "661feda1346f2fba61960782ad747fd09d0ca5cd3bc94ec67802de90d31fa405");
  auto later = files;
  later[0].modified += std::chrono::milliseconds{1};
  EXPECT_NE(run.digest(later), run.digest(files));
  EXPECT_NE(UploadRun(s3, "/tmp/state", "x", 33554432, {}).digest(files), run.digest(files));
}

TEST(UploadState, ResumesOnlyWhatStillFits) {
  const struct {
    const char* name;
    std::string digest;
    std::int64_t partSize;
    bool uploadGone;
    bool partMissing;
    bool resumes;
  } cases[] = {
      {"everything matches", "d1", testPartSize, false, false, true},
      {"content changed", "d2", testPartSize, false, false, false},
      {"part size changed", "d1", 2 * testPartSize, false, false, false},
      {"upload gone", "d1", testPartSize, true, false, false},
      {"a part is missing", "d1", testPartSize, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    {
      auto sink = f.run.makeSink(bundleKey, "d1", testPartSize, 3 * testPartSize);
      sink->write(bytes(2 * testPartSize + 1));  // two parts stored, the record on disk
    }
    ASSERT_TRUE(fs::exists(UploadRun::stateFile(f.folder.path(), "archive-1", bundleKey)));
    f.s3.uploadGone = c.uploadGone;
    if (c.partMissing) f.s3.parts.erase(2);
    f.s3.calls.clear();

    auto sink = f.run.makeSink(bundleKey, c.digest, c.partSize, 3 * testPartSize);
    EXPECT_EQ(sink->resumeOffset(), c.resumes ? 2 * testPartSize : 0);
    const bool aborted = std::find(f.s3.calls.begin(), f.s3.calls.end(), "abort upload-1") != f.s3.calls.end();
    EXPECT_EQ(aborted, !c.resumes);
  }
}

TEST(UploadState, AResumeRecordMustFitItsObject) {
  const auto part = [](int number, std::int64_t size) {
    return UploadedPart{number, "e" + std::to_string(number), size};
  };
  const struct {
    const char* name;
    UploadResumeState state;
    std::int64_t objectBytes;
    bool fits;
  } cases[] = {
      {"two of three parts", {bundleKey, "u", testPartSize, {part(1, testPartSize), part(2, testPartSize)}}, 2 * testPartSize + 3, true},
      {"every part, the last one short", {bundleKey, "u", testPartSize, {part(1, testPartSize), part(2, testPartSize), part(3, 3)}}, 2 * testPartSize + 3, true},
      {"no part yet", {bundleKey, "u", testPartSize, {}}, 2 * testPartSize + 3, true},
      {"an empty object's one part", {bundleKey, "u", testPartSize, {part(1, 0)}}, 0, true},
      {"a part listed twice", {bundleKey, "u", testPartSize, {part(1, testPartSize), part(1, testPartSize)}}, 3 * testPartSize, false},
      {"parts out of order", {bundleKey, "u", testPartSize, {part(2, testPartSize), part(1, testPartSize)}}, 3 * testPartSize, false},
      {"a gap", {bundleKey, "u", testPartSize, {part(1, testPartSize), part(3, testPartSize)}}, 3 * testPartSize, false},
      {"more parts than the object has", {bundleKey, "u", testPartSize, {part(1, testPartSize), part(2, testPartSize), part(3, 1)}}, 2 * testPartSize, false},
      {"a short part before the last", {bundleKey, "u", testPartSize, {part(1, testPartSize - 1)}}, 3 * testPartSize, false},
      {"a last part of the wrong size", {bundleKey, "u", testPartSize, {part(1, testPartSize), part(2, 2)}}, testPartSize + 3, false},
      {"another key", {"other", "u", testPartSize, {part(1, testPartSize)}}, 3 * testPartSize, false},
      {"no upload id", {bundleKey, "", testPartSize, {part(1, testPartSize)}}, 3 * testPartSize, false},
  };
  for (const auto& c : cases) EXPECT_EQ(resumeStateFits(c.state, bundleKey, testPartSize, c.objectBytes), c.fits) << c.name;
}

TEST(UploadState, DamagedResumeFilesCountAsAbsent) {
  const auto resumePath = [](const Fixture& f) { return UploadRun::stateFile(f.folder.path(), "archive-1", bundleKey); };
  const auto plant = [&](Fixture& f, const ResumeFile& file) {
    JsonWriter writer(JsonWriter::Style::compact);
    writeJson(writer, file, DateForm::secondsSince2001);
    fs::create_directories(resumePath(f).parent_path());
    writeTextFile(resumePath(f), writer.text());
  };
  {
    SCOPED_TRACE("a part listed twice");
    Fixture f;
    f.s3.parts[1] = bytes(testPartSize);
    plant(f, {"d", {bundleKey, "upload-1", testPartSize, {{1, "etag-upload-1-1", testPartSize}, {1, "etag-upload-1-1", testPartSize}}}, std::nullopt});
    auto sink = f.run.makeSink(bundleKey, "d", testPartSize, 3 * testPartSize);
    EXPECT_EQ(sink->resumeOffset(), 0);
    EXPECT_TRUE(f.s3.calls.empty());  // neither listed nor aborted: the record is not trusted at all
    sink->write(bytes(3 * testPartSize));
    sink->finish();
    EXPECT_EQ(f.s3.completed.size(), 3u);
    EXPECT_EQ(f.s3.completed[1].number, 2);
  }
  {
    SCOPED_TRACE("a named pipe in the file's place");
    Fixture f;
    fs::create_directories(resumePath(f).parent_path());
    ASSERT_EQ(::mkfifo(resumePath(f).c_str(), 0600), 0);
    auto sink = f.run.makeSink(bundleKey, "d", testPartSize, 3 * testPartSize);  // would block in open if the pipe were opened
    EXPECT_EQ(sink->resumeOffset(), 0);
    sink->write(bytes(testPartSize));
    EXPECT_TRUE(fs::is_regular_file(resumePath(f)));
  }
  {
    SCOPED_TRACE("a link to a fitting record elsewhere");
    Fixture f;
    TemporaryFolder elsewhere;
    f.s3.parts[1] = bytes(testPartSize);
    JsonWriter writer(JsonWriter::Style::compact);
    writeJson(writer, ResumeFile{"d", {bundleKey, "upload-1", testPartSize, {{1, "etag-upload-1-1", testPartSize}}}, std::nullopt},
              DateForm::secondsSince2001);
    writeTextFile(elsewhere / "record.json", writer.text());
    fs::create_directories(resumePath(f).parent_path());
    fs::create_symlink(elsewhere / "record.json", resumePath(f));
    EXPECT_EQ(f.run.makeSink(bundleKey, "d", testPartSize, 3 * testPartSize)->resumeOffset(), 0);
  }
}

TEST(UploadState, ABundleKeepsTheZoneOffsetItWasStartedWith) {
  using std::chrono::hours;
  Fixture f;
  {
    auto started = f.run.makeBundleSink(bundleKey, "d", testPartSize, 3 * testPartSize, hours{2});
    EXPECT_EQ(started.zoneOffset, hours{2});
    started.sink->write(bytes(testPartSize));
  }
  const auto continued = f.run.makeBundleSink(bundleKey, "d", testPartSize, 3 * testPartSize, hours{-5});
  EXPECT_EQ(continued.sink->resumeOffset(), testPartSize);
  EXPECT_EQ(continued.zoneOffset, hours{2});
  const std::string saved = readFileContents(UploadRun::stateFile(f.folder.path(), "archive-1", bundleKey));
  JsonReader reader(saved);
  EXPECT_EQ(readJson<ResumeFile>(reader, DateForm::secondsSince2001).zoneOffset, hours{2});

  // A record that does not say which zone its parts were written in cannot be continued.
  { f.run.makeSink("plain", "d", testPartSize, 3 * testPartSize)->write(bytes(testPartSize)); }
  f.s3.calls.clear();
  const auto fresh = f.run.makeBundleSink("plain", "d", testPartSize, 3 * testPartSize, hours{-5});
  EXPECT_EQ(fresh.sink->resumeOffset(), 0);
  EXPECT_EQ(fresh.zoneOffset, hours{-5});
  EXPECT_NE(std::find(f.s3.calls.begin(), f.s3.calls.end(), "abort upload-1"), f.s3.calls.end());
}

TEST(UploadState, DoneFilesMustFitThePlan) {
  const Date when = Calendar::utc().date({2024, 1, 2, 3, 4, 5, 6000});
  const BundlePlan bundle{1, {{"a.txt", 3, when, false}, {"bb.txt", 5, when, false}, {"c.txt", 7, when, false}}, 15};
  // The zip of a.txt and c.txt (b was left out): local headers of 30 bytes plus the name before each.
  const auto entry = [&](const std::string& path, std::int64_t size, std::int64_t offset) {
    return CatalogFile{path, size, when, StoredLocation::bundle(bundleKey, offset, size, 0)};
  };
  const DoneFile good{{bundleKey, 3 + 7 + 2 * 76 + 2 * (5 + 5) + 22, when, false, std::nullopt},
                      {entry("a.txt", 3, 35), entry("c.txt", 7, 35 + 3 + 35)},
                      {{"bb.txt", SkipReason::vanished}}};
  EXPECT_TRUE(doneFileFits(good, bundle, bundleKey));

  const auto changed = [&](auto change) {
    DoneFile done = good;
    change(done);
    return done;
  };
  const struct {
    const char* name;
    DoneFile done;
  } bad[] = {
      {"another object's record", changed([](DoneFile& d) { d.object.key = "other"; })},
      {"a file neither stored nor skipped", changed([](DoneFile& d) { d.skipped.clear(); })},
      {"a file that is not the bundle's", changed([](DoneFile& d) { d.skipped[0].relativePath = "x.txt"; })},
      {"a file stored and skipped", changed([&](DoneFile& d) {
         d.skipped.push_back({"a.txt", SkipReason::vanished});
       })},
      {"a file listed twice", changed([&](DoneFile& d) { d.files.push_back(d.files.back()); })},
      {"entries out of plan order", changed([](DoneFile& d) { std::swap(d.files[0], d.files[1]); })},
      {"an offset off by one",
       changed([](DoneFile& d) { std::get<BundleLocation>(d.files[1].location.value).dataOffset += 1; })},
      {"another size", changed([](DoneFile& d) { d.files[0].size = 4; })},
      {"an object of another size", changed([](DoneFile& d) { d.object.bytes -= 1; })},
      {"in another object", changed([](DoneFile& d) { d.files[0].location = StoredLocation::object(bundleKey); })},
      {"another date", changed([](DoneFile& d) { d.files[0].modified += std::chrono::milliseconds{1}; })},
      {"no file at all", changed([](DoneFile& d) { d.files.clear(); })},
  };
  for (const auto& c : bad) EXPECT_FALSE(doneFileFits(c.done, bundle, bundleKey)) << c.name;

  const ScannedFile single{"big.bin", 100, when, false};
  const DoneFile stored{
      {bundleKey, 100, when, false, std::nullopt}, {{"big.bin", 100, when, StoredLocation::object(bundleKey)}}, {}};
  EXPECT_TRUE(doneFileFits(stored, single, bundleKey));
  EXPECT_FALSE(doneFileFits(stored, ScannedFile{"big.bin", 101, when, false}, bundleKey));
  EXPECT_FALSE(doneFileFits(stored, single, "other"));
  EXPECT_FALSE(doneFileFits(DoneFile{stored.object, {}, {}}, single, bundleKey));
}

TEST(UploadState, QuotedAndUnquotedETagsMatch) {
  Fixture f;
  UploadResumeState state{bundleKey, "upload-1", testPartSize, {{1, "\"etag-upload-1-1\"", testPartSize}}};
  f.s3.parts[1] = bytes(testPartSize);
  EXPECT_TRUE(f.run.stillInS3(state));
  state.parts[0].size = testPartSize - 1;
  EXPECT_FALSE(f.run.stillInS3(state));
  f.s3.uploadGone = true;
  EXPECT_FALSE(f.run.stillInS3(state));
}

TEST(UploadState, ResumedProgressCountsStoredParts) {
  Fixture f;
  { f.run.makeSink(bundleKey, "d", testPartSize, 4 * testPartSize)->write(bytes(3 * testPartSize)); }
  f.reports.clear();
  f.run.bytesDone = 100;
  f.run.bytesTotal = 1000;
  auto sink = f.run.makeSink(bundleKey, "d", testPartSize, 4 * testPartSize);
  sink->write(bytes(4 * testPartSize));
  ASSERT_FALSE(f.reports.empty());
  EXPECT_EQ(f.reports.front(), (UploadProgress{100 + 4 * testPartSize, 1000, bundleKey}));
}

TEST(UploadState, SaveCallbackStopsAfterRecordingWhenCancelled) {
  TemporaryFolder folder;
  ScriptedMultipart s3;
  std::stop_source stop;
  UploadRun run(
      s3, folder.path(), "a", testPartSize, [&](const UploadProgress&) { stop.request_stop(); }, stop.get_token());
  auto sink = run.makeSink(bundleKey, "d", testPartSize, 2 * testPartSize);
  EXPECT_THROW(sink->write(bytes(2 * testPartSize)), OperationCancelled);
  const std::string saved = readFileContents(UploadRun::stateFile(folder.path(), "a", bundleKey));
  JsonReader reader(saved);
  EXPECT_EQ(readJson<ResumeFile>(reader, DateForm::secondsSince2001).state.parts.size(), 1u);
}

TEST(UploadState, DoneFilesRoundTripAndFinishedCleansUp) {
  Fixture f;
  const Date when = Calendar::utc().date({2024, 1, 2, 3, 4, 5, 6000});
  const DoneFile done{{bundleKey, 42, when, false, std::nullopt},
                      {{"a.txt", 42, when, StoredLocation::bundle(bundleKey, 38, 42, 0xCBF43926)}},
                      {{"gone.txt", SkipReason::vanished}}};
  f.run.saveDone(done);
  EXPECT_EQ(f.run.readDone(bundleKey), done);
  ASSERT_EQ(::mkfifo(UploadRun::doneFile(f.folder.path(), "archive-1", "pipe").c_str(), 0600), 0);
  EXPECT_FALSE(f.run.readDone("pipe"));
  EXPECT_FALSE(f.run.readDone("other"));
  writeTextFile(UploadRun::doneFile(f.folder.path(), "archive-1", "broken"), "{\"object\":");
  EXPECT_FALSE(f.run.readDone("broken"));

  writeTextFile(UploadRun::stateFile(f.folder.path(), "archive-1", bundleKey), "{}");
  f.run.bytesTotal = 50;
  const auto object = f.run.finished(bundleKey, 42);
  EXPECT_EQ(object.key, bundleKey);
  EXPECT_EQ(object.bytes, 42);
  EXPECT_EQ(f.run.bytesDone, 42);
  EXPECT_EQ(f.reports.back(), (UploadProgress{42, 50, bundleKey}));
  EXPECT_FALSE(fs::exists(UploadRun::stateFile(f.folder.path(), "archive-1", bundleKey)));
}

TEST(UploadState, DiscardNeverFails) {
  Fixture f;
  writeTextFile(UploadRun::stateFile(f.folder.path(), "archive-1", bundleKey), "not json");
  f.run.discardResume(bundleKey);
  f.run.discardResume("never-started");
  EXPECT_FALSE(fs::exists(UploadRun::stateFile(f.folder.path(), "archive-1", bundleKey)));
}

}  // namespace
}  // namespace zephalt

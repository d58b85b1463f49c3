/*
 * Tests writeBundle, which streams the files of a BundlePlan from a folder into a ByteSink as an
 * uncompressed zip. It returns each entry's data offset, length and CRC-32, along with the files
 * it skipped and the total byte count. BundleFixture writes real files and builds the matching
 * plan. RecordingSink logs the size of every write and can be made to fail, so tests can count how
 * far a write got. Tests compare exact bytes, hand the archive to independent readers, and cover
 * changed, vanished or unreadable files, sink errors, format limits and cancellation. Also checks
 * dosDateTime and the JSON form of ZipEntryLocation.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "Support/ChildProcess.h"
#include "Support/ScanFixtures.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestDates.h"
#include "Support/Unprivileged.h"
#include "ZephaltCore/CRC32.h"
#include "ZephaltCore/Calendar.h"
#include "ZephaltCore/Cancellation.h"
#include "ZephaltCore/Files.h"
#include "ZephaltCore/FolderScanner.h"
#include "ZephaltCore/RecordJsonDocument.h"
#include "ZephaltCore/ZipLayout.h"
#include "ZephaltCore/ZipWriter.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using test::TemporaryFolder;

using test::utc;

// A fixed seed makes large.bin the same on every run. Each character keeps only the low byte of
// the generator's output.
std::string randomText(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string text(size, '\0');
  for (auto& c : text) c = static_cast<char>(generator());
  return text;
}

/// A folder of files and the bundle plan listing them, in the order they were added.
struct BundleFixture {
  TemporaryFolder folder;
  // Files are listed in the order they were added, and dataBytes is the running sum of their
  // sizes.
  BundlePlan plan;

  // The default modification time, 2023-07-09 13:45:31.25 UTC, is the one the exact-bytes test
  // converts to a DOS time. The returned reference is valid only until the next add.
  ScannedFile& add(const std::string& relativePath, std::string_view content,
                   Date modified = utc(2023, 7, 9, 13, 45, 31, 250000)) {
    plan.files.push_back(test::writeScannedFile(folder.path(), relativePath, content, modified));
    plan.dataBytes += plan.files.back().size;
    return plan.files.back();
  }
  fs::path pathOf(const std::string& relativePath) const { return folder / relativePath; }
};

/// A sink that records its writes and fails once more than `failAfterBytes` were written.
struct RecordingSink final : ByteSink {
  // The size of each write call, so a test can tell which headers, data blocks and trailers were
  // emitted.
  std::vector<std::size_t> writes;
  std::vector<std::uint8_t> data;
  // A negative value means the sink never fails.
  std::int64_t failAfterBytes = -1;
  void write(std::span<const std::uint8_t> bytes) override {
    // The check runs before anything is recorded. A rejected write therefore adds nothing to
    // writes or data: with 90 bytes held and a limit of 100, a 31-byte write throws.
    if (failAfterBytes >= 0 && static_cast<std::int64_t>(data.size() + bytes.size()) > failAfterBytes)
      throw std::runtime_error("sink full");
    writes.push_back(bytes.size());
    data.insert(data.end(), bytes.begin(), bytes.end());
  }
};

// DOSDateTime holds time then date. Time is hour × 2048 + minute × 32 + seconds / 2, and date is
// (year − 1980) × 512 + month × 32 + day.
TEST(ZipWriter, DOSDateAndTimeFields) {
  const Calendar plusTwo(TimeZone::fixed(hours(2)));
  const struct {
    Date date;
    const Calendar& calendar;
    DOSDateTime expected;
  } cases[] = {
      // 13:45:31 local on 2023-07-09: odd seconds round down.
      {utc(2023, 7, 9, 11, 45, 31, 999000), plusTwo, {0x6DAF, 0x56E9}},
      {utc(2023, 7, 9, 13, 45, 31), Calendar::utc(), {0x6DAF, 0x56E9}},
      // Years outside 1980…2107 are clamped; month, day and time stay as they are.
      {utc(1975, 3, 4, 5, 6, 8), Calendar::utc(), {5 * 2048 + 6 * 32 + 4, 0 * 512 + 3 * 32 + 4}},
      {utc(2150, 12, 31, 23, 59, 59), Calendar::utc(), {23 * 2048 + 59 * 32 + 29, 127 * 512 + 12 * 32 + 31}},
      {utc(1980, 1, 1, 0, 0, 0), Calendar::utc(), {0, 0x21}},
  };
  for (const auto& c : cases) EXPECT_EQ(dosDateTime(c.date, c.calendar), c.expected);
}

// The dump lists keys in alphabetical order. The crc32 value 3421780262 is 0xCBF43926 in decimal,
// and the length is the largest 32-bit value.
TEST(ZipWriter, EntryLocationJsonUsesTheFieldNames) {
  const ZipEntryLocation entry{"Fotos/Café.jpg", 31, 4'294'967'295, 0xCBF43926};
  const std::string json =
      R"({"crc32":3421780262,"dataOffset":31,"length":4294967295,"relativePath":"Fotos/Café.jpg"})";
  EXPECT_EQ(toJsonDocument(entry, DateForm::secondsSince2001).dump(), json);
  EXPECT_EQ(fromJsonDocument<ZipEntryLocation>(nlohmann::json::parse(json), DateForm::secondsSince2001), entry);
  for (const char* key : {"crc32", "dataOffset", "length", "relativePath"}) {
    auto missing = nlohmann::json::parse(json);
    missing.erase(key);
    EXPECT_THROW(fromJsonDocument<ZipEntryLocation>(missing, DateForm::secondsSince2001), JsonShapeError) << key;
  }
  // 4294967296 is 2^32, one past what a 32-bit CRC can hold, so decoding rejects it instead of
  // wrapping.
  EXPECT_THROW(fromJsonDocument<ZipEntryLocation>(nlohmann::json::parse(R"({"crc32":4294967296,"dataOffset":0,
      "length":0,"relativePath":""})"),
                                                  DateForm::secondsSince2001),
               JsonShapeError);
}

// Both an empty plan and a plan whose only file has vanished give just the 22-byte end record. The
// vanished file is skipped silently, because stopping on skips is off by default.
TEST(ZipWriter, EmptyBundleIsOnlyTheEndRecord) {
  BundleFixture fixture;
  fixture.add("gone.txt", "x");
  fs::remove(fixture.pathOf("gone.txt"));
  const std::vector<std::uint8_t> endRecord = {0x50, 0x4B, 0x05, 0x06, 0, 0, 0, 0, 0, 0, 0,
                                               0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0};

  for (const BundlePlan& plan : {BundlePlan{}, fixture.plan}) {
    DataSink sink;
    const BundleWriteResult result = writeBundle(plan, fixture.folder.path(), sink);
    EXPECT_EQ(sink.data, endRecord);
    EXPECT_EQ(result.totalBytes, 22);
    EXPECT_TRUE(result.entries.empty());
  }
}

/// Sets the process's local time zone (TZ) for one scope and restores it afterwards.
class LocalZone {
 public:
  explicit LocalZone(const char* zone) {
    // getenv's pointer may not stay valid after setenv, so the old value is copied into a string
    // before TZ is changed.
    if (const char* previous = std::getenv("TZ")) saved_ = previous;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~LocalZone() {
    // If TZ was unset before, it is unset again rather than set to an empty string. tzset makes
    // the C library re-read it.
    saved_ ? ::setenv("TZ", saved_->c_str(), 1) : ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> saved_;
};

// Reads two hex digits at a time; a trailing odd digit is ignored.
std::vector<std::uint8_t> fromHex(std::string_view hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return bytes;
}

TEST(ZipWriter, OneFileBundleIsExactlyTheDocumentedBytes) {
  // Five and a half hours east of UTC, written as a POSIX rule so no time-zone data is needed:
  // 13:45:31.25 UTC is 19:15:31 local, DOS time 0x99EF, date 0x56E9.
  const LocalZone zone("<+0530>-5:30");
  BundleFixture fixture;
  fixture.add("a", "0123456789");
  RecordingSink sink;
  // Every file is present, so passing true to stop on skips changes nothing here.
  const BundleWriteResult result = writeBundle(fixture.plan, fixture.folder.path(), sink, true);

  // Built with Python's struct and zlib modules from the format's tables; Python's zipfile reads
  // it back as one entry dated 2023-07-09 19:15:30.
  const auto expected = fromHex(
      "504b0304140000080000ef99e956c6c784a60a0000000a000000010000006130"
      "313233343536373839504b01021403140000080000ef99e956c6c784a60a0000"
      "000a000000010000000000000000000000a4810000000061504b050600000000"
      "010001002f000000290000000000");
  ASSERT_EQ(expected.size(), 110u);
  EXPECT_EQ(sink.data, expected);
  // 31 is the fixed 30-byte local header plus the 1-byte name "a". 69 is the 46-byte central
  // directory record plus the name, followed by the 22-byte end record. In total 31 + 10 + 69 =
  // 110.
  EXPECT_THAT(sink.writes, testing::ElementsAre(31, 10, 69));  // header, data, directory + end record
  // The single entry's data starts at offset 31, right after its header, and nothing was skipped.
  EXPECT_EQ(result, (BundleWriteResult{{{"a", 31, 10, 0xA684C7C6}}, {}, 110}));
}

// The fixture every independent reader checks: nested folders, non-ASCII names, an empty file, a
// file larger than one read slice, a hidden file, odd seconds and a date before 1980.
void addMixedFiles(BundleFixture& fixture) {
  fixture.add(".hidden", "dot file");
  fixture.add("Fotos/Café/ünïcödé 写真.txt", "non-ASCII name", utc(2021, 2, 3, 4, 5, 7, 123000));
  fixture.add("Fotos/empty.bin", "");
  // 700 KiB + 13 bytes of seeded random data, dated 1975 so the year clamp is exercised.
  fixture.add("Fotos/large.bin", randomText(700 * 1024 + 13, 7), utc(1975, 6, 1, 12, 0, 0));
  fixture.add("notes.txt", "hello\n", utc(2024, 5, 1, 23, 59, 59, 999000));
}

/// Writes `data` to "bundle.zip" in `folder` (outside the fixture's folder, which the readers
/// compare the entries with).
fs::path writeToFile(const TemporaryFolder& folder, const std::vector<std::uint8_t>& data) {
  // The archive goes into a separate temporary folder, so the readers do not see it as one of the
  // fixture's files.
  const fs::path zip = folder / "bundle.zip";
  // Binary mode, so the bytes land on disk unchanged.
  std::ofstream(zip, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
  return zip;
}

TEST(ZipWriter, IndependentReadersAcceptTheBundleAndEveryByteRangeRecoversItsFile) {
  BundleFixture fixture;
  addMixedFiles(fixture);
  // The plan lists the files exactly as the folder scan sees them.
  const ScanResult scan = scanFolder(fixture.folder.path());
  ASSERT_EQ(scan.files, fixture.plan.files);
  DataSink sink;
  const BundleWriteResult result = writeBundle(fixture.plan, scan.root, sink, true);
  const TemporaryFolder output;
  const fs::path zip = writeToFile(output, sink.data);

  // One byte range per entry gives the file back, and its CRC-32 checks it.
  ASSERT_EQ(result.entries.size(), fixture.plan.files.size());
  for (std::size_t i = 0; i < result.entries.size(); ++i) {
    const ZipEntryLocation& entry = result.entries[i];
    EXPECT_EQ(entry.relativePath, fixture.plan.files[i].relativePath);
    // The range is taken straight from the sink's bytes, so dataOffset and length alone must
    // locate each file with no zip parsing.
    const std::span<const std::uint8_t> range(sink.data.data() + entry.dataOffset, std::size_t(entry.length));
    const std::string original = readFileContents(fixture.pathOf(entry.relativePath));
    EXPECT_EQ(std::string(range.begin(), range.end()), original) << entry.relativePath;
    EXPECT_EQ(crc32(range), entry.crc32) << entry.relativePath;
  }
  const auto nameBytes = [&] {
    std::int64_t sum = 0;
    for (const auto& f : fixture.plan.files) sum += std::int64_t(f.relativePath.size());
    return sum;
  }();
  // For these stored entries without extra fields, ZipLayout::estimatedSize from the file count,
  // the summed name bytes and the data bytes equals the real size exactly.
  EXPECT_EQ(result.totalBytes, ZipLayout::estimatedSize(5, nameBytes, fixture.plan.dataBytes));
  EXPECT_EQ(result.totalBytes, std::int64_t(sink.data.size()));

  // Python's zipfile: CRC check of every entry, the header fields, and the same data offsets.
  const auto report = test::runProcess(
      {"python3", ZEPHALT_SOURCE_DIR "/Tests/ZephaltCoreTests/zip_report.py", zip.string(), fixture.folder.path()});
  ASSERT_EQ(report.exitCode, 0) << report.standardOutput;
  const auto json = nlohmann::json::parse(report.standardOutput);
  // zipfile's testzip returns None when every CRC matches, which becomes null in the report.
  EXPECT_TRUE(json["testzip"].is_null());
  ASSERT_EQ(json["entries"].size(), 5u);
  // The expected times use the process's local zone, because the writer's default DOS times come
  // from local time here.
  const Calendar local(TimeZone::local());
  for (std::size_t i = 0; i < 5; ++i) {
    const auto& e = json["entries"][i];
    const ZipEntryLocation& entry = result.entries[i];
    SCOPED_TRACE(entry.relativePath);
    EXPECT_EQ(e["name"], entry.relativePath);
    EXPECT_EQ(e["dataOffset"], entry.dataOffset);
    EXPECT_EQ(e["crc"], entry.crc32);
    EXPECT_EQ(e["size"], entry.length);
    EXPECT_EQ(e["compressedSize"], entry.length);
    EXPECT_EQ(e["compressType"], 0);
    // 0x0800 is bit 11 of the general-purpose flags, the zip format's marker for UTF-8 names. It
    // must be set in both the local and central headers.
    EXPECT_EQ(e["flags"], 0x0800);
    EXPECT_EQ(e["localFlags"], 0x0800);
    EXPECT_EQ(e["centralExtra"], 0);
    EXPECT_EQ(e["localExtra"], 0);
    EXPECT_EQ(e["comment"], 0);
    EXPECT_EQ(e["createSystem"], 3);
    EXPECT_EQ(e["createVersion"], 20);
    EXPECT_EQ(e["extractVersion"], 20);
    EXPECT_EQ(e["externalAttr"], 0x81A40000u);
    EXPECT_TRUE(e["contentMatches"].get<bool>());
    const DateComponents c = local.components(fixture.plan.files[i].modified);
    const int year = std::clamp(c.year, 1980, 2107);
    // Seconds are stored in two-second steps, so 23:59:59.999 is read back as 23:59:58, and a 1975
    // date comes back as 1980.
    EXPECT_EQ(e["dateTime"], nlohmann::json::array({year, c.month, c.day, c.hour, c.minute, c.second / 2 * 2}));
    EXPECT_EQ(e["localDateTime"], e["dateTime"]);
  }

  // Info-ZIP's unzip and libarchive's bsdtar test every entry too.
  const auto unzip = test::runProcess({"unzip", "-t", zip.string()});
  EXPECT_EQ(unzip.exitCode, 0) << unzip.standardOutput;
  EXPECT_THAT(unzip.standardOutput, testing::HasSubstr("No errors detected"));
  const auto bsdtar = test::runProcess({"bsdtar", "-tvf", zip.string()});
  EXPECT_EQ(bsdtar.exitCode, 0) << bsdtar.standardOutput;
  EXPECT_THAT(bsdtar.standardOutput, testing::HasSubstr("Café/ünïcödé 写真.txt"));
  const auto extracted = test::runProcess({"bsdtar", "-xOf", zip.string(), "Fotos/large.bin"});
  EXPECT_EQ(extracted.exitCode, 0);
  EXPECT_EQ(extracted.standardOutput, readFileContents(fixture.pathOf("Fotos/large.bin")));
}

// The second call uses the default for stopping on skips. Since every file is present, both runs
// must give identical bytes.
TEST(ZipWriter, WritingTheSameBundleTwiceGivesTheSameBytes) {
  BundleFixture fixture;
  addMixedFiles(fixture);
  DataSink first, second;
  writeBundle(fixture.plan, fixture.folder.path(), first, true);
  writeBundle(fixture.plan, fixture.folder.path(), second);
  EXPECT_EQ(first.data, second.data);
}

// The writer compares each file's size and modification time with the plan just before writing it.
// A difference stops the whole bundle with fileChanged.
TEST(ZipWriter, FileChangedSinceTheScanStopsTheBundle) {
  const Date scanned = utc(2024, 1, 2, 3, 4, 5, 678000);
  const struct {
    const char* change;
    std::string content;
    Date modified;
    bool changed;
  } cases[] = {
      {"one byte longer", "12345", scanned, true},
      {"one byte shorter", "123", scanned, true},
      {"same size, other bytes", "abcd", scanned, false},  // contents are never compared
      {"a millisecond later", "1234", scanned + milliseconds(1), true},
      {"a millisecond earlier", "1234", scanned - milliseconds(1), true},
      {"below a millisecond", "1234", scanned + microseconds(999), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    BundleFixture fixture;
    fixture.add("first.txt", "first");
    fixture.add("dir/file.txt", "1234", scanned);
    // Writing the file updates its modification time, so it is set back to the case's value
    // afterwards.
    test::writeTextFile(fixture.pathOf("dir/file.txt"), c.content);
    test::setModificationTime(fixture.pathOf("dir/file.txt"), c.modified);
    RecordingSink sink;
    if (c.changed) {
      try {
        writeBundle(fixture.plan, fixture.folder.path(), sink, false);
        ADD_FAILURE() << "no error";
      } catch (const ZipWriteError& error) {
        EXPECT_EQ(error, ZipWriteError::fileChanged("dir/file.txt"));
      }
      // Two writes are first.txt's header and data. The check runs before the changed file's
      // header, so nothing of it is emitted.
      EXPECT_EQ(sink.writes.size(), 2u);  // the first file only; no header of the changed one
    } else {
      EXPECT_EQ(writeBundle(fixture.plan, fixture.folder.path(), sink, false).entries.size(), 2u);
    }
  }
}

TEST(ZipWriter, VanishedAndUnreadableFilesAreSkippedOrStopTheWrite) {
  BundleFixture fixture;
  fixture.add("a.txt", "a");
  fixture.add("b-gone.txt", "b");
  fixture.add("c-dir.txt", "c");
  fixture.add("d-locked.txt", "d");
  fixture.add("e.txt", "e");
  fs::remove(fixture.pathOf("b-gone.txt"));
  fs::remove(fixture.pathOf("c-dir.txt"));
  // A folder under the same name is reported as unreadable, not vanished.
  fs::create_directory(fixture.pathOf("c-dir.txt"));  // a folder took the file's place
  fs::permissions(fixture.pathOf("d-locked.txt"), fs::perms::none);
  // The folder itself stays fully accessible, so only d-locked.txt is unreadable.
  fs::permissions(fixture.folder.path(), fs::perms::all);

  // Run where permission bits apply, so the locked file is really unreadable.
  const std::string outcome = test::runUnprivileged([&]() -> std::string {
    DataSink sink;
    const BundleWriteResult result = writeBundle(fixture.plan, fixture.folder.path(), sink);
    const std::vector<SkippedFile> expectedSkips{{"b-gone.txt", SkipReason::vanished},
                                                 {"c-dir.txt", SkipReason::unreadable},
                                                 {"d-locked.txt", SkipReason::unreadable}};
    if (result.skipped != expectedSkips) return "skipped list";
    if (result.entries.size() != 2 || result.entries[1].relativePath != "e.txt") return "entries";
    // The two kept entries are a.txt and e.txt: 5 + 5 = 10 name bytes and 1 + 1 = 2 data bytes.
    if (result.totalBytes != ZipLayout::estimatedSize(2, 10, 2) || std::int64_t(sink.data.size()) != result.totalBytes)
      return "sizes";
    // Each bad file is paired with a.txt and written with stopping on skips. Each must raise
    // fileUnavailable after just a.txt's header and data.
    for (const char* stopAt : {"b-gone.txt", "c-dir.txt", "d-locked.txt"}) {
      BundlePlan plan;
      plan.files = {fixture.plan.files[0], *std::find_if(fixture.plan.files.begin(), fixture.plan.files.end(),
                                                         [&](const auto& f) { return f.relativePath == stopAt; })};
      RecordingSink stopping;
      try {
        writeBundle(plan, fixture.folder.path(), stopping, true);
        return "no error with stopOnSkip";
      } catch (const ZipWriteError& error) {
        if (!(error == ZipWriteError::fileUnavailable(stopAt)) || stopping.writes.size() != 2)
          return "wrong error or writes";
      }
    }
    return "ok";
  });
  EXPECT_EQ(outcome, "ok");
}

TEST(ZipWriter, SinkFailurePassesUpAndNothingMoreIsWritten) {
  BundleFixture fixture;
  addMixedFiles(fixture);
  RecordingSink sink;
  // .hidden's header (30 + 7) and its 8 data bytes make 45. The next header is 30 plus the 34
  // UTF-8 bytes of the non-ASCII name, and 45 + 64 = 109 exceeds 100.
  sink.failAfterBytes = 100;
  EXPECT_THROW(
      {
        try {
          writeBundle(fixture.plan, fixture.folder.path(), sink, true);
        } catch (const std::runtime_error& error) {
          EXPECT_STREQ(error.what(), "sink full");
          // Rethrowing lets EXPECT_THROW confirm the sink's own runtime_error comes out of
          // writeBundle unchanged.
          throw;
        }
      },
      std::runtime_error);
  EXPECT_EQ(sink.writes.size(), 2u);  // .hidden's header and data; the next header overflowed
}

TEST(ZipWriter, StopsBeforeEmittingARecordBeyondTheFormatsLimits) {
  BundleFixture fixture;
  fixture.add("a", "1");

  // Returns how many bytes reached the sink before ZipFormatLimitError. Each entry for "a" is a
  // 31-byte header plus 1 data byte, so one good entry is 32 bytes.
  const auto emittedBeforeFailure = [&](const BundlePlan& plan) {
    RecordingSink sink;
    EXPECT_THROW(writeBundle(plan, fixture.folder.path(), sink), ZipFormatLimitError);
    return sink.data.size();
  };
  BundlePlan longName = fixture.plan;
  // A 65,536-byte name does not fit the format's 16-bit name length, so the write stops before
  // that entry's header.
  longName.files.push_back({std::string(65536, 'n'), 1, fixture.plan.files[0].modified, false});
  EXPECT_EQ(emittedBeforeFailure(longName), 32u);
  BundlePlan hugeFile = fixture.plan;
  // 2^32 bytes do not fit the 32-bit size fields.
  hugeFile.files.push_back({"huge", std::int64_t{1} << 32, fixture.plan.files[0].modified, false});
  EXPECT_EQ(emittedBeforeFailure(hugeFile), 32u);

  // 65,535 entries are written; the 65,536th stops the write before its header.
  BundlePlan manyEntries;
  // The same file 65,536 times; repeated entries are written as they come until the count limit.
  manyEntries.files.assign(65536, fixture.plan.files[0]);
  EXPECT_EQ(emittedBeforeFailure(manyEntries), 65535u * 32u);
}

TEST(ZipWriter, CancelledBeforeTheFirstFileWritesNothing) {
  BundleFixture fixture;
  addMixedFiles(fixture);
  std::stop_source stop;
  stop.request_stop();
  RecordingSink sink;
  // The token is already stopped, so writeBundle throws OperationCancelled before any byte is
  // written.
  EXPECT_THROW(writeBundle(fixture.plan, fixture.folder.path(), sink, false, stop.get_token()), OperationCancelled);
  EXPECT_TRUE(sink.data.empty());
}

}  // namespace
}  // namespace zephalt

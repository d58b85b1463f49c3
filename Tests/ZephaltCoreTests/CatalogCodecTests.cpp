/*
 * Checks the catalog codec that turns an ArchiveRecord into pretty JSON text and back.
 * sampleRecord builds one record that sets every field the encoder writes, with a quoted name, a
 * bundle location and a standalone object location, a date before 1970 and one deleted object. The
 * tests encode it and compare the result with fixed text. They also decode edited copies of that
 * text and expect either an equal record or a CatalogError, JsonShapeError or JsonSyntaxError
 * naming the offending key. sampleWith derives each malformed input from the encoded sample, so
 * only one spot differs. The last test covers the seconds-since-2001 date form used for the
 * uploader files.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ZephaltCore/CatalogCodec.h"
#include "ZephaltCore/CatalogDates.h"
#include "ZephaltCore/RecordJsonDocument.h"

namespace zephalt {
namespace {

using namespace std::chrono;

// Dereferences the parsed optional, so it only suits literal dates in the exact catalog form,
// which the CatalogDates tests show must carry three fraction digits and a Z.
Date at(const char* text) { return *CatalogDates::date(text); }

ArchiveRecord sampleRecord() {
  ArchiveRecord record;
  record.id = "2F1E";
  record.name = "Trip \"2019\"";
  record.sourcePath = "/home/ana/Trip";
  record.sourceKind = SourceKind::externalDrive;
  record.mode = PlanMode::smartBundling;
  record.createdAt = at("2024-03-05T14:07:09.120Z");
  record.status = ArchiveStatus::complete;
  record.files = {
      {"a", 10, at("2023-07-09T13:45:31.000Z"),
       StoredLocation::bundle("archives/2F1E/bundles/bundle-0001.zip", 31, 10, 3421780262u)},
      {"Photos/2019/x.jpg", 2000000000, at("1969-12-31T23:59:59.999Z"),
       StoredLocation::object("archives/2F1E/files/Photos/2019/x.jpg")},
  };
  // Only the second object carries a deletedAt, so both the present and the absent optional are
  // exercised; the expected text below omits the key for the first.
  record.objects = {
      {"archives/2F1E/bundles/bundle-0001.zip", 110, at("2024-03-05T15:00:00.000Z"), false, std::nullopt},
      {"archives/2F1E/files/Photos/2019/x.jpg", 2000000000, at("2024-03-05T15:00:01.000Z"), false,
       at("2024-04-01T00:00:00.000Z")},
  };
  record.skipped = {{"link", SkipReason::symlink}};
  return record;
}

TEST(ArchiveRecord, EqualityComparesEveryField) {
  const ArchiveRecord record = sampleRecord();
  EXPECT_EQ(record, sampleRecord());
  // Each entry changes one field of a copy. The loop checks that the copy differs in both operand
  // orders, so a field left out of operator== shows up by its name in the failure message.
  const std::vector<std::pair<const char*, std::function<void(ArchiveRecord&)>>> changes = {
      {"schemaVersion", [](ArchiveRecord& r) { r.schemaVersion = 2; }},
      {"id", [](ArchiveRecord& r) { r.id += "x"; }},
      {"name", [](ArchiveRecord& r) { r.name += "x"; }},
      {"sourcePath", [](ArchiveRecord& r) { r.sourcePath += "x"; }},
      {"sourceKind", [](ArchiveRecord& r) { r.sourceKind = SourceKind::regularFolder; }},
      {"mode", [](ArchiveRecord& r) { r.mode = PlanMode::individual; }},
      {"createdAt", [](ArchiveRecord& r) { r.createdAt += std::chrono::milliseconds(1); }},
      {"status", [](ArchiveRecord& r) { r.status = ArchiveStatus::failed; }},
      {"previousArchiveID", [](ArchiveRecord& r) { r.previousArchiveID = "1A"; }},
      {"files", [](ArchiveRecord& r) { r.files.back().size += 1; }},
      {"objects", [](ArchiveRecord& r) { r.objects.front().deletedAt = r.createdAt; }},
      {"skipped", [](ArchiveRecord& r) { r.skipped.clear(); }},
      {"amazonPhotos",
       [](ArchiveRecord& r) {
         r.amazonPhotos.push_back({"p.jpg", 1, r.createdAt, "Trip/p.jpg"});
       }},
  };
  for (const auto& [field, change] : changes) {
    ArchiveRecord changed = record;
    change(changed);
    EXPECT_FALSE(changed == record) << field;
    EXPECT_FALSE(record == changed) << field;
  }
}

TEST(CatalogCodec, WritesTheSortedPrettyFormWithPlainSlashes) {
  // Keys come out sorted at every level, separated by " : " and indented by two spaces.
  // previousArchiveID is absent because it is empty, while the empty amazonPhotos list is still
  // written as [].
  const std::string expected = R"({
  "amazonPhotos" : [],
  "createdAt" : "2024-03-05T14:07:09.120Z",
  "files" : [
    {
      "location" : {
        "bundle" : {
          "crc32" : 3421780262,
          "dataOffset" : 31,
          "length" : 10,
          "objectKey" : "archives/2F1E/bundles/bundle-0001.zip"
        }
      },
      "modified" : "2023-07-09T13:45:31.000Z",
      "relativePath" : "a",
      "size" : 10
    },
    {
      "location" : {
        "object" : {
          "objectKey" : "archives/2F1E/files/Photos/2019/x.jpg"
        }
      },
      "modified" : "1969-12-31T23:59:59.999Z",
      "relativePath" : "Photos/2019/x.jpg",
      "size" : 2000000000
    }
  ],
  "id" : "2F1E",
  "mode" : "smartBundling",
  "name" : "Trip \"2019\"",
  "objects" : [
    {
      "bytes" : 110,
      "key" : "archives/2F1E/bundles/bundle-0001.zip",
      "superseded" : false,
      "uploadedAt" : "2024-03-05T15:00:00.000Z"
    },
    {
      "bytes" : 2000000000,
      "deletedAt" : "2024-04-01T00:00:00.000Z",
      "key" : "archives/2F1E/files/Photos/2019/x.jpg",
      "superseded" : false,
      "uploadedAt" : "2024-03-05T15:00:01.000Z"
    }
  ],
  "schemaVersion" : 1,
  "skipped" : [
    {
      "reason" : "symlink",
      "relativePath" : "link"
    }
  ],
  "sourceKind" : "externalDrive",
  "sourcePath" : "/home/ana/Trip",
  "status" : "complete"
})";
  // Encoding must match byte for byte, and decoding the same text must give back the record, so
  // the fixture doubles as a round-trip check.
  EXPECT_EQ(CatalogCodec::encode(sampleRecord()), expected);
  EXPECT_EQ(CatalogCodec::decode(expected), sampleRecord());
}

TEST(CatalogCodec, RoundTripsOptionalFieldsAndTruncatesBelowTheMillisecond) {
  auto record = sampleRecord();
  record.previousArchiveID = "1A0B";
  record.amazonPhotos = {{"DCIM/é.heic", 5, at("2020-01-01T00:00:00.001Z"), "Trip (2024-05-01)/DCIM/é.heic"}};
  record.files[0].modified += microseconds{999};  // 13:45:31.000999 must come back as .000
  // The added 999 microseconds cannot survive, since the text carries only three fraction digits.
  const auto decoded = CatalogCodec::decode(CatalogCodec::encode(record));
  EXPECT_EQ(decoded.previousArchiveID, "1A0B");
  EXPECT_EQ(decoded.files[0].modified, at("2023-07-09T13:45:31.000Z"));
  record.files[0].modified = CatalogDates::truncate(record.files[0].modified);
  // Everything else, including previousArchiveID and the non-ASCII photo entry, must come back
  // equal once the expected date is floored the same way.
  EXPECT_EQ(decoded, record);
  // Slashes in keys and paths are written as a plain slash, never escaped with a backslash.
  EXPECT_EQ(CatalogCodec::encode(decoded).find("\\/"), std::string::npos);
  // Non-ASCII text is written as raw UTF-8 inside the quotes, not as escape sequences.
  EXPECT_NE(CatalogCodec::encode(decoded).find("\"DCIM/é.heic\""), std::string::npos);
}

TEST(CatalogCodec, LenientWhereTheFormAllows) {
  // Unknown keys, other order and spacing, null optionals, no "amazonPhotos", a location with an
  // extra key beside "object".
  const auto record = CatalogCodec::decode(R"({"status":"failed","sourcePath":"/p","sourceKind":"iCloudDrive",
    "skipped":[],"schemaVersion":1,"previousArchiveID":null,"objects":[{"bytes":1,"deletedAt":null,"key":"k",
    "superseded":true,"uploadedAt":"2024-01-01T00:00:00.000Z","extra":[1,{"x":null}]}],"name":"n","mode":"individual",
    "id":"i","files":[{"location":{"object":{"objectKey":"k"},"note":1},"modified":"2024-01-01T00:00:00.000Z",
    "relativePath":"r","size":1}],"createdAt":"2024-01-01T00:00:00.000Z","future":{"a":[true]}})");
  // A missing amazonPhotos array decodes as empty and a null optional decodes as absent, instead
  // of raising an error.
  EXPECT_TRUE(record.amazonPhotos.empty());
  EXPECT_FALSE(record.previousArchiveID);
  EXPECT_FALSE(record.objects.at(0).deletedAt);
  EXPECT_TRUE(record.objects.at(0).superseded);
  // The stray note key beside object is ignored, and the location still decodes as an object
  // location with key k.
  EXPECT_EQ(record.files.at(0).location, StoredLocation::object("k"));
  EXPECT_EQ(record.mode, PlanMode::individual);
}

/// Replaces the first occurrence of `from` in the sample catalog's text.
std::string sampleWith(std::string_view from, std::string_view to) {
  // Encodes the sample afresh on each call, so every failure case differs from a valid catalog
  // only at the replaced snippet; a snippet that is not found is reported by its text.
  std::string text = CatalogCodec::encode(sampleRecord());
  const auto found = text.find(from);
  EXPECT_NE(found, std::string::npos) << from;
  return text.replace(found, from.size(), to);
}

TEST(CatalogCodec, DecodeErrors) {
  // Raising the version alone must be rejected, and the error must carry the version it found.
  const auto versionTwo = sampleWith(R"("schemaVersion" : 1)", R"("schemaVersion" : 2)");
  try {
    CatalogCodec::decode(versionTwo);
    FAIL();
  } catch (const CatalogError& error) {
    EXPECT_EQ(error, CatalogError::unsupportedVersion(2));
  }
  // A newer catalog is refused before anything else in it is read, even a broken date.
  EXPECT_THROW(CatalogCodec::decode(R"({"schemaVersion":2,"createdAt":"soon"})"), CatalogError);
  try {
    // Dropping the milliseconds makes the date unreadable, and the error carries the exact text
    // that failed.
    CatalogCodec::decode(sampleWith("2024-03-05T14:07:09.120Z", "2024-03-05T14:07:09Z"));
    FAIL();
  } catch (const CatalogError& error) {
    EXPECT_EQ(error, CatalogError::badDate("2024-03-05T14:07:09Z"));
  }
  try {
    // Giving a location both a bundle key and an object key is a shape error, since a location
    // must hold exactly one of the two.
    CatalogCodec::decode(sampleWith(
        R"("object" : {)", R"("bundle" : {"crc32":1,"dataOffset":1,"length":1,"objectKey":"b"}, "object" : {)"));
    FAIL();
  } catch (const JsonShapeError& error) {
    EXPECT_NE(std::string(error.what()).find("Invalid number of keys found, expected one."), std::string::npos);
  }

  // Cases cover a missing, fractional or string version, a renamed required array, unknown enum
  // names, wrong value types, a crc32 one past the 32-bit maximum or negative, missing required
  // fields and a null where a value is required. The last four are not valid JSON at all: empty
  // text, a trailing comma, a broken UTF-8 byte and text after the object.
  const struct {
    std::string text;
    const char* key;  ///< the key a shape error names; nullptr for a syntax error
  } failures[] = {
      {sampleWith(R"("schemaVersion" : 1,)", ""), "schemaVersion"},
      {sampleWith(R"("schemaVersion" : 1)", R"("schemaVersion" : 1.5)"), "schemaVersion"},
      {sampleWith(R"("schemaVersion" : 1)", R"("schemaVersion" : "1")"), "schemaVersion"},
      {sampleWith(R"("skipped" : [)", R"("skippedFiles" : [)"), "skipped"},
      {sampleWith(R"("status" : "complete")", R"("status" : "done")"), "status"},
      {sampleWith(R"("sourceKind" : "externalDrive")", R"("sourceKind" : "cloud")"), "sourceKind"},
      {sampleWith(R"("reason" : "symlink")", R"("reason" : "gone")"), "reason"},
      {sampleWith(R"("size" : 10)", R"("size" : "10")"), "size"},
      {sampleWith(R"("crc32" : 3421780262)", R"("crc32" : 4294967296)"), "crc32"},
      {sampleWith(R"("crc32" : 3421780262)", R"("crc32" : -1)"), "crc32"},
      {sampleWith(R"("superseded" : false)", R"("superseded" : 0)"), "superseded"},
      {sampleWith(R"("length" : 10,)", ""), "length"},
      {sampleWith(R"("modified" : "2023-07-09T13:45:31.000Z",)", ""), "modified"},
      {sampleWith(R"("id" : "2F1E")", R"("id" : null)"), "id"},
      {R"({"schemaVersion":1,"files":{}})", "files"},
      {R"([{"schemaVersion":1}])", "catalog"},
      {"", nullptr},
      {sampleWith(R"("status" : "complete")", R"("status" : "complete",)"), nullptr},
      {sampleWith(R"("id" : "2F1E")", "\"id\" : \"2F\xC3\x1E\""), nullptr},
      {CatalogCodec::encode(sampleRecord()) + " x", nullptr},
  };
  // Any accepted text fails the test. A shape error must name the expected key, with a top-level
  // array reported under catalog, and a syntax error is expected only where key is nullptr.
  for (const auto& failure : failures) {
    try {
      CatalogCodec::decode(failure.text);
      ADD_FAILURE() << "accepted: " << failure.text;
    } catch (const JsonShapeError& error) {
      EXPECT_EQ(failure.key, std::string_view(error.key())) << error.what();
    } catch (const JsonSyntaxError& error) {
      EXPECT_EQ(failure.key, nullptr) << error.what();
    }
  }
}

TEST(CatalogCodec, RecordsReadAndWriteSecondsSince2001ForTheUploaderFiles) {
  const auto record = sampleRecord();
  // Compact style drops all spacing, and the seconds form writes each date as a plain number of
  // seconds since the 2001 reference rather than as text.
  JsonWriter writer(JsonWriter::Style::compact);
  writeJson(writer, record.objects[1], DateForm::secondsSince2001);
  EXPECT_EQ(writer.text(), R"({"bytes":2000000000,"deletedAt":733622400,"key":"archives/2F1E/files/Photos/2019/x.jpg",)"
                           R"("superseded":false,"uploadedAt":731343601})");
  // Both date forms must read back what they wrote for the whole file list, bundle and object
  // locations alike.
  for (const auto form : {DateForm::catalog, DateForm::secondsSince2001}) {
    const auto document = toJsonDocument(record.files, form);
    EXPECT_EQ(fromJsonDocument<std::vector<CatalogFile>>(document, form), record.files);
  }
  // The seconds form keeps millisecond dates exact, also before 1970.
  const auto document = toJsonDocument(record.files[1], DateForm::secondsSince2001);
  // The Unix epoch lies 978,307,200 seconds before the 2001 reference, so a date one millisecond
  // before the epoch becomes -978307200.001. Reading it back must restore that exact millisecond.
  EXPECT_EQ(document["modified"].get<double>(), -978307200.001);
  EXPECT_EQ(fromJsonDocument<CatalogFile>(document, DateForm::secondsSince2001), record.files[1]);
}

}  // namespace
}  // namespace zephalt

/*
 * Checks how a PendingRestore record is written to and read from store JSON. It covers the compact
 * form, whose keys come out in alphabetical order, and full round trips through the pretty
 * encoder. It also covers equality over the optional dates and which altered documents the decoder
 * refuses with JsonShapeError.
 */
#include <gtest/gtest.h>

#include "Support/TestDates.h"
#include "ZephaltUI/Store/PendingRestore.h"
#include "ZephaltUI/Store/StoreJson.h"

namespace zephalt {
namespace {

using test::utc;

// Builds the baseline record; ready, notified, availableUntil and downloadedAt keep their
// defaults, which the first test shows as false, false and absent.
PendingRestore sampleRestore() {
  return {
      .id = "6F9619FF-8B86-D011-B42D-00C04FC964FF",
      .archiveID = "2024-03-05-AB12",
      .archiveName = "Photos",
      .paths = {"a/b.jpg", "c.txt"},
      .objectKeys = {"archives/2024-03-05-AB12/bundles/bundle-0001.zip"},
      .tier = RestoreTierUI::standard,
      .days = 3,
      .requestedAt = utc(2024, 3, 5, 14, 7, 9, 120000),
      .downloadBytes = 1234,
  };
}

TEST(PendingRestore, ANewRecordIsWrittenWithoutItsTwoOptionalDates) {
  JsonWriter writer(JsonWriter::Style::compact);
  // ready and notified are written even when false, while unset availableUntil and downloadedAt
  // are left out entirely; requestedAt keeps its fractional milliseconds as seconds since 2001.
  writeJson(writer, sampleRestore(), DateForm::secondsSince2001);
  EXPECT_EQ(writer.text(),
            R"({"archiveID":"2024-03-05-AB12","archiveName":"Photos","days":3,"downloadBytes":1234,)"
            R"("id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","notified":false,)"
            R"("objectKeys":["archives/2024-03-05-AB12/bundles/bundle-0001.zip"],"paths":["a/b.jpg","c.txt"],)"
            R"("ready":false,"requestedAt":731340429.12,"tier":"standard"})");
  EXPECT_EQ(decodeStoreJson<PendingRestore>(writer.text()), sampleRestore());
}

TEST(PendingRestore, EveryFieldRoundTripsAndCounts) {
  auto restore = sampleRestore();
  restore.tier = RestoreTierUI::economy;
  restore.ready = true;
  restore.notified = true;
  restore.availableUntil = utc(2024, 3, 8, 2);
  restore.downloadedAt = utc(2024, 3, 7, 9, 30, 0, 5000);
  const auto text = encodeStoreJson(std::vector{restore});
  // The pretty encoder puts a space on both sides of the colon, so the search string includes
  // them.
  EXPECT_NE(text.find("\"tier\" : \"economy\""), std::string::npos);
  EXPECT_EQ(decodeStoreJson<std::vector<PendingRestore>>(text), std::vector{restore});

  auto later = restore;
  // Values one millisecond apart must differ, and so must set versus unset, so equality covers
  // downloadedAt fully.
  later.downloadedAt = *restore.downloadedAt + std::chrono::milliseconds{1};
  EXPECT_NE(later, restore);
  later.downloadedAt.reset();
  EXPECT_NE(later, restore);
}

TEST(PendingRestore, UnreadableRecords) {
  JsonWriter writer(JsonWriter::Style::compact);
  writeJson(writer, sampleRestore(), DateForm::secondsSince2001);
  const std::string written = writer.text();
  const auto replaced = [&](const std::string& from, const std::string& to) {
    auto text = written;
    // Only the first match is replaced, and each call starts from an unaltered copy of written.
    return text.replace(text.find(from), from.size(), to);
  };
  // An unknown tier name, a missing required key, a fractional day count and a null required
  // Boolean are each refused.
  EXPECT_THROW(decodeStoreJson<PendingRestore>(replaced("\"standard\"", "\"bulk\"")), JsonShapeError);
  EXPECT_THROW(decodeStoreJson<PendingRestore>(replaced("\"notified\":false,", "")), JsonShapeError);
  EXPECT_THROW(decodeStoreJson<PendingRestore>(replaced("\"days\":3", "\"days\":3.5")), JsonShapeError);
  EXPECT_THROW(decodeStoreJson<PendingRestore>(replaced("\"ready\":false", "\"ready\":null")), JsonShapeError);
  // A null optional date and an unknown key are both accepted and ignored, so this decodes to the
  // unaltered sample.
  EXPECT_EQ(decodeStoreJson<PendingRestore>(replaced("\"days\":3", "\"days\":3,\"availableUntil\":null,\"x\":1")),
            sampleRestore());
}

}  // namespace
}  // namespace zephalt

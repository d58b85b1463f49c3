/*
 * Checks that an extension is classified into a FileKind ignoring case, must be the bare extension
 * with no dot or spaces, and falls back to other when unknown. It also checks that the photo list
 * and the per-kind lists never share an extension and have fixed sizes, and that each kind
 * round-trips through its lower-case name and through JSON.
 */
#include <gtest/gtest.h>

#include "ZephaltCore/FileKind.h"
#include "ZephaltCore/JsonDocument.h"
#include "ZephaltCore/PhotoRouting.h"

namespace zephalt {
namespace {

TEST(FileKind, ClassifiesByExtensionIgnoringCase) {
  // A leading dot, surrounding spaces, an empty string and invalid UTF-8 all give other rather
  // than an error, so callers must pass the trimmed extension without its dot.
  const struct {
    const char* extension;
    FileKind kind;
  } cases[] = {
      {"JPG", FileKind::photos},     {"HEIC", FileKind::photos},
      {"Dng", FileKind::photos},     {"MOV", FileKind::videos},
      {"mts", FileKind::videos},     {"m2ts", FileKind::videos},
      {"Key", FileKind::documents},  {"TS", FileKind::code},
      {"gz", FileKind::archives},    {"FLAC", FileKind::music},
      {"svg", FileKind::other},      {"webp", FileKind::other},
      {"mpg", FileKind::other},      {"epub", FileKind::other},
      {"", FileKind::other},         {"app", FileKind::other},
      {".jpg", FileKind::other},     {" jpg", FileKind::other},
      {"jpg ", FileKind::other},     {"\u212Aey", FileKind::documents},  // KELVIN SIGN lower-cases to k
      {"P\u00C9F", FileKind::other}, {"\xff", FileKind::other},
  };
  // Streaming the extension makes a failing case name itself in the report.
  for (const auto& c : cases) EXPECT_EQ(fileKind(c.extension), c.kind) << c.extension;
}

TEST(FileKind, EveryListedExtensionMapsToExactlyOneKind) {
  const std::map<FileKind, std::size_t> expectedCounts{{FileKind::videos, 10},
                                                       {FileKind::music, 8},
                                                       {FileKind::documents, 15},
                                                       {FileKind::code, 22},
                                                       {FileKind::archives, 11}};
  // Counts every extension across the photo list and all kind lists; a count above one would mean
  // two kinds claim the same extension.
  std::map<std::string, int> seen;
  // The totals fit together: 19 photo extensions plus 10 + 8 + 15 + 22 + 11 listed ones make the
  // 85 distinct names checked at the end.
  EXPECT_EQ(amazonPhotoExtensions().size(), 19u);
  for (const auto& extension : amazonPhotoExtensions()) {
    ++seen[extension];
    EXPECT_EQ(fileKind(extension), FileKind::photos) << extension;
  }
  // Photos come from their own list, and apps and other have none, so kindExtensions holds exactly
  // the five kinds in expectedCounts.
  ASSERT_EQ(kindExtensions().size(), expectedCounts.size());
  for (const auto& [kind, extensions] : kindExtensions()) {
    EXPECT_EQ(extensions.size(), expectedCounts.at(kind)) << fileKindName(kind);
    for (const auto& extension : extensions) {
      ++seen[extension];
      EXPECT_EQ(fileKind(extension), kind) << extension;
      std::string upper = extension;
      // The cast to unsigned char keeps std::toupper defined for bytes above 0x7F.
      for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      EXPECT_EQ(fileKind(upper), kind) << upper;
    }
  }
  for (const auto& [extension, count] : seen) EXPECT_EQ(count, 1) << extension;
  EXPECT_EQ(seen.size(), 85u);
}

TEST(FileKind, StringValuesAndJson) {
  std::vector<std::string> names;
  // The order of allFileKinds fixes the order of names compared below.
  for (const auto kind : allFileKinds) {
    names.emplace_back(fileKindName(kind));
    EXPECT_EQ(fileKindNamed(fileKindName(kind)), kind);
    EXPECT_EQ(nlohmann::json(kind).get<FileKind>(), kind);
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"photos", "videos", "music", "documents", "code", "archives", "apps", "other"}));
  EXPECT_EQ(nlohmann::json(FileKind::apps).dump(), "\"apps\"");
  EXPECT_EQ(fileKindNamed("apps"), FileKind::apps);
  // Name lookup is exact and case-sensitive: a wrong case or a near miss gives nullopt, and the
  // JSON conversion throws for the same inputs and for non-strings.
  EXPECT_EQ(fileKindNamed("Apps"), std::nullopt);
  EXPECT_EQ(fileKindNamed("app"), std::nullopt);
  EXPECT_THROW(nlohmann::json("Apps").get<FileKind>(), std::exception);
  EXPECT_THROW(nlohmann::json(3).get<FileKind>(), std::exception);
}

}  // namespace
}  // namespace zephalt

#include <gtest/gtest.h>

#include "ZephaltCore/BundlePlanner.h"
#include "ZephaltCore/CatalogDates.h"
#include "ZephaltCore/RecordJsonDocument.h"
#include "ZephaltCore/Units.h"
#include "ZephaltCore/ZipLayout.h"

namespace zephalt {
namespace {

using Units::GiB;

ScannedFile file(std::string path, std::int64_t size) { return {std::move(path), size, Date{}, false}; }

ArchivePlan standardPlan(std::vector<ScannedFile> files, PlanMode mode = PlanMode::smartBundling) {
  return planArchive(std::move(files), mode, standardSmallFileCutoff, standardMaxBundleBytes,
                     standardMaxFilesPerBundle);
}

/// The plan as text: bundles as "index:path,path", then "|" and the individual files.
std::string shape(const ArchivePlan& plan) {
  std::string text;
  for (const auto& bundle : plan.bundles) {
    text += std::to_string(bundle.index) + ":";
    for (const auto& f : bundle.files) text += f.relativePath + ",";
    text += " ";
  }
  text += "|";
  for (const auto& f : plan.individualFiles) text += " " + f.relativePath;
  return text;
}

TEST(BundlePlanner, ClosesBundlesAtTheByteAndSizeLimits) {
  const struct {
    std::vector<ScannedFile> files;
    const char* expected;
  } cases[] = {
      {{}, "|"},
      {{file("big", GiB), file("small", GiB - 1)}, "1:small, | big"},
      {{file("a", GiB - 1), file("b", 1)}, "1:a,b, |"},
      {{file("a", GiB - 1), file("b", 2)}, "1:a, 2:b, |"},
      {{file("a", GiB / 2), file("b", GiB / 2)}, "1:a,b, |"},
      {{file("a", GiB / 2), file("b", GiB / 2 + 1)}, "1:a, 2:b, |"},
      {{file("a", 1), file("b", GiB - 1), file("c", 5)}, "1:a,b, 2:c, |"},
      {{file("a.txt", 1), file("B.txt", 1), file("a/b", 1), file("a.b", 1)}, "1:B.txt,a.b,a.txt,a/b, |"},
      {{file("x", 0), file("y", 0)}, "1:x,y, |"},
  };
  for (const auto& c : cases) {
    const auto plan = standardPlan(c.files);
    EXPECT_EQ(shape(plan), c.expected);
    for (const auto& bundle : plan.bundles) {
      std::int64_t sum = 0;
      for (const auto& f : bundle.files) sum += f.size;
      EXPECT_EQ(bundle.dataBytes, sum);
    }
  }
}

TEST(BundlePlanner, SixtyFiveThousandFiveHundredThirtyFiveFilesABundle) {
  std::vector<ScannedFile> files;
  for (int i = 65536; i >= 1; --i) {  // given in reverse order on purpose
    char name[16];
    std::snprintf(name, sizeof name, "f%06d", i);
    files.push_back(file(name, 1));
  }
  auto exactly = files;
  exactly.erase(exactly.begin());  // drops f065536
  const auto full = standardPlan(std::move(exactly));
  ASSERT_EQ(full.bundles.size(), 1u);
  EXPECT_EQ(full.bundles[0].files.size(), 65535u);

  const auto plan = standardPlan(std::move(files));
  ASSERT_EQ(plan.bundles.size(), 2u);
  EXPECT_EQ(plan.bundles[0].files.size(), 65535u);
  EXPECT_EQ(plan.bundles[0].files.front().relativePath, "f000001");
  EXPECT_EQ(plan.bundles[1].index, 2);
  ASSERT_EQ(plan.bundles[1].files.size(), 1u);
  EXPECT_EQ(plan.bundles[1].files[0].relativePath, "f065536");
}

TEST(BundlePlanner, IndividualModeAndOddLimits) {
  const auto individual = standardPlan({file("b", 5), file("a", GiB)}, PlanMode::individual);
  EXPECT_EQ(shape(individual), "| a b");
  EXPECT_EQ(individual.mode, PlanMode::individual);
  // A cut-off above the bundle limit: a small file larger than a bundle still gets one alone.
  const auto plan = planArchive({file("a", 10), file("b", 30), file("c", 10)}, PlanMode::smartBundling, 100, 20, 10);
  EXPECT_EQ(shape(plan), "1:a, 2:b, 3:c, |");
  // Equal paths keep their input order.
  const auto stable = standardPlan({file("same", 1), file("other", 1), file("same", 2)});
  EXPECT_EQ(stable.bundles[0].files[1].size, 1);
  EXPECT_EQ(stable.bundles[0].files[2].size, 2);
}

TEST(BundlePlanner, PathOrderComposesBeforeComparing) {
  // "é" written decomposed (e + U+0301) sorts like the composed one: after "f", and by what
  // follows it against a composed "é".
  const auto plan = standardPlan({file("e\xCC\x81x", 1), file("\xC3\xA9y", 1),
                                  file("\xC3\xA9"
                                       "a",
                                       1),
                                  file("f", 1)});
  EXPECT_EQ(shape(plan),
            "1:f,\xC3\xA9"
            "a,e\xCC\x81x,\xC3\xA9y, |");
}

TEST(BundlePlanner, ObjectKeysAndExactSizes) {
  EXPECT_EQ(bundleObjectKey("X", 7), "archives/X/bundles/bundle-0007.zip");
  EXPECT_EQ(bundleObjectKey("X", 12345), "archives/X/bundles/bundle-12345.zip");
  EXPECT_EQ(fileObjectKey("X", "Photos/2019/x.jpg"), "archives/X/files/Photos/2019/x.jpg");
  EXPECT_EQ(ZipLayout::estimatedSize(1, 1, 10), 110);

  EXPECT_TRUE(objects(standardPlan({}), "X").empty());
  const auto plan = standardPlan({file("a", 10), file("é/b", 3), file("Movie.mov", 2 * GiB)});
  EXPECT_EQ(objects(plan, "X"), (std::vector<ObjectSpec>{
                                    {"archives/X/bundles/bundle-0001.zip", 10 + 3 + 76 * 2 + 2 * (1 + 4) + 22},
                                    {"archives/X/files/Movie.mov", 2 * GiB},
                                }));
}

TEST(BundlePlanner, PlanJsonRoundTripsInBothDateForms) {
  auto plan = standardPlan({file("a", 1), file("big", GiB)});
  plan.bundles[0].files[0].modified = CatalogDates::truncate(currentDate());
  for (const auto form : {DateForm::catalog, DateForm::secondsSince2001}) {
    const auto document = toJsonDocument(plan, form);
    EXPECT_EQ(document["mode"], "smartBundling");
    EXPECT_EQ(document["bundles"][0]["dataBytes"], 1);
    EXPECT_EQ(fromJsonDocument<ArchivePlan>(document, form), plan);
  }
  auto document = toJsonDocument(plan, DateForm::secondsSince2001);
  document["bundles"][0].erase("index");
  EXPECT_THROW(fromJsonDocument<ArchivePlan>(document, DateForm::secondsSince2001), JsonShapeError);
  document = toJsonDocument(plan, DateForm::secondsSince2001);
  document["individualFiles"][0].erase("isCloudOnly");
  EXPECT_THROW(fromJsonDocument<ArchivePlan>(document, DateForm::secondsSince2001), JsonShapeError);
  document["mode"] = "everything";
  EXPECT_THROW(fromJsonDocument<ArchivePlan>(document, DateForm::secondsSince2001), JsonShapeError);
}

}  // namespace
}  // namespace zephalt

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <set>
#include <sstream>

#include "ScanBuilder.h"
#include "Support/TestDates.h"
#include "ZephaltUI/FindSpace/TreemapLayout.h"

namespace zephalt {

void PrintTo(const TreemapRect& r, std::ostream* out) {
  *out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

namespace {

using test::ScanBuilder;
using test::utc;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

::testing::AssertionResult near(const TreemapRect& actual, const TreemapRect& expected) {
  const auto close = [](double a, double b) { return std::abs(a - b) <= 1e-9; };
  if (close(actual.x, expected.x) && close(actual.y, expected.y) && close(actual.width, expected.width) &&
      close(actual.height, expected.height))
    return ::testing::AssertionSuccess();
  std::ostringstream text;
  PrintTo(actual, &text);
  text << " is not ";
  PrintTo(expected, &text);
  return ::testing::AssertionFailure() << text.str();
}

void expectRects(const std::vector<TreemapRect>& actual, const std::vector<TreemapRect>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_TRUE(near(actual[i], expected[i])) << "rectangle " << i;
}

// --- squarify ---------------------------------------------------------------------------------

struct SquarifyCase {
  const char* name;
  std::vector<double> values;
  TreemapRect rect;
  std::vector<TreemapRect> expected;
};

TEST(Squarify, KnownLayouts) {
  const TreemapRect zero{};
  const SquarifyCase cases[] = {
      {"empty list", {}, {0, 0, 10, 10}, {}},
      {"zero, negative and NaN take no room",
       {5, 0, -1, 5},
       {10, 20, 100, 50},
       {{10, 20, 50, 50}, zero, zero, {60, 20, 50, 50}}},
      {"a single value fills the rectangle", {2}, {0, 0, 10, 5}, {{0, 0, 10, 5}}},
      {"the classic example",
       {6, 6, 4, 3, 2, 2, 1},
       {0, 0, 6, 4},
       {{0, 0, 3, 2},
        {0, 2, 3, 2},
        {3, 0, 12.0 / 7, 7.0 / 3},
        {3 + 12.0 / 7, 0, 9.0 / 7, 7.0 / 3},
        {3, 7.0 / 3, 1.2, 5.0 / 3},
        {4.2, 7.0 / 3, 1.2, 5.0 / 3},
        {5.4, 7.0 / 3, 0.6, 5.0 / 3}}},
      {"equal values keep their order; orientation switches",
       {3, 1, 3},
       {0, 0, 4, 3},
       {{0, 0, 12.0 / 7, 3}, {12.0 / 7, 2.25, 16.0 / 7, 0.75}, {12.0 / 7, 0, 16.0 / 7, 2.25}}},
      {"a square counts as wider than tall",
       {1, 1, 1, 1},
       {0, 0, 2, 2},
       {{0, 0, 1, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 1, 1}}},
      {"a rectangle given with negative sizes is read normalised",
       {1, 1},
       {10, 10, -10, -5},
       {{0, 5, 5, 5}, {5, 5, 5, 5}}},
      {"zero width", {1, 2}, {0, 0, 0, 10}, {zero, zero}},
      {"zero height", {1, 2}, {0, 0, 10, 0}, {zero, zero}},
      {"no positive value", {0, -3, nan}, {0, 0, 10, 10}, {zero, zero, zero}},
      {"NaN width", {1}, {0, 0, nan, 10}, {zero}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectRects(squarify(c.values, c.rect), c.expected);
  }
}

TEST(Squarify, RectanglesTileTheAreaWithoutOverlap) {
  std::mt19937_64 random(11);
  std::lognormal_distribution<double> size(10, 3);
  std::vector<double> values(500);
  for (double& v : values) v = size(random);
  const TreemapRect bounds{5, 7, 640, 360};
  const auto rects = squarify(values, bounds);
  const double total = std::accumulate(values.begin(), values.end(), 0.0);
  double area = 0;
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const auto& r = rects[i];
    area += r.width * r.height;
    EXPECT_NEAR(r.width * r.height, values[i] / total * 640 * 360, 1e-6) << i;
    EXPECT_GE(r.x, bounds.x - 1e-9);
    EXPECT_GE(r.y, bounds.y - 1e-9);
    EXPECT_LE(r.maxX(), bounds.maxX() + 1e-9);
    EXPECT_LE(r.maxY(), bounds.maxY() + 1e-9);
  }
  EXPECT_NEAR(area, 640 * 360, 1e-6);
}

// The layout exactly as written down, recomputing every row's figures from scratch each time, to
// show the running figures give the same bits.
std::vector<TreemapRect> plainSquarify(const std::vector<double>& values, TreemapRect rect) {
  std::vector<TreemapRect> result(values.size());
  double total = 0;
  for (double v : values)
    if (v > 0) total += v;
  rect = rect.normalised();
  if (!(total > 0) || !(rect.width > 0) || !(rect.height > 0)) return result;
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (values[i] > 0) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return values[a] > values[b]; });
  const double scale = (rect.width * rect.height) / total;
  auto area = [&](std::size_t i) { return scale * values[i]; };
  auto worst = [&](const std::vector<std::size_t>& row, double side) {
    if (row.empty()) return std::numeric_limits<double>::infinity();
    double s = 0, amax = area(row[0]), amin = area(row[0]);
    for (auto i : row) {
      s += area(i);
      amax = std::max(amax, area(i));
      amin = std::min(amin, area(i));
    }
    if (!(s > 0) || !(side > 0)) return std::numeric_limits<double>::infinity();
    const double side2 = side * side;
    const double a = (side2 * amax) / (s * s), b = (s * s) / (side2 * amin);
    return a <= b ? b : a;
  };
  auto place = [&](const std::vector<std::size_t>& row) {
    double s = 0;
    for (auto i : row) s += area(i);
    if (rect.height <= rect.width) {
      const double t = s / rect.height;
      double y = rect.y;
      for (auto i : row) {
        result[i] = {rect.x, y, t, area(i) / t};
        y += area(i) / t;
      }
      rect = {rect.x + t, rect.y, std::max(rect.width - t, 0.0), rect.height};
    } else {
      const double t = s / rect.width;
      double x = rect.x;
      for (auto i : row) {
        result[i] = {x, rect.y, area(i) / t, t};
        x += area(i) / t;
      }
      rect = {rect.x, rect.y + t, rect.width, std::max(rect.height - t, 0.0)};
    }
  };
  std::vector<std::size_t> row;
  for (std::size_t k = 0; k < order.size();) {
    const double side = rect.height < rect.width ? rect.height : rect.width;
    auto candidate = row;
    candidate.push_back(order[k]);
    if (row.empty() || worst(candidate, side) <= worst(row, side)) {
      row = candidate;
      ++k;
    } else {
      place(row);
      row.clear();
    }
  }
  if (!row.empty()) place(row);
  return result;
}

TEST(Squarify, SameBitsAsTheLayoutWrittenOutInFull) {
  std::mt19937_64 random(5);
  std::lognormal_distribution<double> size(8, 2.5);
  std::uniform_int_distribution<int> small(0, 4);
  for (int round = 0; round < 200; ++round) {
    std::vector<double> values(1 + round % 60);
    // Some rounds draw from few distinct values, to exercise ties.
    for (double& v : values) v = round % 3 == 0 ? small(random) : size(random);
    const TreemapRect rect{0.5, 1.25, 100.0 + round * 7.3, 30.0 + round * 3.1};
    EXPECT_EQ(squarify(values, rect), plainSquarify(values, rect)) << "round " << round;
  }
  // Long lists take another sorting path; ties must still keep their input order.
  for (const int distinct : {3, 1000}) {
    std::vector<double> values(3000);
    for (double& v : values) v = distinct == 3 ? small(random) : std::round(size(random));
    const TreemapRect rect{0, 0, 1920, 1080};
    EXPECT_EQ(squarify(values, rect), plainSquarify(values, rect)) << distinct;
  }
}

// --- treemapTiles -----------------------------------------------------------------------------

const Date layoutNow = utc(2025, 6, 15, 12);
const Date layoutOld = utc(2022, 1, 1);
const Date recent = utc(2025, 6, 1);
const TreemapRect area{0, 0, 600, 360};

std::vector<TreemapTile> tilesOf(const DiskScanResult& scan, std::int64_t folder, double fraction = 0.002,
                                 std::int64_t months = 12) {
  return treemapTiles(folder, scan, area, months, layoutNow, fraction, Calendar::utc());
}

std::vector<std::string> ids(const std::vector<TreemapTile>& tiles) {
  std::vector<std::string> result;
  for (const auto& tile : tiles) result.push_back(tile.id);
  return result;
}

TEST(TreemapTiles, ThresholdIsTheFractionOfTheFolderTruncated) {
  // 1,000,000 bytes: the threshold is 2,000, so a child of 2,000 has a tile and one of 1,999 not.
  ScanBuilder b;
  const auto top = b.root("/home/u");
  const auto atThreshold = b.folder(top, "at");
  b.otherFiles(atThreshold, 2'000, FileKind::documents, layoutOld);
  const auto below = b.folder(top, "below");
  b.otherFiles(below, 1'999, FileKind::documents, layoutOld);
  b.otherFiles(top, 1'000'000 - 3'999, FileKind::other, layoutOld);
  const auto scan = b.build();
  ASSERT_EQ(scan.folders[0].bytes, 1'000'000);
  const auto tiles = tilesOf(scan, top);
  EXPECT_EQ(ids(tiles), (std::vector<std::string>{"f1", "smaller:0"}));
  EXPECT_EQ(tiles[1].bytes, 1'000'000 - 3'999 + 1'999);

  // 499 bytes: 0.998 truncates to 0, so every item of at least one byte gets a tile.
  ScanBuilder tiny;
  const auto t = tiny.root("/t");
  tiny.otherFiles(tiny.folder(t, "one"), 1, FileKind::code, layoutOld);
  tiny.otherFiles(t, 498, FileKind::code, layoutOld);
  EXPECT_EQ(ids(tilesOf(tiny.build(), t)), (std::vector<std::string>{"f1", "smaller:0"}));
}

TEST(TreemapTiles, IdsLabelsAndContent) {
  ScanBuilder b;
  const auto root = b.root("/r");
  for (int i = 0; i < 2; ++i) b.folder(root, "x" + std::to_string(i));
  const auto shown = b.folder(root, "shown");  // index 3
  for (int i = 0; i < 8; ++i) b.folder(root, "y" + std::to_string(i));
  const auto child = b.folder(shown, "child");  // index 12
  ASSERT_EQ(shown, 3);
  ASSERT_EQ(child, 12);
  b.otherFiles(child, 5'000, FileKind::music, layoutOld);
  b.file(shown, "a.mov", 4'000, FileKind::videos, layoutOld);
  b.otherFiles(shown, 1'000, FileKind::other, layoutOld);
  const auto tiles = tilesOf(b.build(), shown);
  ASSERT_EQ(tiles.size(), 3u);
  EXPECT_EQ(tiles[0].id, "f12");
  EXPECT_EQ(tiles[0].label, "child");
  EXPECT_EQ(tiles[0].content, TreemapTile::Content(TreemapTile::Folder{12}));
  EXPECT_EQ(tiles[0].kind, FileKind::music);
  EXPECT_EQ(tiles[1].id, "file:3:a.mov");
  EXPECT_EQ(tiles[1].label, "a.mov");
  EXPECT_EQ(tiles[1].content, TreemapTile::Content(TreemapTile::File{"a.mov"}));
  EXPECT_EQ(tiles[1].kind, FileKind::videos);
  EXPECT_EQ(tiles[2].id, "smaller:3");
  EXPECT_EQ(tiles[2].label, "Smaller items");
  EXPECT_EQ(tiles[2].content, TreemapTile::Content(TreemapTile::SmallerItems{}));
  EXPECT_EQ(tiles[2].kind, FileKind::other);
  EXPECT_EQ(tiles[2].bytes, 1'000);
}

TEST(TreemapTiles, TilesComeInCreationOrderWhileSizesDecidePositions) {
  // Children, then listed files, then the rest, whatever their sizes.
  ScanBuilder b;
  const auto root = b.root("/r");
  b.otherFiles(b.folder(root, "small"), 100, FileKind::code, layoutOld);
  b.otherFiles(b.folder(root, "big"), 300, FileKind::code, layoutOld);
  b.file(root, "huge.zip", 500, FileKind::archives, layoutOld);
  b.otherFiles(root, 100, FileKind::other, layoutOld);
  const auto tiles = tilesOf(b.build(), root, 0);
  EXPECT_EQ(ids(tiles), (std::vector<std::string>{"f1", "f2", "file:0:huge.zip", "smaller:0"}));
  // Worked by hand: total 1,000 over 600 × 360, scale 216. huge.zip (108,000) is a column at the
  // left, 300 wide; big (64,800) and then small and the rest fill the 300 × 360 that remain.
  EXPECT_TRUE(near(tiles[2].rect, {0, 0, 300, 360}));
  EXPECT_TRUE(near(tiles[1].rect, {300, 0, 300, 216}));
  EXPECT_TRUE(near(tiles[0].rect, {300, 216, 150, 144}));
  EXPECT_TRUE(near(tiles[3].rect, {450, 216, 150, 144}));
}

TEST(TreemapTiles, SmallerItemsAppearsOnlyWhenSomethingIsLeft) {
  struct Case {
    const char* name;
    std::int64_t childBytes, fileBytes, otherBytes;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"everything in large items", 600, 400, 0, {"f1", "file:0:f.bin"}},
      {"only unlisted files", 0, 0, 700, {"smaller:0"}},
      {"nothing at all", 0, 0, 0, {}},
      {"zero-byte items never show, not even in the rest", 0, 0, 5, {"smaller:0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScanBuilder b;
    const auto root = b.root("/r");
    const auto child = b.folder(root, "child");
    b.otherFiles(child, c.childBytes, FileKind::code, layoutOld);
    b.file(root, "f.bin", c.fileBytes, FileKind::other, layoutOld);
    b.otherFiles(root, c.otherBytes, FileKind::other, layoutOld);
    const auto tiles = tilesOf(b.build(), root);
    EXPECT_EQ(ids(tiles), c.expected);
    if (c.expected == std::vector<std::string>{"smaller:0"}) {
      EXPECT_EQ(tiles[0].bytes, c.otherBytes);
      EXPECT_EQ(tiles[0].rect, area);
    }
  }
}

TEST(TreemapTiles, StalenessOfFoldersAndFiles) {
  ScanBuilder b;
  const auto root = b.root("/r");
  const auto stale = b.folder(root, "stale");
  b.otherFiles(stale, 1'000, FileKind::code, utc(2024, 6, 15, 11, 59));  // a minute before the cut-off
  const auto fresh = b.folder(root, "fresh");
  b.otherFiles(fresh, 1'000, FileKind::code, utc(2024, 6, 15, 12));  // at the cut-off: not before it
  b.file(root, "old.bin", 1'000, FileKind::other, utc(2024, 6, 15, 11, 59));
  b.file(root, "new.bin", 1'000, FileKind::other, utc(2024, 6, 15, 12));
  b.otherFiles(root, 1'000, FileKind::other, layoutOld);
  const auto scan = b.build();
  auto tiles = tilesOf(scan, root);
  ASSERT_EQ(ids(tiles), (std::vector<std::string>{"f1", "f2", "file:0:old.bin", "file:0:new.bin", "smaller:0"}));
  EXPECT_TRUE(tiles[0].isStale);
  EXPECT_FALSE(tiles[1].isStale);
  EXPECT_TRUE(tiles[2].isStale);
  EXPECT_FALSE(tiles[3].isStale);
  EXPECT_FALSE(tiles[4].isStale) << "the rest is never frosted";

  // With no date that many months back, no folder is stale, and files count from now itself.
  tiles = tilesOf(scan, root, 0.002, std::numeric_limits<std::int64_t>::max());
  EXPECT_FALSE(tiles[0].isStale);
  EXPECT_FALSE(tiles[1].isStale);
  EXPECT_TRUE(tiles[2].isStale);
  EXPECT_TRUE(tiles[3].isStale);
}

TEST(TreemapTiles, ICloudFlags) {
  ScanBuilder b;
  const auto root = b.root("/r");
  const auto synced = b.folder(root, "synced");
  const auto plain = b.folder(synced, "plain");
  const auto inner = b.folder(synced, "inner");
  b.otherFiles(plain, 1'000, FileKind::code, layoutOld);
  b.otherFiles(inner, 1'000, FileKind::code, layoutOld);
  b.file(synced, "f.bin", 1'000, FileKind::other, layoutOld);
  b.otherFiles(synced, 1'000, FileKind::other, layoutOld);
  b.at(synced).isICloudSynced = true;
  b.at(inner).isICloudSynced = true;
  const auto tiles = tilesOf(b.build(), synced);
  ASSERT_EQ(ids(tiles), (std::vector<std::string>{"f2", "f3", "file:1:f.bin", "smaller:1"}));
  EXPECT_FALSE(tiles[0].isICloudSynced) << "a child folder takes its own flag";
  EXPECT_TRUE(tiles[1].isICloudSynced);
  EXPECT_TRUE(tiles[2].isICloudSynced) << "a file takes its folder's flag";
  EXPECT_TRUE(tiles[3].isICloudSynced);
}

TEST(TreemapTiles, DominantKind) {
  using K = FileKind;
  struct Case {
    std::map<K, std::int64_t> kindBytes;
    K expected;
  };
  const Case cases[] = {
      {{}, K::other},
      {{{K::music, 5}}, K::music},
      {{{K::photos, 3}, {K::code, 9}, {K::other, 4}}, K::code},
      {{{K::videos, 7}, {K::documents, 7}, {K::apps, 7}}, K::videos},  // ties: declaration order
      {{{K::other, 7}, {K::archives, 7}}, K::archives},
  };
  for (const auto& c : cases) EXPECT_EQ(dominantKind(c.kindBytes), c.expected);
}

TEST(TreemapTiles, IdsNeverCollideAcrossLevels) {
  ScanBuilder b;
  const auto root = b.root("/r");
  const auto a = b.folder(root, "a");
  const auto c = b.folder(root, "c");
  for (const auto folder : {root, a, c}) {
    b.file(folder, "same.bin", 5'000, FileKind::other, layoutOld);
    b.otherFiles(folder, 3'000, FileKind::other, layoutOld);
  }
  b.otherFiles(b.folder(a, "a1"), 4'000, FileKind::code, layoutOld);
  const auto scan = b.build();
  std::set<std::string> seen;
  for (const auto folder : {root, a, c})
    for (const auto& tile : tilesOf(scan, folder)) EXPECT_TRUE(seen.insert(tile.id).second) << tile.id;
  EXPECT_EQ(seen.size(), 9u);
}

TEST(TreemapTiles, AbsurdFractionsNeverOverflow) {
  ScanBuilder b;
  const auto root = b.root("/r");
  b.otherFiles(b.folder(root, "a"), 10, FileKind::code, layoutOld);
  b.otherFiles(root, 10, FileKind::code, layoutOld);
  const auto scan = b.build();
  EXPECT_EQ(ids(tilesOf(scan, root, nan)), (std::vector<std::string>{"f1", "smaller:0"}));
  EXPECT_EQ(ids(tilesOf(scan, root, 1e300)), (std::vector<std::string>{"smaller:0"}));
  EXPECT_EQ(ids(tilesOf(scan, root, -1e300)), (std::vector<std::string>{"f1", "smaller:0"}));
}

TEST(TreemapRect, InsetAndContainment) {
  const TreemapRect r{10, 20, 30, 40};
  EXPECT_EQ(r.insetBy(1, 1), (TreemapRect{11, 21, 28, 38}));
  EXPECT_EQ((TreemapRect{0, 0, 2, 5}.insetBy(1, 1)), (TreemapRect{1, 1, 0, 3}));
  EXPECT_EQ((TreemapRect{0, 0, 1.5, 5}.insetBy(1, 1)), std::nullopt);
  EXPECT_EQ((TreemapRect{10, 10, -4, -4}.insetBy(1, 1)), (TreemapRect{7, 7, 2, 2}));
  EXPECT_TRUE(r.contains(10, 20));
  EXPECT_FALSE(r.contains(40, 30));
  EXPECT_FALSE(r.contains(20, 60));
  EXPECT_TRUE(r.contains(39.999, 59.999));
  EXPECT_FALSE((TreemapRect{5, 5, 0, 10}.contains(5, 6)));
  EXPECT_FALSE(r.contains(nan, 30));
}

}  // namespace
}  // namespace zephalt

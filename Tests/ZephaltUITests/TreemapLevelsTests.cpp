#include <gtest/gtest.h>

#include <cmath>

#include "ScanBuilder.h"
#include "Support/TestDates.h"
#include "TreemapFixtures.h"
#include "ZephaltUI/FindSpace/TreemapLevels.h"

namespace zephalt {
namespace {

using test::ScanBuilder;
using test::utc;

const Date levelsNow = utc(2025, 6, 15, 12);
const Date levelsOld = utc(2020, 1, 1);

TreemapInput inputFor(const DiskScanResult& scan, std::optional<std::int64_t> folder = std::nullopt) {
  return {.scan = &scan, .folder = folder, .staleAfterMonths = 12, .now = levelsNow, .calendar = Calendar::utc()};
}

std::vector<std::string> levelTileIDs(const std::vector<TreemapTile>& tiles) {
  std::vector<std::string> result;
  for (const auto& tile : tiles) result.push_back(tile.id);
  return result;
}

// One root holding one folder "a" with two child folders, and whatever else the test adds.
struct OneRoot {
  ScanBuilder b;
  std::int64_t root = b.root("/r");
  std::int64_t a = b.folder(root, "a");
  std::int64_t a1 = b.folder(a, "a1");
  std::int64_t a2 = b.folder(a, "a2");
  OneRoot() {
    b.otherFiles(a1, 600, FileKind::photos, levelsOld);
    b.otherFiles(a2, 400, FileKind::music, levelsOld);
  }
};

TEST(TreemapLevels, TopLevelShowsTheRootsWithBytes) {
  ScanBuilder b;
  const auto empty = b.root("/empty");
  const auto full = b.root("/full");
  b.otherFiles(b.folder(full, "x"), 100, FileKind::code, levelsOld);
  b.at(full).isICloudSynced = true;
  const auto scan = b.build();
  const auto levels = treemapLevels(inputFor(scan), 600, 360);
  ASSERT_EQ(levelTileIDs(levels.outer), (std::vector<std::string>{"f1"})) << "the root of 0 bytes gets no tile";
  const auto& tile = levels.outer[0];
  EXPECT_EQ(tile.label, "full");
  EXPECT_EQ(tile.bytes, 100);
  EXPECT_EQ(tile.kind, FileKind::code);
  EXPECT_EQ(tile.content, TreemapTile::Content(TreemapTile::Folder{full}));
  EXPECT_FALSE(tile.isStale) << "roots are never frosted, however old";
  EXPECT_TRUE(tile.isICloudSynced);
  EXPECT_EQ(tile.rect, (TreemapRect{0, 0, 600, 360}));
  EXPECT_EQ(levelTileIDs(levels.inner), (std::vector<std::string>{"f2"})) << "the single root has its inner level";
  EXPECT_EQ(levels.inner[0].rect, (TreemapRect{3, 20, 594, 337}));
  EXPECT_EQ(levels.faded, std::vector<bool>{true});
  (void)empty;

  const DiskScanResult none;
  const auto nothing = treemapLevels(inputFor(none), 600, 360);
  EXPECT_TRUE(nothing.outer.empty());
  EXPECT_TRUE(nothing.inner.empty());
  EXPECT_TRUE(treemapLevels(TreemapInput{}, 600, 360).outer.empty()) << "no scan at all";
}

TEST(TreemapLevels, AFolderOutsideTheScanReadsAsTheTopLevel) {
  OneRoot s;
  const auto scan = s.b.build();
  EXPECT_EQ(levelTileIDs(treemapLevels(inputFor(scan, 99), 600, 360).outer), (std::vector<std::string>{"f0"}));
  EXPECT_EQ(levelTileIDs(treemapLevels(inputFor(scan, -1), 600, 360).outer), (std::vector<std::string>{"f0"}));
  EXPECT_EQ(levelTileIDs(treemapLevels(inputFor(scan, s.a), 600, 360).outer), (std::vector<std::string>{"f2", "f3"}));
}

TEST(TreemapLevels, InnerLevelNeedsALargeNonPackageFolder) {
  struct Case {
    const char* name;
    double width, height;
    bool package;
    bool inner;
  };
  const Case cases[] = {
      {"exactly 90 wide", 90, 200, false, false},          {"exactly 60 high", 200, 60, false, false},
      {"90.5 by 60.5", 90.5, 60.5, false, true},           {"large", 600, 360, false, true},
      {"a package, however large", 600, 360, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OneRoot s;
    s.b.at(s.a).isPackage = c.package;
    const auto scan = s.b.build();
    // Showing the root: its only child "a" fills the whole view.
    const auto levels = treemapLevels(inputFor(scan, s.root), c.width, c.height);
    ASSERT_EQ(levelTileIDs(levels.outer), (std::vector<std::string>{"f1"}));
    EXPECT_EQ(hasInnerLevel(levels.outer[0], scan), c.inner);
    EXPECT_EQ(levels.inner.empty(), !c.inner);
    EXPECT_EQ(levels.faded[0], c.inner);
    if (c.inner) {
      EXPECT_EQ(levelTileIDs(levels.inner), (std::vector<std::string>{"f2", "f3"}));
      const TreemapRect expected = innerLevelRect(levels.outer[0].rect);
      EXPECT_EQ(expected, (TreemapRect{3, 20, c.width - 6, c.height - 23}));
      // The inner tiles fill exactly that rectangle.
      EXPECT_DOUBLE_EQ(levels.inner[0].rect.minX(), expected.minX());
      EXPECT_DOUBLE_EQ(levels.inner[0].rect.minY(), expected.minY());
      EXPECT_NEAR(levels.inner[1].rect.maxX(), expected.maxX(), 1e-9);
      EXPECT_NEAR(levels.inner[1].rect.maxY(), expected.maxY(), 1e-9);
    }
  }
}

TEST(TreemapLevels, FilesAndTheRestNeverGetAnInnerLevel) {
  ScanBuilder b;
  const auto root = b.root("/r");
  b.file(root, "big.iso", 5'000, FileKind::archives, levelsOld);
  b.otherFiles(root, 5'000, FileKind::other, levelsOld);
  const auto scan = b.build();
  const auto levels = treemapLevels(inputFor(scan, root), 600, 360);
  EXPECT_EQ(levelTileIDs(levels.outer), (std::vector<std::string>{"file:0:big.iso", "smaller:0"}));
  EXPECT_TRUE(levels.inner.empty());
  EXPECT_EQ(levels.faded, (std::vector<bool>{false, false}));
}

TEST(TreemapLevels, AFolderWhoseInnerLevelIsEmptyIsNotFaded) {
  OneRoot s;
  auto scan = s.b.build();
  // Bytes without anything inside that has a byte: no inner tiles to draw over it.
  auto& a = scan.folders[static_cast<std::size_t>(s.a)];
  a.children.clear();
  ASSERT_GT(a.bytes, 0);
  const auto levels = treemapLevels(inputFor(scan, s.root), 600, 360);
  EXPECT_TRUE(hasInnerLevel(levels.outer[0], scan));
  EXPECT_TRUE(levels.inner.empty());
  EXPECT_EQ(levels.faded, std::vector<bool>{false});
}

TEST(TreemapLevels, InnerTilesFollowTheOrderOfTheirOuterTiles) {
  const auto scan = test::sampleHomeScan();
  const auto levels = treemapLevels(inputFor(scan, 0), 1200, 700);
  std::vector<std::size_t> owners;
  for (const auto& inner : levels.inner) {
    std::size_t owner = levels.outer.size();
    for (std::size_t i = 0; i < levels.outer.size(); ++i)
      if (levels.outer[i].rect.encloses(inner.rect)) owner = i;
    ASSERT_LT(owner, levels.outer.size()) << inner.id;
    owners.push_back(owner);
  }
  EXPECT_TRUE(std::is_sorted(owners.begin(), owners.end()));
  ASSERT_EQ(levels.innerBegin.size(), levels.outer.size() + 1);
  EXPECT_EQ(levels.innerBegin.back(), levels.inner.size());
  for (std::size_t j = 0; j < owners.size(); ++j) {
    EXPECT_LE(levels.innerBegin[owners[j]], j);
    EXPECT_LT(j, levels.innerBegin[owners[j] + 1]);
  }
  for (std::size_t i = 0; i < levels.outer.size(); ++i)
    EXPECT_EQ(levels.faded[i], std::find(owners.begin(), owners.end(), i) != owners.end()) << levels.outer[i].id;
}

TEST(TreemapLevels, SampleScanTilesAtTwoLevels) {
  // Checked by hand: the home folder holds 127.2 GB; its Pictures (60 GB) is the largest item and
  // alone makes the first column (joined by Videos, the row's worst ratio would go from 1.27 to
  // 3.92), 600 × 360 × 60 / 127.2 / 360 = 283.02 wide and the full 360 high.
  const auto scan = test::sampleHomeScan();
  const auto levels = treemapLevels(inputFor(scan, 0), 600, 360);
  ASSERT_EQ(scan.folders[0].bytes, 127'200'000'000);
  EXPECT_EQ(levelTileIDs(levels.outer), (std::vector<std::string>{"f1", "f6", "f7", "f10", "f12", "f13",
                                                                  "file:0:old-laptop-backup.img", "smaller:0"}));
  const auto& pictures = levels.outer[0];
  EXPECT_EQ(pictures.kind, FileKind::photos);
  EXPECT_TRUE(pictures.isStale);
  EXPECT_NEAR(pictures.rect.x, 0, 1e-9);
  EXPECT_NEAR(pictures.rect.y, 0, 1e-9);
  EXPECT_NEAR(pictures.rect.width, 600.0 * 60 / 127.2, 1e-9);
  EXPECT_NEAR(pictures.rect.height, 360, 1e-9);
  // Pictures' own level: the Iceland trip (30 GB) first, the package gets a tile but no level.
  std::vector<std::string> firstInner;
  for (const auto& tile : levels.inner)
    if (pictures.rect.encloses(tile.rect)) firstInner.push_back(tile.id);
  EXPECT_EQ(firstInner, (std::vector<std::string>{"f2", "f3", "f4", "f5", "smaller:1"}));
  const TreemapRect inner = innerLevelRect(pictures.rect);
  EXPECT_NEAR(levels.inner[0].rect.x, inner.x, 1e-9);
  EXPECT_NEAR(levels.inner[0].rect.y, inner.y, 1e-9);
  EXPECT_NEAR(levels.inner[0].rect.width * levels.inner[0].rect.height, inner.width * inner.height * 30 / 60, 1e-6);
}

TEST(TreemapLevels, HitTestPrefersTheLastInnerTileThenTheLastOuterOne) {
  TreemapLevels levels;
  auto tile = [](std::string id, TreemapRect rect) {
    TreemapTile t;
    t.id = std::move(id);
    t.rect = rect;
    return t;
  };
  levels.outer = {tile("left", {0, 0, 100, 100}), tile("right", {100, 0, 100, 100}), tile("over", {150, 0, 50, 50}),
                  tile("thin", {0, 100, 0.5, 10})};
  levels.inner = {tile("in1", {10, 20, 40, 40}), tile("in2", {30, 20, 40, 40}), tile("empty", {80, 80, 0, 10})};
  levels.faded = {true, false, false, false};
  struct Case {
    double x, y;
    const char* expected;  // null: nothing
  };
  const Case cases[] = {
      {5, 5, "left"},       {35, 30, "in2"},   {20, 30, "in1"},    {100, 50, "right"},  // shared edge: min edge wins
      {99.999, 50, "left"}, {160, 10, "over"}, {200, 10, nullptr}, {50, 100, nullptr},
      {80, 85, "left"},     // an empty rectangle holds nothing
      {0.25, 105, "thin"},  // too thin to draw, still found
      {-1, 5, nullptr},
  };
  for (const auto& c : cases) {
    const TreemapTile* found = treemapTileAt(levels, c.x, c.y);
    if (!c.expected)
      EXPECT_EQ(found, nullptr) << c.x << ", " << c.y;
    else
      EXPECT_EQ(found ? found->id : "none", c.expected) << c.x << ", " << c.y;
  }
}

TEST(TreemapLevels, TileLook) {
  TreemapTile photo;
  photo.id = "f1";
  photo.kind = FileKind::photos;
  photo.rect = {10, 10, 100, 100};
  const std::string hovered = "f1", other = "f2";
  struct Case {
    const char* name;
    bool stale, faded;
    TreemapRect rect;
    std::optional<FileKind> highlight;
    const std::string* hovered;
    double opacity;
    bool label, snowflake, outlined;
  };
  const Case cases[] = {
      {"plain", false, false, {10, 10, 100, 100}, {}, nullptr, 1, true, false, false},
      {"highlighted kind", false, false, {10, 10, 100, 100}, FileKind::photos, nullptr, 1, true, false, false},
      {"another kind highlighted",
       false,
       false,
       {10, 10, 100, 100},
       FileKind::music,
       nullptr,
       0.25,
       true,
       false,
       false},
      {"faded", false, true, {10, 10, 100, 100}, {}, nullptr, 0.18, true, false, false},
      {"faded stays 0.18 under a highlight",
       false,
       true,
       {10, 10, 100, 100},
       FileKind::music,
       nullptr,
       0.18,
       true,
       false,
       false},
      {"stale inner tile 31 by 31 after the inset", true, false, {0, 0, 33, 33}, {}, nullptr, 1, false, true, false},
      {"stale, 30 by 30 after the inset", true, false, {0, 0, 32, 32}, {}, nullptr, 1, false, false, false},
      {"stale and faded: frost, no snowflake", true, true, {0, 0, 200, 200}, {}, nullptr, 0.18, true, false, false},
      {"label needs more than 70 by 18", false, false, {0, 0, 72, 20}, {}, nullptr, 1, false, false, false},
      {"72.5 by 20.5 has a label", false, false, {0, 0, 72.5, 20.5}, {}, nullptr, 1, true, false, false},
      {"hovered", false, false, {10, 10, 100, 100}, {}, &hovered, 1, true, false, true},
      {"another tile hovered", false, false, {10, 10, 100, 100}, {}, &other, 1, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TreemapTile tile = photo;
    tile.isStale = c.stale;
    tile.rect = c.rect;
    const auto look = treemapTileLook(tile, c.faded, c.highlight, c.hovered);
    ASSERT_TRUE(look.shape);
    EXPECT_EQ(*look.shape, *c.rect.insetBy(1, 1));
    EXPECT_DOUBLE_EQ(look.fillOpacity, c.opacity);
    EXPECT_EQ(look.frosted, c.stale);
    EXPECT_EQ(look.outlined, c.outlined);
    EXPECT_EQ(look.labelBox.has_value(), c.label);
    EXPECT_EQ(look.snowflakeX.has_value(), c.snowflake);
  }

  TreemapTile tile = photo;
  tile.isStale = true;
  tile.rect = {10, 20, 100, 50};
  auto look = treemapTileLook(tile, false, {}, nullptr);
  EXPECT_EQ(look.labelBox, (TreemapRect{17, 24, 86, 15}));
  EXPECT_EQ(look.snowflakeX, 100);  // r max x − 9
  EXPECT_EQ(look.snowflakeY, 60);
  EXPECT_EQ(look.cornerRadius, 4);
  tile.rect = {0, 0, 10, 13};
  EXPECT_EQ(treemapTileLook(tile, false, {}, nullptr).cornerRadius, 2);  // a quarter of 8
  tile.rect = {0, 0, 2, 50};
  look = treemapTileLook(tile, false, {}, nullptr);
  ASSERT_TRUE(look.shape);
  EXPECT_TRUE(look.shape->isEmpty()) << "2 points leave nothing visible";
  tile.rect = {0, 0, 1.5, 50};
  EXPECT_FALSE(treemapTileLook(tile, false, {}, nullptr).shape);
}

TEST(TreemapLevels, OnlyTilesOfAtLeastOnePointAreDrawn) {
  TreemapTile tile;
  for (const auto& [rect, drawn] : std::vector<std::pair<TreemapRect, bool>>{
           {{0, 0, 1, 1}, true}, {{0, 0, 0.99, 40}, false}, {{0, 0, 40, 0.5}, false}, {{5, 5, -2, -2}, true}}) {
    tile.rect = rect;
    EXPECT_EQ(isDrawnTile(tile), drawn) << rect.width << " × " << rect.height;
  }
}

TEST(TreemapLevels, TooltipOffset) {
  struct Case {
    double x, y, width, height;
    TreemapPoint expected;
  };
  const Case cases[] = {
      {500, 300, 600, 360, {400, 280}},
      {10, 10, 600, 360, {24, 24}},
      {100, 100, 150, 360, {0, 114}},
      {100, 100, 600, 50, {114, 0}},
      {386, 266, 600, 360, {400, 280}},
      {385, 265, 600, 360, {399, 279}},
      {0, 0, 0, 0, {0, 0}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(treemapTooltipOffset(c.x, c.y, c.width, c.height), c.expected) << c.x << ", " << c.y;
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(treemapTooltipOffset(inf, std::nan(""), inf, inf), (TreemapPoint{0, 0}));
}

}  // namespace
}  // namespace zephalt

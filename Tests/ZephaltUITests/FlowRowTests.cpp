#include <gtest/gtest.h>

#include <QVBoxLayout>
#include <QWidget>

#include "WidgetTesting.h"
#include "ZephaltUI/FindSpace/FlowRow.h"

namespace zephalt {
namespace {

std::vector<QSizeF> sizes(std::initializer_list<std::pair<qreal, qreal>> list) {
  std::vector<QSizeF> result;
  for (const auto& [w, h] : list) result.emplace_back(w, h);
  return result;
}

TEST(FlowRow, SizeAndPlacementTable) {
  struct Case {
    const char* name;
    std::vector<QSizeF> items;
    std::optional<qreal> width;
    QSizeF size;
    std::vector<QPointF> origins;  // placed in (0, 0, size.width, …)
  };
  const Case cases[] = {
      {"no items", {}, 300, {300, 0}, {}},
      {"no items, no width proposed", {}, std::nullopt, {600, 0}, {}},
      {"three of 250 with no width proposed make two rows",
       sizes({{250, 20}, {250, 20}, {250, 20}}),
       std::nullopt,
       {600, 48},
       {{0, 0}, {258, 0}, {0, 28}}},
      {"an item ending exactly at the right edge stays",
       sizes({{292, 10}, {300, 10}}),
       600,
       {600, 10},
       {{0, 0}, {300, 0}}},
      {"one point more wraps", sizes({{292, 10}, {301, 10}}), 600, {600, 28}, {{0, 0}, {0, 18}}},
      {"a wide first item sits alone and overflows", sizes({{700, 10}, {50, 12}}), 600, {600, 30}, {{0, 0}, {0, 18}}},
      {"a row is as tall as its tallest item; tops align",
       sizes({{100, 10}, {100, 30}, {100, 20}, {100, 5}}),
       220,
       {220, 58},
       {{0, 0}, {108, 0}, {0, 38}, {108, 38}}},
      {"zero width: every item on its own row", sizes({{10, 10}, {10, 10}}), 0, {0, 28}, {{0, 0}, {0, 18}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(flowRowSize(c.items, 8, c.width), c.size);
    EXPECT_EQ(flowRowPlacement(c.items, 8, QRectF(0, 0, c.size.width(), 1000)), c.origins);
  }
}

TEST(FlowRow, PlacementStartsAtTheBoundsCorner) {
  const auto origins = flowRowPlacement(sizes({{50, 10}, {50, 10}, {50, 10}}), 4, QRectF(10, 20, 110, 0));
  EXPECT_EQ(origins, (std::vector<QPointF>{{10, 20}, {64, 20}, {10, 34}}));
}

QWidget* fixedBox(int width, int height) {
  auto* box = new QWidget;
  box->setFixedSize(width, height);
  return box;
}

TEST(FlowRow, LaysOutWidgetsWithHeightForWidth) {
  QWidget page;
  auto* column = new QVBoxLayout(&page);
  column->setContentsMargins(0, 0, 0, 0);
  auto* legend = new QWidget;
  auto* flow = new FlowRow(8, legend);
  std::vector<QWidget*> boxes{fixedBox(120, 20), fixedBox(160, 24), fixedBox(90, 20), fixedBox(200, 20)};
  for (QWidget* box : boxes) flow->addWidget(box);
  auto* hidden = fixedBox(500, 50);
  flow->addWidget(hidden);
  hidden->hide();
  column->addWidget(legend);
  column->addStretch();

  EXPECT_TRUE(legend->hasHeightForWidth());
  EXPECT_EQ(flow->sizeHint(), QSize(600, 24));
  EXPECT_EQ(flow->heightForWidth(600), 24);
  EXPECT_EQ(flow->heightForWidth(400), 52);
  EXPECT_EQ(flow->heightForWidth(200), 108);

  page.resize(400, 300);
  page.show();
  column->activate();
  EXPECT_EQ(legend->height(), 52);
  EXPECT_EQ(boxes[0]->geometry(), QRect(0, 0, 120, 20));
  EXPECT_EQ(boxes[1]->geometry(), QRect(128, 0, 160, 24));
  EXPECT_EQ(boxes[2]->geometry(), QRect(296, 0, 90, 20));
  EXPECT_EQ(boxes[3]->geometry(), QRect(0, 32, 200, 20));

  page.resize(700, 300);
  column->activate();
  EXPECT_EQ(legend->height(), 24);
  EXPECT_EQ(boxes[3]->geometry(), QRect(394, 0, 200, 20));
}

}  // namespace
}  // namespace zephalt

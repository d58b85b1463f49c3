/*
 * Tests the brand colours and how the app's appearance reaches its widgets. Each BrandColor
 * resolves to a fixed light and dark value. AppearanceMonitor::shared() picks the current
 * appearance from a colour-scheme source, or from the application palette's lightness when the
 * source states no preference. The tests swap that source for a FixedColorScheme or call
 * useAppearance, then check resolved colours, the changed signal, repaints, and the palettes of
 * pickers, dialogs, menus and their popup windows. The fixture restores the palette and the light
 * appearance after each test, because the monitor is shared between tests.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "WidgetTesting.h"
#include "ZephaltUI/Brand/Appearance.h"
#include "ZephaltUI/Brand/BrandColors.h"
#include "ZephaltUI/Brand/Picker.h"

namespace zephalt {
namespace {

using test::colorNear;
using test::pixel;
using test::useAppearance;

// One row of the table: a brand colour and the value it must resolve to in each appearance.
struct ColorCase {
  BrandColor color;
  QColor light;
  QColor dark;
};

// The palette as the design gives it, byte by byte.
const ColorCase palette[] = {
    {zpPrimary, {29, 101, 133}, {124, 200, 226}},      {zpOnPrimary, {255, 255, 255}, {11, 42, 56}},
    {zpPrimarySoft, {220, 238, 244}, {23, 56, 70}},    {zpAccent, {173, 66, 102}, {240, 138, 168}},
    {zpAccentSoft, {248, 228, 235}, {58, 31, 42}},     {zpBackground, {242, 247, 248}, {14, 26, 33}},
    {zpSurface, {255, 255, 255}, {22, 37, 45}},        {zpSunken, {230, 238, 240}, {10, 20, 26}},
    {zpBorder, {211, 222, 226}, {41, 64, 75}},         {zpText, {23, 35, 43}, {238, 243, 245}},
    {zpTextSecondary, {77, 94, 103}, {166, 182, 190}}, {zpSuccess, {36, 114, 79}, {111, 209, 160}},
    {zpWarning, {138, 90, 0}, {242, 192, 90}},         {zpDanger, {179, 54, 43}, {255, 139, 123}},
    {zpTape, {241, 230, 200}, {74, 66, 48}},
};

TEST(BrandColors, FifteenColoursResolveForEachAppearance) {
  for (const auto& [color, light, dark] : palette) {
    SCOPED_TRACE(std::string(color.name));
    EXPECT_EQ(color.resolved(Appearance::light), light);
    EXPECT_EQ(color.resolved(Appearance::dark), dark);
    // Switching to dark and then back to light checks that current() follows in both directions.
    // Each pass ends in light, which the checks after the loop rely on.
    useAppearance(Appearance::dark);
    EXPECT_EQ(color.current(), dark);
    useAppearance(Appearance::light);
    EXPECT_EQ(color.current(), light);
  }
  // The loop left the light appearance in force, so both colours give their light value of 255,
  // 255, 255.
  EXPECT_EQ(zpOnPrimary.current(), QColor(Qt::white));
  EXPECT_EQ(zpSurface.current(), QColor(Qt::white));
}

// zpHex splits a number into bytes: 0x1D6585 gives 0x1D=29, 0x65=101 and 0x85=133, with full
// alpha.
TEST(BrandColors, HexNumbersBecomeOpaqueSRGB) {
  const QColor color = zpHex(0x1D6585);
  EXPECT_EQ(color, QColor(29, 101, 133));
  EXPECT_EQ(color.alpha(), 255);
  EXPECT_EQ(color.spec(), QColor::Rgb);
  EXPECT_EQ(zpHex(0xFF000000 | 0x0A141A), QColor(10, 20, 26));  // bits above the 24 are ignored
  // zpDynamic must equal a BrandColor brace-built from the same name and two values.
  EXPECT_EQ(zpDynamic("x", 1, 2), (BrandColor{"x", 1, 2}));
}

// A palette like a dark desktop theme's: light text on a dark window.
QPalette darkPalette() {
  QPalette palette;
  palette.setColor(QPalette::Window, QColor(30, 30, 30));
  palette.setColor(QPalette::WindowText, QColor(230, 230, 230));
  return palette;
}

// The window here is lighter than its text (240 against 20), the reverse of darkPalette.
QPalette lightPalette() {
  QPalette palette;
  palette.setColor(QPalette::Window, QColor(240, 240, 240));
  palette.setColor(QPalette::WindowText, QColor(20, 20, 20));
  return palette;
}

// Tests here change the shared monitor and the application palette, so TearDown puts both back to
// keep later tests independent of the order they run in.
class AppearanceMonitorTest : public ::testing::Test {
 protected:
  void TearDown() override {
    QApplication::setPalette(saved_);
    useAppearance(Appearance::light);
  }

  // Captured when the fixture is built, before the test touches the palette. The last test
  // compares the desktop's palette against it.
  QPalette saved_ = QApplication::palette();
};

TEST_F(AppearanceMonitorTest, WithoutAPreferenceThePaletteDecides) {
  auto& monitor = AppearanceMonitor::shared();
  // std::nullopt states no preference, so the monitor must fall back on the palette's lightness.
  monitor.setSource(std::make_unique<FixedColorScheme>(std::nullopt));
  QApplication::setPalette(darkPalette());
  EXPECT_EQ(monitor.current(), Appearance::dark);
  EXPECT_EQ(zpText.current(), QColor(238, 243, 245));
  QApplication::setPalette(lightPalette());
  EXPECT_EQ(monitor.current(), Appearance::light);
  EXPECT_EQ(zpBackground.current(), QColor(242, 247, 248));
}

TEST_F(AppearanceMonitorTest, AStatedPreferenceOutranksThePalette) {
  auto& monitor = AppearanceMonitor::shared();
  QApplication::setPalette(lightPalette());
  // The light palette would say light, yet the stated dark preference wins.
  monitor.setSource(std::make_unique<FixedColorScheme>(Appearance::dark));
  EXPECT_EQ(monitor.current(), Appearance::dark);
  QApplication::setPalette(darkPalette());
  monitor.setSource(std::make_unique<FixedColorScheme>(Appearance::light));
  EXPECT_EQ(monitor.current(), Appearance::light);
}

/// Counts its paint events.
class PaintCounter : public QWidget {
 public:
  // Read by the test to tell whether a repaint happened.
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST_F(AppearanceMonitorTest, AChangeOfAppearanceRepaintsWithoutRestart) {
  auto& monitor = AppearanceMonitor::shared();
  auto source = std::make_unique<FixedColorScheme>(Appearance::light);
  // A raw pointer is kept before ownership moves into the monitor, so the test can still change
  // the preference afterwards.
  FixedColorScheme* scheme = source.get();
  monitor.setSource(std::move(source));
  PaintCounter widget;
  widget.resize(40, 40);
  widget.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
  // Flushes pending paints so that the baseline counts only paints already done.
  QApplication::processEvents();
  const int before = widget.paints;
  QSignalSpy changed(&monitor, &AppearanceMonitor::changed);

  scheme->setPreference(Appearance::dark);
  // The change must lead to a repaint within 2000 ms, without the widget being recreated.
  EXPECT_TRUE(QTest::qWaitFor([&] { return widget.paints > before; }, 2000));
  ASSERT_EQ(changed.size(), 1);
  // The first argument of the first emission carries the new appearance.
  EXPECT_EQ(changed.front().front().value<Appearance>(), Appearance::dark);

  scheme->setPreference(Appearance::dark);  // the same again: nothing happens
  EXPECT_EQ(changed.size(), 1);
}

TEST_F(AppearanceMonitorTest, APickerAndItsOpenListFollowTheAppearance) {
  useAppearance(Appearance::light);
  Picker picker;
  picker.addItem("12 months");
  picker.addItem("24 months");
  // At width 200, the sample at three quarters of the width (x = 150) falls between the entry's
  // text and the arrow.
  picker.resize(200, picker.sizeHint().height());
  picker.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
  for (const Appearance appearance : {Appearance::dark, Appearance::light}) {
    SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
    useAppearance(appearance);
    const QImage box = picker.grab().toImage();
    // Between the entry's text and the arrow: the box's own ground, zpSurface as the style shades it.
    EXPECT_TRUE(colorNear(pixel(box, box.width() * 3 / 4, box.height() / 2), zpSurface.resolved(appearance), 24));
    // The open list is checked both as the view and as its top-level window, since a popup list
    // has a window of its own.
    for (const QWidget* list : {static_cast<QWidget*>(picker.view()), picker.view()->window()}) {
      EXPECT_EQ(list->palette().color(QPalette::Base), zpSurface.resolved(appearance));
      EXPECT_EQ(list->palette().color(QPalette::Text), zpText.resolved(appearance));
      EXPECT_EQ(list->palette().color(QPalette::Highlight), zpPrimary.resolved(appearance));
    }
  }
}

TEST_F(AppearanceMonitorTest, DialogsAndTheWindowsTheyOpenDrawInTheAppearance) {
  useAppearance(Appearance::light);
  QDialog dialog;
  // Parented to the dialog, so the dialog owns and deletes it.
  auto* list = new QListWidget(&dialog);
  list->setGeometry(0, 0, 100, 40);
  // A context menu, as the file dialog's list opens one: a window of its own.
  QMenu menu(list);
  menu.addAction("New Folder");
  // Given its own palette, which must survive changes of appearance.
  QDialog ownPalette;
  ownPalette.setPalette(lightPalette());
  // A plain widget, not a dialog, which must keep the desktop palette.
  QWidget plain;
  for (QWidget* window : {static_cast<QWidget*>(&dialog), static_cast<QWidget*>(&ownPalette), &plain}) {
    window->setFixedSize(200, 100);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  }
  // Opens the menu as a separate window at the dialog's point 10, 10, mapped to screen
  // coordinates.
  menu.popup(dialog.mapToGlobal(QPoint(10, 10)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
  for (const Appearance appearance : {Appearance::dark, Appearance::light}) {
    SCOPED_TRACE(test::appearanceName(appearance));
    useAppearance(appearance);
    EXPECT_EQ(dialog.palette().color(QPalette::Window), zpBackground.resolved(appearance));
    EXPECT_EQ(dialog.palette().color(QPalette::WindowText), zpText.resolved(appearance));
    EXPECT_EQ(dialog.palette().color(QPalette::Button), zpSurface.resolved(appearance));
    EXPECT_EQ(dialog.palette().color(QPalette::Disabled, QPalette::Text), zpTextSecondary.resolved(appearance));
    // On the 200 by 100 dialog, point 190, 90 lies outside the list's 100 by 40 area, so it shows
    // the dialog's own ground.
    EXPECT_TRUE(colorNear(pixel(dialog.grab().toImage(), 190, 90), zpBackground.resolved(appearance)));
    EXPECT_EQ(list->palette().color(QPalette::Base), zpSurface.resolved(appearance));
    EXPECT_EQ(menu.palette().color(QPalette::Window), zpBackground.resolved(appearance));
    EXPECT_EQ(menu.palette().color(QPalette::Highlight), zpPrimary.resolved(appearance));
    // A palette of its own is kept; other windows and the application keep the desktop's, whose
    // lightness decides when the desktop states no preference.
    EXPECT_EQ(ownPalette.palette().color(QPalette::Window), lightPalette().color(QPalette::Window));
    EXPECT_EQ(plain.palette(), saved_);
    EXPECT_EQ(QApplication::palette(), saved_);
  }
  menu.hide();
}

// darkPalette has a window of 30 under text of 230, so it is dark; lightPalette has 240 under 20,
// so it is light.
TEST(AppearanceOfPalette, DarkWhenTheWindowIsDarkerThanItsText) {
  EXPECT_EQ(appearanceOfPalette(darkPalette()), Appearance::dark);
  EXPECT_EQ(appearanceOfPalette(lightPalette()), Appearance::light);
}

}  // namespace
}  // namespace zephalt

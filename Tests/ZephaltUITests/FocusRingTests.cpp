// The focus ring of the branded controls: Tab shows it around the control, a click does not, and
// the control keeps its size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <map>
#include <memory>

#include "GalleryShots.h"
#include "WidgetTesting.h"
#include "ZephaltUI/Brand/FocusRing.h"
#include "ZephaltUI/Brand/Picker.h"
#include "ZephaltUI/Brand/PlainButton.h"
#include "ZephaltUI/Brand/PrimaryButtonStyle.h"
#include "ZephaltUI/Brand/QuietButtonStyle.h"
#include "ZephaltUI/Brand/SectionTitle.h"
#include "ZephaltUI/Brand/TickBox.h"
#include "ZephaltUI/Brand/ZPFont.h"
#include "ZephaltUI/FindSpace/TreemapCard.h"
#include "ZephaltUI/Main/ArchiveRow.h"
#include "ZephaltUI/Settings/DisclosureGroup.h"
#include "ZephaltUI/Settings/Stepper.h"
#include "ZephaltUI/Settings/ToggleSwitch.h"
#include "ZephaltUI/Wizard/ChoiceCard.h"

namespace zephalt {
namespace {

struct FocusCase {
  const char* name;
  /// The control, and the widget in it that takes the focus (the control itself but for the
  /// disclosure group, whose header does).
  std::function<std::pair<QWidget*, QWidget*>()> make;
};

std::pair<QWidget*, QWidget*> itself(QWidget* control) { return {control, control}; }

QPushButton* styled(void (*apply)(QPushButton*)) {
  auto* button = new QPushButton("Start upload");
  apply(button);
  return button;
}

ArchiveRecord photos() {
  ArchiveRecord record;
  record.id = "photos";
  record.name = "Photos 2019";
  return record;
}

const FocusCase focusCases[] = {
    {"primary button", [] { return itself(styled(PrimaryButtonStyle::apply)); }},
    {"quiet button", [] { return itself(styled([](QPushButton* b) { QuietButtonStyle::apply(b, zpDanger); })); }},
    {"switch", [] { return itself(new ToggleSwitch); }},
    {"stepper", [] { return itself(new Stepper(1, 7)); }},
    {"disclosure group",
     [] {
       auto* group = new DisclosureGroup(new SectionTitle("Advanced"), new QWidget, 10);
       return std::pair<QWidget*, QWidget*>{group, group->header()};
     }},
    {"plain button", [] { return itself(new PlainButton("chevron.left", "Archives", ZPFont::body(), zpPrimary)); }},
    {"choice card", [] { return itself(new ChoiceCard(true, "hare", "Standard", "Sooner.", nullptr)); }},
    {"legend entry", [] { return itself(new LegendButton(FileKind::photos, 2'000'000, false)); }},
    {"archive row", [] { return itself(new ArchiveRow(photos())); }},
    {"tick box", [] { return itself(new TickBox("I have Amazon Prime", ZPFont::body())); }},
    {"picker",
     [] {
       auto* picker = new Picker;
       picker->addItem("12 months");
       return itself(picker);
     }},
};

/// The colour 2 points left of `widget`'s middle, where its ring runs, in `page` rendered now.
QColor atTheRing(QWidget& page, const QWidget& widget, Appearance appearance) {
  test::useAppearance(appearance);
  const QImage image = test::renderOver(page, zpBackground.current());
  const QPoint middle = widget.mapTo(&page, QPoint(0, widget.height() / 2));
  return test::pixel(image, middle.x() - 2, middle.y());
}

TEST(FocusRing, TabShowsItAroundEachControlAndAClickDoesNot) {
  for (const FocusCase& focusCase : focusCases) {
    SCOPED_TRACE(focusCase.name);
    const auto [control, focused] = focusCase.make();
    auto* column = new QWidget;
    auto* layout = new QHBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(control);
    auto page = test::onPage(column, 420);
    page->show();
    QApplication::setActiveWindow(page.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    const QSize size = focused->size();

    QTest::mouseClick(focused, Qt::LeftButton);                              // gives the focus to those a click focuses
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();  // the picker's list
    EXPECT_FALSE(FocusRing::isShown(focused));
    EXPECT_TRUE(test::colorNear(atTheRing(*page, *focused, Appearance::light), zpBackground.current(), 2));

    focused->clearFocus();
    QTest::keyClick(page.get(), Qt::Key_Tab);
    ASSERT_TRUE(focused->hasFocus());
    EXPECT_TRUE(FocusRing::isShown(focused));
    for (const Appearance appearance : test::bothAppearances)
      EXPECT_TRUE(test::colorNear(atTheRing(*page, *focused, appearance), zpPrimary.resolved(appearance), 2))
          << test::appearanceName(appearance);
    EXPECT_EQ(focused->size(), size);
    EXPECT_EQ(test::layoutFaults(*page), std::vector<std::string>());

    focused->clearFocus();
    EXPECT_FALSE(FocusRing::isShown(focused));
    test::useAppearance(Appearance::light);
  }
}

TEST(FocusRing, KeyboardFocusComesBackWithItsWindowAndPassesToTheButtonThatTakesOver) {
  auto* column = new QWidget;
  auto* layout = new QHBoxLayout(column);
  auto* pause = QuietButtonStyle::makeButton("Pause", zpPrimary);
  auto* resume = QuietButtonStyle::makeButton("Resume", zpPrimary);
  layout->addWidget(pause);
  layout->addWidget(resume);
  auto page = test::onPage(column, 420);
  QWidget other;
  {
    QWidget clicked;
    clicked.show();
    QTest::mouseClick(&clicked, Qt::LeftButton);  // the last press was a click, not a key
  }
  page->show();
  QApplication::setActiveWindow(page.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));

  ASSERT_TRUE(pause->hasFocus());  // the window's first focus after a click, which shows no ring
  EXPECT_FALSE(FocusRing::isShown(pause));
  QTest::keyClick(page.get(), Qt::Key_Tab);
  ASSERT_TRUE(resume->hasFocus());
  other.show();
  QApplication::setActiveWindow(&other);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  EXPECT_FALSE(FocusRing::isShown(resume));
  QApplication::setActiveWindow(page.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
  EXPECT_TRUE(FocusRing::isShown(resume));

  FocusRing::passFocus(resume, pause);
  EXPECT_TRUE(pause->hasFocus());
  EXPECT_TRUE(FocusRing::isShown(pause));
  QTest::mouseClick(resume, Qt::LeftButton);
  FocusRing::passFocus(resume, pause);  // a click's focus passes on without a ring
  EXPECT_TRUE(pause->hasFocus());
  EXPECT_FALSE(FocusRing::isShown(pause));
}

TEST(FocusRing, ASheetShowsItsFirstFocusAndGivesItBackToItsOpenerWithTheRingAfterAKeyOnly) {
  struct Case {
    bool openedByKey;
    bool closedByKey;
  };
  for (const Case& c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
    SCOPED_TRACE(std::string(c.openedByKey ? "Space" : "click") + ", then " + (c.closedByKey ? "Escape" : "click"));
    auto* opener = QuietButtonStyle::makeButton("Remove from this computer…", zpDanger);
    auto page = test::onPage(opener, 420);
    page->show();
    QApplication::setActiveWindow(page.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    std::unique_ptr<QDialog> sheet;
    QPushButton* close = nullptr;
    QObject::connect(opener, &QPushButton::clicked, [&] {
      sheet = std::make_unique<QDialog>(page.get());
      close = QuietButtonStyle::makeButton("Close", zpPrimary);
      QObject::connect(close, &QPushButton::clicked, sheet.get(), &QDialog::reject);
      (new QHBoxLayout(sheet.get()))->addWidget(close);
      sheet->open();
    });
    if (c.openedByKey) {
      opener->setFocus();
      QTest::keyClick(opener, Qt::Key_Space);
    } else {
      QTest::mouseClick(opener, Qt::LeftButton);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return close != nullptr && close->hasFocus(); }));
    EXPECT_EQ(FocusRing::isShown(close), c.openedByKey);

    if (c.closedByKey) {
      QTest::keyClick(close, Qt::Key_Escape);
    } else {
      QTest::mouseClick(close, Qt::LeftButton);
    }
    ASSERT_FALSE(sheet->isVisible());
    QApplication::setActiveWindow(page.get());  // as the window manager does
    ASSERT_TRUE(QTest::qWaitFor([&] { return opener->hasFocus(); }));
    EXPECT_EQ(FocusRing::isShown(opener), c.closedByKey);
  }
}

TEST(FocusRing, TheFirstKeyShowsAFocusThatNoPressGave) {
  auto* list = new QListWidget;
  list->addItems({"Archives", "Find space"});
  list->setCurrentRow(0);
  FocusRing::follow(list);
  auto* column = new QWidget;
  auto* layout = new QHBoxLayout(column);
  layout->addWidget(list);
  layout->addWidget(QuietButtonStyle::makeButton("Pause", zpPrimary));
  auto page = test::onPage(column, 420);
  {
    QWidget clicked;
    clicked.show();
    QTest::mouseClick(&clicked, Qt::LeftButton);  // the last press was a click, as at start
  }
  page->show();
  QApplication::setActiveWindow(page.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
  ASSERT_TRUE(list->hasFocus());  // the window's first focus
  EXPECT_FALSE(FocusRing::isShown(list));
  QTest::keyClick(list, Qt::Key_Shift);  // acts nowhere by itself
  EXPECT_FALSE(FocusRing::isShown(list));
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(list->currentRow(), 1);
  EXPECT_TRUE(FocusRing::isShown(list));
  QTest::mouseClick(list->viewport(), Qt::LeftButton);
  EXPECT_FALSE(FocusRing::isShown(list));
}

/// A window split as the main window is: a list in the first pane, and a page in the second with
/// "A" and "B" in one row, then "C" below.
struct SplitWindow {
  QSplitter window;
  QListWidget* sidebar = new QListWidget;
  QWidget* page = new QWidget;
  QWidget* row = new QWidget;
  std::map<std::string, QPushButton*> buttons;

  SplitWindow() {
    sidebar->addItem("Archives");
    window.addWidget(sidebar);
    window.addWidget(page);
    auto* rowLayout = new QHBoxLayout(row);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(row);
    for (const char* title : {"A", "B", "C"}) {
      buttons[title] = QuietButtonStyle::makeButton(title, zpPrimary);
      (std::string(title) == "C" ? static_cast<QLayout*>(pageLayout) : rowLayout)->addWidget(buttons[title]);
    }
    window.resize(420, 200);
    window.show();
    QApplication::setActiveWindow(&window);
  }
};

TEST(FocusRing, AControlThatGoesAwayHandsTheFocusToItsNeighbourOnItsPageNeverToTheSidebar) {
  struct Case {
    const char* what;
    const char* focused;
    std::function<void(SplitWindow&)> goAway;
    const char* neighbour;  ///< the next on the page, else the one before
  };
  const Case cases[] = {
      {"the last disabled", "C", [](SplitWindow& w) { w.buttons["C"]->setEnabled(false); }, "B"},
      {"the first disabled", "A", [](SplitWindow& w) { w.buttons["A"]->setEnabled(false); }, "B"},
      {"one hidden", "A", [](SplitWindow& w) { w.buttons["A"]->hide(); }, "B"},
      {"its row hidden", "B", [](SplitWindow& w) { w.row->hide(); }, "C"},
      {"the last hidden", "C", [](SplitWindow& w) { w.buttons["C"]->hide(); }, "B"},
  };
  for (const Case& c : cases) {
    for (const bool byKey : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (byKey ? ", after a key" : ", after a click"));
      SplitWindow w;
      ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
      QPushButton* focused = w.buttons[c.focused];
      if (byKey) {
        QTest::keyClick(&w.window, Qt::Key_Shift);  // the last press was a key
        focused->setFocus(Qt::TabFocusReason);
      } else {
        QTest::mouseClick(focused, Qt::LeftButton);
      }
      ASSERT_TRUE(focused->hasFocus());
      c.goAway(w);
      EXPECT_TRUE(w.buttons[c.neighbour]->hasFocus());
      EXPECT_EQ(FocusRing::isShown(w.buttons[c.neighbour]), byKey);
    }
  }
}

TEST(FocusRing, AControlHiddenWhileItsWindowIsAwayLeavesItsNeighbourTheFocusToComeBackTo) {
  SplitWindow w;
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
  w.buttons["C"]->setFocus(Qt::TabFocusReason);
  QWidget other;
  other.show();
  QApplication::setActiveWindow(&other);  // a sheet over the window, say
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  w.buttons["C"]->hide();
  QTest::keyClick(&other, Qt::Key_Escape);
  QApplication::setActiveWindow(&w.window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
  EXPECT_TRUE(w.buttons["B"]->hasFocus());
  EXPECT_TRUE(FocusRing::isShown(w.buttons["B"]));
}

}  // namespace
}  // namespace zephalt

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QTest>

#include "WidgetTesting.h"
#include "ZephaltUI/Analyze/Bullet.h"
#include "ZephaltUI/Analyze/Note.h"
#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/CardModifier.h"
#include "ZephaltUI/Brand/Help.h"
#include "ZephaltUI/Brand/StatusBadge.h"
#include "ZephaltUI/Brand/TapeLabel.h"
#include "ZephaltUI/Brand/ZPFont.h"
#include "ZephaltUI/Main/PageHeader.h"
#include "ZephaltUI/Wizard/ChoiceCard.h"
#include "ZephaltUI/Wizard/ErrorNote.h"

namespace zephalt {
namespace {

using test::colorNear;
using test::pixel;

const QString longText =
    "Zephalt packs the folder into bundles, uploads them to your own storage account and keeps a catalog of "
    "every file, so you can get single files back later without thawing everything.";

int lineHeight(const QFont& font) { return qCeil(QFontMetricsF(font).lineSpacing()); }

TEST(PageHeader, WithoutASubtitleOnlyTheTitleLine) {
  PageHeader bare("Archives");
  test::layOutAt(bare, 500);
  EXPECT_EQ(bare.height(), lineHeight(ZPFont::title()));

  PageHeader full("Archives", QString("Everything you stored."));
  test::layOutAt(full, 500);
  EXPECT_EQ(full.height(), lineHeight(ZPFont::title()) + PageHeader::spacing + lineHeight(ZPFont::body()));
  EXPECT_EQ(full.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

TEST(SharedViews, LongTextsWrapAndAreNeverCutOff) {
  std::vector<std::pair<const char*, std::unique_ptr<QWidget>>> views;
  views.emplace_back("Help", std::make_unique<Help>(longText));
  views.emplace_back("Note", std::make_unique<Note>("info.circle", longText, zpPrimary));
  views.emplace_back("ErrorNote", std::make_unique<ErrorNote>(longText));
  views.emplace_back("Bullet", std::make_unique<Bullet>(longText));
  for (auto& [name, view] : views) {
    SCOPED_TRACE(name);
    test::layOutAt(*view, 220);
    auto* text = qobject_cast<BrandText*>(view.get());
    if (!text) text = view->findChild<BrandText*>();
    ASSERT_TRUE(text);
    EXPECT_GE(text->height(), 4 * lineHeight(text->font()));         // several lines…
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));  // …all of them shown
    EXPECT_LE(text->geometry().right(), 220);
  }
}

TEST(SharedViews, SymbolsLineUpWithTheFirstLine) {
  Note note("info.circle", longText, zpPrimary);
  test::layOutAt(note, 220);
  auto* text = note.findChild<BrandText*>();
  ASSERT_TRUE(text);
  const QWidget* symbol = note.childAt(2, 2);
  ASSERT_TRUE(symbol);
  EXPECT_EQ(symbol->y(), text->y());
  EXPECT_LE(symbol->height(), lineHeight(text->font()) + 1);
  EXPECT_EQ(text->x(), symbol->width() + Note::spacing);
}

TEST(Bullet, DotSitsTwoAboveTheBaseline) {
  test::useAppearance(Appearance::light);
  Bullet bullet("One line");
  test::layOutAt(bullet, 200);
  const QImage image = test::renderOver(bullet, Qt::white);
  const int baseline = qFloor(QFontMetricsF(ZPFont::body()).ascent());
  // The 5-by-5 dot spans from 7 to 2 above the baseline.
  EXPECT_TRUE(colorNear(pixel(image, 2, baseline - 5), zpPrimary.current(), 40));
  EXPECT_TRUE(colorNear(pixel(image, 2, baseline), Qt::white, 2));
  EXPECT_TRUE(colorNear(pixel(image, 2, baseline - 9), Qt::white, 2));
}

TEST(TapeLabel, StaysOnOneLineAndTruncates) {
  test::useAppearance(Appearance::light);
  TapeLabel shortLabel("Photos 2019", 13);
  TapeLabel longLabel(longText, 13);
  EXPECT_GT(longLabel.sizeHint().width(), 600);
  EXPECT_LT(longLabel.minimumSizeHint().width(), 60);
  EXPECT_EQ(longLabel.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
  // Across its middle the tape is one line of text plus 4 above and below, however long the text
  // and however narrow the label.
  const qreal lineHeight = QFontMetricsF(ZPFont::system(13, QFont::DemiBold, FontDesign::rounded)).height();
  for (TapeLabel* label : {&shortLabel, &longLabel}) {
    label->resize(std::min(label->sizeHint().width(), 200), label->sizeHint().height());
    const QImage image = test::renderOver(*label, Qt::magenta);
    int tapeRows = 0;
    for (int y = 0; y < image.height(); ++y)
      tapeRows += !colorNear(pixel(image, image.width() / 2, y), Qt::magenta, 60);
    EXPECT_NEAR(tapeRows, lineHeight + 2 * TapeLabel::verticalPadding, 1.5) << qPrintable(label->text());
  }
}

TEST(CardModifier, PadsItsContentAndDrawsFillAndOutline) {
  for (const Appearance appearance : test::bothAppearances) {
    SCOPED_TRACE(test::appearanceName(appearance));
    test::useAppearance(appearance);
    auto* content = new Help("Inside a card");
    CardModifier* box = card(content, zpPrimarySoft);
    std::unique_ptr<QWidget> owner(box);
    test::layOutAt(*box, 300);
    EXPECT_EQ(content->geometry(), QRect(16, 16, 300 - 32, box->height() - 32));
    EXPECT_EQ(box->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);

    const QImage image = test::renderOver(*box, zpBackground.current());
    EXPECT_TRUE(colorNear(pixel(image, 150, 0), zpBorder.current()));  // outline
    EXPECT_TRUE(colorNear(pixel(image, 0, box->height() / 2), zpBorder.current()));
    EXPECT_TRUE(colorNear(pixel(image, 150, 1), zpPrimarySoft.current()));  // fill inside it
    EXPECT_TRUE(colorNear(pixel(image, 0, 0), zpBackground.current(), 2));  // rounded corner
  }
}

TEST(ChoiceCard, AClickAnywhereInsideRunsTheAction) {
  int actions = 0;
  ChoiceCard choice(false, "photo.on.rectangle", "Store photos free on Amazon Photos", longText, [&] { ++actions; });
  test::layOutAt(choice, 600);
  choice.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&choice));
  auto* help = choice.findChild<Help*>();
  ASSERT_TRUE(help);
  const QPoint points[] = {
      {choice.width() - 3, choice.height() / 2},  // the empty space to the right
      help->geometry().center(),                  // on the text
      {2, 2},                                     // the corner
      {20, choice.height() - 3},                  // under the mark
  };
  for (const QPoint point : points) QTest::mouseClick(&choice, Qt::LeftButton, {}, point);
  EXPECT_EQ(actions, 4);
  EXPECT_FALSE(choice.isSelected());  // selection comes from the screen's model
}

TEST(ChoiceCard, SelectedAndUnselectedLooks) {
  for (const Appearance appearance : test::bothAppearances) {
    SCOPED_TRACE(test::appearanceName(appearance));
    test::useAppearance(appearance);
    ChoiceCard choice(true, "hare", "Standard, about 12 hours", "For when you need them sooner.", nullptr);
    test::layOutAt(choice, 400);
    QImage image = test::renderOver(choice, zpBackground.current());
    EXPECT_TRUE(colorNear(pixel(image, 200, 0), zpPrimary.current()));
    EXPECT_TRUE(colorNear(pixel(image, 200, 3), zpPrimarySoft.current()));
    choice.setSelected(false);
    image = test::renderOver(choice, zpBackground.current());
    EXPECT_TRUE(colorNear(pixel(image, 200, 0), zpBorder.current()));
    EXPECT_TRUE(colorNear(pixel(image, 200, 1), zpSurface.current()));
  }
}

TEST(StatusBadge, TextAndSymbolInTheBadgeColourWithoutBackground) {
  test::useAppearance(Appearance::light);
  StatusBadge badge("Stored", "checkmark.seal.fill", zpSuccess);
  test::layOutAt(badge, badge.sizeHint().width());
  auto* text = badge.findChild<BrandText*>();
  ASSERT_TRUE(text);
  EXPECT_EQ(ZPFont::designSize(text->font()), 11.5);
  EXPECT_EQ(text->font().weight(), QFont::DemiBold);
  const QImage image = test::renderOver(badge, Qt::magenta);
  EXPECT_EQ(pixel(image, 0, 0), QColor(Qt::magenta));
  badge.setStatus("Failed", "exclamationmark.triangle", zpDanger);
  EXPECT_EQ(text->text(), "Failed");
  EXPECT_EQ(text->color(), zpDanger);
}

}  // namespace
}  // namespace zephalt

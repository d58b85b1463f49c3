// Renders every shared view and style in both appearances into one page each and saves them as
// PNGs under the build folder (gallery/gallery-light.png, gallery/gallery-dark.png) for a person
// to look at, checking that none is cut short.
#include <gtest/gtest.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "GalleryShots.h"
#include "WidgetTesting.h"
#include "ZephaltUI/Analyze/Bullet.h"
#include "ZephaltUI/Analyze/Note.h"
#include "ZephaltUI/Brand/AppMark.h"
#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/CardModifier.h"
#include "ZephaltUI/Brand/Help.h"
#include "ZephaltUI/Brand/LinkButton.h"
#include "ZephaltUI/Brand/Picker.h"
#include "ZephaltUI/Brand/PlainButton.h"
#include "ZephaltUI/Brand/PrimaryButtonStyle.h"
#include "ZephaltUI/Brand/QuietButtonStyle.h"
#include "ZephaltUI/Brand/SectionTitle.h"
#include "ZephaltUI/Brand/StatusBadge.h"
#include "ZephaltUI/Brand/SymbolView.h"
#include "ZephaltUI/Brand/Symbols.h"
#include "ZephaltUI/Brand/TapeLabel.h"
#include "ZephaltUI/Brand/TextField.h"
#include "ZephaltUI/Brand/TickBox.h"
#include "ZephaltUI/Brand/ZPFont.h"
#include "ZephaltUI/FindSpace/TreemapCard.h"
#include "ZephaltUI/Main/PageHeader.h"
#include "ZephaltUI/Settings/DisclosureGroup.h"
#include "ZephaltUI/Settings/Stepper.h"
#include "ZephaltUI/Settings/ToggleSwitch.h"
#include "ZephaltUI/Wizard/ChoiceCard.h"
#include "ZephaltUI/Wizard/ErrorNote.h"

namespace zephalt {
namespace {

QWidget* row(std::initializer_list<QWidget*> widgets, int spacing = 12) {
  auto* result = new QWidget;
  auto* layout = new QHBoxLayout(result);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* widget : widgets) layout->addWidget(widget);
  layout->addStretch();
  return result;
}

QWidget* column(std::initializer_list<QWidget*> widgets, int spacing = 8) {
  auto* result = new QWidget;
  auto* layout = new QVBoxLayout(result);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* widget : widgets) layout->addWidget(widget);
  return result;
}

QPushButton* primaryButton(const QString& text, bool enabled = true, bool down = false) {
  auto* button = new QPushButton(text);
  PrimaryButtonStyle::apply(button);
  button->setEnabled(enabled);
  button->setDown(down);
  return button;
}

QPushButton* quietButton(const QString& text, BrandColor color, bool enabled = true, bool down = false) {
  auto* button = new QPushButton(text);
  QuietButtonStyle::apply(button, color);
  button->setEnabled(enabled);
  button->setDown(down);
  return button;
}

/// Every symbol of the table, in rows.
QWidget* symbolSheet() {
  auto* sheet = new QWidget;
  auto* grid = new QGridLayout(sheet);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(10);
  const auto names = symbolNames();
  for (size_t i = 0; i < names.size(); ++i)
    grid->addWidget(new SymbolView(names[i], ZPFont::heading(), zpText), int(i / 16), int(i % 16));
  grid->setColumnStretch(16, 1);
  return sheet;
}

/// Every view and style once, with the variants that look different, on a page 760 wide.
std::unique_ptr<QWidget> galleryPage() {
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(16);
  layout->addWidget(new PageHeader("Archives", QString("Everything you stored, with what it costs to keep.")));
  layout->addWidget(new PageHeader("Costs"));
  layout->addWidget(
      row({new AppMark(64), new AppMark(32), new TapeLabel("Photos 2019", 13), new TapeLabel("Thesis drafts", 17)}));
  auto* narrowTape = new TapeLabel("A folder name far too long for the room it has", 13);
  narrowTape->setMaximumWidth(180);
  layout->addWidget(row({narrowTape}));
  layout->addWidget(new SectionTitle("Stored folders"));
  layout->addWidget(
      new Help("Help text explains what a control does. A long help text wraps onto further lines "
               "instead of being cut off, and keeps its secondary colour."));
  layout->addWidget(column({
      new Note("info.circle", "A note with a symbol in the primary colour.", zpPrimary),
      new Note("exclamationmark.triangle",
               "A warning note whose text is long enough to wrap onto a second line "
               "so the symbol's place beside the first line shows.",
               zpWarning),
      new Note("checkmark.circle.fill", "A success note.", zpSuccess),
      new Bullet("A bulleted line."),
      new Bullet("A second bulleted line, long enough to wrap onto another line under the first one so the "
                 "bullet's height shows."),
      new ErrorNote("Something went wrong. The error note wraps as well, and its symbol stays by the first line."),
  }));
  layout->addWidget(row({new StatusBadge("Uploading", "arrow.up.circle", zpPrimary),
                         new StatusBadge("Stored", "checkmark.seal.fill", zpSuccess),
                         new StatusBadge("Paused", "pause.circle", zpWarning),
                         new StatusBadge("Failed", "exclamationmark.triangle", zpDanger),
                         new StatusBadge("Handed to Amazon Photos, not verified", "photo.on.rectangle", zpAccent)}));
  layout->addWidget(
      row({primaryButton("Start upload"), primaryButton("Disabled", false), primaryButton("Pressed", true, true)}));
  auto* signUp = quietButton("Open the AWS sign-up page", zpPrimary);
  signUp->setIcon(symbolIcon("safari", zpPrimary));
  layout->addWidget(row({quietButton("Pause", zpPrimary), quietButton("Remove", zpTextSecondary),
                         quietButton("Move to Trash", zpDanger), quietButton("Disabled", zpPrimary, false),
                         quietButton("Pressed", zpPrimary, true, true), signUp}));
  layout->addWidget(new ChoiceCard(true, "tortoise", "Economy, about 2 to 3 days: $1.23",
                                   "The cheapest way. Best when you're not in a hurry.", nullptr));
  layout->addWidget(
      new ChoiceCard(false, "hare", "Standard, about 12 hours: $4.56", "For when you need them sooner.", nullptr));
  layout->addWidget(card(column({new SectionTitle("Upload"), new Help("A card on the surface colour.")}), zpSurface));
  layout->addWidget(card(column({new BrandText("Monthly storage", ZPFont::caption(), zpTextSecondary),
                                 new BrandText("$1,111.11", ZPFont::figure(), zpPrimary, TextFlow::figure),
                                 new BrandText("$9,087.65", ZPFont::figure(), zpPrimary, TextFlow::figure)},
                                4),
                         zpPrimarySoft));
  layout->addWidget(symbolSheet());
  return test::onPage(content, 760, 28);
}

/// Every branded control that takes the keyboard focus, in the states that look different.
std::unique_ptr<QWidget> focusPage() {
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(16);
  auto* on = new ToggleSwitch;
  on->setChecked(true);
  auto* field = new TextField;
  field->setPlaceholderText("5");
  field->setFixedWidth(80);
  auto* picker = new Picker;
  picker->addItem("12 months");
  layout->addWidget(row({primaryButton("Start upload"), quietButton("Pause", zpPrimary),
                         quietButton("Remove", zpTextSecondary), quietButton("Move to Trash", zpDanger)}));
  layout->addWidget(row({new ToggleSwitch, on, new Stepper(1, 7), field, picker}));
  layout->addWidget(row({new PlainButton("chevron.left", "Archives", ZPFont::body(), zpPrimary),
                         new PlainButton("xmark", QString(), ZPFont::body(), zpTextSecondary),
                         new LinkButton("Choose folders\u2026", ZPFont::body(), zpPrimary),
                         new LegendButton(FileKind::photos, 2'000'000, true),
                         new LegendButton(FileKind::documents, 350'000, false)}));
  layout->addWidget(new TickBox("I have Amazon Prime", ZPFont::body()));
  auto* advanced = new DisclosureGroup(new SectionTitle("Advanced"), new Help("Bucket and region."), 10);
  layout->addWidget(card(column({advanced}), zpSurface));
  layout->addWidget(new ChoiceCard(true, "tortoise", "Economy, about 2 to 3 days: $1.23",
                                   "The cheapest way. Best when you're not in a hurry.", nullptr));
  layout->addWidget(
      new ChoiceCard(false, "hare", "Standard, about 12 hours: $4.56", "For when you need them sooner.", nullptr));
  return test::onPage(content, 640, 28);
}

TEST(Gallery, KeyboardFocusOnEveryControl) {
  auto page = focusPage();
  test::saveFocusShots(*page, "focus-rings");
}

TEST(Gallery, EveryViewInBothAppearances) {
  for (const Appearance appearance : test::bothAppearances) {
    test::useAppearance(appearance);
    auto page = galleryPage();
    test::saveGalleryImage(*page, test::renderOver(*page, zpBackground.resolved(appearance), 2), "gallery", appearance);
  }
  test::useAppearance(Appearance::light);
}

}  // namespace
}  // namespace zephalt

/*
 * Builds the Find-space guidance widgets. FullDiskAccessCard stacks a title, help, steps, an error
 * note and a button row. It forwards its two scan buttons to the model and keeps the note's
 * visibility in step with the model's still-off flag through that flag's change signal.
 * NotScannedCard wraps a disclosure group in a surface-coloured card; free helpers build the group
 * before the base constructor runs. Its accessors read the texts back from the child widgets
 * rather than storing them.
 */
#include "ZephaltUI/FindSpace/FindSpaceCards.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "ZephaltUI/Brand/Layouts.h"
#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/Help.h"
#include "ZephaltUI/Brand/LinkButton.h"
#include "ZephaltUI/Brand/PrimaryButtonStyle.h"
#include "ZephaltUI/Brand/QuietButtonStyle.h"
#include "ZephaltUI/Brand/SectionTitle.h"
#include "ZephaltUI/Brand/ZPFont.h"
#include "ZephaltUI/FindSpace/FindSpaceModel.h"
#include "ZephaltUI/FindSpace/FindSpaceText.h"
#include "ZephaltUI/Settings/DisclosureGroup.h"
#include "ZephaltUI/Wizard/ErrorNote.h"

namespace zephalt {

namespace {

}  // namespace

FullDiskAccessCard::FullDiskAccessCard(FindSpaceModel& model, std::function<void()> openSystemSettings, QWidget* parent)
    : QWidget(parent), model_(model) {
  auto* layout = stack(this, spacing);
  layout->addWidget(new SectionTitle("Let Zephalt look through your computer"));
  layout->addWidget(
      new Help("Find space needs Full Disk Access to see every folder without asking about each one. "
               "It only reads sizes and dates, and nothing leaves your computer."));
  // The steps get their own widget, so they sit stepSpacing apart inside the card's wider spacing.
  auto* steps = new QWidget;
  auto* stepsLayout = stack(steps, stepSpacing);
  for (const char* step : {"1. Click Open System Settings.",
                           "2. Turn on Zephalt. If it isn't in the list, click +, pick Zephalt in Applications, and "
                           "turn it on.",
                           "3. Come back and click I turned it on."})
    stepsLayout->addWidget(new BrandText(step, ZPFont::body(), zpText));
  layout->addWidget(steps);
  // The note is created hidden or shown only by showStillOff at the end of the constructor.
  error_ = new ErrorNote(
      "Zephalt doesn't have Full Disk Access yet. If you just turned it on, quit Zephalt and open it again, then "
      "scan.");
  layout->addWidget(error_);

  auto* buttons = new QWidget;
  auto* buttonsLayout = new QHBoxLayout(buttons);
  buttonsLayout->setContentsMargins(0, 0, 0, 0);
  buttonsLayout->setSpacing(spacing);
  openSettings_ = new QPushButton("Open System Settings");
  PrimaryButtonStyle::apply(openSettings_);
  // With auto-default off, the button never becomes a dialog's default button on Enter.
  openSettings_->setAutoDefault(false);
  // The callback is moved into the lambda; an empty function turns the click into a no-op.
  connect(openSettings_, &QPushButton::clicked, this, [open = std::move(openSystemSettings)] {
    if (open) open();
  });
  turnedOn_ = new QPushButton("I turned it on");
  QuietButtonStyle::apply(turnedOn_, zpPrimary);
  turnedOn_->setAutoDefault(false);
  // Captures this and calls into the model, which is why the model must outlive the card.
  connect(turnedOn_, &QPushButton::clicked, this, [this] { model_.requestScan(); });
  without_ = new LinkButton("Scan without it", ZPFont::caption(), zpPrimary);
  connect(without_, &LinkButton::clicked, this, [this] { model_.scanWithoutFullDiskAccess(); });
  buttonsLayout->addWidget(openSettings_, 0, Qt::AlignVCenter);
  buttonsLayout->addWidget(turnedOn_, 0, Qt::AlignVCenter);
  buttonsLayout->addStretch();
  buttonsLayout->addWidget(without_, 0, Qt::AlignVCenter);
  layout->addWidget(buttons);

  // The connection keeps the note following each change, and the direct call below sets its
  // starting state from the model.
  connect(&model_, &FindSpaceModel::fullDiskAccessStillOffChanged, this, &FullDiskAccessCard::showStillOff);
  showStillOff();
}

// isVisibleTo(this) asks whether the note would show whenever the card shows, so it answers
// correctly before the card is on screen.
bool FullDiskAccessCard::showsError() const { return error_->isVisibleTo(this); }

void FullDiskAccessCard::showStillOff() { error_->setVisible(model_.fullDiskAccessStillOff()); }

namespace {

// Builds one caption line per notScanned entry, in the scan's order. The home path is passed so
// FindSpaceText can make each path home-relative.
QWidget* notScannedLines(const DiskScanResult& scan, const QString& home) {
  auto* lines = new QWidget;
  auto* layout = stack(lines, NotScannedCard::lineSpacing);
  for (const NotScanned& entry : scan.notScanned)
    layout->addWidget(new BrandText(QString::fromStdString(FindSpaceText::notScannedLine(entry, home.toStdString())),
                                    ZPFont::caption(), zpTextSecondary));
  return lines;
}

// Built as a free function because the CardModifier base takes its content widget in its own
// constructor, before the members exist.
DisclosureGroup* notScannedDisclosure(const DiskScanResult& scan, const QString& home) {
  auto* title = new BrandText(QString::fromStdString(FindSpaceText::notScannedTitle(scan.notScanned.size())),
                              ZPFont::body(), zpText, TextFlow::oneLine);
  auto* group = new DisclosureGroup(title, notScannedLines(scan, home), NotScannedCard::disclosureSpacing);
  group->setObjectName("notScanned");
  return group;
}

}  // namespace

NotScannedCard::NotScannedCard(const DiskScanResult& scan, const QString& home, QWidget* parent)
    : CardModifier(notScannedDisclosure(scan, home), zpSurface, parent) {
  // The cast holds because content() is the disclosure group handed to the base above.
  disclosure_ = static_cast<DisclosureGroup*>(content());
}

// Reads the text of a BrandText found under the header, the one-line title made in
// notScannedDisclosure.
QString NotScannedCard::title() const { return disclosure_->header()->findChild<BrandText*>()->text(); }

QStringList NotScannedCard::lines() const {
  QStringList texts;
  // Looks at direct children only, in the order they were added, which matches the order of the
  // entries.
  for (auto* line : disclosure_->content()->findChildren<BrandText*>(Qt::FindDirectChildrenOnly)) texts << line->text();
  return texts;
}

}  // namespace zephalt

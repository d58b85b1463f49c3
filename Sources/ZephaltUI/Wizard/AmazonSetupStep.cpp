#include "ZephaltUI/Wizard/AmazonSetupStep.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/CardModifier.h"
#include "ZephaltUI/Brand/Help.h"
#include "ZephaltUI/Brand/QuietButtonStyle.h"
#include "ZephaltUI/Brand/StatusBadge.h"
#include "ZephaltUI/Brand/SymbolLabel.h"
#include "ZephaltUI/Brand/TickBox.h"
#include "ZephaltUI/Brand/ZPFont.h"
#include "ZephaltUI/Wizard/ErrorNote.h"
#include "ZephaltUI/Wizard/NumberedStep.h"
#include "ZephaltUI/Wizard/StepHeader.h"
#include "ZephaltUI/Wizard/WizardModel.h"

namespace zephalt {
namespace {

QPushButton* fittedQuietButton() {
  auto* button = new QPushButton;
  QuietButtonStyle::apply(button, zpPrimary);
  // As wide as its title, also in a row that is wider.
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return button;
}

QWidget* columnOf(const std::vector<QWidget*>& parts, int spacing) {
  auto* block = new QWidget;
  auto* stack = new QVBoxLayout(block);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(spacing);
  for (QWidget* part : parts) stack->addWidget(part);
  return block;
}

}  // namespace

AmazonSetupStep::AmazonSetupStep(WizardModel& model, OpenURL openURL, QWidget* parent)
    : QWidget(parent), model_(model), openURL_(std::move(openURL)) {
  auto* header = new StepHeader(QStringLiteral("Set up Amazon Photos"),
                                QStringLiteral("Zephalt puts your photos in one folder. Amazon's own Mac app uploads "
                                               "that folder. Zephalt never signs in to Amazon."));
  header->removeSpaceBelow();
  prime_ = new TickBox(QStringLiteral("I have Amazon Prime"), ZPFont::system(13.5, QFont::DemiBold));
  connect(prime_, &TickBox::toggled, &model_, &WizardModel::setHasPrime);
  error_ = new ErrorNote(QString());

  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(spacing);
  stack->addWidget(header);
  stack->addWidget(prime_, 0, Qt::AlignLeft);
  stack->addWidget(card(makeWarnings(), zpSurface));
  stack->addWidget(card(makeSteps(), zpSurface));
  stack->addWidget(error_);

  refresh();
  connect(&model_, &WizardModel::changed, this, &AmazonSetupStep::refresh);
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) refresh();
  });
}

QWidget* AmazonSetupStep::makeWarnings() {
  const QFont font = ZPFont::system(13);
  auto line = [&](const char* text) { return new BrandText(QString::fromUtf8(text), font, zpText); };
  return columnOf(
      {
          new SymbolLabel(QStringLiteral("exclamationmark.circle"),
                          QStringLiteral("Know this before you choose Amazon Photos"),
                          ZPFont::system(13.5, QFont::DemiBold), zpWarning),
          line("Only photos are free. Videos and other files share a 5 GB limit, so Zephalt keeps those in cold "
               "storage."),
          line("Amazon Photos is for personal photos only. Work or client photos break Amazon's rules, so send those "
               "to cold storage."),
          line("Amazon can see your photos. It scans them to tag faces and places, and its terms let it use them to "
               "improve its services. Cold storage is private to your own AWS account, so use it for anything "
               "private."),
          line("If your Prime membership ends, Amazon deletes photos past 5 GB after 180 days. Keep your originals on "
               "this computer. If you delete them, Amazon has your only copy."),
      },
      warningSpacing);
}

QWidget* AmazonSetupStep::makeSteps() {
  seen_ = new TickBox(QStringLiteral("I can see the test photo"), ZPFont::body());
  connect(seen_, &TickBox::toggled, &model_, &WizardModel::setTestPhotoConfirmed);
  const QString findIt = QStringLiteral(
                             "Find the test photo, a blue square with a white circle, at %1 or in the Amazon Photos "
                             "phone app. The Mac app only uploads, so it won't show there. It can take a few minutes "
                             "to appear.")
                             .arg(QString::fromUtf8(amazonPhotosWebHost));
  return columnOf(
      {
          new NumberedStep(1, QStringLiteral("Get Amazon Photos for Mac and sign in there."),
                           {makeAppButton(), new Help(QString::fromUtf8(WizardModel::rosettaNote))}),
          new NumberedStep(2, QStringLiteral("Make the Zephalt folder. A test photo goes inside."), {makeFolderRow()}),
          new NumberedStep(3, QStringLiteral("In Amazon Photos, click Backup in the left menu, then Add backup. Pick "
                                             "the \"Zephalt for Amazon Photos\" folder inside your Pictures folder. "
                                             "It then shows under \"Folders automatically backed up.\"")),
          new NumberedStep(4, findIt, {seen_}),
      },
      stepSpacing);
}

QWidget* AmazonSetupStep::makeAppButton() {
  appButton_ = fittedQuietButton();
  connect(appButton_, &QPushButton::clicked, this, &AmazonSetupStep::appButtonPressed);
  return appButton_;
}

QWidget* AmazonSetupStep::makeFolderRow() {
  folderButton_ = fittedQuietButton();
  connect(folderButton_, &QPushButton::clicked, this, &AmazonSetupStep::folderButtonPressed);
  folderReady_ = new StatusBadge(QStringLiteral("Folder ready"), QStringLiteral("checkmark.circle.fill"), zpSuccess);
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(folderRowSpacing);
  layout->addWidget(folderButton_, 0, Qt::AlignVCenter);
  layout->addWidget(folderReady_, 0, Qt::AlignVCenter);
  layout->addStretch(1);
  return row;
}

void AmazonSetupStep::refresh() {
  appInstalled_ = model_.amazon().isAmazonAppInstalled();
  appButton_->setText(appInstalled_ ? QStringLiteral("Open Amazon Photos") : QStringLiteral("Get Amazon Photos"));

  const bool photoWritten = model_.testPhotoURL().has_value();
  folderButton_->setText(photoWritten ? QStringLiteral("Show the folder") : QStringLiteral("Make the folder"));
  folderReady_->setVisible(photoWritten);

  prime_->setChecked(model_.hasPrime());
  seen_->setChecked(model_.testPhotoConfirmed());
  seen_->setEnabled(photoWritten);

  const auto& error = model_.amazonError();
  if (error) error_->setText(QString::fromStdString(*error));
  error_->setVisible(error.has_value());
}

void AmazonSetupStep::appButtonPressed() {
  if (appInstalled_) {
    model_.amazon().openAmazonApp();
  } else {
    openURL_(QUrl(QString::fromUtf8(WizardModel::amazonPhotosInstallURL)));
  }
}

void AmazonSetupStep::folderButtonPressed() {
  if (model_.testPhotoURL()) {
    model_.revealFolder();
  } else {
    model_.writeTestPhoto();
  }
}

}  // namespace zephalt

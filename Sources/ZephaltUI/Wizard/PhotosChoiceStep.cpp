#include "ZephaltUI/Wizard/PhotosChoiceStep.h"

#include <QVBoxLayout>

#include "ZephaltUI/Wizard/ChoiceCard.h"
#include "ZephaltUI/Wizard/StepHeader.h"
#include "ZephaltUI/Wizard/WizardModel.h"

namespace zephalt {

using PhotosChoice = WizardModel::PhotosChoice;

PhotosChoiceStep::PhotosChoiceStep(WizardModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      deepArchive_(new ChoiceCard(false, QStringLiteral("snowflake"), QStringLiteral("Upload everything to Deep Archive"),
                                  QStringLiteral("Photos, videos and everything else go to Amazon's cold storage. "
                                                 "About $1 per terabyte each month. The simplest choice."),
                                  [this] { model_.setPhotosChoice(PhotosChoice::deepArchive); })),
      amazonPhotos_(new ChoiceCard(
          false, QStringLiteral("photo.on.rectangle"), QStringLiteral("Store photos free on Amazon Photos (needs Prime)"),
          QStringLiteral("Photos go to Amazon Photos, free and unlimited with Prime, and you can see them on your "
                         "phone. Amazon can see and scan them. Videos and other files still go to cold storage."),
          [this] { model_.setPhotosChoice(PhotosChoice::amazonPhotos); })) {
  auto* cards = new QVBoxLayout;
  cards->setSpacing(cardSpacing);
  cards->addWidget(deepArchive_);
  cards->addWidget(amazonPhotos_);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new StepHeader(QStringLiteral("Where should your photos go?"),
                                   QStringLiteral("You can change this later in Settings.")));
  column->addLayout(cards);
  refresh();
  connect(&model_, &WizardModel::photosChoiceChanged, this, &PhotosChoiceStep::refresh);
}

void PhotosChoiceStep::refresh() {
  deepArchive_->setSelected(model_.photosChoice() == PhotosChoice::deepArchive);
  amazonPhotos_->setSelected(model_.photosChoice() == PhotosChoice::amazonPhotos);
}

}  // namespace zephalt

#pragma once

#include <QWidget>

namespace zephalt {

class ChoiceCard;
class WizardModel;

/// The page that asks where photos go: the header "Where should your photos go?" and two choice
/// cards 12 apart, Deep Archive and Amazon Photos, the one matching `photosChoice` selected.
/// Clicking a card writes its choice into the model (the selected one again changes nothing);
/// the cards follow the model in place. GUI thread only; `model` must outlive the view.
class PhotosChoiceStep : public QWidget {
  Q_OBJECT
 public:
  static constexpr int cardSpacing = 12;

  explicit PhotosChoiceStep(WizardModel& model, QWidget* parent = nullptr);

  ChoiceCard* deepArchiveCard() const { return deepArchive_; }
  ChoiceCard* amazonPhotosCard() const { return amazonPhotos_; }

 private:
  void refresh();

  WizardModel& model_;
  ChoiceCard* deepArchive_;
  ChoiceCard* amazonPhotos_;
};

}  // namespace zephalt

#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "ZephaltCore/Catalog.h"
#include "ZephaltUI/Main/SectionPage.h"

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace zephalt {

class BrandText;
class DeleteSheet;
class DisclosureGroup;
class ErrorNote;
class Help;
class Note;
class SettingsHost;
class SettingsModel;
class StatusBadge;
class Stepper;
class ToggleSwitch;
class WizardModel;

/// The Settings page: one settings model drawn as five cards in the section pages' scrolling
/// column (`SectionPage`: at most 820 wide and centred in the page's full width, 28 from every
/// side, its items 16 apart) under the page header "Settings":
/// the Amazon Photos switch, the days thawed files stay ready, the spending alert, password
/// protection (a placeholder) and a collapsible "Advanced" card with the bucket and region, a new
/// sign-in and one "Delete…" row per deletable archive.
///
/// It holds no state beyond its two sheets and the Advanced card's disclosure (collapsed each time
/// a page is made); everything else is the model's, shown as it changes:
/// - The switch calls `setPathway` and then shows `pathwayOn` again, so turning it on snaps back
///   to off until the Amazon Photos wizard has stored the pathway on. When `needsAmazonSetup`
///   changes to true the page opens a new Amazon-only wizard (from the host) in a window-modal
///   640 × 640 dialog. Finishing it closes it, calls `amazonSetupEnded()` and refreshes the host;
///   Cancel, Escape or the title-bar close button close it and call `amazonSetupEnded()`.
/// - "Change alert" and "Sign in again" start the model's operations; while `isWorking` exactly
///   these two are disabled.
/// - "Delete…" opens a DeleteSheet over a new delete model for that archive. Closing the sheet
///   refreshes the host and rebuilds the rows.
/// - The stored values (stepper, cost note, bucket, region) and the archive rows are read when the
///   page is made, again each time it is shown after it was hidden, after a sheet closes and on
///   `reload()`. Each row's button keeps only its archive's id.
///
/// A page destroyed while its Amazon Photos wizard is open closes the wizard as cancelled (the
/// model hears `amazonSetupEnded()`); a deletion under way finishes on its own. The model and the
/// host must outlive the page. GUI thread only.
class SettingsView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int cardSpacing = 8;
  static constexpr int passwordCardSpacing = 6;
  static constexpr int advancedSpacing = 12;
  static constexpr int advancedTopSpace = 10;
  static constexpr int budgetFieldWidth = 80;

  SettingsView(SettingsModel& model, SettingsHost& host, QWidget* parent = nullptr);
  ~SettingsView() override;

  /// Reads the stored values again and rebuilds the archive rows.
  void reload();

  // The parts tests and the gallery reach for.
  SectionPage* scrollArea() const { return scroll_; }
  QWidget* column() const { return column_; }
  ToggleSwitch* pathwaySwitch() const { return pathwaySwitch_; }
  Stepper* restoreDaysStepper() const { return daysStepper_; }
  QString restoreDaysLabel() const;
  QString restoreDaysHelp() const;
  QLineEdit* budgetField() const { return budgetField_; }
  QPushButton* changeAlertButton() const { return changeAlert_; }
  QPushButton* signInAgainButton() const { return signInAgain_; }
  DisclosureGroup* advanced() const { return advanced_; }
  QString bucketText() const;
  QString regionText() const;
  /// The "Delete…" buttons, one per archive row, in row order.
  std::vector<QPushButton*> deleteButtons() const;
  /// The open delete sheet; null when none is open.
  DeleteSheet* deleteSheet() const { return deleteSheet_; }
  /// The open Amazon Photos wizard's model; null when none is open.
  WizardModel* amazonWizard() const { return amazonWizard_.get(); }
  /// The dialog showing the Amazon Photos wizard; null when none is open.
  QWidget* wizardDialog() const { return wizardDialog_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void fillColumn(QVBoxLayout& layout);
  QWidget* makeAmazonCard();
  QWidget* makeDaysCard();
  QWidget* makeAlertCard();
  QWidget* makePasswordCard();
  QWidget* makeAdvancedCard();
  QWidget* makeArchiveRow(const ArchiveRecord& record);

  void showPathway();
  void showBudget();
  void showWorking();
  void showSignIn();
  void showStoredValues();
  void rebuildArchiveRows();

  void openAmazonWizard();
  void amazonWizardEnded(bool finished);
  void openDeleteSheet(const std::string& id);
  void closeDeleteSheet();

  SettingsModel& model_;
  SettingsHost& host_;

  SectionPage* scroll_ = nullptr;
  QWidget* column_ = nullptr;
  ToggleSwitch* pathwaySwitch_ = nullptr;
  Note* pathwayNote_ = nullptr;
  Stepper* daysStepper_ = nullptr;
  BrandText* daysLabel_ = nullptr;
  Help* daysHelp_ = nullptr;
  QLineEdit* budgetField_ = nullptr;
  QPushButton* changeAlert_ = nullptr;
  StatusBadge* savedBadge_ = nullptr;
  ErrorNote* budgetError_ = nullptr;
  DisclosureGroup* advanced_ = nullptr;
  BrandText* bucket_ = nullptr;
  BrandText* region_ = nullptr;
  QPushButton* signInAgain_ = nullptr;
  Help* signInMessage_ = nullptr;
  QWidget* archiveRows_ = nullptr;
  QVBoxLayout* archiveRowsLayout_ = nullptr;

  bool readAgainOnShow_ = false;  ///< hidden since the last read

  QPointer<DeleteSheet> deleteSheet_;
  std::unique_ptr<WizardModel> amazonWizard_;
  QPointer<QWidget> wizardDialog_;
};

}  // namespace zephalt

/*
 * Builds the settings page's widgets and keeps them in step with SettingsModel. Each model change
 * signal is wired to a show method that copies model fields into widgets, and user input goes back
 * through the model's setters. Values that come from the store have no signal: the restore days,
 * bucket, region and deletable archives. reload reads them again, once in the constructor and
 * again whenever the page is shown after being hidden. The page holds at most one Amazon Photos
 * wizard and one delete sheet at a time. Closing the delete sheet, or finishing the wizard, asks
 * the host to refresh, and the page then reads what depends on the store again.
 */
#include "ZephaltUI/Settings/SettingsView.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <map>

#include "ZephaltUI/Analyze/Note.h"
#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/CardModifier.h"
#include "ZephaltUI/Brand/Help.h"
#include "ZephaltUI/Brand/Layouts.h"
#include "ZephaltUI/Brand/QtText.h"
#include "ZephaltUI/Brand/QuietButtonStyle.h"
#include "ZephaltUI/Brand/SectionTitle.h"
#include "ZephaltUI/Brand/StatusBadge.h"
#include "ZephaltUI/Brand/TapeLabel.h"
#include "ZephaltUI/Brand/TextField.h"
#include "ZephaltUI/Brand/ZPFont.h"
#include "ZephaltUI/Format/Format.h"
#include "ZephaltUI/Main/PageHeader.h"
#include "ZephaltUI/Main/SectionPage.h"
#include "ZephaltUI/Settings/DeleteArchiveModel.h"
#include "ZephaltUI/Settings/DeleteSheet.h"
#include "ZephaltUI/Settings/DisclosureGroup.h"
#include "ZephaltUI/Settings/SettingsHost.h"
#include "ZephaltUI/Settings/SettingsModel.h"
#include "ZephaltUI/Settings/Stepper.h"
#include "ZephaltUI/Settings/ToggleSwitch.h"
#include "ZephaltUI/Wizard/ErrorNote.h"
#include "ZephaltUI/Wizard/WizardDialog.h"
#include "ZephaltUI/Wizard/WizardModel.h"

namespace zephalt {

namespace {

/// A horizontal line of 1 in zpBorder over the full width.
class Divider : public QWidget {
 public:
  // A fixed height of 1 with an expanding width makes the line span the whole column, whatever is
  // beside it.
  Divider() {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), zpBorder.current()); }
};

/// "Keep thawed files ready for 3 days".
QString daysLabelText(int days) { return "Keep thawed files ready for " + qtText(Format::count(days, "day")); }

}  // namespace

SettingsView::SettingsView(SettingsModel& model, SettingsHost& host, QWidget* parent)
    : QWidget(parent), model_(model), host_(host) {
  // The frame of the section pages: the column takes the page's width up to its maximum and is
  // centred in what is left, whatever its content asks for.
  scroll_ = new SectionPage;
  column_ = scroll_->columnWidget();
  // All the cards are built before any connection is made, so every widget pointer the show
  // methods use already exists when they run.
  fillColumn(*scroll_->column());
  stack(this, 0)->addWidget(scroll_);

  connect(&model_, &SettingsModel::pathwayOnChanged, this, &SettingsView::showPathway);
  connect(&model_, &SettingsModel::pathwayMessageChanged, this, &SettingsView::showPathway);
  // Opens the wizard only on a change to true; the drop back to false in amazonSetupEnded also
  // emits this signal and is ignored here.
  connect(&model_, &SettingsModel::needsAmazonSetupChanged, this, [this] {
    if (model_.needsAmazonSetup()) openAmazonWizard();
  });
  connect(&model_, &SettingsModel::budgetTextChanged, this, &SettingsView::showBudget);
  connect(&model_, &SettingsModel::budgetErrorChanged, this, &SettingsView::showBudget);
  connect(&model_, &SettingsModel::budgetSavedChanged, this, &SettingsView::showBudget);
  connect(&model_, &SettingsModel::isWorkingChanged, this, &SettingsView::showWorking);
  connect(&model_, &SettingsModel::signInMessageChanged, this, &SettingsView::showSignIn);
  // The signals fire only on later changes, so these calls fill the widgets from the model once at
  // the start.
  showPathway();
  showBudget();
  showWorking();
  showSignIn();
  // reload reads the stored values and archive rows and clears readAgainOnShow_, so the first
  // showEvent does not read them again.
  reload();
}

SettingsView::~SettingsView() {
  // A wizard still open goes away with the page: for the settings it was cancelled.
  if (amazonWizard_) {
    // The dialog is deleted before the wizard model it shows. amazonSetupEnded then lowers
    // needsAmazonSetup in the long-lived model, so a later page can raise it again.
    delete wizardDialog_.data();
    amazonWizard_.reset();
    model_.amazonSetupEnded();
  }
  // When no sheet is open, the pointer is null and this delete does nothing.
  delete deleteSheet_.data();
}

void SettingsView::reload() {
  // Reads everything that comes from the store and has no signal; clearing the flag marks the page
  // as fresh until it is next hidden.
  showStoredValues();
  rebuildArchiveRows();
  readAgainOnShow_ = false;
}

void SettingsView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A page just made was read by its constructor: reading it again at its first showing would
  // only repeat the same work.
  if (readAgainOnShow_) reload();
}

void SettingsView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Any hiding marks the page as stale, so the next showEvent reads the store again in case it
  // changed while the page was hidden.
  readAgainOnShow_ = true;
}

void SettingsView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), zpBackground.current()); }

// MARK: The column and its cards

void SettingsView::fillColumn(QVBoxLayout& layout) {
  // The cards appear from top to bottom in the order they are made, each wrapped by card() on
  // zpSurface.
  layout.addWidget(new PageHeader("Settings"));
  for (QWidget* content : {makeAmazonCard(), makeDaysCard(), makeAlertCard(), makePasswordCard()})
    layout.addWidget(card(content, zpSurface));
  layout.addWidget(card(makeAdvancedCard(), zpSurface));
}

QWidget* SettingsView::makeAmazonCard() {
  auto* content = new QWidget;
  auto* layout = stack(content, cardSpacing);
  const QString title = "Store photos on Amazon Photos";
  auto* titleRow = new QWidget;
  auto* titleLayout = row(titleRow);
  titleLayout->addWidget(new SectionTitle(title), 1, Qt::AlignVCenter);
  pathwaySwitch_ = new ToggleSwitch;
  pathwaySwitch_->setObjectName("pathwaySwitch");
  pathwaySwitch_->setAccessibleName(title);
  titleLayout->addWidget(pathwaySwitch_, 0, Qt::AlignVCenter);
  // The switch's new state is only a request: the model decides, and showPathway then sets the
  // switch back to pathwayOn.
  connect(pathwaySwitch_, &ToggleSwitch::toggled, this, [this](bool on) {
    model_.setPathway(on);
    showPathway();  // turning on shows off again until the wizard has stored it
  });
  layout->addWidget(titleRow);
  layout->addWidget(new Help("Free and unlimited with Prime. Videos and other files always go to Deep Archive."));
  // The note starts empty; showPathway fills it and hides it while there is no message.
  pathwayNote_ = new Note("info.circle", QString(), zpPrimary);
  layout->addWidget(pathwayNote_);
  return content;
}

QWidget* SettingsView::makeDaysCard() {
  auto* content = new QWidget;
  auto* layout = stack(content, cardSpacing);
  layout->addWidget(new SectionTitle("Getting files back"));
  auto* stepperRow = new QWidget;
  auto* stepperLayout = row(stepperRow);
  daysLabel_ = new BrandText(QString(), ZPFont::body(), zpText, TextFlow::oneLine);
  // The stepper's range equals the model's clamp range, so it never offers a value that
  // setRestoreDays would change.
  daysStepper_ = new Stepper(SettingsModel::minimumRestoreDays, SettingsModel::maximumRestoreDays);
  daysStepper_->setObjectName("restoreDaysStepper");
  daysStepper_->setAccessibleName("Days to keep thawed files ready");
  // setRestoreDays emits nothing, so the stepper, label and cost note are redrawn here right after
  // the write.
  connect(daysStepper_, &Stepper::stepped, this, [this](int days) {
    model_.setRestoreDays(days);
    showStoredValues();
  });
  stepperLayout->addWidget(daysLabel_, 0, Qt::AlignVCenter);
  stepperLayout->addWidget(daysStepper_, 0, Qt::AlignVCenter);
  stepperLayout->addStretch();
  layout->addWidget(stepperRow);
  daysHelp_ = new Help(QString());
  layout->addWidget(daysHelp_);
  return content;
}

QWidget* SettingsView::makeAlertCard() {
  auto* content = new QWidget;
  auto* layout = stack(content, cardSpacing);
  layout->addWidget(new SectionTitle("Spending alert"));
  layout->addWidget(new Help("Amazon emails you if the month's bill goes past this amount."));
  auto* fieldRow = new QWidget;
  auto* fieldLayout = row(fieldRow, cardSpacing);
  fieldLayout->addWidget(new BrandText("$", ZPFont::body(), zpText, TextFlow::oneLine), 0, Qt::AlignVCenter);
  budgetField_ = new TextField;
  budgetField_->setObjectName("budgetField");
  budgetField_->setAccessibleName("Spending alert in dollars");
  budgetField_->setPlaceholderText("5");
  budgetField_->setFixedWidth(budgetFieldWidth);
  // textEdited fires only for user edits, not for setText, so showBudget writing into the field
  // does not feed back into the model.
  connect(budgetField_, &QLineEdit::textEdited, this,
          [this](const QString& typed) { model_.setBudgetText(typed.toStdString()); });
  fieldLayout->addWidget(budgetField_, 0, Qt::AlignVCenter);
  changeAlert_ = QuietButtonStyle::makeButton("Change alert", zpPrimary);
  // showWorking disables this button while isWorking is true, so a second change cannot start
  // until the first ends.
  connect(changeAlert_, &QPushButton::clicked, this, [this] { model_.saveBudget(); });
  fieldLayout->addWidget(changeAlert_, 0, Qt::AlignVCenter);
  // The badge is visible only while budgetSaved is true; showBudget sets its visibility.
  savedBadge_ = new StatusBadge("Changed", "checkmark.circle.fill", zpSuccess);
  fieldLayout->addWidget(savedBadge_, 0, Qt::AlignVCenter);
  fieldLayout->addStretch();
  layout->addWidget(fieldRow);
  layout->addWidget(new Help("You'll sign in to AWS in your browser to change it."));
  budgetError_ = new ErrorNote(QString());
  layout->addWidget(budgetError_);
  return content;
}

QWidget* SettingsView::makePasswordCard() {
  auto* content = new QWidget;
  auto* layout = stack(content, passwordCardSpacing);
  layout->addWidget(new SectionTitle("Password protection"));
  layout->addWidget(new Help("Coming later. Amazon already encrypts everything Zephalt stores."));
  return content;
}

QWidget* SettingsView::makeAdvancedCard() {
  auto* content = new QWidget;
  content->setFont(ZPFont::body());
  auto* layout = stack(content, advancedSpacing);
  // labelled adds a label-and-value line to this card and stores the value label in the given
  // pointer, so showStoredValues can fill bucket_ and region_ later.
  const auto labelled = [&](const QString& label, BrandText*& value) {
    auto* line = new QWidget;
    auto* lineLayout = row(line);
    lineLayout->addWidget(new BrandText(label, ZPFont::body(), zpText, TextFlow::oneLine));
    lineLayout->addStretch();
    value = new BrandText(QString(), ZPFont::body(), zpTextSecondary, TextFlow::oneLine);
    lineLayout->addWidget(value);
    layout->addWidget(line);
  };
  labelled("AWS storage space (bucket)", bucket_);
  labelled("AWS region", region_);

  auto* signInRow = new QWidget;
  auto* signInLayout = row(signInRow, 10);
  signInAgain_ = QuietButtonStyle::makeButton("Sign in again", zpPrimary);
  connect(signInAgain_, &QPushButton::clicked, this, [this] { model_.signInAgain(); });
  signInLayout->addWidget(signInAgain_, 0, Qt::AlignLeft | Qt::AlignVCenter);  // its own width, message or not
  signInMessage_ = new Help(QString());
  signInLayout->addWidget(signInMessage_, 1, Qt::AlignVCenter);
  layout->addWidget(signInRow);

  layout->addWidget(new Divider);
  layout->addWidget(new BrandText("Delete an archive from storage", ZPFont::system(13, QFont::DemiBold), zpText));
  layout->addWidget(new Help("This deletes the stored copy in Amazon. Files on this computer aren't touched."));
  // The archive rows get their own container so that rebuildArchiveRows can hide it as a whole
  // when there are none.
  archiveRows_ = new QWidget;
  archiveRowsLayout_ = stack(archiveRows_, advancedSpacing);
  layout->addWidget(archiveRows_);

  // All of the advanced content goes into a DisclosureGroup titled "Advanced", and that group is
  // what the column receives.
  advanced_ = new DisclosureGroup(new SectionTitle("Advanced"), content, advancedTopSpace);
  advanced_->setObjectName("advanced");
  return advanced_;
}

QWidget* SettingsView::makeArchiveRow(const ArchiveRecord& record) {
  auto* line = new QWidget;
  // The "row:" object name is the key rebuildArchiveRows uses to keep this row across rebuilds.
  line->setObjectName(qtText("row:" + record.id));
  auto* layout = row(line);
  layout->addWidget(new TapeLabel(qtText(record.name), 13), 0, Qt::AlignVCenter);
  layout->addWidget(
      new BrandText(qtText(Format::day(record.createdAt)), ZPFont::caption(), zpTextSecondary, TextFlow::oneLine), 0,
      Qt::AlignVCenter);
  layout->addStretch();
  // deleteButtons finds this button as the row's direct QPushButton child.
  auto* remove = QuietButtonStyle::makeButton("Delete\u2026", zpDanger);
  remove->setObjectName(qtText("delete:" + record.id));
  remove->setAccessibleName(qtText("Delete \"" + record.name + "\" from storage"));
  // The lambda captures the id by value, not the record, so a click looks the archive up in the
  // store afresh.
  connect(remove, &QPushButton::clicked, this, [this, id = record.id] { openDeleteSheet(id); });
  layout->addWidget(remove, 0, Qt::AlignVCenter);
  return line;
}

// MARK: Showing the model

void SettingsView::showPathway() {
  {
    // Blocks the switch's signals so that setting it from the model does not emit toggled and call
    // setPathway again.
    const QSignalBlocker blocker(pathwaySwitch_);
    pathwaySwitch_->setChecked(model_.pathwayOn());
  }
  const auto& message = model_.pathwayMessage();
  pathwayNote_->setText(message ? qtText(*message) : QString());
  pathwayNote_->setVisible(message.has_value());
}

void SettingsView::showBudget() {
  const QString typed = qtText(model_.budgetText());
  // The field is written only when its text differs, so the cursor and selection stay in place
  // while the user types.
  if (budgetField_->text() != typed) budgetField_->setText(typed);
  savedBadge_->setVisible(model_.budgetSaved());
  const auto& error = model_.budgetError();
  budgetError_->setText(error ? qtText(*error) : QString());
  budgetError_->setVisible(error.has_value());
}

void SettingsView::showWorking() {
  // Both buttons share the one isWorking flag, so a running budget change also disables "Sign in
  // again", and the other way round.
  changeAlert_->setEnabled(!model_.isWorking());
  signInAgain_->setEnabled(!model_.isWorking());
}

void SettingsView::showSignIn() {
  const auto& message = model_.signInMessage();
  signInMessage_->setText(message ? qtText(*message) : QString());
  signInMessage_->setVisible(message.has_value());
}

void SettingsView::showStoredValues() {
  const AppSettings settings = model_.settings();
  // The stepper and label show the stored days as they are; 3 gives "Keep thawed files ready for 3
  // days".
  daysStepper_->setValue(settings.restoreDays);
  daysLabel_->setText(daysLabelText(settings.restoreDays));
  // The cost note comes from the model, with a fixed sentence added after it.
  daysHelp_->setText(qtText(model_.restoreDaysCostNote()) + " Fewer days costs less.");
  // A missing bucket shows "Not set up yet"; the region is shown as it is stored.
  bucket_->setText(settings.bucket ? qtText(*settings.bucket) : QString("Not set up yet"));
  region_->setText(qtText(settings.region));
}

void SettingsView::rebuildArchiveRows() {
  // An archive's row stays while the archive does, so the focus that a delete sheet's "Delete…"
  // held comes back to it when the sheet closes.
  std::map<QString, QWidget*> old;
  // Empties the layout and keeps each row widget by its object name. takeAt removes only the
  // layout item, so the widgets stay alive and can be reused.
  while (QLayoutItem* item = archiveRowsLayout_->takeAt(0)) {
    old.emplace(item->widget()->objectName(), item->widget());
    delete item;
  }
  // The rows follow the order of deletableArchives, newest first.
  const auto archives = model_.deletableArchives();
  for (const auto& record : archives) {
    // An archive that still has a row gets that row back, moved to its new position; an archive
    // without one gets a new row.
    const auto kept = old.find(qtText("row:" + record->id));
    archiveRowsLayout_->addWidget(kept != old.end() ? kept->second : makeArchiveRow(*record));
    // Erasing each reused entry leaves in old only the rows whose archive is no longer deletable.
    if (kept != old.end()) old.erase(kept);
  }
  // These leftover rows belong to archives that are gone or no longer have a live object, and they
  // are destroyed.
  for (const auto& [name, line] : old) {
    line->hide();  // hands a focus it holds on to a neighbour (FocusRing)
    delete line;
  }
  // The rows' container is hidden when no archive can be deleted.
  archiveRows_->setVisible(!archives.empty());
}

// These return the text the widgets show now, not values read from the model.
QString SettingsView::restoreDaysLabel() const { return daysLabel_->text(); }
QString SettingsView::restoreDaysHelp() const { return daysHelp_->text(); }
QString SettingsView::bucketText() const { return bucket_->text(); }
QString SettingsView::regionText() const { return region_->text(); }

// Collects each row's delete button in row order, skipping layout items that hold no widget.
std::vector<QPushButton*> SettingsView::deleteButtons() const {
  std::vector<QPushButton*> buttons;
  for (int i = 0; i < archiveRowsLayout_->count(); ++i) {
    if (QWidget* line = archiveRowsLayout_->itemAt(i)->widget()) {
      buttons.push_back(line->findChild<QPushButton*>(QString(), Qt::FindDirectChildrenOnly));
    }
  }
  return buttons;
}

// MARK: Sheets

void SettingsView::openAmazonWizard() {
  // At most one wizard at a time: a request while one is open is ignored.
  if (amazonWizard_) return;
  // The host builds the wizard, so it can supply a different one; the page owns it through
  // amazonWizard_.
  amazonWizard_ = host_.makeAmazonWizard();
  // The two callbacks tell a finish (true) from a cancel (false), and both end in
  // amazonWizardEnded.
  wizardDialog_ = WizardDialog::open(
      *amazonWizard_, [this] { amazonWizardEnded(true); }, [this] { amazonWizardEnded(false); }, this);
}

void SettingsView::amazonWizardEnded(bool finished) {
  wizardDialog_ = nullptr;  // it closes itself
  // The wizard model is released before the settings model reads the pathway from the store again.
  amazonWizard_.reset();
  // Lowers needsAmazonSetup and reads the pathway from the store again, whatever the result.
  model_.amazonSetupEnded();
  // Only a finished wizard makes the host refresh.
  if (finished) host_.refresh();
  // The stored values are redrawn after both a finish and a cancel.
  showStoredValues();
}

void SettingsView::openDeleteSheet(const std::string& id) {
  // Only one sheet at a time: a click while a sheet is open does nothing.
  if (deleteSheet_) return;
  std::unique_ptr<DeleteArchiveModel> model = model_.deleteModel(id);
  // deleteModel returns null when the store has no archive with this id, and no sheet opens.
  if (!model) return;  // not reached: the store keeps every archive it ever held
  // The sheet takes ownership of its model and calls closeDeleteSheet when it is done.
  deleteSheet_ = new DeleteSheet(
      std::move(model), [this] { closeDeleteSheet(); }, this);
  deleteSheet_->show();
}

void SettingsView::closeDeleteSheet() {
  // Guards against a second close after the pointer has already been cleared.
  if (!deleteSheet_) return;
  // Deferred: this runs inside one of the sheet's own handlers.
  deleteSheet_->hide();
  // Clearing the pointer at once lets a new sheet open even before the old one is destroyed.
  deleteSheet_->deleteLater();
  deleteSheet_ = nullptr;
  // The host refreshes first. reload then reads the stored values and rebuilds the archive rows,
  // keeping the row whose button opened the sheet if its archive is still deletable.
  host_.refresh();
  reload();
}

}  // namespace zephalt

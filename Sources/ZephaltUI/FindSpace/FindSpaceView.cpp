#include "ZephaltUI/FindSpace/FindSpaceView.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "ZephaltUI/Brand/BrandScrollBars.h"
#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/BusySpinner.h"
#include "ZephaltUI/Brand/CardModifier.h"
#include "ZephaltUI/Brand/Help.h"
#include "ZephaltUI/Brand/Layouts.h"
#include "ZephaltUI/Brand/Picker.h"
#include "ZephaltUI/Brand/PrimaryButtonStyle.h"
#include "ZephaltUI/Brand/QtText.h"
#include "ZephaltUI/Brand/QuietButtonStyle.h"
#include "ZephaltUI/Brand/SymbolLabel.h"
#include "ZephaltUI/Brand/TickBox.h"
#include "ZephaltUI/Brand/ZPFont.h"
#include "ZephaltUI/FindSpace/FindSpaceCards.h"
#include "ZephaltUI/FindSpace/FindSpaceModel.h"
#include "ZephaltUI/FindSpace/FindSpacePageState.h"
#include "ZephaltUI/FindSpace/FindSpaceText.h"
#include "ZephaltUI/FindSpace/MoveToTrashSheet.h"
#include "ZephaltUI/FindSpace/SuggestionListCard.h"
#include "ZephaltUI/FindSpace/TreemapCard.h"
#include "ZephaltUI/FindSpace/TreemapCardContent.h"
#include "ZephaltUI/Wizard/ErrorNote.h"

namespace zephalt {

namespace {

/// Fills `picker` with `entries` (value, label) and selects `current`, adding it as one more entry
/// when it is not among them. Emits nothing.
template <class Value>
void fillPicker(QComboBox* picker, const std::vector<std::pair<Value, QString>>& entries, Value current,
                const QString& currentLabel) {
  const QSignalBlocker blocker(picker);
  picker->clear();
  for (const auto& [value, label] : entries) picker->addItem(label, QVariant::fromValue(value));
  int index = picker->findData(QVariant::fromValue(current));
  if (index < 0) {
    picker->addItem(currentLabel, QVariant::fromValue(current));
    index = picker->count() - 1;
  }
  picker->setCurrentIndex(index);
}

}  // namespace

FindSpaceView::FindSpaceView(FindSpaceModel& model, std::function<void()> openSystemSettings, QWidget* parent)
    : QWidget(parent),
      model_(model),
      page_(new FindSpacePageState(this)),
      calendar_(TimeZone::local()),
      home_(QDir::homePath()) {
  // The screen paints zpBackground itself, behind the scrolled column.
  scroll_ = makeVerticalScrollArea(makeColumn(std::move(openSystemSettings)));
  stack(this, 0)->addWidget(scroll_);

  connect(&model_, &FindSpaceModel::phaseChanged, this, &FindSpaceView::showPhase);
  connect(&model_, &FindSpaceModel::resultChanged, this, &FindSpaceView::showPhase);
  connect(&model_, &FindSpaceModel::resultChanged, this, &FindSpaceView::showResult);
  connect(&model_, &FindSpaceModel::staleAfterMonthsChanged, this, &FindSpaceView::showPickers);
  connect(&model_, &FindSpaceModel::minimumBytesChanged, this, &FindSpaceView::showPickers);
  // Drives are asked again on these, not on every change: a scan reports progress many times a
  // second, and asking reads the mount table.
  connect(&model_, &FindSpaceModel::tickedDrivesChanged, this, &FindSpaceView::showDrives);
  connect(&model_, &FindSpaceModel::resultChanged, this, &FindSpaceView::showDrives);
  connect(&model_, &FindSpaceModel::askingForFullDiskAccessChanged, this, &FindSpaceView::showAccess);
  connect(page_, &FindSpacePageState::noteChanged, this, &FindSpaceView::showNote);
  connect(page_, &FindSpacePageState::confirmingChanged, this, &FindSpaceView::showConfirming);
  showPhase();
  showPickers();
  showDrives();
  showAccess();
  showNote();
  showResult();
}

FindSpaceView::~FindSpaceView() {
  stopShowTask();
  delete sheet_.data();
}

// MARK: Building

QWidget* FindSpaceView::makeColumn(std::function<void()> openSystemSettings) {
  auto* column = new QWidget;
  auto* layout = stack(column, itemSpacing);
  layout->setContentsMargins(margin, margin, margin, margin);
  layout->addWidget(makeHeader());

  accessContent_ = new FullDiskAccessCard(model_, std::move(openSystemSettings));
  accessCard_ = card(accessContent_, zpSurface);
  layout->addWidget(accessCard_);

  failure_ = new ErrorNote(QString());
  layout->addWidget(failure_);
  note_ = new SymbolLabel("checkmark.circle", QString(), ZPFont::body(), zpSuccess);
  layout->addWidget(note_);

  const auto confirm = [this](const SpaceSuggestion& suggestion) { page_->setConfirming(suggestion); };
  treemapContent_ = new TreemapCard(model_, *page_, calendar_, confirm);
  treemapCard_ = card(treemapContent_, zpSurface);
  layout->addWidget(treemapCard_);
  listContent_ = new SuggestionListCard(model_, home_, calendar_, confirm);
  listCard_ = card(listContent_, zpSurface);
  layout->addWidget(listCard_);
  auto* notScannedHolder = new QWidget;
  notScannedHolder_ = stack(notScannedHolder, 0);
  layout->addWidget(notScannedHolder);
  layout->addStretch();
  return column;
}

QWidget* FindSpaceView::makeHeader() {
  auto* header = new QWidget;
  auto* layout = stack(header, headerSpacing);
  layout->addWidget(makeTitleRow());
  layout->addWidget(
      new Help("Big folders nobody has opened in a while, and what they'd cost in cold storage. "
               "Nothing leaves your computer while Zephalt looks."));
  layout->addWidget(makeProgressRow());
  layout->addWidget(makeFilterRow());
  driveRow_ = new QWidget;
  row(driveRow_, driveSpacing);
  layout->addWidget(driveRow_);
  return header;
}

QWidget* FindSpaceView::makeTitleRow() {
  auto* titleRow = new QWidget;
  auto* layout = row(titleRow, 0);
  layout->addWidget(new BrandText("Find space", ZPFont::title(), zpText, TextFlow::oneLine), 0, Qt::AlignVCenter);
  layout->addStretch();
  scan_ = new QPushButton;
  PrimaryButtonStyle::apply(scan_);
  scan_->setAutoDefault(false);
  connect(scan_, &QPushButton::clicked, this, [this] { model_.requestScan(); });
  cancel_ = new QPushButton("Cancel");
  QuietButtonStyle::apply(cancel_, zpPrimary);
  cancel_->setAutoDefault(false);
  connect(cancel_, &QPushButton::clicked, this, [this] { model_.cancelScan(); });
  layout->addWidget(scan_, 0, Qt::AlignVCenter);
  layout->addWidget(cancel_, 0, Qt::AlignVCenter);
  return titleRow;
}

QWidget* FindSpaceView::makeProgressRow() {
  auto* progressRow = new QWidget;
  auto* layout = row(progressRow, progressSpacing);
  spinner_ = new BusySpinner;
  progress_ = new BrandText(QString(), ZPFont::caption(), zpTextSecondary);
  layout->addWidget(spinner_, 0, Qt::AlignVCenter);
  layout->addWidget(progress_, 1, Qt::AlignVCenter);
  return progressRow;
}

QWidget* FindSpaceView::labelledPicker(const QString& title, QComboBox* picker, int width) {
  auto* labelled = new QWidget;
  labelled->setFixedWidth(width);
  auto* layout = row(labelled, 6);
  layout->addWidget(new BrandText(title, ZPFont::body(), zpText, TextFlow::oneLine), 0, Qt::AlignVCenter);
  picker->setFont(ZPFont::body());
  picker->setAccessibleName(title);
  picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  layout->addWidget(picker, 1, Qt::AlignVCenter);
  return labelled;
}

QWidget* FindSpaceView::makeFilterRow() {
  auto* filters = new QWidget;
  auto* layout = row(filters, pickerSpacing);
  stalePicker_ = new Picker;
  stalePicker_->setObjectName("stalePicker");
  connect(stalePicker_, &QComboBox::activated, this,
          [this](int index) { model_.setStaleAfterMonths(stalePicker_->itemData(index).toInt()); });
  minimumPicker_ = new Picker;
  minimumPicker_->setObjectName("minimumPicker");
  connect(minimumPicker_, &QComboBox::activated, this,
          [this](int index) { model_.setMinimumBytes(minimumPicker_->itemData(index).toLongLong()); });
  layout->addWidget(labelledPicker("Not opened in", stalePicker_, stalePickerWidth), 0, Qt::AlignVCenter);
  layout->addWidget(labelledPicker("At least", minimumPicker_, minimumPickerWidth), 0, Qt::AlignVCenter);
  layout->addStretch();
  return filters;
}

// MARK: Showing the model

void FindSpaceView::showPhase() {
  const auto& phase = model_.phase();
  const auto* scanning = std::get_if<FindSpaceModel::Scanning>(&phase);
  scan_->setVisible(!scanning);
  cancel_->setVisible(scanning != nullptr);
  scan_->setText(model_.result() ? "Scan again" : "Scan my computer");
  spinner_->setVisible(scanning != nullptr);
  if (scanning)
    progress_->setText(qtText(FindSpaceText::lookedAt(scanning->progress)));
  else if (const auto& result = model_.result())
    progress_->setText(qtText(FindSpaceText::scanned(result->scannedAt, model_.currentDate(), calendar_)));
  else
    progress_->setText("Not scanned yet");
  const auto* failed = std::get_if<FindSpaceModel::Failed>(&phase);
  failure_->setText(failed ? qtText(failed->message) : QString());
  failure_->setVisible(failed != nullptr);
}

void FindSpaceView::showPickers() {
  std::vector<std::pair<int, QString>> stale;
  for (const int months : FindSpaceModel::staleChoices)
    stale.emplace_back(months, qtText(FindSpaceText::staleChoice(months)));
  fillPicker(stalePicker_, stale, model_.staleAfterMonths(),
             qtText(FindSpaceText::staleChoice(model_.staleAfterMonths())));
  std::vector<std::pair<qlonglong, QString>> minimum;
  for (const std::int64_t bytes : FindSpaceModel::minimumChoices)
    minimum.emplace_back(bytes, qtText(FindSpaceText::minimumChoice(bytes)));
  fillPicker(minimumPicker_, minimum, static_cast<qlonglong>(model_.minimumBytes()),
             qtText(FindSpaceText::minimumChoice(model_.minimumBytes())));
}

void FindSpaceView::showDrives() {
  std::vector<std::string> drives;
  for (const auto& drive : model_.availableDrives()) drives.push_back(drive.string());
  const auto& ticked = model_.tickedDrives();
  if (drives != shownDrives_) {
    shownDrives_ = drives;
    auto* layout = driveRow_->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
      if (QWidget* widget = item->widget()) {
        widget->hide();
        widget->deleteLater();  // the change may come from inside a box's own handler
      }
      delete item;
    }
    driveBoxes_.clear();
    static_cast<QHBoxLayout*>(layout)->addWidget(
        new BrandText("Also scan:", ZPFont::body(), zpTextSecondary, TextFlow::oneLine), 0, Qt::AlignVCenter);
    for (const std::string& drive : drives) {
      auto* box = new TickBox(qtText(lastPathComponent(drive)), ZPFont::body());
      box->setObjectName(qtText("drive:" + drive));
      // Side by side, each on one line: a little room beyond the measured width keeps a name from
      // wrapping where glyphs come out wider (a high-density screen).
      box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
      box->setMinimumWidth(box->sizeHint().width() + driveNameSlack);
      connect(box, &TickBox::clicked, this, [this, drive](bool on) {
        auto list = model_.tickedDrives();
        if (on)
          list.push_back(drive);
        else
          std::erase(list, drive);
        model_.setTickedDrives(std::move(list));
      });
      driveBoxes_.push_back(box);
      static_cast<QHBoxLayout*>(layout)->addWidget(box, 0, Qt::AlignVCenter);
    }
    static_cast<QHBoxLayout*>(layout)->addStretch();
  }
  for (std::size_t i = 0; i < drives.size(); ++i) {
    const QSignalBlocker blocker(driveBoxes_[i]);
    driveBoxes_[i]->setChecked(std::find(ticked.begin(), ticked.end(), drives[i]) != ticked.end());
  }
  driveRow_->setVisible(!drives.empty());
}

void FindSpaceView::showAccess() { accessCard_->setVisible(model_.askingForFullDiskAccess()); }

void FindSpaceView::showNote() {
  const auto& note = page_->note();
  note_->setText(note ? qtText(*note) : QString());
  note_->setVisible(note.has_value());
}

void FindSpaceView::showResult() {
  const auto& result = model_.result();
  treemapCard_->setVisible(result != nullptr);
  listCard_->setVisible(result != nullptr);
  if (notScanned_) {
    notScanned_->hide();
    notScanned_->deleteLater();
    notScanned_ = nullptr;
  }
  if (result && !result->notScanned.empty()) {
    notScanned_ = new NotScannedCard(*result, home_);
    notScannedHolder_->addWidget(notScanned_);
  }
}

void FindSpaceView::showConfirming() {
  const auto& confirming = page_->confirming();
  if (sheet_ && (!confirming || sheet_->suggestion() != *confirming)) {
    sheet_->hide();
    sheet_->deleteLater();  // this may run inside one of the sheet's own handlers
    sheet_ = nullptr;
  }
  if (!confirming || sheet_) return;
  sheet_ = new MoveToTrashSheet(
      model_, *confirming, [this] { page_->setConfirming(std::nullopt); }, [this] { confirmFree(); }, this);
  sheet_->show();
}

void FindSpaceView::confirmFree() {
  if (!page_->confirming()) return;
  const SpaceSuggestion suggestion = *page_->confirming();
  page_->setConfirming(std::nullopt);
  // The note goes to the screen's state if the screen is still there when the pass ends.
  model_.freeSpace(suggestion, [page = QPointer<FindSpacePageState>(page_)](std::int64_t moved) {
    if (page) page->setNote(FindSpaceText::movedNote(moved));
  });
}

// MARK: Shown and hidden

void FindSpaceView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  showDrives();
  showPhase();
  startShowTask();
}

void FindSpaceView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  stopShowTask();
}

void FindSpaceView::startShowTask() {
  stopShowTask();
  showTask_.emplace();
  // Only the model and the token are captured: the completion runs only while the model lives,
  // and the token says whether the screen still wants it.
  model_.loadSavedResult([&model = model_, stop = showTask_->get_token()] {
    if (!stop.stop_requested() && model.result()) model.refreshRowStates(stop);
  });
}

void FindSpaceView::stopShowTask() {
  if (showTask_) showTask_->request_stop();
  showTask_.reset();
}

void FindSpaceView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), zpBackground.current()); }

// MARK: Accessors

QPushButton* FindSpaceView::scanButton() const { return scan_->isVisibleTo(this) ? scan_ : nullptr; }

QPushButton* FindSpaceView::cancelButton() const { return cancel_->isVisibleTo(this) ? cancel_ : nullptr; }

QString FindSpaceView::progressText() const { return progress_->text(); }

bool FindSpaceView::isProgressSpinning() const { return spinner_->isVisibleTo(this); }

std::vector<TickBox*> FindSpaceView::driveBoxes() const {
  return driveRow_->isVisibleTo(this) ? driveBoxes_ : std::vector<TickBox*>{};
}

FullDiskAccessCard* FindSpaceView::accessCard() const {
  return accessCard_->isVisibleTo(this) ? accessContent_ : nullptr;
}

QString FindSpaceView::failureText() const { return failure_->isVisibleTo(this) ? failure_->text() : QString(); }

QString FindSpaceView::noteText() const { return note_->isVisibleTo(this) ? note_->text() : QString(); }

TreemapCard* FindSpaceView::treemapCard() const { return treemapCard_->isVisibleTo(this) ? treemapContent_ : nullptr; }

SuggestionListCard* FindSpaceView::listCard() const { return listCard_->isVisibleTo(this) ? listContent_ : nullptr; }

}  // namespace zephalt

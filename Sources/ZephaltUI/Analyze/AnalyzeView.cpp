#include "ZephaltUI/Analyze/AnalyzeView.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QtMath>

#include "ZephaltUI/Analyze/AnalyzeModel.h"
#include "ZephaltUI/Analyze/Bullet.h"
#include "ZephaltUI/Analyze/Note.h"
#include "ZephaltUI/Brand/BrandScrollBars.h"
#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/BusySpinner.h"
#include "ZephaltUI/Brand/CardModifier.h"
#include "ZephaltUI/Brand/Divider.h"
#include "ZephaltUI/Brand/Help.h"
#include "ZephaltUI/Brand/Layouts.h"
#include "ZephaltUI/Brand/PrimaryButtonStyle.h"
#include "ZephaltUI/Brand/QtText.h"
#include "ZephaltUI/Brand/QuietButtonStyle.h"
#include "ZephaltUI/Brand/ReturnKey.h"
#include "ZephaltUI/Brand/TapeLabel.h"
#include "ZephaltUI/Brand/TickBox.h"
#include "ZephaltUI/Brand/ZPFont.h"
#include "ZephaltUI/Format/Format.h"
#include "ZephaltUI/Settings/DisclosureGroup.h"
#include "ZephaltUI/Wizard/ErrorNote.h"

namespace zephalt {
namespace {

using PhaseCase = AnalyzeModel::Phase::Case;

/// Shows `note` with `text` while there is a text.
void showNote(Note* note, const std::optional<std::string>& text) {
  if (text) note->setText(qtText(*text));
  note->setVisible(text.has_value());
}

/// Whether a plan stores anything: a bundle or a file on its own.
bool holdsFiles(const ArchivePlan& plan) { return !plan.bundles.empty() || !plan.individualFiles.empty(); }

/// A plain widget filled with one brand colour: the footer's surface.
class Surface : public QWidget {
 public:
  explicit Surface(BrandColor fill) : fill_(fill) {}

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), fill_.current()); }

 private:
  BrandColor fill_;
};

}  // namespace

/// One line of the price card: the label in a column 140 wide, the figure in zpPrimary, the
/// detail wrapping after it, all on the first line's baseline.
class AnalyzeView::PriceRow : public QWidget {
 public:
  PriceRow(const QString& label, const QString& detail)
      : label_(new BrandText(label, ZPFont::body(), zpText)),
        value_(new BrandText(QString(), ZPFont::figure(), zpPrimary, TextFlow::figure)),
        detail_(new BrandText(detail, ZPFont::caption(), zpTextSecondary)) {
    label_->setFixedWidth(AnalyzeView::priceLabelWidth);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // Qt lays out by boxes, not baselines: each text moves down by what its font's ascent lacks
    // of the tallest one's.
    const qreal ascent = std::max({QFontMetricsF(ZPFont::body()).ascent(), QFontMetricsF(ZPFont::figure()).ascent(),
                                   QFontMetricsF(ZPFont::caption()).ascent()});
    for (BrandText* text : {label_, value_, detail_}) {
      auto* box = new QVBoxLayout;
      box->setContentsMargins(0, qRound(ascent - QFontMetricsF(text->font()).ascent()), 0, 0);
      box->addWidget(text);
      box->addStretch();
      row->addLayout(box, text == detail_ ? 1 : 0);
    }
  }

  void setValue(const std::string& value) { value_->setText(qtText(value)); }
  void setDetail(const QString& detail) { detail_->setText(detail); }

 private:
  BrandText* label_;
  BrandText* value_;
  BrandText* detail_;
};

AnalyzeView::AnalyzeView(AnalyzeModel& model, std::optional<std::string> position, StartCallback onStart,
                         CancelCallback onCancel, QWidget* parent)
    : QDialog(parent),
      model_(&model),
      position_(std::move(position)),
      onStart_(std::move(onStart)),
      onCancel_(std::move(onCancel)) {
  setWindowTitle(qtText(model.name()));
  setWindowModality(Qt::WindowModal);
  setFixedWidth(sheetWidth);
  setMinimumHeight(minimumHeight);
  resize(sheetWidth, idealHeight);

  auto* column = stack(this, 0);
  // The sheet paints the background behind the scrolled content.
  column->addWidget(makeVerticalScrollArea(buildContent()), 1);
  column->addWidget(new Divider);
  column->addWidget(buildFooter());
  ReturnKey::install(this, [this] { return start_; });

  connect(model_, &AnalyzeModel::changed, this, &AnalyzeView::showModel);
  showModel();
}

// MARK: Building

QWidget* AnalyzeView::buildContent() {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(padding, padding, padding, padding);
  column->setSpacing(spacing);
  column->addWidget(buildHeader());
  error_ = new ErrorNote(QString());
  column->addWidget(error_);
  column->addWidget(buildScanning());
  column->addWidget(buildReady());
  column->addStretch(1);
  return content;
}

QWidget* AnalyzeView::buildHeader() {
  auto* header = new QWidget;
  auto* column = stack(header, headerSpacing);
  if (position_) column->addWidget(new BrandText(qtText(*position_), ZPFont::caption(), zpTextSecondary));
  column->addWidget(new TapeLabel(qtText(model_->name()), nameSize), 0, Qt::AlignLeft);
  headline_ = new BrandText(QString(), ZPFont::body(), zpTextSecondary);
  column->addWidget(headline_);
  return header;
}

QWidget* AnalyzeView::buildScanning() {
  scanning_ = new QWidget;
  auto* row = new QHBoxLayout(scanning_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  row->addWidget(new BusySpinner, 0, Qt::AlignVCenter);
  row->addWidget(new Help(QStringLiteral("Looking through the folder. Nothing leaves your computer yet.")), 1,
                 Qt::AlignVCenter);
  return scanning_;
}

QWidget* AnalyzeView::buildReady() {
  ready_ = new QWidget;
  readyColumn_ = stack(ready_, spacing);
  sourceNote_ = new Note(QStringLiteral("info.circle"), QString(), zpWarning);
  libraryNote_ = new Note(QStringLiteral("photo.stack"), QString(), zpWarning);
  nothingNew_ =
      new Note(QStringLiteral("checkmark.circle"),
               QStringLiteral("Nothing new to store. Everything in this folder is already archived."), zpSuccess);
  diskNote_ = new Note(QStringLiteral("externaldrive"), QString(), zpWarning);
  bundleNote_ = new Note(QStringLiteral("shippingbox"),
                         QStringLiteral("To get one file back from a bundle, Zephalt thaws its whole bundle. That's "
                                        "slower, but it usually costs nothing or a few cents."),
                         zpTextSecondary);
  sendEverything_ = buildOption(QStringLiteral("Send everything to Deep Archive this time"), ZPFont::body(),
                                {[this] { return model_->sendEverythingToDeepArchive(); },
                                 [this](bool on) { model_->setSendEverythingToDeepArchive(on); }});
  for (QWidget* part : {static_cast<QWidget*>(sourceNote_), static_cast<QWidget*>(libraryNote_), buildPrevious(),
                        static_cast<QWidget*>(nothingNew_), buildPlan(), static_cast<QWidget*>(diskNote_),
                        buildPriceCard(), static_cast<QWidget*>(bundleNote_), static_cast<QWidget*>(sendEverything_)})
    readyColumn_->addWidget(part);
  // The skipped-files group goes last once there is one (showSkipped).
  return ready_;
}

QWidget* AnalyzeView::buildPrevious() {
  previous_ = new QWidget;
  auto* column = stack(previous_, headerSpacing);
  previousNote_ = new Note(QStringLiteral("clock.arrow.circlepath"), QString(), zpPrimary);
  onlyChanges_ =
      buildOption(QStringLiteral("Only upload new or changed files"), ZPFont::body(),
                  {[this] { return model_->onlyChanges(); }, [this](bool on) { model_->setOnlyChanges(on); }});
  column->addWidget(previousNote_);
  column->addWidget(onlyChanges_);
  return previous_;
}

QWidget* AnalyzeView::buildPlan() {
  plan_ = new QWidget;
  bullets_ = stack(plan_, planSpacing);
  planHeading_ = new BrandText(QString(), ZPFont::heading(), zpText);
  bullets_->addWidget(planHeading_);
  return plan_;
}

QWidget* AnalyzeView::buildPriceCard() {
  auto* content = new QWidget;
  auto* column = stack(content, priceSpacing);
  uploadRow_ = new PriceRow(QStringLiteral("Upload"), QStringLiteral("one time"));
  storageRow_ = new PriceRow(QStringLiteral("Storage"), QStringLiteral("a month"));
  minimumRow_ = new PriceRow(QStringLiteral("6-month minimum"), QStringLiteral("owed even if you delete sooner"));
  restoreRow_ = new PriceRow(QStringLiteral("Getting it all back"), QString());
  column->addWidget(uploadRow_);
  column->addWidget(storageRow_);
  column->addWidget(minimumRow_);
  column->addWidget(new Divider);
  column->addWidget(restoreRow_);
  priceCard_ = card(content, zpPrimarySoft);
  return priceCard_;
}

QWidget* AnalyzeView::buildFooter() {
  auto* footer = new Surface(zpSurface);
  auto* row = new QHBoxLayout(footer);
  row->setContentsMargins(20, 12, 20, 12);
  row->setSpacing(10);
  individually_ = buildOption(
      QString(), ZPFont::caption(),
      {[this] { return model_->uploadIndividually(); }, [this](bool on) { model_->setUploadIndividually(on); }});
  individually_->setTextColor(zpTextSecondary);
  row->addWidget(individually_, 0, Qt::AlignVCenter);
  row->addStretch(1);

  skip_ = new QPushButton(position_ ? QStringLiteral("Skip this folder") : QStringLiteral("Cancel"));
  QuietButtonStyle::apply(skip_, zpPrimary);
  // The default mark stays on "Start upload" (see ReturnKey): Qt would move it to a focused button.
  skip_->setAutoDefault(false);
  connect(skip_, &QPushButton::clicked, this, &QDialog::reject);
  row->addWidget(skip_, 0, Qt::AlignVCenter);

  start_ = new QPushButton(QStringLiteral("Start upload"));
  PrimaryButtonStyle::apply(start_);
  start_->setAutoDefault(false);
  start_->setDefault(true);
  connect(start_, &QPushButton::clicked, this, &AnalyzeView::startUpload);
  row->addWidget(start_, 0, Qt::AlignVCenter);
  return footer;
}

TickBox* AnalyzeView::buildOption(const QString& text, const QFont& font, Flag flag) {
  auto* box = new TickBox(text, font);
  connect(box, &QAbstractButton::toggled, this, [this, box, flag](bool on) {
    flag.set(on);
    // The model's change signal has updated the sheet; the box shows what the model holds.
    showOption(box, flag.get());
  });
  return box;
}

// MARK: Showing the model

void AnalyzeView::showModel() {
  if (closed_) return;
  const PhaseCase phase = model_->phase().kind();
  const bool ready = phase == PhaseCase::ready;
  const AnalysisSummary summary = model_->summary();
  showHeader(summary, ready);
  error_->setVisible(phase == PhaseCase::refused || phase == PhaseCase::failed);
  error_->setText(qtText(model_->phase().text()));
  scanning_->setVisible(phase == PhaseCase::scanning);
  ready_->setVisible(ready);
  // One plan per change: the model makes it afresh at every read, and it sorts every candidate.
  const ArchivePlan plan = ready ? model_->plan() : ArchivePlan{};
  if (ready) showReady(summary, plan);
  showFooter(summary, plan, ready);
}

void AnalyzeView::showHeader(const AnalysisSummary& summary, bool ready) {
  headline_->setText(qtText(summary.headline));
  headline_->setVisible(ready);
}

void AnalyzeView::showReady(const AnalysisSummary& summary, const ArchivePlan& plan) {
  showNote(sourceNote_, summary.sourceNote);
  showNote(libraryNote_, summary.libraryNote);
  showNote(previousNote_, summary.previousNote);
  previous_->setVisible(summary.previousNote.has_value());
  showOption(onlyChanges_, model_->onlyChanges());

  const bool something = !summary.nothingToUpload;
  nothingNew_->setVisible(!something);
  plan_->setVisible(something);
  showNote(diskNote_, something ? summary.diskNote : std::nullopt);
  const bool bundling = plan.mode == PlanMode::smartBundling;
  priceCard_->setVisible(something && holdsFiles(plan));
  bundleNote_->setVisible(something && bundling && !plan.bundles.empty());
  sendEverything_->setVisible(something && model_->pathwayOn());
  showOption(sendEverything_, model_->sendEverythingToDeepArchive());
  if (something) {
    planHeading_->setText(bundling ? QStringLiteral("Plan: smart bundling")
                                   : QStringLiteral("Plan: each file on its own"));
    showPlan(summary);
    uploadRow_->setValue(summary.uploadCost);
    storageRow_->setValue(summary.monthly);
    minimumRow_->setValue(summary.sixMonthMinimum);
    restoreRow_->setValue(summary.fullRestore);
    restoreRow_->setDetail(qtText("2 to 3 days, " + summary.downloadNote));
  }
  showSkipped(summary.skippedLines);
}

void AnalyzeView::showPlan(const AnalysisSummary& summary) {
  std::vector<QString> texts;
  if (summary.amazonLine) texts.push_back(qtText(*summary.amazonLine));
  if (summary.deepArchiveLine) texts.push_back(qtText(*summary.deepArchiveLine));
  for (const std::string& line : summary.planLines) texts.push_back(qtText(line));
  if (texts == bulletTexts_) return;
  bulletTexts_ = texts;
  // Bullets only draw, so replacing them mid-signal is safe.
  while (bullets_->count() > 1) {
    QLayoutItem* item = bullets_->takeAt(1);
    delete item->widget();
    delete item;
  }
  for (const QString& text : texts) {
    auto* bullet = new Bullet(text);
    bullets_->addWidget(bullet);
    bullet->show();  // a child added to a shown sheet would only show on a later turn of the event loop
  }
}

void AnalyzeView::showSkipped(const std::vector<std::string>& lines) {
  // The group is rebuilt only when its lines change (a new scan), so an opened list stays open
  // while options change, and a long list is not laid out again.
  if (skipped_ && lines == skippedLines_) return;
  skippedLines_ = lines;
  if (skipped_) {
    readyColumn_->removeWidget(skipped_);
    skipped_->deleteLater();
    skipped_ = nullptr;
  }
  if (lines.empty()) return;
  // One text for the whole list: thousands of lines stay one widget.
  QStringList texts;
  texts.reserve(qsizetype(lines.size()));
  for (const std::string& line : lines) texts.push_back(qtText(line));
  auto* list = new BrandText(texts.join(u'\n'), ZPFont::caption(), zpTextSecondary);
  auto* title = new BrandText(qtText(Format::count(std::int64_t(lines.size()), "item") + " won't be stored"),
                              ZPFont::body(), zpTextSecondary);
  skipped_ = new DisclosureGroup(title, list, skippedSpacing);
  readyColumn_->addWidget(skipped_);
  skipped_->show();
}

void AnalyzeView::showFooter(const AnalysisSummary& summary, const ArchivePlan& plan, bool ready) {
  // The plan places every file routed to Deep Archive, so it holds one exactly when one is routed.
  const bool offer = ready && !summary.nothingToUpload && holdsFiles(plan);
  individually_->setVisible(offer);
  if (offer) {
    const QString text = qtText("Upload each file separately instead (upload " + summary.individualUploadCost + ")");
    individually_->setLabel(text);
  }
  showOption(individually_, model_->uploadIndividually());
  start_->setEnabled(model_->canStart());
}

void AnalyzeView::showOption(TickBox* box, bool on) {
  const QSignalBlocker quiet(box);
  box->setChecked(on);
}

std::vector<QString> AnalyzeView::visibleTexts() const {
  std::vector<QString> texts;
  for (const BrandText* text : findChildren<BrandText*>())
    if (text->isVisibleTo(this)) texts.push_back(text->text());
  return texts;
}

// MARK: Closing

void AnalyzeView::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (started_) return;
  started_ = true;
  // Showing the sheet again for an analysed folder never scans twice.
  if (!model_->scan() && model_->phase().kind() == PhaseCase::scanning) model_->analyze();
}

void AnalyzeView::startUpload() {
  if (closed_ || !model_->canStart()) return;
  QueuedUpload upload = model_->makeQueuedUpload();
  finish(QDialog::Accepted, [this, upload = std::move(upload)]() mutable {
    if (onStart_) onStart_(std::move(upload));
  });
}

void AnalyzeView::done(int result) {
  if (closed_) return QDialog::done(result);
  // Everything but "Start upload" (Escape, the skip button, the window's close button) skips,
  // unless the owner treats closing the window apart.
  const CancelCallback& callback = closingWindow_ && onDismiss_ ? onDismiss_ : onCancel_;
  finish(result, [callback] {
    if (callback) callback();
  });
}

void AnalyzeView::closeEvent(QCloseEvent* event) {
  // A close that done() starts itself never arrives here; this is the window's close button.
  closingWindow_ = true;
  QDialog::closeEvent(event);
  closingWindow_ = false;
}

void AnalyzeView::dismissQuietly() {
  if (!closed_) finish(QDialog::Rejected, [] {});
}

void AnalyzeView::finish(int result, std::function<void()> callback) {
  closed_ = true;
  // Let go of the model before anyone is told: the callbacks may destroy it.
  disconnect(model_, nullptr, this, nullptr);
  for (TickBox* box : {onlyChanges_, sendEverything_, individually_}) box->disconnect(this);
  QDialog::done(result);
  // Copied out first: the callback may schedule this sheet's deletion.
  auto notify = std::move(callback);
  notify();
}

void AnalyzeView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), zpBackground.current()); }

}  // namespace zephalt

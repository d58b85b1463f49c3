#include "ZephaltUI/Analyze/DropZone.h"

#include <QAbstractItemView>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <system_error>

#include "ZephaltUI/Brand/BrandPainting.h"
#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/LinkButton.h"
#include "ZephaltUI/Brand/SymbolView.h"
#include "ZephaltUI/Brand/ZPFont.h"

namespace zephalt {
namespace {

std::optional<std::string> leftOutNote(std::size_t leftOut) {
  if (leftOut == 0) return std::nullopt;
  const std::string what = leftOut == 1 ? "the file" : "the " + std::to_string(leftOut) + " files";
  return "Zephalt stores whole folders. Put " + what + " in a folder and drag that in.";
}

/// The local files a drag carries; a URL that is not a local file becomes an empty path, which
/// no folder has, so it is counted as left out.
std::vector<std::filesystem::path> pathsOf(const QMimeData& mime) {
  std::vector<std::filesystem::path> paths;
  for (const QUrl& url : mime.urls())
    paths.emplace_back(url.isLocalFile() ? std::filesystem::path(url.toLocalFile().toStdString())
                                         : std::filesystem::path());
  return paths;
}

bool carriesLocalFiles(const QMimeData* mime) {
  if (!mime || !mime->hasUrls()) return false;
  for (const QUrl& url : mime->urls())
    if (url.isLocalFile()) return true;
  return false;
}

QColor mix(const QColor& from, const QColor& to, qreal amount) {
  auto channel = [&](float a, float b) { return a + (b - a) * float(amount); };
  return QColor::fromRgbF(channel(from.redF(), to.redF()), channel(from.greenF(), to.greenF()),
                          channel(from.blueF(), to.blueF()));
}

}  // namespace

DropSplit splitDrop(const std::vector<std::filesystem::path>& paths) {
  DropSplit split;
  std::size_t leftOut = 0;
  for (const std::filesystem::path& path : paths) {
    std::error_code error;
    if (!path.empty() && std::filesystem::is_directory(path, error))
      split.folders.push_back(path);
    else
      ++leftOut;
  }
  split.note = leftOutNote(leftOut);
  return split;
}

DropZone::DropZone(bool compact, FoldersCallback onFolders, QWidget* parent)
    : QWidget(parent),
      compact_(compact),
      onFolders_(std::move(onFolders)),
      noteText_(new BrandText(QString(), ZPFont::caption(), zpWarning)),
      animation_(new QVariantAnimation(this)) {
  setAcceptDrops(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  setAccessibleName(tr("Drop zone"));

  auto* symbol = new SymbolView(QStringLiteral("tray.and.arrow.down"),
                                ZPFont::system(compact ? 22 : 34, QFont::Light), zpPrimary);
  auto* title = new BrandText(QStringLiteral("Drag folders here to see what they cost to store"),
                              compact ? ZPFont::heading() : ZPFont::system(19, QFont::DemiBold, FontDesign::rounded),
                              zpText);
  noteText_->hide();

  const int vertical = compact ? 18 : 44;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(sideInset, vertical, sideInset, vertical);
  column->setSpacing(compact ? 6 : 12);
  column->addWidget(symbol, 0, Qt::AlignHCenter);
  column->addWidget(title, 0, Qt::AlignHCenter);
  column->addWidget(buildChooseRow(), 0, Qt::AlignHCenter);
  column->addWidget(noteText_, 0, Qt::AlignHCenter);

  animation_->setDuration(animationMilliseconds);
  animation_->setEasingCurve(QEasingCurve::OutCubic);
  connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    highlight_ = value.toReal();
    update();
  });
}

QWidget* DropZone::buildChooseRow() {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  layout->addWidget(new BrandText(QStringLiteral("Nothing uploads until you say so."), ZPFont::body(),
                                  zpTextSecondary, TextFlow::oneLine));
  auto* choose = new LinkButton(QStringLiteral("Choose folders\u2026"), ZPFont::body(), zpPrimary);
  connect(choose, &QAbstractButton::clicked, this, &DropZone::choose);
  layout->addWidget(choose);
  return row;
}

bool DropZone::accept(const std::vector<std::filesystem::path>& paths) {
  DropSplit split = splitDrop(paths);
  setNote(split.note ? std::optional<QString>(QString::fromStdString(*split.note)) : std::nullopt);
  if (split.folders.empty()) return false;
  if (onFolders_) onFolders_(split.folders);
  return true;
}

void DropZone::choose() {
  if (dialog_ && dialog_->isVisible()) return;
  // Qt's own dialog, because the desktop's folder pickers choose one folder only.
  dialog_ = new QFileDialog(this, tr("Choose folders"), QDir::homePath());
  dialog_->setAttribute(Qt::WA_DeleteOnClose);
  dialog_->setOption(QFileDialog::DontUseNativeDialog);
  dialog_->setOption(QFileDialog::ShowDirsOnly);
  dialog_->setFileMode(QFileDialog::Directory);
  dialog_->setLabelText(QFileDialog::Accept, QStringLiteral("Check the price"));
  for (auto* view : dialog_->findChildren<QAbstractItemView*>())
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  dialog_->setWindowModality(Qt::WindowModal);
  connect(dialog_, &QFileDialog::accepted, this, [this, dialog = dialog_] {
    std::vector<std::filesystem::path> picked;
    for (const QString& file : dialog->selectedFiles()) picked.emplace_back(file.toStdString());
    if (!picked.empty()) accept(picked);
  });
  dialog_->open();
}

void DropZone::setTargeted(bool targeted) {
  if (targeted == targeted_) return;
  targeted_ = targeted;
  animation_->stop();
  animation_->setStartValue(highlight_);
  animation_->setEndValue(targeted ? 1.0 : 0.0);
  animation_->start();
}

void DropZone::setNote(std::optional<QString> note) {
  if (note == note_) return;
  note_ = std::move(note);
  noteText_->setText(note_.value_or(QString()));
  noteText_->setVisible(note_.has_value());
}

void DropZone::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF frame = QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
  const QPainterPath shape = roundedRect(frame, cornerRadius - borderWidth / 2);
  painter.fillPath(roundedRect(rect(), cornerRadius), mix(zpSunken.current(), zpPrimarySoft.current(), highlight_));
  QPen line(mix(zpBorder.current(), zpPrimary.current(), highlight_), borderWidth);
  // Qt measures dashes in pen widths.
  line.setDashPattern({dashOn / borderWidth, dashOff / borderWidth});
  painter.strokePath(shape, line);
}

void DropZone::dragEnterEvent(QDragEnterEvent* event) {
  if (!carriesLocalFiles(event->mimeData())) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  setTargeted(true);
}

void DropZone::dragMoveEvent(QDragMoveEvent* event) {
  if (carriesLocalFiles(event->mimeData()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void DropZone::dragLeaveEvent(QDragLeaveEvent*) { setTargeted(false); }

void DropZone::dropEvent(QDropEvent* event) {
  setTargeted(false);
  if (!event->mimeData() || !accept(pathsOf(*event->mimeData()))) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
}

}  // namespace zephalt

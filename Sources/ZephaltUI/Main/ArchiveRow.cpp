#include "ZephaltUI/Main/ArchiveRow.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/FocusRing.h"
#include "ZephaltUI/Brand/ReturnKey.h"
#include "ZephaltUI/Brand/StatusBadge.h"
#include "ZephaltUI/Brand/SymbolView.h"
#include "ZephaltUI/Brand/TapeLabel.h"
#include "ZephaltUI/Brand/ZPFont.h"
#include "ZephaltUI/Format/Format.h"
#include "ZephaltUI/Main/ArchiveDetailModel.h"
#include "ZephaltUI/Main/ArchiveStatusBadge.h"
#include "ZephaltUI/Main/SectionPage.h"

namespace zephalt {

ArchiveRow::ArchiveRow(const ArchiveRecord& record, QWidget* parent) : QAbstractButton(parent), id_(record.id) {
  detail_ = QString::fromStdString(Format::day(record.createdAt) + ", " + Format::bytes(totalBytes(record)));
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(QString::fromStdString(record.name));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 12, 16, 12);
  row->setSpacing(14);

  // Both columns stand centred in the row's height, as the chevron does: the stretches above and
  // below them share what the taller column leaves.
  auto* leading = new QVBoxLayout;
  leading->setSpacing(6);
  leading->addStretch();
  leading->addWidget(new TapeLabel(QString::fromStdString(record.name), 13), 0, Qt::AlignLeft);
  leading->addWidget(new BrandText(detail_, ZPFont::caption(), zpTextSecondary, TextFlow::oneLine));
  leading->addStretch();
  row->addLayout(leading, 1);

  auto* trailing = new QVBoxLayout;
  trailing->setSpacing(4);
  trailing->addStretch();
  trailing->addWidget(new ArchiveStatusBadge(record), 0, Qt::AlignRight);
  if (const auto note = amazonPhotosNote(record)) {
    photoNote_ = new StatusBadge(QString::fromStdString(*note), "photo.on.rectangle", zpTextSecondary);
    trailing->addWidget(photoNote_, 0, Qt::AlignRight);
  }
  trailing->addStretch();
  row->addLayout(trailing);
  row->addWidget(new SymbolView("chevron.right", ZPFont::system(11, QFont::DemiBold), zpTextSecondary), 0,
                 Qt::AlignVCenter);
  // The children only show; every click lands on the row.
  for (QWidget* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The row has no outline of its own: the ring takes the corners of the list it lies in.
  FocusRing::attach(this, ListCard::cornerRadius);
}

std::int64_t ArchiveRow::totalBytes(const ArchiveRecord& record) {
  std::int64_t total = 0;
  for (const CatalogFile& file : record.files) total += file.size;
  for (const AmazonPhotosFile& photo : record.amazonPhotos) total += photo.size;
  return total;
}

QString ArchiveRow::detailText() const { return detail_; }

QSize ArchiveRow::sizeHint() const { return layout()->sizeHint(); }
QSize ArchiveRow::minimumSizeHint() const { return layout()->minimumSize(); }

void ArchiveRow::paintEvent(QPaintEvent*) {
  // The plain style: nothing but the label; a press dims the row slightly.
  if (!isDown()) return;
  QPainter painter(this);
  QColor shade = zpText.current();
  shade.setAlphaF(0.05f);
  painter.fillRect(rect(), shade);
}

void ArchiveRow::keyPressEvent(QKeyEvent* event) {
  // The row opens its archive as a list's row does: Return as well as Space.
  if (ReturnKey::isReturn(*event)) return click();
  QAbstractButton::keyPressEvent(event);
}

}  // namespace zephalt

#include "ZephaltUI/Main/SectionPage.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "ZephaltUI/Brand/BrandColors.h"
#include "ZephaltUI/Brand/BrandPainting.h"
#include "ZephaltUI/Brand/BrandScrollBars.h"
#include "ZephaltUI/Brand/Divider.h"

namespace zephalt {

namespace {

/// The scrolled page: paints zpBackground behind the column.
class PageBackground : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), zpBackground.current()); }
};

}  // namespace

SectionPage::SectionPage(QWidget* parent) : QScrollArea(parent) {
  setUpVerticalScrolling(*this);

  auto* page = new PageBackground;
  // Two expanding spacers on either side of a column that may grow to its maximum: the column
  // takes the width first, and once it stops at its maximum the spacers share what is left
  // equally, which centres it.
  auto* centring = new QHBoxLayout(page);
  centring->setContentsMargins(padding, padding, padding, padding);
  centring->setSpacing(0);
  centring->addStretch(0);
  columnWidget_ = new QWidget;
  columnWidget_->setMaximumWidth(maximumColumnWidth);
  columnWidget_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  column_ = new QVBoxLayout(columnWidget_);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(spacing);
  // The column stands at the top as tall as its parts are at its width. (Aligning the column's own
  // layout instead would give the parts only its preferred height, which wrapped texts exceed.)
  centring->addWidget(columnWidget_, 1, Qt::AlignTop);
  centring->addStretch(0);
  setWidget(page);
  page->setAutoFillBackground(false);  // setWidget turned it on; the page paints zpBackground itself
}

ListCard::ListCard(QWidget* parent) : QWidget(parent) {
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ListCard::addRow(QWidget* row) {
  if (rows_ > 0) layout_->addWidget(new Divider);
  layout_->addWidget(row);
  ++rows_;
}

int ListCard::dividerCount() const {
  return static_cast<int>(findChildren<Divider*>(Qt::FindDirectChildrenOnly).size());
}

void ListCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  drawCardShape(painter, rect(), cornerRadius, zpSurface.current(), zpBorder.current(), 1);
}

}  // namespace zephalt
